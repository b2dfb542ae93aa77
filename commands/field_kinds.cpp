#include "commands/field_kinds.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "commands/sentences.h"

namespace {

// More digits than an int always holds.
const size_t kMostDigits = 9;

bool all_digits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_number(const std::string& text) {
  if (text.empty() || text.size() > 10 || text[0] == '0' || !all_digits(text)) return false;
  return std::stoll(text) <= INT_MAX;
}

bool is_integer(const std::string& text) {
  const bool negative = text.rfind('-', 0) == 0;
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 10 || !all_digits(digits)) return false;
  return std::stoll(digits) <= (negative ? -static_cast<long long>(INT_MIN) : INT_MAX);
}

bool is_official_placing(const std::string& text) {
  std::string sorted = text;
  std::sort(sorted.begin(), sorted.end());
  return sorted == "1234";
}

bool is_placing(const std::string& text) { return text == "0" || is_official_placing(text); }

bool is_cuts(const std::string& text) { return text.size() == 3 && text >= "111"; }

bool is_reasons(const std::string& text) {
  if (text.empty() || text.size() > 2 || (text.size() == 2 && text[0] == '0')) return false;
  return std::stoi(text) <= 50;
}

// One folder name that stays in the folder it is made in.
bool is_one_folder_name(const std::string& text) {
  if (text.empty() || text[0] == '/' || text[0] == '\\') return false;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of("/\\", start);
    const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
    if (part == "." || part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return !std::filesystem::u8path(text).has_root_path();
}

const char* contest_name_refusal(const std::string& text) {
  if (!is_one_folder_name(text)) return kNotAContestName;
  if (has_control_character(text) || text.find_first_of("/\\") != std::string::npos)
    return kContestNameWithSeparator;
  return nullptr;
}

// A kind made of digits: kNotANumber unless `text` is digits only (or
// empty), else `sentence` unless `valid`.
const char* digits_refusal(const std::string& text, bool (*valid)(const std::string&),
                           const char* sentence) {
  if (text.size() > kMostDigits || !all_digits(text)) return kNotANumber;
  return valid(text) ? nullptr : sentence;
}

}  // namespace

bool has_control_character(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

const char* kind_refusal(FieldKind kind, const std::string& text) {
  switch (kind) {
    case FieldKind::kNumber:
      return is_number(text) ? nullptr : kNotANumber;
    case FieldKind::kKey:
      return text == "none" || is_number(text) ? nullptr : kNotANumber;
    case FieldKind::kName:
      return has_control_character(text) ? kNotAName : nullptr;
    case FieldKind::kContestName:
      return contest_name_refusal(text);
    case FieldKind::kTeamType:
      return text == "Team" || text == "Indiv" ? nullptr : kNotATeamType;
    case FieldKind::kPlacing:
      return digits_refusal(text, is_placing, kNotAPlacing);
    case FieldKind::kOfficialPlacing:
      return digits_refusal(text, is_official_placing, kNotAPlacing);
    case FieldKind::kCuts:
      return digits_refusal(text, is_cuts, kNotCuts);
    case FieldKind::kReasons:
      return digits_refusal(text, is_reasons, kNotAReasonsScore);
    case FieldKind::kInteger:
      return is_integer(text) ? nullptr : kNotANumber;
    case FieldKind::kText:
      return nullptr;
  }
  return kNotANumber;
}
