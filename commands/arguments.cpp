#include "commands/arguments.h"

#include "commands/field_kinds.h"
#include "commands/field_list.h"
#include "commands/sentences.h"

namespace {

const std::string kLeftOff;

}  // namespace

Arguments::Arguments(Command command, const std::string& text) : command_(command) {
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(kFieldSeparator, start);
    fields_.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void Arguments::check_count() const {
  if (fields_.size() < fewest_argument_fields(command_) ||
      fields_.size() > argument_fields(command_).size())
    throw ArgumentRefused(kNotANumber);
}

void Arguments::check() const {
  check_count();
  for (size_t position = 0; position < argument_fields(command_).size(); ++position)
    checked_text(command_, position);
}

const std::string& Arguments::text_at(Command command, size_t position) const {
  if (command != command_) throw std::logic_error("a field of another command's argument");
  return position < fields_.size() ? fields_[position] : kLeftOff;
}

const std::string& Arguments::checked_text(Command command, size_t position) const {
  const std::string& text = text_at(command, position);
  check_count();
  const FieldShape& shape = argument_fields(command_)[position];
  if (shape.presence != Presence::kRequired && text.empty()) return text;
  if (const char* refusal = kind_refusal(shape.kind, text)) throw ArgumentRefused(refusal);
  return text;
}

std::optional<int> Arguments::read_key(const std::string& text) {
  if (is_none(text)) return std::nullopt;
  return read_int(text);
}

Arguments read_arguments(Command command, const std::string& text) {
  Arguments arguments(command, text);
  arguments.check();
  return arguments;
}
