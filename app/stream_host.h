// The windowless host: the same core as the window (command table, worker,
// card server) driven over standard streams, for tests and automation.
//
// Input: one page message a line, as a JSON string literal. Output: one
// reply a line, as a JSON string literal, flushed at once. Diagnostics go to
// standard error. End of input answers what is queued, then shuts down;
// SIGINT or SIGTERM shut down at once. Exit code 0 after an orderly shutdown.
//
// With --page-port the organiser's page is served instead (see
// app/page_server.h): the host prints "Page: <address>" on standard output,
// the page's replies go to the page, and standard input is read only for its
// end. Exit code 1 when the page port cannot be bound.
//
// The host starts no file manager: Open Folder answers the Results folder's
// path, and the page names it.
#pragma once
#include <string>

#include "app/bridge.h"
#include "cards/card_routes.h"

struct HostOptions {
  bool has_desktop = false;
  std::string desktop;    // --desktop DIR
  std::string open_file;  // --open-file PATH: what the open dialog answers
  std::string backup_folder;  // --backup-folder PATH: what the folder chooser answers
  int card_port = kCardPort;  // --card-port N; 0 runs no card server
  int page_port = -1;         // --page-port N; 0 picks a free port, -1 serves no page
};

// The options are read by host_command_line (app/program_options.h).
int run_stream_host(const HostOptions& options);
// The same with a command table that `fill_table` builds (test hosts).
int run_stream_host(const HostOptions& options, void (*fill_table)(CommandTable& table));
