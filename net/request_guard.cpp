#include "net/request_guard.h"

#include <algorithm>

#include "net/connection_socket.h"

namespace {

Refusal refuse(int status, const char* reason) {
  return {status, std::string(R"({"error":")") + reason + "\"}"};
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

}  // namespace

Refusal head_too_large() { return refuse(431, "Request Header Fields Too Large"); }

bool is_address_host(std::string_view host) {
  std::string_view name = host;
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !all_digits(rest.substr(1)) || rest.size() > 6))
      return false;
    return connection_socket::is_address_text(std::string(name), connection_socket::kIPv6);
  }
  size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    std::string_view port = host.substr(colon + 1);
    if (!all_digits(port) || port.size() > 5) return false;
    name = host.substr(0, colon);
  }
  if (same_header_name(name, "localhost")) return true;
  return connection_socket::is_address_text(std::string(name), connection_socket::kIPv4);
}

HeadVerdict check_request_head(const HttpRequest& head, const RequestRules& rules) {
  if (head.head_bytes() > rules.max_head_bytes) return {head_too_large()};
  if (head.header_lines() > rules.max_header_lines) return {head_too_large()};
  if (!head.well_formed()) return {refuse(400, "Bad Request")};

  size_t hosts = head.header_count("Host"), lengths = head.header_count("Content-Length");
  size_t origins = head.header_count("Origin");
  std::string_view host = head.header("Host"), length = head.header("Content-Length");
  std::string_view origin = head.header("Origin");
  if (head.header_count("Transfer-Encoding")) return {refuse(400, "Bad Request")};
  if (hosts > 1 || lengths > 1 || origins > 1) return {refuse(400, "Bad Request")};
  if (lengths && (!all_digits(length) || length.size() > 9)) return {refuse(400, "Bad Request")};
  bool host_named = rules.host.empty() ? is_address_host(host) : host == rules.host;
  if (!hosts || !host_named) return {refuse(403, "Forbidden")};
  if (origins && (origin.size() != host.size() + 7 || origin.compare(0, 7, "http://") != 0 ||
                  origin.substr(7) != host))
    return {refuse(403, "Forbidden")};
  if (rules.allows && !rules.allows(head.method(), head.path())) return {refuse(403, "Forbidden")};
  if (head.header_count("Content-Encoding")) return {refuse(415, "Unsupported Media Type")};
  if (head.method() == "POST" && !lengths) return {refuse(411, "Length Required")};
  size_t body_bytes = lengths ? std::stoul(std::string(length)) : 0;
  if (body_bytes > rules.max_body_bytes) return {refuse(413, "Payload Too Large")};
  return {{}, body_bytes};
}

HeadVerdict check_request_head(std::string_view head, const RequestRules& rules) {
  HttpRequest request;
  request.parse_head(std::string(head), head.size());
  return check_request_head(request, rules);
}
