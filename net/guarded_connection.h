// One connection, served at the socket: each request is read whole, within
// deadlines, checked (request_guard.h) and parsed once before a handler
// sees it; the handler's answer is written in one piece. So no request can
// hold a thread longer than its deadlines, and no head or body beyond the
// limits is ever kept. Both HTTP servers (http_server.h) serve every
// connection this way, each with its own limits.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "net/http_request.h"
#include "net/http_response.h"
#include "net/request_guard.h"
#include "net/socket_handle.h"

// Raised once when the server stops: every wait of every connection ends.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
  void raise();  // any thread, any number of times
  bool raised() const;
  SocketHandle fd() const { return pipe_[0]; }  // readable once raised

 private:
  std::atomic<bool> raised_{false};
  // A pipe on Linux; a loopback socket on Windows, where a wait cannot take
  // a pipe and a socket at once (net/connection_socket.h).
  SocketHandle pipe_[2] = {kNoSocket, kNoSocket};
};

// Open connections per source address. Safe from several threads.
class ConnectionCounter {
 public:
  explicit ConnectionCounter(int per_source) : per_source_(per_source) {}
  // False, counting nothing, when `source` has `per_source` open already.
  bool enter(const std::string& source);
  void leave(const std::string& source);

 private:
  const int per_source_;
  std::mutex mutex_;
  std::unordered_map<std::string, int> open_;
};

// The defaults are the card server's.
struct ConnectionLimits {
  std::chrono::milliseconds idle{2000};           // for each request's first byte
  std::chrono::milliseconds head{10000};          // first byte to the head's blank line
  std::chrono::milliseconds whole_request{10000};  // first byte to last body byte
  std::chrono::milliseconds write{5000};          // for each write to make progress
  std::chrono::milliseconds write_after_stop{500};
  int max_requests = 100;                         // on one connection
  RequestRules rules;                             // what a head must pass
};

// Answers one request that passed the checks. An exception it lets out is
// answered 500 {"error":"Internal server error"} and ends the connection.
using HttpHandler = std::function<void(const HttpRequest& request, HttpResponse& response)>;

// The socket's peer address as text ("" when it cannot be read).
std::string peer_address(SocketHandle sock);

// Serves `sock`, whose peer is `peer` (HttpRequest::remote_address), until
// the peer closes, a limit ends it, a request is refused (answered with its
// status and JSON body, then closed) or `stop` is raised; then closes it.
// Each answer says Keep-Alive with the limits' idle time and request count,
// or, for the last request the limits allow, one that asks to close, or a
// stream, "Connection: close". A HEAD request is answered without the body.
// The deadlines bound the reading of a request only: an answer streamed for
// long (an event stream) is bounded by the write limit alone.
void serve_guarded_connection(SocketHandle sock, const std::string& peer, const ConnectionLimits& limits,
                              const StopSignal& stop, const HttpHandler& handler);
