#include "cards/wifi.h"

#include <atomic>

#include "cards/card_routes.h"
#include "cards/lan_address.h"
#include "cards/qr_svg.h"
#include "commands/rows.h"

namespace {

std::atomic<int> g_card_port{kCardPort};

}  // namespace

void set_wifi_card_port(int port) {
  if (port >= 1 && port <= 65535) g_card_port = port;
}

std::string card_lines_with_qr(const std::string& address) {
  std::string base = "http://" + address + ":" + std::to_string(g_card_port.load());
  Row lines(Command::fetch_wifi_addresses);
  lines["placing_line"] = "Placing Card: " + base + kPlacingPagePath;
  lines["placing_qr"] = text_to_qr_svg(lines["placing_line"]);
  lines["reasons_line"] = "Reasons Card: " + base + kReasonsPagePath;
  lines["reasons_qr"] = text_to_qr_svg(lines["reasons_line"]);
  return lines.text();
}

std::string fetch_wifi_addresses(const std::string&) {
  LanLookup lookup = find_lan_address();
  if (lookup.status != LanStatus::kFound) return std::string();
  return card_lines_with_qr(lookup.address);
}
