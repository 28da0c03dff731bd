// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Build-time generator of the embedded font tables: reads an 8-line PSF console font (gzip or
// plain, PSF1 or PSF2) and a Hershey .jhf font, and writes font_tables.cpp.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/graphics/fonts/font_tables.h"

namespace {

// Code page 437 as Unicode, codes 1 to 255 (code 0 is left blank).
const char *const Cp437 =
    "\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
    "\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2"
    "\u25BC !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    "abcdefghijklmnopqrstuvwxyz{|}~\u2302"
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫"
    "╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// Stand-ins for the few code page 437 characters that console fonts commonly lack.
struct Substitute {
    char32_t Wanted, Instead;
    bool Mirror; // the stand-in flipped left to right
};
const Substitute Substitutes[] = {
    {0x25BA, 0x25B6, false}, {0x25BA, 0x25B8, false}, {0x25C4, 0x25C0, false},
    {0x25C4, 0x25C2, false}, {0x2310, 0x00AC, true},
};

// Our own drawings of the rest, used when the font has neither the character nor a stand-in.
struct Drawn {
    char32_t Character;
    uint8_t Rows[8];
};
const Drawn DrawnGlyphs[] = {
    {0x20A7, {0xE0, 0x94, 0x9E, 0xE4, 0x85, 0x86, 0x00, 0x00}}, // Pts
    {0x221E, {0x00, 0x00, 0x6C, 0x92, 0x92, 0x6C, 0x00, 0x00}}, // infinity
    {0x2229, {0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x00, 0x00}}, // intersection
    {0x2261, {0x00, 0x7E, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00}}, // identical to
};

std::vector<char32_t> DecodeUtf8(const std::string &text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

bool ReadGzip(const char *path, std::vector<uint8_t> &data) {
    gzFile file = gzopen(path, "rb"); // reads plain files as they are
    if (!file)
        return false;
    uint8_t chunk[65536];
    int got;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    bool ok = got == 0;
    gzclose(file);
    return ok;
}

struct PsfFont {
    std::vector<uint8_t> Glyphs; // 8 bytes a glyph
    std::size_t Count = 0;
    std::map<char32_t, std::size_t> ByCharacter;
};

uint32_t Le32(const std::vector<uint8_t> &d, std::size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}

bool ParsePsf(const std::vector<uint8_t> &d, PsfFont &font, std::string &error) {
    std::size_t glyphStart, tableStart, bytesPerGlyph;
    bool hasTable, utf8;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        font.Count = d[2] & 1 ? 512 : 256;
        bytesPerGlyph = d[3];
        hasTable = d[2] & 6;
        utf8 = false;
        glyphStart = 4;
    } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572) {
        glyphStart = Le32(d, 8);
        hasTable = Le32(d, 12) & 1;
        font.Count = Le32(d, 16);
        bytesPerGlyph = Le32(d, 20);
        if (Le32(d, 28) != 8) {
            error = "the font is not 8 pixels wide";
            return false;
        }
        utf8 = true;
    } else {
        error = "not a PSF font";
        return false;
    }
    if (bytesPerGlyph != 8) {
        error = "the font does not have 8 lines";
        return false;
    }
    tableStart = glyphStart + font.Count * 8;
    if (d.size() < tableStart) {
        error = "the font is cut short";
        return false;
    }
    font.Glyphs.assign(d.begin() + glyphStart, d.begin() + tableStart);
    if (!hasTable)
        return true;
    // Each glyph's entry lists its characters, then (after a sequence mark) combining sequences
    // that we skip, and ends with a terminator.
    std::size_t glyph = 0;
    bool inSequences = false;
    for (std::size_t i = tableStart; i < d.size() && glyph < font.Count;) {
        char32_t c;
        if (utf8) {
            if (d[i] == 0xFF || d[i] == 0xFE) {
                c = d[i] == 0xFF ? 0xFFFF : 0xFFFE;
                ++i;
            } else {
                int extra = d[i] < 0x80 ? 0 : d[i] < 0xE0 ? 1 : d[i] < 0xF0 ? 2 : 3;
                std::string bytes(d.begin() + i, d.begin() + std::min(d.size(), i + extra + 1));
                c = DecodeUtf8(bytes)[0];
                i += extra + 1;
            }
        } else {
            if (i + 1 >= d.size())
                break;
            c = d[i] | d[i + 1] << 8;
            i += 2;
        }
        if (c == 0xFFFF) {
            ++glyph;
            inSequences = false;
        } else if (c == 0xFFFE) {
            inSequences = true;
        } else if (!inSequences) {
            font.ByCharacter.emplace(c, glyph);
        }
    }
    return true;
}

// The 256 code page 437 glyphs from the font, through its Unicode table when it has one.
bool MapCp437(const PsfFont &font, uint8_t out[256][8], std::string &error) {
    std::vector<char32_t> characters = DecodeUtf8(Cp437);
    if (characters.size() != 255) {
        error = "code page table has the wrong length";
        return false;
    }
    for (int k = 0; k < 8; ++k)
        out[0][k] = 0;
    for (int code = 1; code < 256; ++code) {
        if (font.ByCharacter.empty()) {
            std::copy_n(&font.Glyphs[code * 8], 8, out[code]);
            continue;
        }
        char32_t wanted = characters[code - 1];
        bool found = false;
        auto take = [&](char32_t c, bool mirror) {
            auto at = font.ByCharacter.find(c);
            if (found || at == font.ByCharacter.end())
                return;
            for (int k = 0; k < 8; ++k) {
                uint8_t row = font.Glyphs[at->second * 8 + k];
                if (mirror) {
                    uint8_t flipped = 0;
                    for (int bit = 0; bit < 8; ++bit)
                        flipped |= ((row >> bit) & 1) << (7 - bit);
                    row = flipped;
                }
                out[code][k] = row;
            }
            found = true;
        };
        take(wanted, false);
        for (const Substitute &s : Substitutes)
            if (s.Wanted == wanted)
                take(s.Instead, s.Mirror);
        for (const Drawn &g : DrawnGlyphs)
            if (!found && g.Character == wanted) {
                std::copy_n(g.Rows, 8, out[code]);
                found = true;
            }
        if (!found && code >= 0x20 && code < 0x7F) {
            error = "the font lacks the printable ASCII character " + std::to_string(code);
            return false;
        }
        if (!found) {
            std::fprintf(stderr, "font_gen: no glyph for code %d, drawn blank\n", code);
            for (int k = 0; k < 8; ++k)
                out[code][k] = 0;
        }
    }
    return true;
}

struct HersheyGlyph {
    int Left = 0, Right = 0;
    std::vector<std::pair<int, int>> Points; // x PenUp marks a pen-up
};

// A .jhf glyph: 5 columns of number, 3 of point count (the cell pair included), then the points
// as pairs of letters offset from 'R'; " R" lifts the pen. Long glyphs may wrap onto more lines.
bool ParseJhf(const char *path, std::vector<HersheyGlyph> &glyphs, std::string &error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 10)
            continue;
        int count = std::stoi(line.substr(5, 3));
        std::string data = line.substr(8);
        while (data.size() < std::size_t(count) * 2 && std::getline(in, line))
            data += line;
        if (data.size() < std::size_t(count) * 2) {
            error = "a glyph is cut short";
            return false;
        }
        HersheyGlyph glyph;
        glyph.Left = data[0] - 'R';
        glyph.Right = data[1] - 'R';
        for (int k = 1; k < count; ++k) {
            if (data[2 * k] == ' ' && data[2 * k + 1] == 'R')
                glyph.Points.emplace_back(fonts::PenUp, 0);
            else
                glyph.Points.emplace_back(data[2 * k] - 'R', data[2 * k + 1] - 'R');
        }
        glyphs.push_back(glyph);
    }
    if (glyphs.size() < 95) {
        error = "fewer than 95 glyphs";
        return false;
    }
    return true;
}

std::string WriteTables(const uint8_t bitmap[256][8], const std::vector<HersheyGlyph> &glyphs) {
    std::ostringstream out;
    out << "// Generated at build time by font_gen; do not edit.\n"
           "#include \"platform/graphics/fonts/font_tables.h\"\n\nnamespace fonts {\n\n"
           "const uint8_t Bitmap8x8[256][8] = {\n";
    for (int code = 0; code < 256; ++code) {
        out << "    {";
        for (int k = 0; k < 8; ++k)
            out << (k ? ", " : "") << int(bitmap[code][k]);
        out << "},\n";
    }
    out << "};\n\nconst StrokedGlyph StrokedGlyphs[] = {\n";
    std::size_t first = 0;
    int top = 0, bottom = 0;
    std::ostringstream points;
    for (int code = fonts::FirstStroked; code <= fonts::LastStroked; ++code) {
        std::size_t index = code - fonts::FirstStroked;
        HersheyGlyph glyph = index < glyphs.size() ? glyphs[index] : HersheyGlyph{};
        out << "    {" << glyph.Left << ", " << glyph.Right << ", " << first << ", "
            << glyph.Points.size() << "},\n";
        for (auto [x, y] : glyph.Points) {
            points << "    {" << x << ", " << y << "},\n";
            if (x != fonts::PenUp) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        first += glyph.Points.size();
    }
    out << "};\n\nconst int8_t StrokePoints[][2] = {\n" << points.str() << "};\n\n";
    out << "const int8_t StrokedTop = " << top << ";\nconst int8_t StrokedBottom = " << bottom
        << ";\n\n} // namespace fonts\n";
    return out.str();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: font_gen FONT.psf[.gz] FONT.jhf OUTPUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> psfData;
    PsfFont psf;
    std::string error;
    uint8_t bitmap[256][8];
    if (!ReadGzip(argv[1], psfData) || !ParsePsf(psfData, psf, error) ||
        !MapCp437(psf, bitmap, error)) {
        std::fprintf(stderr, "font_gen: %s: %s\n", argv[1],
                     error.empty() ? "unreadable" : error.c_str());
        return 1;
    }
    std::vector<HersheyGlyph> glyphs;
    if (!ParseJhf(argv[2], glyphs, error)) {
        std::fprintf(stderr, "font_gen: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    std::string text = WriteTables(bitmap, glyphs);
    std::ofstream out(argv[3]);
    out << text;
    if (!out) {
        std::fprintf(stderr, "font_gen: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
