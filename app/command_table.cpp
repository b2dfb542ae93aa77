#include "app/command_table.h"

#include <filesystem>
#include <stdexcept>

#include "app/automatic_backups.h"
#include "app/launcher_status.h"
#include "app/sentences.h"
#include "cards/card_commands.h"
#include "cards/wifi.h"
#include "commands/arguments.h"
#include "commands/sentences.h"
#include "scoring/class_key.h"
#include "scoring/rankings.h"
#include "scoring/results_export.h"
#include "scoring/score_sheets.h"
#include "scoring/scoring_pass.h"
#include "store/backup.h"
#include "store/card_log.h"
#include "store/judges_code.h"
#include "store/classes.h"
#include "store/contest.h"
#include "store/contestants.h"
#include "store/database.h"
#include "store/divisions.h"
#include "store/open_contest.h"
#include "store/placings.h"

namespace {

using Handler = std::string (*)(const std::string&);

// A page's or a phone's command, by its declaration: one that takes no
// argument never sees what a request carries. The launcher's own command
// is added by its programs alone.
void add_command(CommandTable& table, Command command, Handler handler) {
  if (caller_of(command) == Caller::kLauncher) return;
  if (argument_fields(command).empty())
    table.commands[command_name(command)] = [handler](const std::string&) {
      return handler(std::string());
    };
  else
    table.commands[command_name(command)] = handler;
}

// A declared command that answers later, from another thread: its handler
// leaves the worker at once.
void defer(CommandTable& table, Command command, DeferredHandler handler) {
  table.commands.erase(command_name(command));
  table.deferred[command_name(command)] = std::move(handler);
}

}  // namespace

void arm_command_deadlines(CommandTable& table, std::chrono::milliseconds limit) {
  for (auto& entry : table.commands)
    entry.second = [handler = std::move(entry.second), limit](const std::string& argument) {
      CommandDeadline deadline(contest_database(), limit);
      return handler(argument);
    };
  for (auto& entry : table.batches)
    entry.second = [handler = std::move(entry.second), limit](const std::vector<std::string>& arguments) {
      CommandDeadline deadline(contest_database(), limit);
      return handler(arguments);
    };
  // A deferred command's part on the worker; what it leaves to another
  // thread runs on connections of its own.
  for (auto& entry : table.deferred)
    entry.second = [handler = std::move(entry.second), limit](const std::string& argument, Answer answer) {
      CommandDeadline deadline(contest_database(), limit);
      handler(argument, std::move(answer));
    };
}

std::string describe_command_failure() {
  try {
    throw;
  } catch (const ArgumentRefused& refused) {
    return refused.what();
  } catch (const DatabaseNotOpen&) {
    return kNoContestOpen;
  } catch (const CommandInterrupted&) {
    return kCommandTooLong;
  } catch (const std::invalid_argument&) {
    return kNotANumber;
  } catch (const std::out_of_range&) {
    return kNotANumber;
  } catch (const std::filesystem::filesystem_error&) {
    return kContestFolderNotMade;
  } catch (const DatabaseFailure&) {
    return kDatabaseFailed;
  }
}

void initialize_functions(CommandTable& table) {
  table.describe_failure = describe_command_failure;
  // Every declared command's handler is the function of its name.
#define COMMAND(command, caller) add_command(table, Command::command, command);
#include "commands/commands.def"
  // Card writes waiting one behind the other share one commit.
  table.batches[command_name(Command::save_card_placing)] = save_card_placing_batch;
  table.batches[command_name(Command::save_card_reasons)] = save_card_reasons_batch;
  // The copies the organiser asks for answer when they end, off the worker.
  std::shared_ptr<CopyThread> copier = add_automatic_backups(table);
  defer(table, Command::backup_contest, copy_off_worker(prepare_backup_contest, copier));
  defer(table, Command::backup_contest_to_chosen_folder,
        copy_off_worker(prepare_backup_to_chosen_folder, copier));
  arm_command_deadlines(table);
}
