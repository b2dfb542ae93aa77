// ringtally [--automation] [--card-port N]: the organiser's window.
// --automation lets a WebDriver session drive it.
#include <memory>
#include <string>

#include "app/command_table.h"
#include "app/desktop_app.h"
#include "app/folder_opener.h"
#include "app/program_options.h"
#include "app/window.h"
#include "scoring/results_export.h"
#include "ui/pages.h"

int main(int argc, char** argv) {
  WindowOptions options;
  int answered = answer_command_line(window_command_line(&options), arguments_of(argc, argv), stdout, stderr);
  if (answered >= 0) return answered;
  WindowSettings settings{"Ringtally Zuzu", ui::main_page, options.automation};
  std::string failure;
  std::unique_ptr<Window> window = create_window(settings, &failure);
  if (!window) return 1;
  Core core;
  initialize_functions(core.table);
  set_folder_opener(open_folder_in_file_manager);
  return run_desktop_app(*window, core, options.card_port);
}
