#include "app/stream_host.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "app/bridge.h"
#include "app/command_table.h"
#include "app/core_run.h"
#include "app/desktop.h"
#include "app/page_server.h"
#include "app/stream_input.h"
#include "app/text.h"
#include "scoring/results_export.h"
#include "store/backup.h"
#include "store/contest.h"
#include "ui/pages.h"

namespace {

// Writes each reply as one JSON line; counts page requests still unanswered.
class StdoutSink : public ReplySink {
 public:
  void deliver_reply(std::string reply) override {
    std::string line = quote_js_string(reply) + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    fwrite(line.data(), 1, line.size(), stdout);
    fflush(stdout);
    --outstanding;
  }
  std::atomic<int> outstanding{0};

 private:
  std::mutex mutex_;
};

void handle_line(Core& core, StdoutSink& sink, const std::string& line) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  std::string message;
  if (!parse_json_string(line, &message)) {
    fprintf(stderr, "ringtally-host: ignored a line that is not a JSON string\n");
    return;
  }
  ++sink.outstanding;
  on_web_message(core, message);
}

// With a page port the page is the front end: replies go to it, and standard
// input only tells when to end.
bool serve_page(PageServer& page_server, int port) {
  if (!page_server.start(port)) {
    fprintf(stderr, "ringtally-host: the page port %d could not be bound\n", port);
    return false;
  }
  printf("Page: %s\n", page_server.url().c_str());
  fflush(stdout);
  read_input_lines([](const std::string&) {});
  page_server.stop();
  page_server.join();
  return true;
}

}  // namespace

int run_stream_host(const HostOptions& options) {
  return run_stream_host(options, initialize_functions);
}

int run_stream_host(const HostOptions& options, void (*fill_table)(CommandTable& table)) {
  if (!watch_stop_requests()) return 1;

  std::string desktop = options.has_desktop ? options.desktop : user_desktop_folder();
  std::string open_file = options.open_file;
  set_contest_platform({[desktop] { return desktop; },
                        [open_file](const std::string&) { return open_file; }});
  std::string backup_folder = options.backup_folder;
  set_backup_folder_chooser([backup_folder](const std::string&) { return backup_folder; });

  // No file manager is started from here (tests and automation drive the
  // host): Open Folder answers the folder's path, which the page shows.
  set_folder_opener([](const std::string&) { return true; });

  Core core;
  fill_table(core.table);
  if (options.page_port >= 0) {
    PageServer page_server(core, ui::main_page);
    bool served = false;
    run_core(core, page_server, options.card_port, [&](CardServer&) {
      served = serve_page(page_server, options.page_port);
    });
    return served ? 0 : 1;
  }
  StdoutSink sink;
  run_core(core, sink, options.card_port, [&core, &sink](CardServer&) {
    InputEnd end = read_input_lines([&](const std::string& line) { handle_line(core, sink, line); });
    // After end of input every queued page request still gets its answer,
    // unless a stop request cuts the wait short.
    if (end == InputEnd::kEndOfInput) wait_unless_stopped([&sink] { return sink.outstanding <= 0; });
  });
  return 0;
}
