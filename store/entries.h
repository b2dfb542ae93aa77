// Shapes shared by the setup and placings commands: deleting an entry named
// by the whole argument, and binding values that may be absent.
#pragma once
#include <optional>
#include <string>

#include "commands/commands.h"
#include "store/database.h"

// The delete command shape, for a command whose argument is the one Key
// `field`: "none" answers "" without touching the database (not even
// checking that a contest is open); otherwise runs `sql` with parameter 1
// the number. "" when the statement completed (also when no row matched),
// change_error when it was refused, with `still_needed` (a refusal:: reason)
// for a refusal by a foreign key: what still uses the entry. Raises
// ArgumentRefused for an argument that is not a Key.
std::string delete_entry(ArgumentField<FieldKind::kKey, Presence::kRequired> field, const char* sql,
                         const std::string& argument, const char* still_needed);

// Binds the value, or NULL when there is none.
void bind_optional_int(Statement& statement, int index, const std::optional<int>& value);
void bind_optional_text(Statement& statement, int index, const std::optional<std::string>& value);
