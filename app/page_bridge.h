// What the embedded browser gives the main page in place of WebView2:
// `window.chrome.webview` with postMessage and `message` events. The script
// itself is ui/messaging/window_messaging.js (ui::window_messaging_script).
#pragma once
#include <string>

// The script message handler the page's postMessage goes through
// (window.webkit.messageHandlers.<name>).
extern const char kPageMessageHandler[];

// A script that hands `reply` to the page's `message` listeners. The reply
// is made valid UTF-8 first and travels as an escaped string literal, so no
// reply text can break out of it.
std::string reply_delivery_script(const std::string& reply);
