// Reads ringtally.exe's window through the Win32 API from outside, as a
// test under Wine needs it: run in the same Wine session, it prints one
// JSON line on standard output.
//
//   window_probe show [SECONDS]   the window "Ringtally Zuzu" of class
//       DesktopApp, once shown (waiting up to SECONDS, 30 by default): its
//       dpi, outer box on the screen and client size, and each control's
//       class, text, box in the client area and whether its text, in the
//       system's message font, fits the box
//   window_probe click TEXT       clicks the window's button captioned TEXT
//   window_probe windows          every visible top-level window: class,
//       title and the program that owns it
//
// Exit code 0 with the line, 1 when the window or button is not found.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return "";
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
  return out;
}

std::string json(const std::wstring& text) {
  std::string out = "\"";
  for (char c : utf8(text)) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else out += c;
  }
  return out + "\"";
}

std::wstring text_of(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring class_of(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::string box(int left, int top, int width, int height) {
  return "[" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," +
         std::to_string(height) + "]";
}

HWND find_launcher(int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    HWND window = FindWindowW(L"DesktopApp", L"Ringtally Zuzu");
    if (window && IsWindowVisible(window)) return window;
    Sleep(100);
  }
  return nullptr;
}

// Whether a control's text, in the system's message font at the window's
// dpi, fits its box, wrapped at its width as a note is: a one-line box
// holds it only when it needs one line. (The control's own font is a handle of the other
// process, which this one cannot select.)
bool text_fits(HWND control, HFONT font, int width, int height) {
  std::wstring text = text_of(control);
  HDC dc = GetDC(nullptr);
  HGDIOBJ before = SelectObject(dc, font);
  RECT box = {0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
  SelectObject(dc, before);
  ReleaseDC(nullptr, dc);
  return box.right <= width && box.bottom <= height;
}

struct Controls {
  HWND parent;
  HFONT font;
  std::vector<std::string> items;
};

BOOL CALLBACK describe_control(HWND control, LPARAM data) {
  auto* controls = reinterpret_cast<Controls*>(data);
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, controls->parent, reinterpret_cast<POINT*>(&rect), 2);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  controls->items.push_back("{\"class\":" + json(class_of(control)) + ",\"text\":" + json(text_of(control)) +
                            ",\"box\":" + box(rect.left, rect.top, width, height) +
                            ",\"visible\":" + (IsWindowVisible(control) ? "true" : "false") +
                            ",\"fits\":" + (text_fits(control, controls->font, width, height) ? "true" : "false") + "}");
  return TRUE;
}

int show(int seconds) {
  HWND window = find_launcher(seconds);
  if (!window) {
    puts("{\"error\":\"no window\"}");
    return 1;
  }
  Sleep(200);  // a status that just came is laid out
  RECT outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, GetDpiForWindow(window));
  Controls controls = {window, CreateFontIndirectW(&metrics.lfMessageFont), {}};
  EnumChildWindows(window, describe_control, reinterpret_cast<LPARAM>(&controls));
  DeleteObject(controls.font);
  std::string list;
  for (const std::string& item : controls.items) list += (list.empty() ? "" : ",") + item;
  printf("{\"dpi\":%u,\"outer\":%s,\"client\":%s,\"controls\":[%s]}\n",
         GetDpiForWindow(window),
         box(outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top).c_str(),
         box(0, 0, client.right, client.bottom).c_str(), 
         list.c_str());
  return 0;
}

int click(const std::wstring& caption) {
  HWND window = find_launcher(30);
  HWND button = window ? FindWindowExW(window, nullptr, L"Button", caption.c_str()) : nullptr;
  if (!button) {
    puts("{\"error\":\"no button\"}");
    return 1;
  }
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  puts("{\"clicked\":true}");
  return 0;
}

BOOL CALLBACK describe_top_level(HWND window, LPARAM data) {
  if (!IsWindowVisible(window)) return TRUE;
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  std::wstring program;
  if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id)) {
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(process, 0, path, &size)) program = path;
    CloseHandle(process);
  }
  reinterpret_cast<std::vector<std::string>*>(data)->push_back(
      "{\"class\":" + json(class_of(window)) + ",\"title\":" + json(text_of(window)) + ",\"program\":" +
      json(program) + "}");
  return TRUE;
}

int windows() {
  std::vector<std::string> items;
  EnumWindows(describe_top_level, reinterpret_cast<LPARAM>(&items));
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ",") + item;
  printf("{\"windows\":[%s]}\n", list.c_str());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Sizes in the display's own pixels, as the window lays itself out.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const std::wstring command = argc > 1 ? argv[1] : L"";
  int result = 2;
  if (command == L"show") result = show(argc > 2 ? _wtoi(argv[2]) : 30);
  else if (command == L"click" && argc > 2) result = click(argv[2]);
  else if (command == L"windows") result = windows();
  else fputs("usage: window_probe show [SECONDS] | click TEXT | windows\n", stderr);
  fflush(stdout);
  return result;
}
