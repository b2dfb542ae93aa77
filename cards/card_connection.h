// One connection, served at the socket: each request is read whole, within
// deadlines, and checked (request_guard.h) before the HTTP library sees it;
// the library then parses and answers a request already in memory. So no
// request can hold a thread longer than its deadlines, and no head or body
// beyond the limits is ever kept. The card server serves every phone
// connection this way with the default limits, the page server its own
// connections with its own.
#pragma once
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cards/request_guard.h"

// Raised once when the server stops: every wait of every connection ends.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
  void raise();  // any thread, any number of times
  bool raised() const;
  socket_t fd() const { return pipe_[0]; }  // readable once raised

 private:
  // A pipe on Linux; a loopback socket on Windows, where a wait cannot take
  // a pipe and a socket at once (cards/connection_socket.h).
  socket_t pipe_[2] = {INVALID_SOCKET, INVALID_SOCKET};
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

// Runs one request that passed the checks: `stream` reads exactly its bytes
// and writes to the connection. `last` asks the answer to close the
// connection; the runner sets `closed` when the request asked for that.
// False ends the connection.
using RequestRunner = std::function<bool(httplib::Stream& stream, bool last, bool& closed)>;

// The socket's peer address as text ("" when it cannot be read).
std::string peer_address(socket_t sock);

// Serves `sock` until the peer closes, a limit ends it, a request is refused
// (answered with its status and JSON body, then closed) or `stop` is raised;
// then closes it. The deadlines bound the reading of a request only: an
// answer that `run` streams for long (an event stream) is bounded by the
// write limit alone.
void serve_card_connection(socket_t sock, const ConnectionLimits& limits, const StopSignal& stop,
                           const RequestRunner& run);
