// The socket calls that serving one connection makes, one implementation
// per platform (connection_socket_linux.cpp, connection_socket_win32.cpp).
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include "net/socket_handle.h"

namespace connection_socket {

using Clock = std::chrono::steady_clock;

enum class Wait { kReady, kTimeout, kStopped };

// Waits for `sock` to have input, until `deadline` or until `wake` (the
// readable handle of a wake pair) is readable.
Wait wait_readable(SocketHandle sock, Clock::time_point deadline, SocketHandle wake);

// Appends what has arrived to `buffer` without waiting; false on end of
// input or error.
bool read_some(SocketHandle sock, std::string& buffer);

// Sends what the socket takes at once: the count sent, 0 when it has no
// room now, -1 on error.
long send_some(SocketHandle sock, const char* data, size_t size);

// Waits at most `millis` for room to write; false on time-out or error.
bool wait_writable(SocketHandle sock, int millis);

// The peer's or the local end's address as text ("" when it cannot be
// read), with its port (0 then).
std::string peer_address(SocketHandle sock, int* port);
std::string local_address(SocketHandle sock, int* port);

// A small answer goes out at once rather than waiting for the peer's
// delayed acknowledgement of the one before.
void set_no_delay(SocketHandle sock);

void shutdown_writes(SocketHandle sock);
// Shuts both directions down and releases the socket.
void close_connection(SocketHandle sock);

enum Family { kIPv4, kIPv6 };
// True when `text` is an address of `family` as inet_pton reads it.
bool is_address_text(const std::string& text, Family family);

// A wake pair: wake(pair[1]) makes pair[0] readable for good. False, with
// both handles invalid, when it cannot be made.
bool make_wake_pair(SocketHandle pair[2]);
void wake(SocketHandle write_end);
void release_wake_pair(SocketHandle pair[2]);

}  // namespace connection_socket
