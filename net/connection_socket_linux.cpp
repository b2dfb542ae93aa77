#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/connection_socket.h"

namespace connection_socket {

namespace {

int millis_until(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

int fd(SocketHandle sock) { return static_cast<int>(sock); }

// `query` is getpeername or getsockname.
std::string socket_address(int sock, int (*query)(int, sockaddr*, socklen_t*), int* port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char text[INET6_ADDRSTRLEN] = "";
  *port = 0;
  if (query(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
  if (address.ss_family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    *port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    *port = ntohs(v6->sin6_port);
  }
  return text;
}

}  // namespace

Wait wait_readable(SocketHandle sock, Clock::time_point deadline, SocketHandle wake) {
  for (;;) {
    pollfd fds[2] = {{fd(sock), POLLIN, 0}, {fd(wake), POLLIN, 0}};
    int n = poll(fds, 2, millis_until(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Wait::kTimeout;
    if (fds[1].revents) return Wait::kStopped;
    if (fds[0].revents) return Wait::kReady;
    if (Clock::now() >= deadline) return Wait::kTimeout;
  }
}

bool read_some(SocketHandle sock, std::string& buffer) {
  char chunk[4096];
  for (;;) {
    ssize_t n = recv(fd(sock), chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      buffer.append(chunk, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

long send_some(SocketHandle sock, const char* data, size_t size) {
  for (;;) {
    ssize_t n = send(fd(sock), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

bool wait_writable(SocketHandle sock, int millis) {
  pollfd out = {fd(sock), POLLOUT, 0};
  return poll(&out, 1, millis) > 0 && !(out.revents & POLLERR);
}

std::string peer_address(SocketHandle sock, int* port) { return socket_address(fd(sock), getpeername, port); }
std::string local_address(SocketHandle sock, int* port) { return socket_address(fd(sock), getsockname, port); }

void set_no_delay(SocketHandle sock) {
  int yes = 1;
  setsockopt(fd(sock), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

void shutdown_writes(SocketHandle sock) { shutdown(fd(sock), SHUT_WR); }

void close_connection(SocketHandle sock) {
  shutdown(fd(sock), SHUT_RDWR);
  close(fd(sock));
}

bool make_wake_pair(SocketHandle pair[2]) {
  int ends[2];
  pair[0] = pair[1] = kNoSocket;
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  pair[0] = ends[0];
  pair[1] = ends[1];
  return true;
}

void wake(SocketHandle write_end) {
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(fd(write_end), &byte, 1);
}

void release_wake_pair(SocketHandle pair[2]) {
  for (int i = 0; i < 2; ++i)
    if (pair[i] != kNoSocket) close(fd(pair[i]));
}

bool is_address_text(const std::string& text, Family family) {
  unsigned char address[16];
  return inet_pton(family == kIPv6 ? AF_INET6 : AF_INET, text.c_str(), address) == 1;
}

}  // namespace connection_socket
