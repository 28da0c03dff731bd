# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Stops the configure early, in plain words, when the C++ compiler and its standard library lack
# what the code needs: C++20 with <source_location> (GCC 11 or later; clang 15 or later with
# Debian's libstdc++, so not Debian 12's default clang 14).
include(CheckCXXSourceCompiles)

set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
#include <numbers>
#include <source_location>
#include <string_view>
constexpr unsigned Line(std::source_location where = std::source_location::current()) {
    return where.line();
}
int main() { return Line() > 0 && std::numbers::pi > 3 && std::string_view("x").starts_with('x') ? 0 : 1; }
]] KORVENA_COMPILER_HAS_CXX20)
unset(CMAKE_REQUIRED_QUIET)

if(NOT KORVENA_COMPILER_HAS_CXX20)
    message(FATAL_ERROR
        "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} (${CMAKE_CXX_COMPILER}) cannot "
        "build Korvena: it needs C++20 with std::source_location, which GCC 11 and later and "
        "clang 15 and later have. On Debian 12 use the default g++ (12), or clang 16: "
        "apt-get install clang-16, then configure a new build directory with "
        "CC=clang-16 CXX=clang++-16 cmake -S . -B build-clang")
endif()
