// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The graphics device: a 640 x 480 framebuffer of 16-colour palette indices with the BGI-style
// operations the program draws with. Everything clips to the screen.
#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

// The standard 16-colour VGA palette, by number.
enum Colours : uint16_t {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGray = 7,
    DarkGray = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
};

constexpr uint16_t SolidFill = 1;
constexpr uint16_t LtSlashFill = 3;
constexpr uint16_t DefaultFont = 0;   // 8 x 8 bitmap font
constexpr uint16_t SansSerifFont = 3; // stroked sans-serif
constexpr uint16_t HorizDir = 0;
constexpr int16_t VGA = 9;
constexpr int16_t VGAHi = 2;

void InitGraph(int16_t &driver, int16_t &mode, std::string_view path);
void SetColor(uint16_t colour);
uint16_t GetColor();
void SetBkColor(uint16_t colour);
void SetFillStyle(uint16_t pattern, uint16_t colour);
void SetTextStyle(uint16_t font, uint16_t direction, uint16_t size);
void OutTextXY(int16_t x, int16_t y, std::string_view text);
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Circle(int16_t x, int16_t y, uint16_t radius);
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void FillEllipse(int16_t x, int16_t y, uint16_t xRadius, uint16_t yRadius);
void FloodFill(int16_t x, int16_t y, uint16_t border);
uint16_t GetPixel(int16_t x, int16_t y);
void PutPixel(int16_t x, int16_t y, uint16_t colour);
void ClearDevice();
void ClearViewPort();

// Width in pixels of text in the current text style (for layout checks and tests).
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);

// Holds the framebuffer through a run of drawing operations (a whole frame of the intro): the
// window never copies part of it, and the operations inside do not lock one by one.
class DrawingBatch {
public:
    DrawingBatch();
    ~DrawingBatch();
    DrawingBatch(const DrawingBatch &) = delete;
    DrawingBatch &operator=(const DrawingBatch &) = delete;
};

// The picture in the framebuffer is whole (a frame of the intro): a window shows it, and shows
// each such picture for at least one frame of the display, so an animation drawn without waits
// is seen frame by frame instead of in one picture of a hundred. Costs nothing without a window.
void FrameComplete();

// --- For the back ends and tests ---

// Row-major 640 x 480 palette indices.
const uint8_t *FramebufferPixels();
// Held by every drawing operation while it writes, and by a back end while it copies a frame,
// so a copied frame never shows half an operation.
std::mutex &FramebufferMutex();
// Grows with every change of the framebuffer; a back end re-shows the picture only when it moved.
uint64_t FramebufferVersion();
// Back to the device's power-on state: black screen, defaults of colour, fill and text style.
void ResetGraphics();
// The RGB of a palette index, 0xRRGGBB.
uint32_t PaletteRgb(uint8_t index);
// True once InitGraph has run (the BIOS video mode then reads 12h).
bool GraphicsModeSet();
