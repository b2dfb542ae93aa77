#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/listen_socket.h"

SocketLibrary::SocketLibrary() : started_(true) {}
SocketLibrary::~SocketLibrary() = default;

SocketHandle open_listener(const std::string& address, int port, int backlog, int* bound_port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(port));
  if (port < 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
    return kNoSocket;
  // Non-blocking, so that a connection gone between the wait and the accept
  // cannot leave accept_connection blocked past a stop.
  int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return kNoSocket;
  // SO_REUSEADDR on Linux never lets two sockets listen on one port.
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  socklen_t length = sizeof local;
  if (bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(sock, backlog) != 0 ||
      getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    close(sock);
    return kNoSocket;
  }
  *bound_port = ntohs(local.sin_port);
  return sock;
}

SocketHandle accept_connection(SocketHandle listener, SocketHandle wake) {
  for (;;) {
    pollfd fds[2] = {{static_cast<int>(listener), POLLIN, 0}, {static_cast<int>(wake), POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[1].revents) return kNoSocket;
    if (fds[0].revents & (POLLERR | POLLNVAL)) return kNoSocket;
    if (!(fds[0].revents & POLLIN)) continue;
    int sock = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (sock >= 0) return sock;
    switch (errno) {
      case EAGAIN:
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
        continue;  // the connection went before it was accepted
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM: {
        // A passing shortage: wait a moment (or for the wake) and try again.
        pollfd pause = {static_cast<int>(wake), POLLIN, 0};
        poll(&pause, 1, 10);
        continue;
      }
      default:
        return kNoSocket;
    }
  }
}

void close_listening_socket(SocketHandle sock) {
  ::shutdown(static_cast<int>(sock), SHUT_RDWR);
  ::close(static_cast<int>(sock));
}
