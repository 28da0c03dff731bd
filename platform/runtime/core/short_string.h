// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Length-limited strings: an assignment keeps at most MaxLength characters, as the program's
// strings do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Holds text in a std::string and cuts it to MaxLength characters on the way in. Construction and
// assignment from other text go through Assign, so the stored length never passes the limit, and a
// longer source is shortened without an error. Reading, comparing and joining work on the text
// already cut.
template <std::size_t MaxLength> class ShortString {
public:
    ShortString() = default;
    ShortString(const char *text) { Assign(text); }
    ShortString(std::string_view text) { Assign(text); }
    ShortString(const std::string &text) { Assign(text); }
    template <std::size_t Other> ShortString(const ShortString<Other> &other) {
        Assign(other.View());
    }

    ShortString &operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    ShortString &operator=(const char *text) {
        Assign(text);
        return *this;
    }
    ShortString &operator=(const std::string &text) {
        Assign(text);
        return *this;
    }

    const std::string &Text() const { return text_; }
    std::string_view View() const { return text_; }
    operator std::string_view() const { return text_; }
    std::size_t Length() const { return text_.size(); }
    bool Empty() const { return text_.empty(); }
    // Zero-based and without a range check: i may be at most Length(), where it reads the
    // terminating null.
    char operator[](std::size_t i) const { return text_[i]; }

    friend bool operator==(const ShortString &a, std::string_view b) { return a.text_ == b; }
    friend bool operator==(const ShortString &a, const char *b) { return a.text_ == b; }
    template <std::size_t Other> bool operator==(const ShortString<Other> &b) const {
        return text_ == b.View();
    }
    // The sum is a plain std::string with no limit; it is cut only when assigned to a ShortString
    // again.
    friend std::string operator+(const ShortString &a, std::string_view b) {
        return a.text_ + std::string(b);
    }
    friend std::string operator+(std::string_view a, const ShortString &b) {
        return std::string(a) + b.text_;
    }

    static constexpr std::size_t Capacity = MaxLength;

private:
    // The one place that applies the limit: with MaxLength 3, "ABCDE" is kept as "ABC".
    void Assign(std::string_view text) { text_.assign(text.substr(0, MaxLength)); }
    std::string text_;
};
