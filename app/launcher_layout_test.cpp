#include "app/launcher_layout.h"

#include <gtest/gtest.h>

namespace {

// Text as a system font measures it at `dpi`: `chars` characters of about
// 7 by 16 pixels at 96 dpi.
LayoutSize text(int chars, int dpi) { return {chars * 7 * dpi / 96, 16 * dpi / 96}; }

// The launcher's five lines (a heading, two card lines, the phones, a note)
// and its two buttons.
LauncherMeasures measures_at(int dpi, int card_line_chars = 48) {
  LauncherMeasures m;
  m.dpi = dpi;
  m.lines = {{text(20, dpi).width, 22 * dpi / 96}, text(card_line_chars, dpi), text(card_line_chars, dpi),
             text(36, dpi), text(60, dpi)};
  m.buttons = {text(14, dpi), text(4, dpi)};
  return m;
}

bool inside(const LayoutBox& box, const LayoutSize& client) {
  return box.left >= 0 && box.top >= 0 && box.left + box.width <= client.width &&
         box.top + box.height <= client.height;
}

bool overlap(const LayoutBox& a, const LayoutBox& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

TEST(LauncherLayout, EverythingFitsWithoutOverlapAtEachResolution) {
  for (int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(dpi);
    const LauncherMeasures m = measures_at(dpi);
    const LauncherLayout layout = lay_out_launcher(m);
    std::vector<LayoutBox> boxes = layout.lines;
    boxes.insert(boxes.end(), layout.buttons.begin(), layout.buttons.end());
    boxes.push_back(layout.icon);
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(inside(boxes[i], layout.client)) << i;
      for (size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(overlap(boxes[i], boxes[j])) << i << " " << j;
    }
    ASSERT_EQ(layout.lines.size(), m.lines.size());
    for (size_t i = 0; i < m.lines.size(); ++i) {
      EXPECT_GE(layout.lines[i].width, m.lines[i].width) << "line " << i << " is cut";
      EXPECT_EQ(layout.lines[i].height, m.lines[i].height);
      if (i > 0) {
        EXPECT_GT(layout.lines[i].top, layout.lines[i - 1].top);
      }
    }
    ASSERT_EQ(layout.buttons.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_GT(layout.buttons[i].width, m.buttons[i].width);
      EXPECT_GT(layout.buttons[i].height, m.buttons[i].height);
      EXPECT_GE(layout.buttons[i].top, layout.band_top);
    }
    EXPECT_LT(layout.buttons[0].left, layout.buttons[1].left) << "Open Ringtally before Quit";
    EXPECT_GT(layout.band_top, layout.icon.top + layout.icon.height);
    EXPECT_GT(layout.band_top, layout.lines.back().top + layout.lines.back().height);
    EXPECT_EQ(layout.icon.width, layout.icon.height);
  }
}

// A compact window, its size following the text resolution.
TEST(LauncherLayout, SizeFollowsTheResolution) {
  const LauncherLayout at96 = lay_out_launcher(measures_at(96));
  EXPECT_LT(at96.client.width, 760);
  EXPECT_LT(at96.client.height, 320);
  EXPECT_EQ(at96.icon.width, 48);
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    const LauncherLayout layout = lay_out_launcher(measures_at(dpi));
    const double scale = dpi / 96.0;
    EXPECT_NEAR(layout.client.width, at96.client.width * scale, 8);
    EXPECT_NEAR(layout.client.height, at96.client.height * scale, 8);
    EXPECT_EQ(layout.icon.width, 48 * dpi / 96);
  }
}

TEST(LauncherLayout, TextColumnIsBoundedAndKeepsItsLeastWidth) {
  struct Case {
    int card_line_chars;
    int least_text_width;
    int text_width;
  } cases[] = {
      {10, 0, 320},     // short lines: the column's least width
      {70, 0, 490},     // the widest line
      {200, 0, 640},    // capped: the line is cut
      {10, 500, 500},   // a column the window already had is kept
      {10, 2000, 640},  // but never beyond the cap
  };
  for (const Case& c : cases) {
    LauncherMeasures m = measures_at(96, c.card_line_chars);
    m.lines.back() = text(c.card_line_chars, 96);  // the note no longer than the card lines
    m.least_text_width = c.least_text_width;
    const LauncherLayout layout = lay_out_launcher(m);
    EXPECT_EQ(layout.text_width, c.text_width) << c.card_line_chars << " " << c.least_text_width;
    for (const LayoutBox& line : layout.lines) EXPECT_EQ(line.width, layout.text_width);
    EXPECT_TRUE(inside(layout.lines[1], layout.client));
  }
}

TEST(LauncherLayout, ResolutionOutOfRangeIsBounded) {
  LauncherMeasures m = measures_at(96);
  m.dpi = 0;  // unknown: as 96
  EXPECT_EQ(lay_out_launcher(m).icon.width, 48);
  EXPECT_EQ(launcher_text_width_limit(0), 640);
  m.dpi = 100000;
  EXPECT_EQ(lay_out_launcher(m).icon.width, 480);
  EXPECT_EQ(launcher_text_width_limit(100000), 6400);
}

// A wrapped line, measured at the column's limit, keeps its lines' height
// and its width.
TEST(LauncherLayout, AWrappedLineKeepsItsHeight) {
  for (int dpi : {96, 144}) {
    LauncherMeasures m = measures_at(dpi);
    m.lines.back() = {launcher_text_width_limit(dpi) - 3, 3 * text(1, dpi).height};
    const LauncherLayout layout = lay_out_launcher(m);
    EXPECT_EQ(layout.lines.back().width, launcher_text_width_limit(dpi) - 3);
    EXPECT_EQ(layout.lines.back().height, 3 * text(1, dpi).height);
    EXPECT_GT(layout.band_top, layout.lines.back().top + layout.lines.back().height);
  }
}

}  // namespace
