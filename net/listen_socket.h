// What a server needs of the platform's sockets to listen: starting the
// socket library, a listening socket on one IPv4 address that this program
// alone may use, and accepting on it until woken.
#pragma once
#include <string>

#include "net/socket_handle.h"

// Keeps the platform's socket library started while it lives (Windows
// Sockets 2.2; nothing to do on Linux). Every object that holds sockets
// holds one, made before them.
class SocketLibrary {
 public:
  SocketLibrary();
  ~SocketLibrary();
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;
  // False when the library could not be started; no socket works then.
  bool started() const { return started_; }

 private:
  bool started_;
};

// A socket listening on `address` (an IPv4 literal such as "0.0.0.0" or
// "127.0.0.1") and `port` (1..65535, or 0 for a free port the system picks)
// with room for `backlog` connections not yet accepted; `*bound_port` is
// the port it got. A port that another program listens on is never shared
// with it, while one left in TIME_WAIT by a listener that has just ended can
// be bound again. kNoSocket when it cannot be made.
SocketHandle open_listener(const std::string& address, int port, int backlog, int* bound_port);

// Waits until `listener` has a connection or `wake` (the readable end of a
// wake pair, connection_socket.h) is readable: the accepted connection, or
// kNoSocket once woken or when the listener fails. A connection accepted
// this way is closed on exec where the platform has one.
SocketHandle accept_connection(SocketHandle listener, SocketHandle wake);

// Shuts a listening socket down and releases it.
void close_listening_socket(SocketHandle sock);
