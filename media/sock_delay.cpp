#include "media/sock_delay.h"

namespace
{

constexpr uint32_t MICROSECONDS_PER_SECOND = 1000000;
constexpr uint32_t MICROSECONDS_PER_MILLISECOND = 1000;
constexpr uint32_t MILLISECONDS_PER_SECOND = 1000;

} // namespace

CSockDelay::CSockDelay() : m_hSocket(INVALID_SOCKET), m_bStarted(false)
{
    WSADATA data;
    m_bStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (m_bStarted)
        m_hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

CSockDelay::~CSockDelay()
{
    const SOCKET hSocket = m_hSocket.exchange(INVALID_SOCKET);
    if (hSocket != INVALID_SOCKET)
        closesocket(hSocket);
    if (m_bStarted)
        WSACleanup();
}

int CSockDelay::Delay(uint32_t nMicroseconds)
{
    return Wait(nMicroseconds / MICROSECONDS_PER_SECOND, nMicroseconds % MICROSECONDS_PER_SECOND);
}

int CSockDelay::DelayMilliseconds(uint32_t nMilliseconds)
{
    return Wait(nMilliseconds / MILLISECONDS_PER_SECOND,
                nMilliseconds % MILLISECONDS_PER_SECOND * MICROSECONDS_PER_MILLISECOND);
}

void CSockDelay::Wake()
{
    const SOCKET hSocket = m_hSocket.exchange(INVALID_SOCKET);
    if (hSocket != INVALID_SOCKET)
        closesocket(hSocket);
}

SOCKET CSockDelay::AcquireSocket()
{
    SOCKET hSocket = m_hSocket.load();
    if (hSocket != INVALID_SOCKET || !m_bStarted)
        return hSocket;
    SOCKET hNew = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (hNew == INVALID_SOCKET)
        return INVALID_SOCKET;
    // Only the waiting thread opens sockets, but a Wake may come in between:
    // the new socket goes in only where none is.
    SOCKET hExpected = INVALID_SOCKET;
    if (!m_hSocket.compare_exchange_strong(hExpected, hNew))
    {
        closesocket(hNew);
        return hExpected;
    }
    return hNew;
}

int CSockDelay::Wait(uint32_t nSeconds, uint32_t nMicroseconds)
{
    const SOCKET hSocket = AcquireSocket();
    if (hSocket == INVALID_SOCKET)
    {
        // select() without a socket returns at once: a pacing loop would spin.
        const uint64_t nTotal = uint64_t {nSeconds} * MICROSECONDS_PER_SECOND + nMicroseconds;
        ::Sleep(static_cast<DWORD>((nTotal + MICROSECONDS_PER_MILLISECOND - 1) / MICROSECONDS_PER_MILLISECOND));
        return 0;
    }
    // select() refuses three empty sets, so the socket sits in the one set
    // where nothing can ever be reported for an unconnected socket. A socket
    // that Wake closed meanwhile makes select() fail at once.
    fd_set exceptSet;
    FD_ZERO(&exceptSet);
    FD_SET(hSocket, &exceptSet);

    timeval timeout;
    timeout.tv_sec = static_cast<long>(nSeconds);
    timeout.tv_usec = static_cast<long>(nMicroseconds);
    // The first argument is ignored by Windows Sockets.
    return select(0, nullptr, nullptr, &exceptSet, &timeout);
}
