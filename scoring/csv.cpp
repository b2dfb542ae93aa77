#include "scoring/csv.h"

namespace {
const char kByteOrderMark[] = "\xEF\xBB\xBF";
const char kLineEnd[] = "\r\n";
// What spreadsheet programs take as the start of a formula, after OWASP's
// advice on CSV injection; a leading line break is added because it hides
// what follows in the cell.
const char kFormulaStarts[] = "=+-@\t\r\n";
const char kTextMark = '\'';

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// -?digits(.digits)?
bool is_decimal_number(const std::string& text) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  const size_t integer_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == integer_start) return false;
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  const size_t fraction_start = ++i;
  while (i < text.size() && is_digit(text[i])) ++i;
  return i > fraction_start && i == text.size();
}

}  // namespace

std::string formula_safe(const std::string& text) {
  if (text.empty() || std::string(kFormulaStarts).find(text[0]) == std::string::npos ||
      is_decimal_number(text))
    return text;
  return kTextMark + text;
}

std::string csv_field(const std::string& cell) {
  const std::string text = formula_safe(cell);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string csv_line(const CsvRow& row) {
  std::string line;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) line += ',';
    line += csv_field(row[i]);
  }
  return line + kLineEnd;
}

std::string csv_document(const CsvRow& header, const std::vector<CsvRow>& rows) {
  std::string document = kByteOrderMark;
  document += csv_line(header);
  for (const CsvRow& row : rows) document += csv_line(row);
  return document;
}
