#include "app/launcher_status.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

const std::string kWifi = fields({"Placing Card: http://192.168.1.5:56780/placing", "<svg/>",
                                  "Reasons Card: http://192.168.1.5:56780/reasons", "<svg/>"});

// One card log row as fetch_card_log lists it.
std::vector<std::string> log_row(const std::string& time, const std::string& address) {
  return {time, address, "placing", "101", "1", "1234", "stored", ""};
}

std::string card_log(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> all;
  for (const auto& row : rows) all.insert(all.end(), row.begin(), row.end());
  return fields(all);
}

TEST(LauncherStatus, LinesFromTheirSources) {
  LauncherStatus status = describe_launcher_status("County Fair", kWifi, "", "2026-12-11 10:00:00");
  EXPECT_EQ(status.contest, "Contest: County Fair");
  EXPECT_EQ(status.placing_card, "Placing Card: http://192.168.1.5:56780/placing");
  EXPECT_EQ(status.reasons_card, "Reasons Card: http://192.168.1.5:56780/reasons");
  EXPECT_EQ(status.phones, "Phones answered in the last minute: 0");

  LauncherStatus none = describe_launcher_status("", "", "", "2026-12-11 10:00:00");
  EXPECT_EQ(none.contest, "No contest is open.");
  EXPECT_EQ(none.placing_card, "Placing Card: no network address was found.");
  EXPECT_EQ(none.reasons_card, "Reasons Card: no network address was found.");
}

TEST(LauncherStatus, CountsEachPhoneOnceWithinTheMinute) {
  struct Case {
    std::vector<std::vector<std::string>> rows;  // newest first
    int phones;
  };
  const std::string cutoff = "2026-12-11 10:00:00";
  const Case cases[] = {
      {{}, 0},
      {{log_row("2026-12-11 10:00:30", "127.0.0.2")}, 1},
      {{log_row("2026-12-11 10:00:00", "127.0.0.2")}, 1},  // the cutoff itself counts
      {{log_row("2026-12-11 09:59:59", "127.0.0.2")}, 0},
      {{log_row("2026-12-11 10:00:50", "127.0.0.2"), log_row("2026-12-11 10:00:40", "127.0.0.3"),
        log_row("2026-12-11 10:00:30", "127.0.0.2")},
       2},
      {{log_row("2026-12-11 10:00:50", "127.0.0.2"), log_row("2026-12-11 09:00:00", "127.0.0.3"),
        log_row("2026-12-11 08:00:00", "127.0.0.4")},
       1},
  };
  for (const Case& c : cases) {
    LauncherStatus status = describe_launcher_status("Fair", kWifi, card_log(c.rows), cutoff);
    EXPECT_EQ(status.phones, "Phones answered in the last minute: " + std::to_string(c.phones)) << c.rows.size();
  }
  // A log cut short mid-row counts the whole rows only.
  std::string partial = card_log({log_row("2026-12-11 10:00:50", "127.0.0.2")}) + "\x1f" + "2026-12-11 10:00:55";
  EXPECT_EQ(describe_launcher_status("Fair", kWifi, partial, cutoff).phones, "Phones answered in the last minute: 1");
}

TEST(LauncherStatus, CommandReadsTheOpenContest) {
  LauncherStatus closed = read_launcher_status(fetch_launcher_status(""));
  EXPECT_EQ(closed.contest, "No contest is open.");
  EXPECT_EQ(closed.phones, "Phones answered in the last minute: 0");
  {
    OpenContest contest;
    exec_sql("INSERT INTO card_log (time, address, kind, contestant, class_id, value, outcome) VALUES "
             "(datetime('now', 'localtime'), '127.0.0.2', 'placing', '1', 1, '1234', 'stored'), "
             "(datetime('now', 'localtime', '-10 seconds'), '127.0.0.3', 'reasons', '1', 1, '40', 'refused'), "
             "(datetime('now', 'localtime', '-5 minutes'), '127.0.0.4', 'placing', '1', 1, '1234', 'stored');");
    LauncherStatus open = read_launcher_status(fetch_launcher_status(""));
    EXPECT_EQ(open.contest, "Contest: Test");
    EXPECT_EQ(open.phones, "Phones answered in the last minute: 2");
    EXPECT_EQ(open.placing_card.rfind("Placing Card: ", 0), 0u) << open.placing_card;
    EXPECT_EQ(open.reasons_card.rfind("Reasons Card: ", 0), 0u) << open.reasons_card;
  }
}

class RecordingSink : public ReplySink {
 public:
  void deliver_reply(std::string reply) override { replies.push_back(std::move(reply)); }
  std::vector<std::string> replies;
};

TEST(LauncherStatus, FeedTakesItsOwnAnswerAndPassesThePagesOn) {
  RecordingSink page;
  RequestQueue queue;
  std::vector<LauncherStatus> shown;
  LauncherStatusFeed feed(page, queue, [&](const LauncherStatus& status) { shown.push_back(status); });
  feed.deliver_reply("7:" + kWifi);
  feed.deliver_reply(std::string(kLauncherStatusReplyId) + ":" +
                     fields({"Contest: A", "Placing Card: p", "Reasons Card: r", "Phones answered in the last minute: 3"}));
  feed.deliver_reply(std::string(kLauncherStatusReplyId) + ":ERROR:This request could not be carried out.");
  feed.deliver_reply("launcher:x");  // not quite the launcher's id: the page's
  ASSERT_EQ(page.replies, (std::vector<std::string>{"7:" + kWifi, "launcher:x"}));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].contest, "Contest: A");
  EXPECT_EQ(shown[0].phones, "Phones answered in the last minute: 3");
}

TEST(LauncherStatus, RequestGoesThroughTheQueue) {
  RequestQueue queue;
  request_launcher_status(queue);
  ASSERT_EQ(queue.requests.size(), 1u);
  EXPECT_EQ(queue.requests[0].reply_id, kLauncherStatusReplyId);
  EXPECT_EQ(queue.requests[0].payload, "fetch_launcher_status:");
  EXPECT_FALSE(queue.requests[0].from_card);
  CommandTable table;
  add_launcher_status_command(table);
  EXPECT_EQ(table.commands.count("fetch_launcher_status"), 1u);
}

// The window's timer keeps asking; the queue holds one request at most
// until it is answered, by the status or by an error.
TEST(LauncherStatus, RefreshWaitsForTheAnswerBeforeAskingAgain) {
  RecordingSink page;
  RequestQueue queue;
  int shown = 0;
  LauncherStatusFeed feed(page, queue, [&](const LauncherStatus&) { ++shown; });
  const std::string answers[] = {
      std::string(kLauncherStatusReplyId) + ":" + fields({"Contest: A", "p", "r", "Phones answered in the last minute: 0"}),
      std::string(kLauncherStatusReplyId) + ":ERROR:This request took longer than 10 seconds and was stopped.",
  };
  size_t asked = 0;
  for (const std::string& answer : answers) {
    for (int tick = 0; tick < 3; ++tick) feed.refresh();
    ASSERT_EQ(queue.requests.size(), ++asked) << answer;
    feed.deliver_reply("3:a page's reply");
    feed.refresh();
    EXPECT_EQ(queue.requests.size(), asked) << "a page's reply is not the answer";
    feed.deliver_reply(answer);
  }
  feed.refresh();
  EXPECT_EQ(queue.requests.size(), asked + 1);
  EXPECT_EQ(shown, 1);
  for (const QueuedRequest& request : queue.requests) EXPECT_EQ(request.reply_id, kLauncherStatusReplyId);
}

}  // namespace
