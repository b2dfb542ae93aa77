// The checks a request's head must pass before its body is read: size and
// line limits, framing the server accepts, a Host and Origin that name this
// server by address (a name could be rebound by DNS to this computer and let
// a foreign page read the answers), and the routes the server has at all.
// The card server uses the defaults; the page server its own rules.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "net/http_request.h"

// Request line plus header lines, the blank line included, in bytes.
constexpr size_t kMaxHeadBytes = 8192;
// Header lines after the request line.
constexpr size_t kMaxHeaderLines = 50;
// A card body is two or three short numbers.
constexpr size_t kMaxBodyBytes = 4096;

// What a server accepts in a request head; the defaults are the card
// server's.
struct RequestRules {
  size_t max_head_bytes = kMaxHeadBytes;
  size_t max_header_lines = kMaxHeaderLines;
  size_t max_body_bytes = kMaxBodyBytes;
  // The one Host accepted, such as "127.0.0.1:8080"; empty accepts any that
  // is_address_host accepts.
  std::string host;
  // Whether `method` may ask for `path` (the target up to any '?'); unset
  // accepts every request.
  std::function<bool(std::string_view method, std::string_view path)> allows;
};

// A refusal: the status and its {"error":"..."} body. Status 0 means none.
struct Refusal {
  int status = 0;
  std::string body;
  explicit operator bool() const { return status != 0; }
};

// What a head that passed says about the rest of the request.
struct HeadVerdict {
  Refusal refusal;           // set when the request must be refused
  size_t body_bytes = 0;     // Content-Length, 0 when absent
};

// The refusal for a head that outgrew the rules' head bytes before its
// blank line.
Refusal head_too_large();

// Checks a parsed head (HttpRequest::parse_head). Refusals, the first that
// applies: 431 for more than the rules' head bytes or header lines; 400 for
// a head that is not HTTP/1.0 or HTTP/1.1 (HttpRequest::well_formed), a
// repeated or unreadable Host or Content-Length, or any Transfer-Encoding
// (so no chunked body is ever read); 403 for a Host that is not the rules'
// one (by default: not an IP literal or "localhost", optional :port), an
// Origin present and not "http://" + Host, or a method and path the rules
// do not allow; 415 for a Content-Encoding; 411 for a POST without
// Content-Length; 413 for a Content-Length over the rules' body bytes.
// Header names are matched without regard to case.
HeadVerdict check_request_head(const HttpRequest& head, const RequestRules& rules);

// The same for a whole head in text (`head` ends with the blank line's
// CRLF).
HeadVerdict check_request_head(std::string_view head, const RequestRules& rules = RequestRules());

// True for "127.0.0.1", "[::1]", "localhost" and those with ":port"
// (1 to 5 digits); false for names and anything else.
bool is_address_host(std::string_view host);
