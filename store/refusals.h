// Which rule of the contest file's schema refused a change, for the end of
// the sentence the organiser sees: "A data consistency check prevented this
// action: the team still has contestants."
#pragma once
#include <functional>
#include <string>

// What a change is about, for the reason it is refused: the name it saves
// ("" when none), and what a refusal by a foreign key means for its
// statement (a refusal:: reason of store/sentences.h; asked only then, so it
// may look at the file).
struct ChangeContext {
  ChangeContext() = default;
  ChangeContext(std::string saved_name, const char* link)
      : name(std::move(saved_name)), broken_link([link] { return link; }) {}
  ChangeContext(std::string saved_name, std::function<const char*()> link)
      : name(std::move(saved_name)), broken_link(std::move(link)) {}

  std::string name;
  std::function<const char*()> broken_link;
};

// The reason for the engine's message `message` (a constraint that failed,
// or the text a trigger raised) in `context`, with the name put in; "" for a
// message that is none of the schema's rules, or a foreign key the context
// does not explain.
std::string refusal_reason(const std::string& message, const ChangeContext& context);
