#include "media/sock_delay.h"

namespace
{

constexpr uint32_t MICROSECONDS_PER_SECOND = 1000000;

} // namespace

CSockDelay::CSockDelay()
    : m_hSocket(INVALID_SOCKET), m_bStarted(false)
{
    WSADATA data;
    m_bStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (m_bStarted)
        m_hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

CSockDelay::~CSockDelay()
{
    if (m_hSocket != INVALID_SOCKET)
        closesocket(m_hSocket);
    if (m_bStarted)
        WSACleanup();
}

int CSockDelay::Delay(uint32_t nMicroseconds)
{
    // select() refuses three empty sets, so the socket sits in the one set
    // where nothing can ever be reported for an unconnected socket.
    fd_set exceptSet;
    FD_ZERO(&exceptSet);
    FD_SET(m_hSocket, &exceptSet);

    timeval timeout;
    timeout.tv_sec = static_cast<long>(nMicroseconds / MICROSECONDS_PER_SECOND);
    timeout.tv_usec = static_cast<long>(nMicroseconds % MICROSECONDS_PER_SECOND);
    // The first argument is ignored by Windows Sockets.
    return select(0, nullptr, nullptr, &exceptSet, &timeout);
}
