// Fuzz target for everything that reads untrusted text: page messages, JSON
// lines, FieldLists, integer fields, every command's argument, the placing
// score and the heads of HTTP requests. Each input must
// neither crash nor break the properties checked below.
//
// Built two ways: with clang's libFuzzer (tools/fuzz/run-libfuzzer) for long
// runs, and with the plain driver in fuzz_driver.cpp for the test suite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "app/bridge.h"
#include "app/text.h"
#include "commands/arguments.h"
#include "net/http_request.h"
#include "net/request_guard.h"
#include "scoring/placing_score.h"
#include "store/database.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "property broken: %s\n", what);
    abort();
  }
}

void fuzz_fields(const std::string& text) {
  std::vector<std::string> parts = split_fields(text);
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    check(parts[i].find('\x1f') == std::string::npos, "a field holds a separator");
    joined += (i ? "\x1f" : "") + parts[i];
  }
  // Joining gives the text back, less at most one trailing separator.
  check(joined == text || joined + "\x1f" == text, "fields lost");
  for (const std::string& part : parts) {
    try {
      (void)read_int(part);
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
  }
}

void fuzz_text(const std::string& text) {
  std::string valid = make_valid_utf8(text);
  check(utf16_to_utf8(utf8_to_utf16(text)) == valid, "utf round trip");
  std::string quoted = quote_js_string(text), back;
  check(parse_json_string(quoted, &back) && back == valid, "quote/parse round trip");
  check(quoted.find('<') == std::string::npos, "unescaped < in a script literal");
  std::string parsed;
  if (parse_json_string(text, &parsed)) check(make_valid_utf8(parsed) == parsed, "bad UTF-8 out");
  auto [head, tail] = split_at_first_colon(text);
  check(head.find(':') == std::string::npos, "colon in reply id");
  check(head.size() + tail.size() + (text.find(':') != std::string::npos) == text.size(),
        "split lost bytes");
}

void fuzz_score(const uint8_t* data, size_t size) {
  if (size < 12) return;
  int32_t v[3];
  memcpy(v, data, sizeof v);
  int score = score_placing(v[0], v[1], v[2]);
  check(score >= 0 && score <= 50, "score out of range");
  if (v[0] == 0) check(score == 0, "placing 0 scores");
  // Small values: the shapes that reach the pass.
  int placing = 1000 + std::abs(v[0] % 9000), official = 1000 + std::abs(v[1] % 9000);
  int cuts = std::abs(v[2] % 1000);
  int small = score_placing(placing, official, cuts);
  check(small >= 0 && small <= 50, "score out of range");
}

void fuzz_commands(const std::string& text) {
  // Unknown names and stray colons must come back as ordinary results.
  CommandTable table;
  table.commands["echo"] = [](const std::string& a) { return a; };
  std::string result = run_command(table, text);
  auto [name, argument] = split_at_first_colon(text);
  check(name == "echo" ? result == argument : result == "ERROR:Unknown function.", "dispatch");
}

void fuzz_request_head(const std::string& text) {
  HttpRequest request;
  bool well_formed = request.parse_head(text, text.size());
  check(well_formed == request.well_formed(), "parse answer not kept");
  if (well_formed)
    check(!request.method().empty() && !request.target().empty() &&
              (request.version() == "HTTP/1.1" || request.version() == "HTTP/1.0"),
          "well formed without a request line");
  check(request.path().size() <= request.target().size(), "path beyond its target");
  HeadVerdict verdict = check_request_head(request, RequestRules());
  if (!verdict.refusal)
    check(well_formed && verdict.body_bytes <= kMaxBodyBytes && text.size() <= kMaxHeadBytes,
          "a head that breaks the rules passed");
  std::string rest = request.split_off(text.size() / 2);
  check(request.text() + rest == text, "split lost bytes");
}

// Every command's argument either reads whole or is refused with a
// sentence; what reads has the declared number of fields, each of its kind.
void fuzz_arguments(const std::string& text) {
  for (size_t i = 0; i < kCommandCount; ++i) {
    const Command command = static_cast<Command>(i);
    const Fields declared = argument_fields(command);
    if (declared.empty()) continue;
    const Arguments argument(command, text);
    try {
      argument.check();
    } catch (const ArgumentRefused& refused) {
      check(refused.what()[0] != '\0', "a refusal without a sentence");
      continue;
    }
    check(argument.size() >= fewest_argument_fields(command) && argument.size() <= declared.size(),
          "a field count the declaration does not allow");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzz_fields(text);
  fuzz_text(text);
  fuzz_score(data, size);
  fuzz_commands(text);
  fuzz_request_head(text);
  fuzz_arguments(text);
  return 0;
}
