// A sleep finer than Sleep's 10 to 16 ms: select() times out on a socket
// that never becomes ready. The socket is never bound or connected, so no
// network traffic results.
//
// One thread waits; another may cut its wait short with Wake, which closes
// the socket (select then returns at once). The next wait opens a new one.
// When no socket can be had at all the wait falls back to Sleep, so a caller
// that paces with it never spins.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>

class CSockDelay
{
public:
    CSockDelay();
    ~CSockDelay();

    CSockDelay(const CSockDelay&) = delete;
    CSockDelay& operator=(const CSockDelay&) = delete;

    // Waits nMicroseconds (nMilliseconds) and returns select's result: 0
    // after the time-out, SOCKET_ERROR at once when Wake closed the socket.
    // 0 after a Sleep of the time (rounded up to whole milliseconds) when no
    // socket can be opened.
    int Delay(uint32_t nMicroseconds);
    int DelayMilliseconds(uint32_t nMilliseconds);

    // From any thread: ends a wait in progress, or makes the next one return
    // at once, by closing the socket.
    void Wake();
    // Whether a socket is open for the next wait.
    bool HasSocket() const { return m_hSocket.load() != INVALID_SOCKET; }

private:
    int Wait(uint32_t nSeconds, uint32_t nMicroseconds);
    // The open socket, opening one first when there is none; INVALID_SOCKET
    // when none can be opened.
    SOCKET AcquireSocket();

    // Swapped whole: the waiting thread opens a socket and the waking
    // thread takes it away, each with one atomic exchange.
    std::atomic<SOCKET> m_hSocket;
    bool m_bStarted; // WSAStartup succeeded and WSACleanup is owed
};
