// Where phones find the cards: the one port and every path the card server
// answers, each named once here.
#pragma once

#include "commands/commands.h"

// The application's card port, unless the host is told another; the Wi-Fi
// lines and QR codes name the port the server was started on.
constexpr int kCardPort = 56780;

// The header a Reasons Card sends its judges' code in.
constexpr char kJudgesCodeHeader[] = "X-Judges-Code";

constexpr char kPlacingPagePath[] = "/placing";
constexpr char kReasonsPagePath[] = "/reasons";
constexpr char kHealthPath[] = "/health";

// One card API route: POST `path` ("/api/" and the command's name) runs
// `command` with the body as argument.
// A look-up counts against its source's allowance of look-ups. A write gets
// the source address (the socket's peer) and U+001F put before the body; a
// judges' route gets the address and its kJudgesCodeHeader too, each with
// U+001F, and a wrong code counts against the source's look-ups.
struct CardApiRoute {
  const char* path;
  const char* command;
  enum Kind { kLookup, kWrite } kind;
  bool judges;
};

// The route of a declared command (commands/commands.def), named once.
#define CARD_API_ROUTE(command, kind, judges) \
  {"/api/" #command, command_name(Command::command), CardApiRoute::kind, judges}

constexpr CardApiRoute kCardApiRoutes[] = {
    CARD_API_ROUTE(fetch_card_names, kLookup, false),
    CARD_API_ROUTE(fetch_card_names_and_placing, kLookup, true),
    CARD_API_ROUTE(save_card_placing, kWrite, false),
    CARD_API_ROUTE(save_card_reasons, kWrite, true),
};
#undef CARD_API_ROUTE
