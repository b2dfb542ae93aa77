// What a handler answers, and its head as it goes on the wire.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes one piece of a streamed answer.
class StreamSink {
 public:
  virtual ~StreamSink() = default;
  // False when the piece could not be written; the stream then ends.
  virtual bool write(std::string_view piece) = 0;
};

// Called again and again to write a streamed answer's next pieces; false
// ends the stream. Each call may wait (for something to send), but should
// come back within a few seconds so that a stopping server is noticed.
using StreamProvider = std::function<bool(StreamSink& sink)>;

struct HttpResponse {
  int status = 200;
  // Sent when there is a body or a stream; "text/plain" when left empty.
  std::string content_type;
  std::string body;
  // More header lines, in order; the connection adds Content-Type,
  // Content-Length (or chunked framing for a stream) and Connection or
  // Keep-Alive itself.
  std::vector<std::pair<std::string, std::string>> headers;
  // Set for an answer of unknown length: it is sent in chunks as the
  // provider writes them, in place of `body`, and the connection closes
  // after it.
  StreamProvider stream;

  void set_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
  void set_content(std::string_view text, std::string type) {
    body.assign(text.data(), text.size());
    content_type = std::move(type);
  }
};

// The reason phrase of `status` ("Error" for one this server never sends).
const char* reason_phrase(int status);

// The status line, the header lines and the blank line of `response`. With
// `close`, "Connection: close"; otherwise `keep_alive` as the Keep-Alive
// header's value ("timeout=2, max=100"). A stream is announced as chunked.
std::string response_head(const HttpResponse& response, bool close, std::string_view keep_alive);

// One piece of a chunked body with its framing; the empty piece is the end.
std::string chunk_of(std::string_view piece);
