#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/pages.h"

namespace {

// A table of two options: a flag and one with a value.
struct Seen {
  bool flag = false;
  std::string value;
};

CommandLineSpec sample_spec(Seen* seen) {
  return {"sample",
          "Does one thing.",
          {{"--flag", "", "Sets the flag.", [seen](const std::string&) {
              seen->flag = true;
              return std::string();
            }},
           {"--value", "V", "Takes V unless it is \"bad\".", [seen](const std::string& v) {
              if (v == "bad") return std::string("The value may not be bad.");
              seen->value = v;
              return std::string();
            }}}};
}

std::string read_all(FILE* file) {
  rewind(file);
  std::string text;
  for (int c; (c = fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(CommandLine, EachKindOfArgumentList) {
  struct Case {
    std::vector<std::string> args;
    CommandLineAction action;
    const char* error;
  };
  const Case cases[] = {
      {{}, CommandLineAction::kRun, ""},
      {{"--flag", "--value", "x"}, CommandLineAction::kRun, ""},
      {{"--value", "--flag"}, CommandLineAction::kRun, ""},  // a value may look like an option
      {{"--help"}, CommandLineAction::kShowHelp, ""},
      {{"--flag", "--version", "--nonsense"}, CommandLineAction::kShowVersion, ""},
      {{"--nonsense", "--help"}, CommandLineAction::kUsageError, "The option --nonsense is not known."},
      {{"-h"}, CommandLineAction::kUsageError, "The option -h is not known."},
      {{"flag"}, CommandLineAction::kUsageError, "The option flag is not known."},
      {{""}, CommandLineAction::kUsageError, "The option  is not known."},
      {{"--value"}, CommandLineAction::kUsageError, "The option --value needs a value."},
      {{"--value", "bad"}, CommandLineAction::kUsageError, "The value may not be bad."},
      {{"--flag=1"}, CommandLineAction::kUsageError, "The option --flag=1 is not known."},
  };
  for (const Case& c : cases) {
    Seen seen;
    std::string error;
    EXPECT_EQ(parse_command_line(sample_spec(&seen), c.args, &error), c.action) << testing::PrintToString(c.args);
    EXPECT_EQ(error, c.error) << testing::PrintToString(c.args);
  }
}

TEST(CommandLine, UsageAndHelpNameEveryOption) {
  Seen seen;
  CommandLineSpec spec = sample_spec(&seen);
  EXPECT_EQ(usage_line(spec), "Usage: sample [--flag] [--value V] [--help] [--version]");
  EXPECT_EQ(help_text(spec),
            "Usage: sample [--flag] [--value V] [--help] [--version]\n"
            "Does one thing.\n"
            "\n"
            "Options:\n"
            "  --flag     Sets the flag.\n"
            "  --value V  Takes V unless it is \"bad\".\n"
            "  --help     Prints this text and ends.\n"
            "  --version  Prints the version and ends.\n");
}

TEST(CommandLine, AnswersHelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
  };
  Seen seen;
  CommandLineSpec spec = sample_spec(&seen);
  const Case cases[] = {
      {{"--flag"}, -1, "", ""},
      {{"--help"}, 0, help_text(spec), ""},
      {{"--version"}, 0, "Ringtally Zuzu 1.2.0\n", ""},
      {{"--what"}, 2, "", "sample: The option --what is not known.\n" + usage_line(spec) + "\n"},
      {{"--value"}, 2, "", "sample: The option --value needs a value.\n" + usage_line(spec) + "\n"},
  };
  for (const Case& c : cases) {
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(answer_command_line(spec, c.args, out, err), c.code) << testing::PrintToString(c.args);
    EXPECT_EQ(read_all(out), c.out) << testing::PrintToString(c.args);
    EXPECT_EQ(read_all(err), c.err) << testing::PrintToString(c.args);
    fclose(out);
    fclose(err);
  }
}

TEST(CommandLine, PortValues) {
  struct Case {
    const char* text;
    bool taken;
    int port;
  };
  const Case cases[] = {{"0", true, 0},      {"56780", true, 56780}, {"65535", true, 65535}, {"65536", false, -1},
                        {"-1", false, -1},   {"", false, -1},        {"80x", false, -1},     {" 80", false, -1},
                        {"+80", false, -1},  {"0x50", false, -1},    {"99999999999999999999", false, -1}};
  for (const Case& c : cases) {
    int port = -1;
    EXPECT_EQ(parse_port_option(c.text, &port), c.taken) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

// The About section states the version the build is made as.
TEST(CommandLine, AboutSectionShowsTheBuildsVersion) {
  EXPECT_EQ(version_text(), "Ringtally Zuzu " + version_number());
  EXPECT_NE(std::string(ui::main_page).find("<p>Version: " + version_number() + "</p>"), std::string::npos);
}

}  // namespace
