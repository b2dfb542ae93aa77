// Every command as commands/commands.def declares it, as constants the
// compiler checks: its name, who calls it, and the fields of its argument
// and of its answer's rows, each by name with a kind.
#pragma once
#include <cstddef>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

// Who sends a command: the organiser's page, a phone through a card route,
// or the launcher window of the Windows build.
enum class Caller { kPage, kCard, kLauncher };

// What a field holds; commands/field_kinds.h says what each accepts.
enum class FieldKind {
  kNumber,
  kKey,
  kName,
  kContestName,
  kTeamType,
  kPlacing,
  kOfficialPlacing,
  kCuts,
  kReasons,
  kInteger,
  kText,
};

// Whether a field may be empty ("" stands for no value), or also left off
// the end of the argument.
enum class Presence { kRequired, kMayBeEmpty, kMayBeAbsent };

// One enumerator a command, named as the command.
enum class Command : size_t {
#define COMMAND(command, caller) command,
#include "commands/commands.def"
};

struct CommandShape {
  const char* name;
  Caller caller;
};
inline constexpr CommandShape kCommands[] = {
#define COMMAND(command, caller) {#command, Caller::k##caller},
#include "commands/commands.def"
};
inline constexpr size_t kCommandCount = std::size(kCommands);

// One field of an argument or of a row. A row field's label names its
// column wherever the rows are shown as a table (the CSV export's header).
struct FieldShape {
  Command command;
  const char* name;
  FieldKind kind;
  Presence presence;
  const char* label;
};
inline constexpr FieldShape kArgumentFields[] = {
#define ARGUMENT(command, field, kind, presence) \
  {Command::command, #field, FieldKind::k##kind, Presence::k##presence, ""},
#include "commands/commands.def"
};
// A listing's fields may all be empty: NULL reads as "".
inline constexpr FieldShape kRowFields[] = {
#define ROW(command, field, kind, label) \
  {Command::command, #field, FieldKind::k##kind, Presence::kMayBeEmpty, label},
#include "commands/commands.def"
};

// The fields of one command, in order: a slice of kArgumentFields or
// kRowFields (a command's lines stand together in the declaration).
class Fields {
 public:
  constexpr Fields(const FieldShape* first, size_t count) : first_(first), count_(count) {}
  constexpr const FieldShape* begin() const { return first_; }
  constexpr const FieldShape* end() const { return first_ + count_; }
  constexpr size_t size() const { return count_; }
  constexpr bool empty() const { return count_ == 0; }
  constexpr const FieldShape& operator[](size_t position) const { return first_[position]; }

 private:
  const FieldShape* first_;
  size_t count_;
};

namespace command_detail {

constexpr bool same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

template <size_t N>
constexpr Fields fields_of(const FieldShape (&all)[N], Command command) {
  size_t first = 0;
  while (first < N && all[first].command != command) ++first;
  size_t count = 0;
  while (first + count < N && all[first + count].command == command) ++count;
  return Fields(all + first, count);
}

template <size_t N>
constexpr size_t position_of(const FieldShape (&all)[N], Command command, const char* field) {
  const Fields fields = fields_of(all, command);
  for (size_t i = 0; i < fields.size(); ++i)
    if (same_text(fields[i].name, field)) return i;
  // At compile time a name the command does not declare stops the build.
  throw std::logic_error("a field the command does not declare");
}

}  // namespace command_detail

constexpr const char* command_name(Command command) {
  return kCommands[static_cast<size_t>(command)].name;
}
constexpr Caller caller_of(Command command) { return kCommands[static_cast<size_t>(command)].caller; }
constexpr Fields argument_fields(Command command) {
  return command_detail::fields_of(kArgumentFields, command);
}
constexpr Fields row_fields(Command command) { return command_detail::fields_of(kRowFields, command); }

// Where `field` stands in a row of `command`; a name the row does not
// declare stops the build when asked at compile time, and raises
// std::logic_error otherwise.
constexpr size_t row_position(Command command, const char* field) {
  return command_detail::position_of(kRowFields, command, field);
}

// The command of that exact name, if one is declared.
std::optional<Command> find_command(std::string_view name);

// How many fields an argument of `command` may have: every field, less the
// ones that may be left off its end.
constexpr size_t fewest_argument_fields(Command command) {
  const Fields fields = argument_fields(command);
  size_t fewest = 0;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].presence != Presence::kMayBeAbsent) fewest = i + 1;
  return fewest;
}

// A handle on one field of one command's argument, for the argument reader
// (commands/arguments.h): arg::save_team::name. Its kind and presence are
// part of its type, so a handler reads each field as the value it is.
template <FieldKind Kind, Presence Presence_>
struct ArgumentField {
  Command command;
  size_t position;
};

namespace arg {
#define ARGUMENT(command, field, kind, presence)                                       \
  namespace command {                                                                  \
  inline constexpr ArgumentField<FieldKind::k##kind, Presence::k##presence> field{     \
      Command::command,                                                                \
      command_detail::position_of(kArgumentFields, Command::command, #field)};         \
  }
#include "commands/commands.def"
}  // namespace arg
