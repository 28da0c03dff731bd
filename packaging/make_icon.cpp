// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-icon DIR NAME: the program's icons, cut from the main screen as the program draws it:
// the floppy icon scaled into DIR/hicolor/SIZExSIZE/apps/NAME.png at each size of the icon theme,
// its pixel runs as rectangles in DIR/hicolor/scalable/apps/NAME.svg, and the window's icon as
// C++ source in DIR/window_icon.inc.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "shell/main_screen.h"

namespace {

namespace fs = std::filesystem;

// The floppy icon on the main screen: its body's bar, which holds the hub and the notch.
constexpr int Left = 70, Top = 30, Width = 31, Height = 36;
constexpr std::array<int, 6> Sizes = {16, 32, 48, 64, 128, 256};
constexpr int WindowIconSize = 64;

uint8_t Pixel(int x, int y) { return FramebufferPixels()[y * ScreenWidth + x]; }

// Fails the build when the main screen's floppy moved: the box's edge must be the icon's own
// blue or black and the ring around it the screen's dark gray.
bool FloppyWhereExpected() {
    for (int x = Left - 1; x <= Left + Width; ++x)
        for (int y = Top - 1; y <= Top + Height; ++y) {
            const bool ring = x < Left || y < Top || x == Left + Width || y == Top + Height;
            const bool edge =
                !ring && (x == Left || y == Top || x == Left + Width - 1 || y == Top + Height - 1);
            const uint8_t colour = Pixel(x, y);
            if ((ring && colour != DarkGray) || (edge && colour != Blue && colour != Black)) {
                std::fprintf(stderr,
                             "korvena-icon: the main screen's floppy icon is no longer the %d x "
                             "%d box at (%d, %d): (%d, %d) is colour %d\n",
                             Width, Height, Left, Top, x, y, colour);
                return false;
            }
        }
    return true;
}

double Linear(uint8_t value) {
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

uint8_t Encoded(double linear) {
    const double v =
        linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// How much of source pixel `s` (of `count`) the destination pixel `d` (of `span`) covers, in
// destination pixels: the box filter's weight.
double Overlap(int s, int d, int count, int span) {
    const double from = std::max(double(s), double(d) * count / span);
    const double to = std::min(double(s + 1), double(d + 1) * count / span);
    return std::max(0.0, to - from) * span / count;
}

// The floppy's height in the square: 7/8 of it, or a whole multiple of its pixels within 1/16 of
// the square from that, where the pixels stay crisp.
int FloppyHeight(int size) {
    const int wanted = size * 7 / 8;
    const int whole = (wanted + Height / 2) / Height * Height;
    return whole > 0 && std::abs(whole - wanted) * 16 <= size && whole <= size ? whole : wanted;
}

// The square icon as RGBA rows: the floppy box-filtered in linear light into the largest box of
// its proportions at the height above, centred on transparency.
std::vector<uint8_t> Icon(int size) {
    const int h = FloppyHeight(size);
    const int w = int(std::lround(double(Width) * h / Height));
    const int offsetX = (size - w) / 2, offsetY = (size - h) / 2;
    std::vector<uint8_t> rgba(std::size_t(size) * size * 4, 0);
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            double sum[3] = {0, 0, 0}, weight = 0;
            for (int sy = dy * Height / h; sy < Height && sy * h < (dy + 1) * Height; ++sy)
                for (int sx = dx * Width / w; sx < Width && sx * w < (dx + 1) * Width; ++sx) {
                    const double part = Overlap(sx, dx, Width, w) * Overlap(sy, dy, Height, h);
                    const uint32_t rgb = PaletteRgb(Pixel(Left + sx, Top + sy));
                    for (int c = 0; c < 3; ++c)
                        sum[c] += part * Linear(uint8_t(rgb >> (16 - 8 * c)));
                    weight += part;
                }
            uint8_t *out = &rgba[(std::size_t(offsetY + dy) * size + offsetX + dx) * 4];
            for (int c = 0; c < 3; ++c)
                out[c] = Encoded(sum[c] / weight);
            out[3] = 255;
        }
    return rgba;
}

bool WritePng(const fs::path &path, int size, const std::vector<uint8_t> &rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), size * 4, nullptr)) {
        std::fprintf(stderr, "korvena-icon: cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

bool Written(std::ofstream &file, const fs::path &path) {
    file.close();
    if (file)
        return true;
    std::fprintf(stderr, "korvena-icon: cannot write %s\n", path.c_str());
    return false;
}

std::string Hex(uint8_t index) {
    const uint32_t rgb = PaletteRgb(index);
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(rgb & 0xffffff));
    return text;
}

struct Run {
    int X, End;
    uint8_t Colour;
    bool operator==(const Run &) const = default;
};

// A row's runs of one colour, each as long as it goes.
std::vector<Run> RunsOf(int y) {
    std::vector<Run> runs;
    for (int x = 0; x < Width;) {
        Run run{x, x, Pixel(Left + x, Top + y)};
        while (run.End < Width && Pixel(Left + run.End, Top + y) == run.Colour)
            ++run.End;
        runs.push_back(run);
        x = run.End;
    }
    return runs;
}

// One rectangle per run of a colour along a row, taken down over the rows below that have the
// same run; the square around the floppy gives it the margins of the PNGs.
bool WriteSvg(const fs::path &path) {
    std::ofstream file(path);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!-- Korvena's floppy icon as the program's main screen draws it: a rectangle for "
            "each run of its pixels. -->\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" "
            "viewBox=\"-5 -2.5 41 41\" shape-rendering=\"crispEdges\">\n"
            "  <title>Korvena</title>\n";
    std::vector<std::vector<Run>> rows;
    for (int y = 0; y < Height; ++y)
        rows.push_back(RunsOf(y));
    std::vector<std::vector<bool>> taken(Height);
    for (int y = 0; y < Height; ++y)
        taken[y].assign(rows[y].size(), false);
    for (int y = 0; y < Height; ++y)
        for (std::size_t i = 0; i < rows[y].size(); ++i) {
            if (taken[y][i])
                continue;
            const Run run = rows[y][i];
            int bottom = y + 1;
            for (bool same = true; same && bottom < Height;) {
                same = false;
                for (std::size_t j = 0; j < rows[bottom].size(); ++j)
                    if (rows[bottom][j] == run && !taken[bottom][j]) {
                        taken[bottom][j] = true;
                        same = true;
                        ++bottom;
                        break;
                    }
            }
            file << "  <rect x=\"" << run.X << "\" y=\"" << y << "\" width=\"" << run.End - run.X
                 << "\" height=\"" << bottom - y << "\" fill=\"" << Hex(run.Colour) << "\"/>\n";
        }
    file << "</svg>\n";
    return Written(file, path);
}

// The window's icon as an array of RGBA bytes, for SDL.
bool WriteWindowIcon(const fs::path &path) {
    const std::vector<uint8_t> rgba = Icon(WindowIconSize);
    std::ofstream file(path);
    file << "// Written by korvena-icon: the window's icon, " << WindowIconSize << " x "
         << WindowIconSize << " RGBA.\n"
         << "constexpr int WindowIconSize = " << WindowIconSize << ";\n"
         << "constexpr unsigned char WindowIconRgba[] = {";
    for (std::size_t i = 0; i < rgba.size(); ++i)
        file << (i % 16 == 0 ? "\n    " : " ") << unsigned(rgba[i]) << ",";
    file << "\n};\n";
    return Written(file, path);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvena-icon DIR NAME\n");
        return 2;
    }
    const fs::path directory = argv[1];
    const std::string name = argv[2];
    ResetGraphics();
    DrawMainScreen();
    if (!FloppyWhereExpected())
        return 1;
    std::error_code error;
    for (int size : Sizes) {
        const std::string side = std::to_string(size);
        const fs::path folder = directory / "hicolor" / (side + "x" + side) / "apps";
        fs::create_directories(folder, error);
        if (!WritePng(folder / (name + ".png"), size, Icon(size)))
            return 1;
    }
    const fs::path scalable = directory / "hicolor" / "scalable" / "apps";
    fs::create_directories(scalable, error);
    return WriteSvg(scalable / (name + ".svg")) && WriteWindowIcon(directory / "window_icon.inc")
               ? 0
               : 1;
}
