#include "app/command_line.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>

namespace {

const char kProductName[] = "Ringtally Zuzu";
const CommandLineOption kHelpOption{"--help", "", "Prints this text and ends.", nullptr};
const CommandLineOption kVersionOption{"--version", "", "Prints the version and ends.", nullptr};

const CommandLineOption* find_option(const CommandLineSpec& spec, const std::string& name) {
  for (const CommandLineOption& option : spec.options)
    if (option.name == name) return &option;
  return nullptr;
}

std::string synopsis(const CommandLineOption& option) {
  return option.value_name.empty() ? option.name : option.name + " " + option.value_name;
}

}  // namespace

std::string version_number() { return RINGTALLY_VERSION; }

std::string version_text() { return std::string(kProductName) + " " + version_number(); }

CommandLineAction parse_command_line(const CommandLineSpec& spec, const std::vector<std::string>& args,
                                     std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == kHelpOption.name) return CommandLineAction::kShowHelp;
    if (name == kVersionOption.name) return CommandLineAction::kShowVersion;
    const CommandLineOption* option = find_option(spec, name);
    if (!option) {
      *error = "The option " + name + " is not known.";
      return CommandLineAction::kUsageError;
    }
    std::string value;
    if (!option->value_name.empty()) {
      if (i + 1 >= args.size()) {
        *error = "The option " + name + " needs a value.";
        return CommandLineAction::kUsageError;
      }
      value = args[++i];
    }
    std::string refusal = option->take(value);
    if (!refusal.empty()) {
      *error = refusal;
      return CommandLineAction::kUsageError;
    }
  }
  return CommandLineAction::kRun;
}

std::string usage_line(const CommandLineSpec& spec) {
  std::string line = "Usage: " + spec.program;
  for (const CommandLineOption& option : spec.options) line += " [" + synopsis(option) + "]";
  return line + " [" + kHelpOption.name + "] [" + kVersionOption.name + "]";
}

std::string help_text(const CommandLineSpec& spec) {
  std::vector<const CommandLineOption*> all;
  for (const CommandLineOption& option : spec.options) all.push_back(&option);
  all.push_back(&kHelpOption);
  all.push_back(&kVersionOption);
  size_t width = 0;
  for (const CommandLineOption* option : all) width = std::max(width, synopsis(*option).size());

  std::string text = usage_line(spec) + "\n" + spec.summary + "\n\nOptions:\n";
  for (const CommandLineOption* option : all) {
    std::string left = synopsis(*option);
    text += "  " + left + std::string(width - left.size() + 2, ' ') + option->help + "\n";
  }
  return text;
}

int answer_command_line(const CommandLineSpec& spec, const std::vector<std::string>& args, FILE* out, FILE* err) {
  std::string error;
  switch (parse_command_line(spec, args, &error)) {
    case CommandLineAction::kRun:
      return -1;
    case CommandLineAction::kShowHelp:
      fputs(help_text(spec).c_str(), out);
      return 0;
    case CommandLineAction::kShowVersion:
      fprintf(out, "%s\n", version_text().c_str());
      return 0;
    case CommandLineAction::kUsageError:
      break;
  }
  fprintf(err, "%s: %s\n%s\n", spec.program.c_str(), error.c_str(), usage_line(spec).c_str());
  return 2;
}

bool parse_port_option(const std::string& text, int* port) {
  // Digits only: strtol alone would take " 80" and "+80".
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  long value = strtol(start, &end, 10);
  if (errno || end == start || *end || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}
