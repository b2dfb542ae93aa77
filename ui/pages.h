// The three pages, built into the application from ui/*.html at build time,
// and the two scripts that give the organiser's page its
// window.chrome.webview, from ui/messaging/*.js.
#pragma once
#include <string_view>

namespace ui {
extern const std::string_view main_page;     // the organiser's page
extern const std::string_view placing_page;  // the phones' Placing Card
extern const std::string_view reasons_page;  // the phones' Reasons Card
// The Linux window's, run before the page's own scripts.
extern const std::string_view window_messaging_script;
// The page server's: a function expression that the server calls with the
// page load's number, "(N);", placed before the page's own scripts.
extern const std::string_view served_messaging_script;
}  // namespace ui
