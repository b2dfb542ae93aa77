// Where the parts of the launcher window (Windows) go: the icon at the top
// left, the lines of text in a column beside it, and the buttons at the
// right of a band along the bottom. Laid out from the sizes the system
// measured for the texts in the display's own fonts, so that the window is
// as large as its content, and no larger, at any text resolution.
#pragma once
#include <vector>

struct LayoutSize {
  int width = 0;
  int height = 0;
};

struct LayoutBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct LauncherMeasures {
  int dpi = 96;                     // the window's; below 1 counts as 96, above 960 as 960
  std::vector<LayoutSize> lines;    // each line's text as measured, top to bottom
  std::vector<LayoutSize> buttons;  // each button's caption as measured, left to right
  int least_text_width = 0;         // the text column is at least this wide (pixels)
};

struct LauncherLayout {
  LayoutSize client;  // the client area, holding everything below
  LayoutBox icon;     // square
  std::vector<LayoutBox> lines;
  std::vector<LayoutBox> buttons;  // all of one size
  int band_top = 0;                // the buttons' band runs from here to the bottom
  int text_width = 0;              // the text column's width
};

// The widest the text column gets at `dpi`: 640 pixels at 96 dpi, scaled
// (a `dpi` out of range bounded as below). A line that may wrap is measured
// wrapped at this width.
int launcher_text_width_limit(int dpi);

// The layout for `measures`, in pixels of its dpi. The text column is as
// wide as the widest line (or least_text_width), but at least 320 and at
// most 640 pixels at 96 dpi, scaled; a wider line gets the column's width
// and is cut by the control. Nothing overlaps and everything lies inside
// `client`; each button is at least 112 by 28 pixels at 96 dpi, scaled.
LauncherLayout lay_out_launcher(const LauncherMeasures& measures);
