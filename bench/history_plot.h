// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history plot: each figure of a history's runs against time, one panel per figure, one line
// per drive, drawn on the graphics device in the program's look and saved as a 640 x 480 PNG.
//
// Runs: the entries whose time reads as "YYYY-MM-DDTHH:MM:SSZ" (others are left out), in order of
// time (runs of one time in their given order). Drives: the distinct pairs of a run's device and
// directory, numbered from 0 in the order of their first runs; drive d's colour is Blue, Magenta,
// Green, Brown, LightBlue, Cyan, LightMagenta, White for d = 0 to 7, DarkGray for every drive
// after those. Panels: the distinct row labels of the runs' figures in order of first
// appearance, without the rows named "no test" (any case). A figure is plotted when it has a
// number above 0 and its mark is measured or disturbed; any other figure, and a run without that
// row, leaves a gap in its drive's line.
//
// Geometry, all rectangles inclusive, in screen pixels:
// - The screen is DarkGray. Title bar (0, 0)-(639, 19) Blue: "RUN HISTORY..." (Yellow, stroked
//   font) at (5, 3) and, ending at x 634 on row 6 in White 8 x 8 text, "figures against time of
//   N runs: " and the choice ("all in the history" when none is given).
// - Legend: E = min(drives, 8) entries, one more ("K other drives") when there are more than 8;
//   LR = ceil(E / 2) rows of drives. Frame (4, LT)-(635, 477), LT = 460 - 10 LR, LightGray in a
//   Blue frame. Its first row, centred on y = LT + 8: a Black square at x 14 "measured", a Black
//   cross at x 110 "disturbed (stopped)", a Red dotted column x 284 "new test file size", and
//   "times in UTC" ending at 628. Drive entry d on row r = d / 2, centred on y = LT + 18 + 10 r,
//   from x L = 10 + 314 (d % 2): its line (L, y)-(L + 16, y) and a square mark at L + 8 in the
//   drive's colour, then its name in Black 8 x 8 text at (L + 24, y - 3): the device ("unknown
//   device"), the directory's end as far as it fits, ", " and its first run's file size.
// - N panels in C columns and R rows: C = 1 when N = 1, else 2; R = ceil(N / C); their bottom
//   row BP = LT - 5. Panel width W = (632 - 6 (C - 1)) / C, height H = (BP - 23 - 6 (R - 1)) / R
//   (integer division). Panel k (from 0): col = k % C, row = k / C, left = 4 + col (W + 6),
//   top = 24 + row (H + 6), right = left + W - 1, bottom = top + H - 1. Four panels and one or
//   two drives: x 4-316 and 323-635, y 24-231 and 238-445.
// - A panel is LightGray with a Blue frame and a Blue title strip (left, top)-(right, top + 15)
//   holding the label (Yellow, stroked font) and the last plotted figure (White, 8 x 8 font).
// - Its plot area: PL = left + 72, PR = right - 10, PT = top + 24, PB = bottom - 24; the y axis
//   is column PL and the x axis row PB, from PT to PB and PL to PR, Black. Inside it, away from
//   axes, grid, lines, marks and labels, the plot area is LightGray.
// - Time to x: XA = PL + 8, XB = PR - 8; t0 and t1 the first and last run's seconds; x(t) = XA +
//   round((t - t0) (XB - XA) / (t1 - t0)), halves up; when t1 = t0, x = (XA + XB) / 2 (integer).
// - Figure to y: Top is the smallest m 10^k (m in 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8; k >= 1) with
//   Top >= 1.1 times the panel's largest plotted figure (1000 when it has none; at most 8 10^18,
//   and a figure above Top is drawn at Top); y(v) = PB - round(v (PB - PT) / Top), halves up. The
//   axis is divided into n steps by m: 5 for 1, 2.5 and 5; 4 for 1.2, 2, 4 and 8; 3 for 1.5, 3
//   and 6. Each step's row has a tick (PL - 3 to PL - 1) and its value in bytes per second with an
//   SI prefix ("0 B/s", "500 MB/s", "1.2 GB/s") ending at PL - 5; the rows above 0 have a dotted
//   DarkGray grid line, pixels (x, y) with x > PL, x <= PR and (x - PL) % 4 == 0.
// - Each run has a tick below the x axis (x, PB + 1)-(x, PB + 3) in its drive's colour. The
//   first run's date ("2026-12-25") and time begin at PL on rows PB + 6 and PB + 15, the last
//   run's end at PR (one time only: centred on its x, date from x - 40, time from x - 20).
// - Time ticks between the ends, at the first step of 1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15,
//   30 min; 1, 2, 3, 6, 12 h; 1, 2 days; 1, 2 weeks (from Mondays); 1, 2, 3, 6 months; 1, 2, 5,
//   10, 20, 50, 100, 200, 500, 1000 years whose ticks between t0 and t1 (exclusive) stand at least
//   their label's width and 8 pixels apart in x: multiples of the step since 1970-01-01 (weeks
//   since Monday 1970-01-05), firsts of months whose number from January counts in steps,
//   Januaries of years the step divides. A tick is (x, PB - 4)-(x, PB - 1), Black; its label
//   (Black 8 x 8, centred: from x - 4 x its length, on the time row) says "01:30:15" for steps
//   under a minute, "01:30" under a day (a midnight's "12-25" also on the date row), "12-25" for
//   days and weeks, "2026-12" for months, "2026" for years. A label
//   is left out where it would leave the plot area or come within 8 pixels of another label on
//   its row, the ends' included. The ends' times have seconds ("01:30:15") when the step is
//   under a minute, or no step fits and t1 - t0 is under a minute; else "01:30".
// - A panel without a plotted figure says "no figure measured" in DarkGray, centred in its plot
//   area.
// - Marks, in the run's drive's colour, drawn over the lines: a measured figure is a filled
//   square (x - 2, y - 2)-(x + 2, y + 2); a disturbed one a cross, pixels (x + d, y + d) and (x +
//   d, y - d) for d from -3 to 3. Each drive's consecutive runs both with a plotted figure are
//   joined by a line between centres in its colour, across other drives' runs between them.
// - A run whose test file size differs from its drive's run before has, in every panel, a Red
//   dotted line on column x(t): rows PT, PT + 2, ... below PB; and a label in Red 8 x 8 text (the
//   new size, "65.5 MB", or "unknown size") on a LightGray box one pixel wider all round, on rows
//   PT + 2 to PT + 9 (or 10 or 20 rows lower, the first where it comes within 4 pixels of no
//   other label; a label that does on all three is left out, its line stays) beginning at x + 3,
//   or ending at x - 3 when it is cut on the right and the left has more room (a label too long
//   is cut to its end, after "..").
#pragma once

#include <string>
#include <vector>

#include "bench/history.h"

// Draws the plot on the graphics device (its picture and drawing state are replaced) and saves it
// at pngPath; choice says in the title what chose the entries ("test HDD, device /dev/sda1"),
// empty for the whole history. Returns what went wrong, empty on success; no file is written when
// there is nothing to plot (no run with a readable time, no figure row). When the picture cannot
// be written, the writer has said why on stderr.
std::string PlotHistory(const std::vector<HistoryEntry> &entries, const std::string &pngPath,
                        const std::string &choice = {});
