#include "app/program_options.h"

namespace {

const char kCardPortRefusal[] = "The card port must be a number from 0 (no card server) to 65535.";
const char kPagePortRefusal[] = "The page port must be a number from 0 (any free port) to 65535.";

CommandLineOption desktop_option(bool* has_desktop, std::string* desktop) {
  return {"--desktop", "DIR", "Creates and looks for contests in DIR instead of the Desktop.",
          [has_desktop, desktop](const std::string& value) {
            *has_desktop = true;
            *desktop = value;
            return std::string();
          }};
}

CommandLineOption port_option(const std::string& name, const std::string& help, const char* refusal,
                              int* port) {
  return {name, "N", help, [port, refusal](const std::string& value) {
            return parse_port_option(value, port) ? std::string() : std::string(refusal);
          }};
}

}  // namespace

CommandLineSpec host_command_line(const std::string& program, HostOptions* options) {
  return {program,
          "Runs the Ringtally Zuzu core without a window: page messages come one a line on standard input "
          "and replies leave on standard output, or the organiser's page is served with --page-port.",
          {desktop_option(&options->has_desktop, &options->desktop),
           {"--open-file", "PATH", "Answers the open dialog with PATH.",
            [options](const std::string& value) {
              options->open_file = value;
              return std::string();
            }},
           {"--backup-folder", "PATH", "Answers the backup folder chooser with PATH.",
            [options](const std::string& value) {
              options->backup_folder = value;
              return std::string();
            }},
           port_option("--card-port", "Serves the phone cards on port N (56780 by default; 0 serves none).",
                       kCardPortRefusal, &options->card_port),
           port_option("--page-port", "Serves the organiser's page on port N of 127.0.0.1 (0 picks a free port).",
                       kPagePortRefusal, &options->page_port)}};
}

CommandLineSpec page_app_command_line(PageAppOptions* options) {
  return {"ringtally",
          "Runs Ringtally Zuzu: a small window, and the organiser's page in the web browser beside it.",
          {desktop_option(&options->has_desktop, &options->desktop),
           port_option("--card-port", "Serves the phone cards on port N (56780 by default; 0 serves none).",
                       kCardPortRefusal, &options->card_port),
           port_option("--page-port", "Serves the organiser's page on port N of 127.0.0.1 (0 picks a free port).",
                       kPagePortRefusal, &options->page_port),
           {"--no-browser", "", "Prints the page's address without opening a browser.",
            [options](const std::string&) {
              options->open_browser = false;
              return std::string();
            }}}};
}

CommandLineSpec window_command_line(WindowOptions* options) {
  return {"ringtally",
          "Runs Ringtally Zuzu, the organiser's window for livestock judging contests; phones submit their "
          "cards to it over the local network.",
          {{"--automation", "", "Lets a WebDriver session drive the window.",
            [options](const std::string&) {
              options->automation = true;
              return std::string();
            }},
           port_option("--card-port", "Serves the phone cards on port N (56780 by default; 0 serves none).",
                       kCardPortRefusal, &options->card_port)}};
}

std::vector<std::string> arguments_of(int argc, const char* const* argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}
