// CSV text for spreadsheets: comma-separated fields, RFC 4180 quoting,
// CRLF line ends, and a UTF-8 byte order mark so that spreadsheet programs
// read non-ASCII names as UTF-8 rather than the local code page.
#pragma once
#include <string>
#include <vector>

using CsvRow = std::vector<std::string>;

// A cell's text made safe to open in a spreadsheet program: text that
// starts with =, +, -, @, a tab, CR or LF gets a leading ' so that it is
// read as text and never run as a formula (names come from registration
// forms that anyone fills in). A cell that is wholly a decimal number
// (-?digits, optionally .digits: "12", "-3", "0.5") stays as it is.
std::string formula_safe(const std::string& text);

// One field as written: formula_safe, then unchanged unless it holds a
// comma, a double quote, CR or LF, in which case it is wrapped in double
// quotes and each double quote inside is doubled. Any other bytes pass
// through unchanged.
std::string csv_field(const std::string& text);

// The fields joined by commas, ended with CRLF. An empty row is a CRLF alone.
std::string csv_line(const CsvRow& row);

// The byte order mark, the header line, then one line per row.
std::string csv_document(const CsvRow& header, const std::vector<CsvRow>& rows);
