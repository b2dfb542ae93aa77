#include "app/program_options.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramOptions, PageAppDefaultsAndEachOption) {
  PageAppOptions options;
  std::string error;
  ASSERT_EQ(parse_command_line(page_app_command_line(&options), {}, &error), CommandLineAction::kRun);
  EXPECT_FALSE(options.has_desktop);
  EXPECT_EQ(options.card_port, 56780);
  EXPECT_EQ(options.page_port, 0);
  EXPECT_TRUE(options.open_browser);

  ASSERT_EQ(parse_command_line(page_app_command_line(&options),
                               {"--no-browser", "--desktop", "C:\\Users\\Zoë\\Desktop", "--card-port", "0",
                                "--page-port", "65535"},
                               &error),
            CommandLineAction::kRun);
  EXPECT_TRUE(options.has_desktop);
  EXPECT_EQ(options.desktop, "C:\\Users\\Zoë\\Desktop");
  EXPECT_EQ(options.card_port, 0);
  EXPECT_EQ(options.page_port, 65535);
  EXPECT_FALSE(options.open_browser);
}

TEST(ProgramOptions, HostDefaultsAndEachOption) {
  HostOptions options;
  std::string error;
  ASSERT_EQ(parse_command_line(host_command_line("ringtally-host", &options), {}, &error), CommandLineAction::kRun);
  EXPECT_FALSE(options.has_desktop);
  EXPECT_EQ(options.card_port, 56780);
  EXPECT_EQ(options.page_port, -1);

  ASSERT_EQ(parse_command_line(host_command_line("ringtally-host", &options),
                               {"--desktop", "/tmp/d", "--open-file", "/tmp/d/A/contest.db", "--card-port", "57000",
                                "--page-port", "0"},
                               &error),
            CommandLineAction::kRun);
  EXPECT_TRUE(options.has_desktop);
  EXPECT_EQ(options.desktop, "/tmp/d");
  EXPECT_EQ(options.open_file, "/tmp/d/A/contest.db");
  EXPECT_EQ(options.card_port, 57000);
  EXPECT_EQ(options.page_port, 0);
}

TEST(ProgramOptions, WindowDefaultsAndEachOption) {
  WindowOptions options;
  std::string error;
  ASSERT_EQ(parse_command_line(window_command_line(&options), {}, &error), CommandLineAction::kRun);
  EXPECT_FALSE(options.automation);
  EXPECT_EQ(options.card_port, 56780);
  ASSERT_EQ(parse_command_line(window_command_line(&options), {"--automation", "--card-port", "57000"}, &error),
            CommandLineAction::kRun);
  EXPECT_TRUE(options.automation);
  EXPECT_EQ(options.card_port, 57000);
}

// Which program, which arguments, and the sentence its refusal gives.
TEST(ProgramOptions, EachProgramRefusesWhatItDoesNotKnow) {
  enum Program { kHost, kPageApp, kWindow };
  struct Case {
    Program program;
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {kPageApp, {"--automation"}, "The option --automation is not known."},
      {kPageApp, {"--open-file", "x.db"}, "The option --open-file is not known."},
      {kPageApp, {"--desktop"}, "The option --desktop needs a value."},
      {kPageApp, {"--page-port", "65536"}, "The page port must be a number from 0 (any free port) to 65535."},
      {kPageApp, {"--page-port", "-1"}, "The page port must be a number from 0 (any free port) to 65535."},
      {kPageApp, {"--card-port", "80x"}, "The card port must be a number from 0 (no card server) to 65535."},
      {kPageApp, {"--card-port", ""}, "The card port must be a number from 0 (no card server) to 65535."},
      {kHost, {"--no-browser"}, "The option --no-browser is not known."},
      {kHost, {"--card-port"}, "The option --card-port needs a value."},
      {kHost, {"--page-port", "x"}, "The page port must be a number from 0 (any free port) to 65535."},
      {kHost, {"--desktop", "/d", "--open-file"}, "The option --open-file needs a value."},
      {kWindow, {"--desktop", "/d"}, "The option --desktop is not known."},
      {kWindow, {"--automation=1"}, "The option --automation=1 is not known."},
      {kWindow, {"--card-port", "65536"}, "The card port must be a number from 0 (no card server) to 65535."},
  };
  for (const Case& c : cases) {
    HostOptions host;
    PageAppOptions page_app;
    WindowOptions window;
    CommandLineSpec spec = c.program == kHost      ? host_command_line("ringtally-host", &host)
                           : c.program == kPageApp ? page_app_command_line(&page_app)
                                                   : window_command_line(&window);
    std::string error;
    EXPECT_EQ(parse_command_line(spec, c.args, &error), CommandLineAction::kUsageError) << c.args[0];
    EXPECT_EQ(error, c.error) << c.args[0];
  }
}

TEST(ProgramOptions, ArgumentsAfterTheProgramsName) {
  const char* argv[] = {"ringtally-host", "--desktop", "Zoë's Desktop"};
  EXPECT_EQ(arguments_of(3, argv), (std::vector<std::string>{"--desktop", "Zoë's Desktop"}));
  EXPECT_TRUE(arguments_of(1, argv).empty());
  EXPECT_TRUE(arguments_of(0, argv).empty());
}

}  // namespace
