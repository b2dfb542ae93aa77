#include "app/launcher_layout.h"

#include <algorithm>

namespace {

// Sizes at 96 dpi.
constexpr int kBaseDpi = 96;
constexpr int kMaxDpi = 960;
constexpr int kMargin = 16;
constexpr int kIcon = 48;
constexpr int kIconGap = 16;
constexpr int kLineGap = 6;
constexpr int kHeadingGap = 10;  // below the first line, the heading
constexpr int kMinText = 320;
constexpr int kMaxText = 640;
constexpr int kBandPadding = 12;
constexpr int kButtonPadding = 16;  // each side of a caption
constexpr int kButtonRise = 14;     // above a caption's height
constexpr int kMinButtonWidth = 112;
constexpr int kMinButtonHeight = 28;
constexpr int kButtonGap = 8;

int bounded(int dpi) { return std::clamp(dpi < 1 ? kBaseDpi : dpi, 1, kMaxDpi); }

int scaled_to(int dpi, int pixels) { return (pixels * dpi + kBaseDpi / 2) / kBaseDpi; }

}  // namespace

int launcher_text_width_limit(int dpi) { return scaled_to(bounded(dpi), kMaxText); }

LauncherLayout lay_out_launcher(const LauncherMeasures& measures) {
  const int dpi = bounded(measures.dpi);
  auto scaled = [dpi](int pixels) { return scaled_to(dpi, pixels); };
  const int margin = scaled(kMargin);
  LauncherLayout layout;

  layout.icon = {margin, margin, scaled(kIcon), scaled(kIcon)};
  int widest = measures.least_text_width;
  for (const LayoutSize& line : measures.lines) widest = std::max(widest, line.width);
  layout.text_width = std::clamp(widest, scaled(kMinText), launcher_text_width_limit(dpi));
  const int text_left = margin + layout.icon.width + scaled(kIconGap);
  int top = margin;
  for (size_t i = 0; i < measures.lines.size(); ++i) {
    if (i > 0) top += scaled(i == 1 ? kHeadingGap : kLineGap);
    layout.lines.push_back({text_left, top, layout.text_width, measures.lines[i].height});
    top += measures.lines[i].height;
  }
  const int content_bottom = std::max(top, layout.icon.top + layout.icon.height);

  LayoutSize button = {scaled(kMinButtonWidth), scaled(kMinButtonHeight)};
  for (const LayoutSize& caption : measures.buttons) {
    button.width = std::max(button.width, caption.width + 2 * scaled(kButtonPadding));
    button.height = std::max(button.height, caption.height + scaled(kButtonRise));
  }
  const int count = static_cast<int>(measures.buttons.size());
  const int buttons_width = count * button.width + std::max(count - 1, 0) * scaled(kButtonGap);

  layout.client.width = std::max(text_left + layout.text_width, margin + buttons_width) + margin;
  layout.band_top = content_bottom + margin;
  const int button_top = layout.band_top + scaled(kBandPadding);
  layout.client.height = button_top + button.height + scaled(kBandPadding);
  int left = layout.client.width - margin - buttons_width;
  for (int i = 0; i < count; ++i) {
    layout.buttons.push_back({left, button_top, button.width, button.height});
    left += button.width + scaled(kButtonGap);
  }
  return layout;
}
