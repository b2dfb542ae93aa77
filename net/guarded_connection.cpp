#include "net/guarded_connection.h"

#include <algorithm>
#include <exception>

#include "net/connection_socket.h"

namespace {

using connection_socket::Clock;
using connection_socket::read_some;
using connection_socket::Wait;

const char kInternalErrorBody[] = R"({"error":"Internal server error"})";

Wait wait_readable(SocketHandle sock, Clock::time_point deadline, const StopSignal& stop) {
  return connection_socket::wait_readable(sock, deadline, stop.fd());
}

// Writes all of `data`; each wait for room lasts at most the write limit
// (shorter once the server is stopping). False when it could not.
bool write_all(SocketHandle sock, std::string_view data, const ConnectionLimits& limits,
               const StopSignal& stop) {
  size_t done = 0;
  Clock::time_point started = Clock::now();
  while (done < data.size()) {
    long n = connection_socket::send_some(sock, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      started = Clock::now();
      continue;
    }
    if (n < 0) return false;
    auto limit = stop.raised() ? limits.write_after_stop : limits.write;
    if (Clock::now() - started >= limit) return false;
    connection_socket::wait_writable(sock, 100);  // short slices, so that a stop is noticed
  }
  return true;
}

// A streamed answer's pieces, each sent as one chunk at once.
class ChunkSink : public StreamSink {
 public:
  ChunkSink(SocketHandle sock, const ConnectionLimits& limits, const StopSignal& stop)
      : sock_(sock), limits_(limits), stop_(stop) {}
  bool write(std::string_view piece) override {
    if (failed_) return false;
    if (piece.empty()) return true;  // an empty chunk would end the stream
    failed_ = !write_all(sock_, chunk_of(piece), limits_, stop_);
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  SocketHandle sock_;
  const ConnectionLimits& limits_;
  const StopSignal& stop_;
  bool failed_ = false;
};

// Answers a refused request and lets the peer see the answer before the
// connection closes: input still arriving is read and dropped for a moment
// (closing with unread input would reset the connection and lose it).
void refuse(SocketHandle sock, const Refusal& refusal, const ConnectionLimits& limits,
            const StopSignal& stop) {
  HttpResponse answer;
  answer.status = refusal.status;
  answer.set_header("Cache-Control", "no-store");
  answer.set_content(refusal.body, "application/json");
  if (!write_all(sock, response_head(answer, true, {}) + answer.body, limits, stop)) return;
  connection_socket::shutdown_writes(sock);
  constexpr size_t kMostDropped = 256 * 1024;
  Clock::time_point until = Clock::now() + std::chrono::milliseconds(500);
  size_t dropped = 0;
  std::string chunk;
  while (dropped < kMostDropped && wait_readable(sock, until, stop) == Wait::kReady) {
    chunk.clear();
    if (!read_some(sock, chunk) || chunk.empty()) break;
    dropped += chunk.size();
  }
}

// Reads one whole request into `request`, its head checked before any of
// its body is waited for, taking bytes from `buffer` first and leaving any
// beyond the request there. False when the connection is to end (answered
// already when a check refused it).
bool read_request(SocketHandle sock, std::string& buffer, HttpRequest& request,
                  const ConnectionLimits& limits, const StopSignal& stop) {
  if (buffer.empty()) {
    if (wait_readable(sock, Clock::now() + limits.idle, stop) != Wait::kReady) return false;
    if (!read_some(sock, buffer) || buffer.empty()) return false;
  }
  Clock::time_point first_byte = Clock::now();
  Clock::time_point deadline = first_byte + limits.whole_request;
  Clock::time_point head_deadline = std::min(deadline, first_byte + limits.head);
  size_t searched = 0, head_end;
  while ((head_end = buffer.find("\r\n\r\n", searched)) == std::string::npos) {
    if (buffer.size() > limits.rules.max_head_bytes) {
      refuse(sock, head_too_large(), limits, stop);
      return false;
    }
    searched = buffer.size() < 3 ? 0 : buffer.size() - 3;
    if (wait_readable(sock, head_deadline, stop) != Wait::kReady || !read_some(sock, buffer))
      return false;
  }
  size_t head_bytes = head_end + 4;
  request.parse_head(std::move(buffer), head_bytes);
  buffer.clear();
  HeadVerdict verdict = check_request_head(request, limits.rules);
  if (verdict.refusal) {
    refuse(sock, verdict.refusal, limits, stop);
    return false;
  }
  size_t total = head_bytes + verdict.body_bytes;
  while (request.text().size() < total) {
    if (wait_readable(sock, deadline, stop) != Wait::kReady || !read_some(sock, buffer)) return false;
    request.append_body(buffer);
    buffer.clear();
  }
  buffer = request.split_off(total);
  return true;
}

// Runs the handler; whatever it lets out becomes a 500 that ends the
// connection.
bool run_handler(const HttpHandler& handler, const HttpRequest& request, HttpResponse& response) {
  try {
    handler(request, response);
    return true;
  } catch (...) {
    response = HttpResponse();
    response.status = 500;
    response.set_content(kInternalErrorBody, "application/json");
    return false;
  }
}

// Answers one request; false when the connection is to end.
bool answer(SocketHandle sock, const HttpRequest& request, bool last, const std::string& keep_alive,
            const ConnectionLimits& limits, const StopSignal& stop, const HttpHandler& handler) {
  HttpResponse response;
  bool handled = run_handler(handler, request, response);
  bool close = last || !handled || !request.keeps_alive() || response.stream;
  bool head_only = request.method() == "HEAD";
  std::string out = response_head(response, close, keep_alive);
  if (!head_only && !response.stream) out += response.body;
  if (!write_all(sock, out, limits, stop)) return false;
  if (response.stream && !head_only) {
    ChunkSink sink(sock, limits, stop);
    while (!stop.raised() && response.stream(sink) && !sink.failed()) {
    }
    if (!sink.failed()) write_all(sock, chunk_of({}), limits, stop);
  }
  return !close;
}

}  // namespace

StopSignal::StopSignal() { connection_socket::make_wake_pair(pipe_); }

StopSignal::~StopSignal() { connection_socket::release_wake_pair(pipe_); }

void StopSignal::raise() {
  raised_ = true;
  connection_socket::wake(pipe_[1]);
}

bool StopSignal::raised() const { return raised_; }

bool ConnectionCounter::enter(const std::string& source) {
  std::lock_guard<std::mutex> lock(mutex_);
  int& open = open_[source];
  if (open >= per_source_) return false;
  ++open;
  return true;
}

void ConnectionCounter::leave(const std::string& source) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = open_.find(source);
  if (entry == open_.end()) return;
  if (--entry->second <= 0) open_.erase(entry);
}

std::string peer_address(SocketHandle sock) {
  int port;
  return connection_socket::peer_address(sock, &port);
}

void serve_guarded_connection(SocketHandle sock, const std::string& peer, const ConnectionLimits& limits,
                              const StopSignal& stop, const HttpHandler& handler) {
  const std::string keep_alive =
      "timeout=" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits.idle).count()) +
      ", max=" + std::to_string(limits.max_requests);
  std::string buffer;
  for (int served = 0; served < limits.max_requests && !stop.raised(); ++served) {
    HttpRequest request;
    request.remote_address = peer;
    if (!read_request(sock, buffer, request, limits, stop)) break;
    if (!answer(sock, request, served + 1 == limits.max_requests, keep_alive, limits, stop, handler)) break;
  }
  connection_socket::close_connection(sock);
}
