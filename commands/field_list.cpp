#include "commands/field_list.h"

#include <stdexcept>

std::vector<std::string> split_fields(const std::string& text) {
  std::vector<std::string> fields;
  std::string piece;
  bool started = false;
  for (char c : text) {
    if (c == kFieldSeparator) {
      fields.push_back(std::move(piece));
      piece.clear();
      started = false;
    } else {
      piece += c;
      started = true;
    }
  }
  if (started) fields.push_back(std::move(piece));
  return fields;
}

std::vector<std::string> split_listing(const std::string& listing) {
  std::vector<std::string> out;
  if (listing.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t end = listing.find(kFieldSeparator, start);
    out.push_back(listing.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

bool is_none(const std::string& field) {
  return field == "none";
}

int read_int(const std::string& text) {
  return std::stoi(text);
}
