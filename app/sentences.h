// Every sentence the application's own wiring answers or shows: the command
// table's sentence for each kind of failure a command raises (without the
// "ERROR:" the worker puts before it), the automatic backups' and the
// launcher window's lines.
#pragma once
#include <string>

// ---- Failures of any command (describe_command_failure).
inline constexpr char kNoContestOpen[] = "A contest is not open.";
inline constexpr char kCommandTooLong[] = "This request took longer than 10 seconds and was stopped.";
inline constexpr char kContestFolderNotMade[] = "The contest folder could not be created.";
inline constexpr char kDatabaseFailed[] = "The contest database could not carry out this request.";

// ---- Automatic backups.
inline constexpr char kAutomaticBackupFailed[] = "ERROR:The automatic backup could not be made.";

// ---- The launcher window.
inline constexpr char kLauncherRunning[] =
    "Open Ringtally shows the organiser's page in your web browser.";
inline constexpr char kLauncherNoPage[] =
    "Ringtally Zuzu could not open its page: the page port is in use.";
inline std::string launcher_no_card_server(int port) {
  return "Phones cannot reach the cards: port " + std::to_string(port) +
         " is in use by another program. Close it, then quit and start Ringtally Zuzu again.";
}
inline constexpr char kLauncherNoContest[] = "No contest is open.";
inline constexpr char kLauncherContest[] = "Contest: ";
inline constexpr char kLauncherNoPlacingAddress[] = "Placing Card: no network address was found.";
inline constexpr char kLauncherNoReasonsAddress[] = "Reasons Card: no network address was found.";
inline constexpr char kLauncherPhones[] = "Phones answered in the last minute: ";
