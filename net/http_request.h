// One HTTP request as a guarded connection read it: the whole text, head and
// body, parsed once. The guard checks it (request_guard.h) and the handler
// reads it; nothing parses it again.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class HttpRequest {
 public:
  HttpRequest() = default;

  // Parses a head: `text` starts with it and it ends, after `head_bytes`
  // bytes, with the blank line; anything after it is the start of the body.
  // False when it is not HTTP/1.0 or HTTP/1.1: a request line other than
  // METHOD SP TARGET SP HTTP/1.x, or a header line without a name and a
  // colon. What was parsed so far stays readable either way.
  bool parse_head(std::string text, size_t head_bytes);

  // The body's bytes go after the head (the connection reads them).
  void append_body(std::string_view bytes) { text_.append(bytes.data(), bytes.size()); }
  // Keeps the first `length` bytes (no fewer than the head's) and returns
  // the rest: bytes that arrived with this request but belong to the next.
  std::string split_off(size_t length);

  // The request line's parts; `path` is the target up to any '?' (and any
  // '#'), `query` what follows the '?'. Neither is percent-decoded.
  std::string_view method() const { return view(method_); }
  std::string_view target() const { return view(target_); }
  std::string_view path() const { return view(path_); }
  std::string_view query() const { return view(query_); }
  std::string_view version() const { return view(version_); }
  // The head's length, its blank line included.
  size_t head_bytes() const { return head_bytes_; }
  // Everything after the head.
  std::string_view body() const { return std::string_view(text_).substr(head_bytes_); }
  // The whole request as it arrived.
  const std::string& text() const { return text_; }

  // What parse_head answered.
  bool well_formed() const { return well_formed_; }
  // Header lines after the request line, well formed or not.
  size_t header_lines() const { return header_lines_; }
  // How often the header `name` (any case) appears, and its first value
  // without blanks around it ("" when it is absent).
  size_t header_count(std::string_view name) const;
  std::string_view header(std::string_view name) const;

  // The value of `name` in the query, undecoded; "" when absent.
  std::string_view query_value(std::string_view name) const;

  // Whether the client keeps the connection after this request: HTTP/1.1
  // unless "Connection: close", HTTP/1.0 only with "Connection: keep-alive".
  bool keeps_alive() const;

  // The peer's address as the socket says it ("" for a socket without one).
  std::string remote_address;

 private:
  struct Span {
    size_t at = 0, size = 0;
  };
  struct Field {
    Span name, value;
  };
  std::string_view view(Span span) const { return std::string_view(text_).substr(span.at, span.size); }
  // The request line, which ends at `line_end`.
  bool parse_request_line(size_t line_end);
  // The header line from `start` to `end`.
  bool add_field(size_t start, size_t end);

  std::string text_;
  size_t head_bytes_ = 0;
  bool well_formed_ = false;
  size_t header_lines_ = 0;
  Span method_, target_, path_, query_, version_;
  std::vector<Field> fields_;
};

// True when two header names are the same without regard to case.
bool same_header_name(std::string_view a, std::string_view b);
