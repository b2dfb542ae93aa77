// The desktop application where the page shows in a browser beside a small
// native window (Windows): its command line, read by page_app_command_line
// (app/program_options.h).
#pragma once
#include <string>

#include "cards/card_routes.h"

struct PageAppOptions {
  bool has_desktop = false;
  std::string desktop;        // --desktop DIR: where contests are created
  int card_port = kCardPort;  // --card-port N; 0 runs no card server
  int page_port = 0;          // --page-port N; 0 lets the system pick a free port
  bool open_browser = true;  // --no-browser: only print the page's address
};
