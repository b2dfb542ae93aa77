// The desktop application's life: start the worker and the card server
// around a window, run until the window closes, then shut down in order.
#pragma once
#include <string>

#include "app/bridge.h"
#include "app/window.h"

// Delivers page replies through `window`'s dispatch, in order.
class WindowReplySink : public ReplySink {
 public:
  explicit WindowReplySink(Window& window) : window_(window) {}
  void deliver_reply(std::string reply) override;

 private:
  Window& window_;
};

// Worker thread: asks the window thread for a contest file and waits for the
// answer; "" when cancelled or when the window closes first.
std::string choose_file_on_window_thread(Window& window, const std::string& folder);

// Window thread: when `message` asks to back up to a chosen folder, shows
// the folder chooser here, so that neither the worker nor the phones wait
// for the organiser, then queues the backup under the message's reply id
// (or answers "None" on cancel) and returns true; false for any other
// message.
bool choose_backup_folder_for_page(Window& window, Core& core, const std::string& message);

// Runs the application in `window` with `core` (its command table filled):
// the worker, the card server on `card_port` (0: none), the window's loop;
// then the card server is stopped, the worker stopped and woken, both
// threads joined and the database closed. Returns the exit code, 0.
int run_desktop_app(Window& window, Core& core, int card_port);
