#include "app/page_bridge.h"

#include "app/text.h"

const char kPageMessageHandler[] = "ringtally";

std::string reply_delivery_script(const std::string& reply) {
  return "window.chrome.webview.__ringtallyDeliver(" + quote_js_string(reply) + ");";
}
