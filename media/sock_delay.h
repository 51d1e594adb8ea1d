// A sleep finer than Sleep's 10 to 16 ms: select() times out on a socket
// that never becomes ready. The socket is never bound or connected, so no
// network traffic results.
#pragma once

#include <winsock2.h>

#include <cstdint>

class CSockDelay
{
public:
    CSockDelay();
    ~CSockDelay();

    CSockDelay(const CSockDelay&) = delete;
    CSockDelay& operator=(const CSockDelay&) = delete;

    // Waits nMicroseconds and returns select's result: 0 after the time-out,
    // SOCKET_ERROR at once when Windows Sockets could not be started.
    int Delay(uint32_t nMicroseconds);

private:
    SOCKET m_hSocket;
    bool m_bStarted;  // WSAStartup succeeded and WSACleanup is owed
};
