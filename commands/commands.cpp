#include "commands/commands.h"

std::optional<Command> find_command(std::string_view name) {
  for (size_t i = 0; i < kCommandCount; ++i)
    if (name == kCommands[i].name) return static_cast<Command>(i);
  return std::nullopt;
}
