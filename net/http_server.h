// An HTTP/1.1 server on one IPv4 address, as both of the application's
// servers use it: a thread accepts, each connection is served whole on one
// of a fixed number of threads by serve_guarded_connection (read, checked
// and parsed once, then answered), and a request goes to the route of its
// exact method and path.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/guarded_connection.h"
#include "net/listen_socket.h"

struct ServerSettings {
  ConnectionLimits limits;
  // Connections served at once; more wait their turn, accepted.
  size_t threads = 256;
  // Connections one source address may hold open; more are closed at once,
  // unanswered. 0: no cap.
  int connections_per_source = 0;
  // Connections the system holds for the accepting thread.
  int backlog = 128;
};

class HttpServer {
 public:
  explicit HttpServer(ServerSettings settings = ServerSettings());
  // Stops; run() must have returned, or never been called.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Before run(): `handler` answers `method` requests for exactly `path`
  // (the target up to any '?', undecoded). A GET route answers HEAD too.
  void route(std::string method, std::string path, HttpHandler handler);
  // Before run(): answers a request that no route takes. By default 404
  // {"error":"Not Found"}.
  void set_fallback(HttpHandler handler);
  // Before run(): the limits each connection is served with (the settings'
  // until then).
  void set_limits(ConnectionLimits limits);

  // Listens on `address` (an IPv4 literal) and `port` (1..65535, or 0 for a
  // free port): the port, or 0 when it cannot be bound or the server has a
  // listener already. A port another program listens on is refused.
  int bind(const std::string& address, int port);

  // Serves on the calling thread until stop(): returns once the listener is
  // closed and every connection has ended (a request still being answered
  // ends its answer first). Returns at once when not bound or stopped.
  void run();
  // Stops accepting and ends every connection's wait; safe from any thread,
  // at any time (before run() too), repeatedly.
  void stop();
  // True while run() accepts connections.
  bool is_listening() const { return listening_; }

 private:
  struct Route {
    std::string method, path;
    HttpHandler handler;
  };
  struct Accepted {
    SocketHandle sock;
    std::string peer;
  };
  void dispatch(const HttpRequest& request, HttpResponse& response) const;
  void serve_connections();
  void accept_connections();

  SocketLibrary sockets_;  // made first, gone last
  ServerSettings settings_;
  std::vector<Route> routes_;
  HttpHandler fallback_;
  StopSignal stop_;
  ConnectionCounter per_source_;
  SocketHandle listener_ = kNoSocket;
  std::atomic<bool> listening_{false};

  // The accepted connections waiting for a thread; `closing` once run()
  // stops accepting.
  std::mutex accepted_mutex_;
  std::condition_variable accepted_cond_;
  std::deque<Accepted> accepted_;
  bool closing_ = false;
};
