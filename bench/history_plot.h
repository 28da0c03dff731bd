// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history plot: each figure of a history's runs against time, one panel per figure, drawn on
// the graphics device in the program's look and saved as a 640 x 480 PNG.
//
// Runs: the entries whose time reads as "YYYY-MM-DDTHH:MM:SSZ" (others are left out), in order of
// time (runs of one time in their given order). Panels: the distinct row labels of those runs'
// figures in order of first appearance, without the rows named "no test" (any case). A figure is
// plotted when it has a number above 0 and its mark is measured or disturbed; any other figure,
// and a run without that row, leaves a gap.
//
// Geometry, all rectangles inclusive, in screen pixels:
// - The screen is DarkGray. Title bar (0, 0)-(639, 19) Blue, with the number of runs and the
//   first one's device and file size; legend (4, 460)-(635, 477) LightGray in a Blue frame, with
//   samples of the marks.
// - N panels in C columns and R rows: C = 1 when N = 1, else 2; R = ceil(N / C). Panel width
//   W = (632 - 6 (C - 1)) / C, height H = (432 - 6 (R - 1)) / R (integer division). Panel k (from
//   0): col = k % C, row = k / C, left = 4 + col (W + 6), top = 24 + row (H + 6), right = left +
//   W - 1, bottom = top + H - 1. Four panels: x 4-316 and 323-635, y 24-236 and 243-455.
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
// - Each run has a tick below the x axis (x, PB + 1)-(x, PB + 3); the first run's date and time
//   (UTC: "2026-12-25", "01:30") begin at PL on rows PB + 6 and PB + 15, the last run's end at PR
//   (one time only: centred on its x). A panel without a plotted figure says "no figure
//   measured" in DarkGray, centred in its plot area.
// - Marks, drawn over the lines: a measured figure is a filled Magenta square (x - 2, y - 2)-(x +
//   2, y + 2); a disturbed one a Red cross, pixels (x + d, y + d) and (x + d, y - d) for d from -3
//   to 3. Consecutive runs both with a plotted figure are joined by a Blue line between centres.
// - A run whose device or file size differs from the run before has, in every panel, a Red dotted
//   line on column x(t): rows PT, PT + 2, ... below PB; and a label in Red 8 x 8 text (the new
//   device, or the new size when only it changed) on a LightGray box one pixel wider all round,
//   on rows PT + 2 to PT + 9 (or 10 or 20 rows lower, the first where it touches no other label;
//   a label that touches one on all three is left out, its line stays)
//   beginning at x + 3, or ending at x - 3 when it is cut on the right and the left has more room
//   (a label too long is cut to its end, after "..").
#pragma once

#include <string>
#include <vector>

#include "bench/history.h"

// Draws the plot on the graphics device (its picture and drawing state are replaced) and saves it
// at pngPath. Returns what went wrong, empty on success; no file is written when there is nothing
// to plot (no run with a readable time, no figure row). When the picture cannot be written, the
// writer has said why on stderr.
std::string PlotHistory(const std::vector<HistoryEntry> &entries, const std::string &pngPath);
