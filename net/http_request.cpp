#include "net/http_request.h"

#include <algorithm>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Header names are ASCII; the C library's tolower would ask the locale.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_header_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool HttpRequest::parse_head(std::string text, size_t head_bytes) {
  text_ = std::move(text);
  head_bytes_ = std::min(head_bytes, text_.size());
  method_ = target_ = path_ = query_ = version_ = {};
  fields_.clear();
  header_lines_ = 0;
  well_formed_ = false;
  std::string_view head = std::string_view(text_).substr(0, head_bytes_);
  size_t line_end = head.find("\r\n");
  if (line_end == std::string_view::npos) return false;
  bool well_formed = parse_request_line(line_end);
  for (size_t start = line_end + 2; start < head.size();) {
    size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos || end == start) break;  // the blank line
    ++header_lines_;
    if (!add_field(start, end)) well_formed = false;
    start = end + 2;
  }
  well_formed_ = well_formed;
  return well_formed;
}

bool HttpRequest::parse_request_line(size_t line_end) {
  std::string_view line = std::string_view(text_).substr(0, line_end);
  size_t first_space = line.find(' ');
  if (first_space == std::string_view::npos) return false;
  size_t second_space = line.find(' ', first_space + 1);
  if (second_space == std::string_view::npos || line.find(' ', second_space + 1) != std::string_view::npos)
    return false;
  method_ = {0, first_space};
  target_ = {first_space + 1, second_space - first_space - 1};
  version_ = {second_space + 1, line.size() - second_space - 1};
  std::string_view target = view(target_);
  size_t fragment = std::min(target.find('#'), target.size());
  size_t question = std::min(target.find('?'), fragment);
  path_ = {target_.at, question};
  if (question < fragment) query_ = {target_.at + question + 1, fragment - question - 1};
  bool http = version() == "HTTP/1.1" || version() == "HTTP/1.0";
  return http && method_.size > 0 && target_.size > 0;
}

bool HttpRequest::add_field(size_t start, size_t end) {
  std::string_view field = std::string_view(text_).substr(start, end - start);
  size_t colon = field.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      std::any_of(field.begin(), field.begin() + colon, is_blank))
    return false;
  size_t value = colon + 1;
  while (value < field.size() && is_blank(field[value])) ++value;
  size_t value_end = field.size();
  while (value_end > value && is_blank(field[value_end - 1])) --value_end;
  fields_.push_back({{start, colon}, {start + value, value_end - value}});
  return true;
}

std::string HttpRequest::split_off(size_t length) {
  length = std::max(length, head_bytes_);
  if (length >= text_.size()) return std::string();
  std::string rest = text_.substr(length);
  text_.resize(length);
  return rest;
}

size_t HttpRequest::header_count(std::string_view name) const {
  return std::count_if(fields_.begin(), fields_.end(),
                       [&](const Field& field) { return same_header_name(view(field.name), name); });
}

std::string_view HttpRequest::header(std::string_view name) const {
  for (const Field& field : fields_)
    if (same_header_name(view(field.name), name)) return view(field.value);
  return {};
}

std::string_view HttpRequest::query_value(std::string_view name) const {
  std::string_view rest = query();
  while (!rest.empty()) {
    size_t amp = std::min(rest.find('&'), rest.size());
    std::string_view pair = rest.substr(0, amp);
    size_t equals = std::min(pair.find('='), pair.size());
    if (pair.substr(0, equals) == name) return equals < pair.size() ? pair.substr(equals + 1) : std::string_view();
    rest = amp < rest.size() ? rest.substr(amp + 1) : std::string_view();
  }
  return {};
}

bool HttpRequest::keeps_alive() const {
  std::string_view connection = header("Connection");
  if (version() == "HTTP/1.0") return same_header_name(connection, "keep-alive");
  return !same_header_name(connection, "close");
}
