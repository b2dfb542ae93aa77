#include <windows.h>
#include <commctrl.h>

#include <mutex>
#include <vector>

#include "app/launcher_layout.h"
#include "app/launcher_window.h"
#include "app/text.h"

namespace {

const wchar_t kClassName[] = L"DesktopApp";
const wchar_t kTitle[] = L"Ringtally Zuzu";
const wchar_t kMeasureSample[] = L"Ag";  // an empty line is one line high
const int kOpenButton = 101;
const int kQuitButton = 102;
const UINT_PTR kRefreshTimer = 1;
const UINT kRunTask = WM_APP + 1;
// A compact window: a caption, a border, a minimise box, no sizing.
const DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const int kIconResource = 1;
const int kHeadingPercent = 125;  // the contest line against the message font

enum Line { kContest, kPlacingCard, kReasonsCard, kPhones, kNote, kLineCount };

std::wstring wide(const std::string& text) {
  std::u16string converted = utf8_to_utf16(text);
  return std::wstring(converted.begin(), converted.end());
}

std::wstring text_of(HWND control) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(control, &text[0], static_cast<int>(text.size()))));
  return text;
}

HICON load_icon(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                       size, size, LR_DEFAULTCOLOR));
}

}  // namespace

struct LauncherWindow::Impl {
  HWND window = nullptr;
  HWND lines[kLineCount] = {};
  HWND open_button = nullptr;
  HWND quit_button = nullptr;
  HFONT font = nullptr;
  HFONT heading_font = nullptr;
  HICON big_icon = nullptr;    // the title bar's and the taskbar's
  HICON small_icon = nullptr;
  HICON shown_icon = nullptr;  // the one drawn beside the text
  LauncherLayout layout;
  int least_text_width = 0;  // the window grows with a longer line but does not shrink back
  const LauncherHandlers* handlers = nullptr;
  bool ended = false;  // `end` has run; it runs once
  // Guards `window` for posting from other threads.
  std::mutex post_mutex;

  int dpi() const { return static_cast<int>(GetDpiForWindow(window)); }

  // The system's message font at the window's dpi, and the heading's larger
  // bold one beside it.
  void make_fonts() {
    for (HFONT old : {font, heading_font})
      if (old) DeleteObject(old);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi());
    font = CreateFontIndirectW(&metrics.lfMessageFont);
    LOGFONTW heading = metrics.lfMessageFont;
    heading.lfHeight = MulDiv(heading.lfHeight, kHeadingPercent, 100);
    heading.lfWeight = FW_BOLD;
    heading_font = CreateFontIndirectW(&heading);
    for (int i = 0; i < kLineCount; ++i)
      SendMessageW(lines[i], WM_SETFONT, reinterpret_cast<WPARAM>(i == kContest ? heading_font : font), FALSE);
    for (HWND button : {open_button, quit_button})
      SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }

  // Icons at the sizes the dpi asks for: the system's icon sizes for the
  // caption and the taskbar, 48 pixels scaled for the one beside the text.
  void make_icons() {
    for (HICON old : {big_icon, small_icon, shown_icon})
      if (old) DestroyIcon(old);
    big_icon = load_icon(GetSystemMetricsForDpi(SM_CXICON, dpi()));
    small_icon = load_icon(GetSystemMetricsForDpi(SM_CXSMICON, dpi()));
    shown_icon = load_icon(MulDiv(48, dpi(), 96));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
  }

  // A line's size in `with`; the note wraps at the widest the column gets,
  // and the others stay on one line.
  LayoutSize measure(HDC dc, HWND control, HFONT with) const {
    std::wstring text = text_of(control);
    if (text.empty()) text = kMeasureSample;
    HGDIOBJ before = SelectObject(dc, with);
    RECT box = {0, 0, launcher_text_width_limit(dpi()), 0};
    const UINT wrap = control == lines[kNote] ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_NOPREFIX | wrap);
    SelectObject(dc, before);
    return {box.right, box.bottom};
  }

  // Measures every text, places every control, and sizes the window around
  // them, keeping its top left corner.
  void lay_out() {
    LauncherMeasures measures;
    measures.dpi = dpi();
    measures.least_text_width = least_text_width;
    HDC dc = GetDC(window);
    for (int i = 0; i < kLineCount; ++i) measures.lines.push_back(measure(dc, lines[i], i == kContest ? heading_font : font));
    for (HWND button : {open_button, quit_button}) measures.buttons.push_back(measure(dc, button, font));
    ReleaseDC(window, dc);
    layout = lay_out_launcher(measures);
    least_text_width = layout.text_width;

    for (int i = 0; i < kLineCount; ++i) place(lines[i], layout.lines[i]);
    place(open_button, layout.buttons[0]);
    place(quit_button, layout.buttons[1]);
    RECT outer = {0, 0, layout.client.width, layout.client.height};
    AdjustWindowRectExForDpi(&outer, kStyle, FALSE, 0, dpi());
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
  }

  static void place(HWND control, const LayoutBox& box) {
    MoveWindow(control, box.left, box.top, box.width, box.height, FALSE);
  }

  // Sets a line; true when its text changed.
  bool set_line(Line line, const std::string& text) {
    std::wstring now = wide(text);
    if (text_of(lines[line]) == now) return false;
    SetWindowTextW(lines[line], now.c_str());
    return true;
  }

  void show(const LauncherStatus& status) {
    bool changed = set_line(kContest, status.contest);
    changed = set_line(kPlacingCard, status.placing_card) || changed;
    changed = set_line(kReasonsCard, status.reasons_card) || changed;
    changed = set_line(kPhones, status.phones) || changed;
    if (changed) lay_out();
  }

  // The icon beside the text, and the buttons' band in the colour of a
  // dialog's command area.
  void paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT band = {0, layout.band_top, layout.client.width, layout.client.height};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    if (shown_icon)
      DrawIconEx(dc, layout.icon.left, layout.icon.top, shown_icon, layout.icon.width, layout.icon.height, 0, nullptr,
                 DI_NORMAL);
    EndPaint(window, &paint);
  }

  // Runs the application's shutdown once, then lets the window go.
  void end() {
    if (ended) return;
    ended = true;
    KillTimer(window, kRefreshTimer);
    if (handlers && handlers->end) handlers->end();
  }

  void refresh() {
    if (!ended && handlers && handlers->refresh) handlers->refresh();
  }

  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_CREATE: return 0;
      case WM_PAINT:
        paint();
        return 0;
      case WM_CTLCOLORSTATIC: {
        // The lines sit on the window's own background; the note is grey.
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(reinterpret_cast<HWND>(lparam) == lines[kNote] ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        least_text_width = 0;
        make_fonts();
        make_icons();
        lay_out();
        return 0;
      }
      case WM_TIMER:
        if (wparam == kRefreshTimer) refresh();
        return 0;
      case WM_COMMAND:
        if (LOWORD(wparam) == kOpenButton && handlers && handlers->open_page) handlers->open_page();
        if (LOWORD(wparam) == kQuitButton) PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
      case WM_CLOSE:
        end();
        DestroyWindow(window);
        return 0;
      case WM_QUERYENDSESSION:
        return TRUE;
      case WM_ENDSESSION:
        // The process may be ended as soon as this returns.
        if (wparam) end();
        return 0;
      case kRunTask: {
        auto* task = reinterpret_cast<std::function<void()>*>(lparam);
        (*task)();
        delete task;
        return 0;
      }
      case WM_DESTROY: {
        std::lock_guard<std::mutex> lock(post_mutex);
        window = nullptr;
      }
        // Tasks still queued are freed unrun.
        for (MSG dropped; PeekMessageW(&dropped, nullptr, kRunTask, kRunTask, PM_REMOVE);)
          delete reinterpret_cast<std::function<void()>*>(dropped.lParam);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      static_cast<Impl*>(create->lpCreateParams)->window = hwnd;
    }
    auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!impl || !impl->window) return DefWindowProcW(hwnd, message, wparam, lparam);
    return impl->handle(message, wparam, lparam);
  }
};

LauncherWindow::LauncherWindow() : impl_(new Impl) {}

LauncherWindow::~LauncherWindow() {
  if (impl_->window) DestroyWindow(impl_->window);
  for (HFONT font : {impl_->font, impl_->heading_font})
    if (font) DeleteObject(font);
  for (HICON icon : {impl_->big_icon, impl_->small_icon, impl_->shown_icon})
    if (icon) DestroyIcon(icon);
}

std::unique_ptr<LauncherWindow> LauncherWindow::create(std::string* failure) {
  // Before any window: the buttons in the system's current look (the
  // manifest asks for version 6 of the common controls).
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = Impl::procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  window_class.hIconSm = load_icon(GetSystemMetrics(SM_CXSMICON));
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kClassName;
  if (!RegisterClassExW(&window_class)) {
    *failure = "Call to RegisterClassEx failed!";
    return nullptr;
  }
  // The manifest says so too; this covers a process started without it.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

  std::unique_ptr<LauncherWindow> launcher(new LauncherWindow);
  Impl& impl = *launcher->impl_;
  HWND window = CreateWindowExW(0, kClassName, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr,
                                instance, &impl);
  if (!window) {
    *failure = "Call to CreateWindow failed!";
    return nullptr;
  }
  // Each line on one line, cut short with an ellipsis past the column's
  // limit; the note wraps.
  for (int i = 0; i < kLineCount; ++i)
    impl.lines[i] = CreateWindowExW(
        0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | (i == kNote ? SS_LEFT : SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS),
        0, 0, 0, 0, window, nullptr, instance, nullptr);
  impl.open_button = CreateWindowExW(0, L"BUTTON", L"Open Ringtally", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                     0, 0, 0, 0, window, reinterpret_cast<HMENU>(kOpenButton), instance, nullptr);
  impl.quit_button = CreateWindowExW(0, L"BUTTON", L"Quit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0,
                                     0, 0, window, reinterpret_cast<HMENU>(kQuitButton), instance, nullptr);
  impl.make_fonts();
  impl.make_icons();
  // What it shows until the first status comes.
  impl.show(read_launcher_status(""));
  impl.lay_out();
  return launcher;
}

void* LauncherWindow::handle() const { return impl_->window; }

void LauncherWindow::set_text(const std::string& line) {
  post([this, line] {
    if (impl_->set_line(kNote, line)) impl_->lay_out();
  });
}

void LauncherWindow::show_status(const LauncherStatus& status) {
  post([this, status] { impl_->show(status); });
}

void LauncherWindow::post(std::function<void()> task) {
  auto* queued = new std::function<void()>(std::move(task));
  std::lock_guard<std::mutex> lock(impl_->post_mutex);
  if (!impl_->window || !PostMessageW(impl_->window, kRunTask, 0, reinterpret_cast<LPARAM>(queued))) delete queued;
}

void LauncherWindow::run(const LauncherHandlers& handlers, int show_command) {
  impl_->handlers = &handlers;
  ShowWindow(impl_->window, show_command);
  UpdateWindow(impl_->window);
  impl_->refresh();
  SetTimer(impl_->window, kRefreshTimer, kLauncherRefreshMs, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(impl_->window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  impl_->end();  // a WM_QUIT from elsewhere still shuts down in order
  impl_->handlers = nullptr;
}
