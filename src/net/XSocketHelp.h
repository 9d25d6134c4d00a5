// Small POSIX socket helpers shared by the debug services: listeners bound
// to one given address, readiness waits, and sends that give up after a
// deadline so a client that stops reading cannot hold its sender for ever.
#pragma once

#include <cstddef>
#include <cstdint>

struct sockaddr_in;

// The loopback address 127.0.0.1 with the port (host order).
void QorLoopbackAddress(uint16_t uPort, sockaddr_in* pAddr);

// A TCP socket bound to exactly the given address and listening with the
// backlog; close-on-exec, address reuse on, blocking unless bNonBlocking.
// -1 on failure (errno tells why). A port of 0 binds an ephemeral port:
// QorSocketLocalPort reads it back.
int QorSocketListen(const sockaddr_in& addr, int nBacklog, bool bNonBlocking);
// The local port of a bound socket (host order), 0 on failure.
uint16_t QorSocketLocalPort(int nSocket);

// Waits up to nTimeoutMs (0: just looks, -1: no limit) for the events
// (POLLIN, POLLOUT); the revents, 0 on time-out, -1 on error.
int QorSocketWait(int nSocket, short nEvents, int nTimeoutMs);

// Sends all n bytes within uTimeoutMs milliseconds in total, waiting for
// room as needed; never raises SIGPIPE. Returns the bytes sent: fewer than n
// when the deadline passed or the connection failed.
size_t QorSocketSendAll(int nSocket, const void* pData, size_t n, uint32_t uTimeoutMs);

// Closes the socket when it is open (>= 0) and sets it to -1.
void QorSocketClose(int* pnSocket);
