// The one reader of a command's argument: its fields by name, each checked
// against the kind the declaration gives it (commands/commands.def), for the
// page's commands and the cards' alike.
//
//   const Arguments argument = read_arguments(Command::save_team, text);
//   const std::string name = argument[arg::save_team::name];
//
// The argument is a FieldList cut at every separator: "" is one empty field
// and "a␟" two, the second empty. It must have every field the command
// declares, less any it may leave off its end; otherwise, and for a field
// that is not of its kind, the reader raises ArgumentRefused with the
// sentence the user sees (commands/sentences.h).
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/commands.h"

// A field the declaration does not allow; what() is the user's sentence.
struct ArgumentRefused : std::runtime_error {
  explicit ArgumentRefused(const char* sentence) : std::runtime_error(sentence) {}
};

// The value a field of a kind reads as: a text kind (Name, ContestName,
// TeamType, Text) as its text, a Key as an optional int (none for "none"),
// any other kind as an int. A field that may be empty reads as an optional
// of that, empty ("" or left off) as std::nullopt.
constexpr bool is_text_kind(FieldKind kind) {
  return kind == FieldKind::kName || kind == FieldKind::kContestName ||
         kind == FieldKind::kTeamType || kind == FieldKind::kText;
}
template <FieldKind Kind>
struct KindValue {
  using type = std::conditional_t<is_text_kind(Kind), std::string,
                                  std::conditional_t<Kind == FieldKind::kKey, std::optional<int>, int>>;
};
template <FieldKind Kind, Presence Presence_>
using FieldValue = std::conditional_t<Presence_ == Presence::kRequired, typename KindValue<Kind>::type,
                                      std::optional<typename KindValue<Kind>::type>>;

class Arguments {
 public:
  // Cuts `text` into the fields of `command`'s argument. Never raises: the
  // count is checked by check() and by every read.
  Arguments(Command command, const std::string& text);

  // Raises ArgumentRefused: kNotANumber when the number of fields is not
  // one the command allows, else the kind's sentence of the first field
  // that is not of its kind.
  void check() const;

  // The field read as its kind. Raises ArgumentRefused as check() does for
  // the count and for this field; std::logic_error for a field of another
  // command.
  template <FieldKind Kind, Presence Presence_>
  FieldValue<Kind, Presence_> operator[](ArgumentField<Kind, Presence_> field) const {
    const std::string& text = checked_text(field.command, field.position);
    if constexpr (Presence_ != Presence::kRequired) {
      if (text.empty()) return std::nullopt;
    }
    if constexpr (std::is_same_v<typename KindValue<Kind>::type, std::string>) {
      return text;
    } else if constexpr (Kind == FieldKind::kKey) {
      return read_key(text);
    } else {
      return std::stoi(text);
    }
  }

  // The field's text as it came ("" when it was left off), unchecked; for
  // what must be looked at before the fields are checked.
  template <FieldKind Kind, Presence Presence_>
  const std::string& text(ArgumentField<Kind, Presence_> field) const {
    return text_at(field.command, field.position);
  }

  // How many fields came.
  size_t size() const { return fields_.size(); }

 private:
  const std::string& text_at(Command command, size_t position) const;
  const std::string& checked_text(Command command, size_t position) const;
  void check_count() const;
  static std::optional<int> read_key(const std::string& text);

  Command command_;
  std::vector<std::string> fields_;
};

// The argument of `command`, every field checked. Raises ArgumentRefused as
// Arguments::check().
Arguments read_arguments(Command command, const std::string& text);
