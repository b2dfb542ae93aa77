// The option tables of the three programs: ringtally-host (and the test
// hosts built like it), ringtally.exe and the Linux window ringtally. Each
// fills its options struct as app/command_line.h reads the arguments.
#pragma once

#include "app/command_line.h"
#include "app/page_app.h"
#include "app/stream_host.h"

// `--desktop DIR`, `--open-file PATH`, `--card-port N`, `--page-port N`.
CommandLineSpec host_command_line(const std::string& program, HostOptions* options);

// `--desktop DIR`, `--card-port N`, `--page-port N`, `--no-browser`.
CommandLineSpec page_app_command_line(PageAppOptions* options);

// What the Linux window reads: `--automation` (the WebKitGTK convention for
// a browser that WebDriver may drive) and `--card-port N`.
struct WindowOptions {
  bool automation = false;
  int card_port = kCardPort;  // 0 runs no card server
};
CommandLineSpec window_command_line(WindowOptions* options);

// argv after the program's name, as strings.
std::vector<std::string> arguments_of(int argc, const char* const* argv);
