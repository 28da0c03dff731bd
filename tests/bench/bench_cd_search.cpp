// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The CD search over a crowded root: 10 000 small files and one large (sparse) file that sorts
// last, found with FindFirst/FindNext as the CD tests look for it, and through FindLargeCdFile on
// the headless machine. Goal: a few milliseconds per thousand entries at most.
//
//   bench_cd_search [DIR] [FILES]   DIR: where to build the root (default: a temporary
//                                   directory, removed afterwards); FILES: small files (10000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "appstate/app_state.h"
#include "bench/cd_rom.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/core/run_time.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/find_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Repeats = 7;
constexpr uintmax_t LargeSize = 3u << 20;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Small files named in 8.3 form or with long host names (which the listing gives aliases), and
// the large file last in name order.
void BuildRoot(const fs::path &root, int files, bool longNames) {
    fs::create_directories(root);
    for (int i = 0; i < files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, longNames ? "small file number %05d.data" : "F%07d.DAT",
                      i);
        const int handle = open((root / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (handle < 0 || write(handle, "small", 5) != 5) {
            std::perror(name);
            std::exit(1);
        }
        close(handle);
    }
    const fs::path large = root / (longNames ? "zzzz the large file.bin" : "ZZZZZZZZ.BIG");
    {
        const int handle = open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        close(handle);
    }
    fs::resize_file(large, LargeSize);
}

// FindFirst and FindNext until the large file, as the search loop steps: entries visited.
int SearchOnce(SearchRec &rec) {
    int visited = 1;
    FindFirst("d:\\*.*", Archive, rec);
    while (RunTime.DosError == 0 && rec.Size < LargeFileSize) {
        FindNext(rec);
        ++visited;
    }
    return visited;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(const fs::path &root, const char *kind) {
    headless::Reset();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    ClearAppState();
    InitAppState();
    SetDrive('d', root.string());

    std::vector<double> search, door;
    int visited = 0;
    std::string found;
    for (int r = 0; r < Repeats; ++r) {
        SearchRec rec;
        const Clock::time_point start = Clock::now();
        visited = SearchOnce(rec);
        search.push_back(Milliseconds(Clock::now() - start));
        found = rec.Name.View();

        SearchRec doorRec;
        const Clock::time_point doorStart = Clock::now();
        if (!FindLargeCdFile(doorRec)) {
            std::fprintf(stderr, "FindLargeCdFile found nothing in %s\n", root.c_str());
            std::exit(1);
        }
        door.push_back(Milliseconds(Clock::now() - doorStart));
    }
    const double perThousand = Median(search) * 1000.0 / visited;
    std::printf("%-11s %6d entries, found %-12s  FindFirst/FindNext %8.2f ms (%.2f ms per 1000)"
                "  FindLargeCdFile %8.2f ms (%.2f ms per 1000)\n",
                kind, visited, found.c_str(), Median(search), perThousand, Median(door),
                Median(door) * 1000.0 / visited);
}

} // namespace

int main(int argc, char **argv) {
    const int files = argc > 2 ? std::atoi(argv[2]) : 10000;
    fs::path base;
    bool temporary = false;
    if (argc > 1) {
        base = argv[1];
    } else {
        std::string pattern = (fs::temp_directory_path() / "korvena-cd-search-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror(pattern.c_str());
            return 1;
        }
        base = pattern;
        temporary = true;
    }
    std::printf("CD search over %d small files and one of %ju bytes at the end (median of %d)\n",
                files, LargeSize, Repeats);
    for (const bool longNames : {false, true}) {
        const fs::path root = base / (longNames ? "long" : "short");
        BuildRoot(root, files, longNames);
        Measure(root, longNames ? "long names" : "8.3 names");
        fs::remove_all(root);
    }
    if (temporary)
        fs::remove_all(base);
    return 0;
}
