// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Directory search on the drive letters: FindFirst and FindNext.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/core/run_time.h"
#include "platform/runtime/core/short_string.h"

// Attribute 32 (archive) yields regular, non-hidden files. Entries come in
// name order; a host name that does not fit 8.3 shows as a unique NAME~1.EXT alias that opens
// the same file.
constexpr uint8_t AnyFile = 0x3F;
constexpr uint8_t Archive = 0x20;
struct SearchListing; // the directory's matching entries, read once by FindFirst
struct SearchRec {
    uint8_t Attr = 0;
    int32_t Time = 0;
    int32_t Size = 0; // bytes; 2147483647 for files of 2 GiB or more
    ShortString<12> Name;
    uint32_t Next = 0;      // position of the next entry in the search
    std::string Directory;  // host directory being searched
    std::string Pattern;    // upper-cased 8.3 pattern
    uint8_t SearchAttr = 0; // the attribute the search was started with
    std::shared_ptr<const SearchListing> Listing;
};
// Each sets the search's status, RunTime.DosError.
void FindFirst(std::string_view pattern, uint8_t attribute, SearchRec &rec);
void FindNext(SearchRec &rec);
