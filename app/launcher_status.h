// What the launcher window (Windows) shows of the running application: the
// open contest, the two card lines and how many phones were answered in the
// last minute. The window never reads the contest file itself: it queues
// fetch_launcher_status like any page command, and LauncherStatusFeed takes
// the answer out of the replies on the worker thread.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/bridge.h"

// The four lines, in the order the window shows them.
struct LauncherStatus {
  std::string contest;       // "Contest: County Fair" or "No contest is open."
  std::string placing_card;  // "Placing Card: http://..." or that no address was found
  std::string reasons_card;  // "Reasons Card: http://..." likewise
  std::string phones;        // "Phones answered in the last minute: N"
};

// The status from its sources: `contest_name` ("" when none is open),
// `wifi` as fetch_wifi_addresses answers it ("" without a network address),
// `card_log` as fetch_card_log answers it ("" when empty) and
// `cutoff`, the local time a minute ago as the log writes it ("YYYY-MM-DD
// HH:MM:SS"). A phone is a source address with a log row at or after the
// cutoff, counted once however often it wrote.
LauncherStatus describe_launcher_status(const std::string& contest_name, const std::string& wifi,
                                        const std::string& card_log, const std::string& cutoff);

// Command: argument ignored. The four lines of describe_launcher_status, as
// a FieldList, for the contest open now; read-only.
std::string fetch_launcher_status(const std::string& ignored);

// Adds fetch_launcher_status to `table` (the launcher's programs only).
void add_launcher_status_command(CommandTable& table);

// The FieldList back into its lines; the lines of "nothing known yet" for a
// text that is not four fields.
LauncherStatus read_launcher_status(const std::string& fields);

// The reply id the launcher's own requests go under; never one the page
// draws (the page's ids are numbers).
extern const char kLauncherStatusReplyId[];

// The request the launcher queues: fetch_launcher_status under its reply id.
void request_launcher_status(RequestQueue& queue);

// Page replies pass through to `page`; the answer to request_launcher_status
// goes to `show` instead, on the worker thread (an "ERROR:" answer is
// dropped: the window keeps what it shows).
class LauncherStatusFeed : public ReplySink {
 public:
  LauncherStatusFeed(ReplySink& page, RequestQueue& queue, std::function<void(const LauncherStatus&)> show)
      : page_(page), queue_(queue), show_(std::move(show)) {}
  // Any thread: queues request_launcher_status, unless the one queued
  // before has not been answered yet (a busy worker never finds a pile of
  // them). Answered means either answer, the status or an error.
  void refresh();
  void deliver_reply(std::string reply) override;

 private:
  ReplySink& page_;
  RequestQueue& queue_;
  std::function<void(const LauncherStatus&)> show_;
  std::atomic<bool> waiting_{false};
};
