// The card lines and their QR codes for the page's Wi-Fi section.
#pragma once
#include <string>

// The port the lines name from now on (1..65535; kCardPort until set). The
// card server sets it to the port it is started on. Safe from any thread.
void set_wifi_card_port(int port);

// The row of fetch_wifi_addresses for `address` (dotted decimal): placing
// line, placing SVG, reasons line, reasons SVG. The lines name the card port and the
// two card page paths of card_routes.h.
std::string card_lines_with_qr(const std::string& address);

// Command: argument ignored. card_lines_with_qr of find_lan_address, or ""
// when no LAN address is found. Needs no open contest.
std::string fetch_wifi_addresses(const std::string& ignored);
