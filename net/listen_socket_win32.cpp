#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/listen_socket.h"

SocketLibrary::SocketLibrary() {
  WSADATA data;
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

SocketLibrary::~SocketLibrary() {
  if (started_) WSACleanup();
}

SocketHandle open_listener(const std::string& address, int port, int backlog, int* bound_port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<u_short>(port));
  if (port < 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
    return kNoSocket;
  SOCKET sock = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (sock == INVALID_SOCKET) return kNoSocket;
  // On Windows SO_REUSEADDR would let a second program listen on the same
  // port and take some of the connections; SO_EXCLUSIVEADDRUSE refuses it.
  BOOL yes = TRUE;
  setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  // Non-blocking, so that a connection gone between the wait and the accept
  // cannot leave accept_connection blocked past a stop.
  u_long nonblocking = 1;
  ioctlsocket(sock, FIONBIO, &nonblocking);
  int length = sizeof local;
  if (bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(sock, backlog) != 0 ||
      getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    closesocket(sock);
    return kNoSocket;
  }
  *bound_port = ntohs(local.sin_port);
  return static_cast<SocketHandle>(sock);
}

SocketHandle accept_connection(SocketHandle listener, SocketHandle wake) {
  for (;;) {
    WSAPOLLFD fds[2] = {{static_cast<SOCKET>(listener), POLLRDNORM, 0},
                        {static_cast<SOCKET>(wake), POLLRDNORM, 0}};
    if (WSAPoll(fds, 2, -1) < 0 || fds[1].revents) return kNoSocket;
    if (fds[0].revents & (POLLERR | POLLNVAL)) return kNoSocket;
    if (!(fds[0].revents & POLLRDNORM)) continue;
    SOCKET sock = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    if (sock != INVALID_SOCKET) {
      // An accepted socket takes the listener's mode; connections block
      // between the calls that switch them (connection_socket_win32.cpp).
      u_long blocking = 0;
      ioctlsocket(sock, FIONBIO, &blocking);
      return static_cast<SocketHandle>(sock);
    }
    int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK || error == WSAECONNRESET || error == WSAEINTR) continue;
    if (error != WSAEMFILE && error != WSAENOBUFS) return kNoSocket;
    // A passing shortage: wait a moment (or for the wake) and try again.
    WSAPOLLFD pause = {static_cast<SOCKET>(wake), POLLRDNORM, 0};
    WSAPoll(&pause, 1, 10);
  }
}

void close_listening_socket(SocketHandle sock) {
  ::shutdown(static_cast<SOCKET>(sock), SD_BOTH);
  ::closesocket(static_cast<SOCKET>(sock));
}
