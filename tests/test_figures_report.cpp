// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-figures' history: the table in MB/s (or bytes) with a column for each row label of the
// chosen runs' tests, the same values as CSV that a CSV reader takes back field for field, and
// the chosen entries' lines as they stand in the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/history.h"
#include "bench/tools/figures_report.h"
#include "drive_test_support.h"

namespace {

using M = FigureMark;

HistoryEntry Run(const char *time, const char *test, std::vector<HistoryFigure> figures) {
    HistoryEntry entry;
    entry.Time = time;
    entry.Program = "korvena";
    entry.Version = "1.0.0";
    entry.Host = "box";
    entry.Test = test;
    entry.Kind = "full";
    entry.Letter = "c";
    entry.Drive = "/mnt/stick";
    entry.Device = "/dev/sdb1";
    entry.FileSystem = "vfat";
    entry.FileBytes = 6553500;
    entry.Figures = std::move(figures);
    return entry;
}

// A hard-disk run with a disturbed and an untested figure, then a floppy run on a drive of
// unknown facts: their tests share only "Rand. Read", and the floppy's "NO test" row is none.
std::vector<HistoryEntry> TwoTests() {
    HistoryEntry floppy = Run("2026-12-25T02:00:00Z", "FDD",
                              {{"1K Seq.Read", 40000, M::Measured, 3.2},
                               {"NO test", std::nullopt, M::NotTested, std::nullopt},
                               {"1K Seq.Write", std::nullopt, M::Failed, std::nullopt},
                               {"Rand. Read", 25000, M::Measured, 5.0}});
    floppy.Host.clear();
    floppy.Device.reset();
    floppy.FileSystem.reset();
    floppy.FileBytes.reset();
    return {Run("2026-12-25T01:30:00Z", "HDD",
                {{"64K Seq.R", 1368201685, M::Measured, 0.004},
                 {"32K SeqR", 6553500, M::Measured, 1.0},
                 {"64K Write", 1234567, M::Disturbed, 5.3},
                 {"Rand. Read", std::nullopt, M::NotTested, std::nullopt}}),
            floppy};
}

TEST(HistoryTable, HasAColumnPerLabelOfTheRunsTestsInMegabytesPerSecond) {
    EXPECT_EQ(HistoryTable(TwoTests()),
              "time                  host  test  kind  drive       device     file system  "
              "file bytes  64K Seq.R MB/s  32K SeqR MB/s  64K Write MB/s  Rand. Read MB/s  "
              "1K Seq.Read MB/s  1K Seq.Write MB/s\n"
              "2026-12-25T01:30:00Z  box   HDD   full  /mnt/stick  /dev/sdb1  vfat            "
              "6553500          1368.2            6.6   1.2 disturbed       not tested          "
              "       -                  -\n"
              "2026-12-25T02:00:00Z  -     FDD   full  /mnt/stick  -          -                "
              "     -               -              -               -              0.0          "
              "     0.0             failed\n");
}

TEST(HistoryTable, GivesBytesPerSecondWhenAsked) {
    const std::string table = HistoryTable({TwoTests()[0]}, true);
    EXPECT_EQ(table.substr(0, table.find('\n')),
              "time                  host  test  kind  drive       device     file system  "
              "file bytes  64K Seq.R B/s  32K SeqR B/s      64K Write B/s  Rand. Read B/s");
    EXPECT_NE(table.find("  1368201685       6553500  1234567 disturbed      not tested\n"),
              std::string::npos)
        << table;
}

// RFC 4180 read back: records ended by CRLF, fields split at commas outside quotes, a quoted
// field's doubled quotes one quote.
std::vector<std::vector<std::string>> ReadCsv(const std::string &text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"' && field.empty())
            quoted = true;
        else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            ++i;
        } else {
            EXPECT_TRUE(c != '"' && c != '\r' && c != '\n') << "a bare " << int(c) << " at " << i;
            field += c;
        }
    }
    EXPECT_TRUE(field.empty() && record.empty() && !quoted) << "the last record is not ended";
    return records;
}

TEST(HistoryCsv, IsReadBackAsTheTablesValues) {
    std::vector<HistoryEntry> runs = TwoTests();
    runs[0].Drive = "/mnt/a, \"b\"";
    runs[1].Host = "two\nlines";
    const auto records = ReadCsv(HistoryCsv(runs));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (std::vector<std::string>{
                              "time", "host", "test", "kind", "drive", "device", "file system",
                              "file bytes", "64K Seq.R MB/s", "32K SeqR MB/s", "64K Write MB/s",
                              "Rand. Read MB/s", "1K Seq.Read MB/s", "1K Seq.Write MB/s"}));
    EXPECT_EQ(records[1],
              (std::vector<std::string>{"2026-12-25T01:30:00Z", "box", "HDD", "full",
                                        "/mnt/a, \"b\"", "/dev/sdb1", "vfat", "6553500", "1368.2",
                                        "6.6", "1.2 disturbed", "not tested", "", ""}));
    EXPECT_EQ(records[2], (std::vector<std::string>{"2026-12-25T02:00:00Z", "two\\012lines", "FDD",
                                                    "full", "/mnt/stick", "", "", "", "", "", "",
                                                    "0.0", "0.0", "failed"}));
    const auto bytes = ReadCsv(HistoryCsv(runs, true));
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes[0][8], "64K Seq.R B/s");
    EXPECT_EQ(bytes[1][8], "1368201685");
    EXPECT_EQ(bytes[2][12], "40000");
}

// JSON: each chosen entry's line as the file has it (its spacing, a key this version does not
// know), in the chosen order; the table and CSV of the same choice have the same runs.
TEST(HistoryReport, GivesTheChosenLinesAsTheyStandInTheFile) {
    TemporaryDrives place;
    const std::filesystem::path file = place.Make("report") / "runs.jsonl";
    const std::vector<HistoryEntry> runs = TwoTests();
    const std::string later = HistoryLine(runs[1]);
    std::string spaced = HistoryLine(runs[0]);
    spaced.insert(1, " \"from\": \"a later version\", ");
    std::ofstream(file) << later << "\n" << spaced << "\n";

    const HistoryReading reading = ReadHistory(file.string());
    ASSERT_EQ(reading.Entries.size(), 2u) << reading.Warnings.front();
    const std::vector<std::size_t> all = ChosenOrder(reading.Entries, {});
    EXPECT_EQ(all, (std::vector<std::size_t>{1, 0})) << "oldest first";
    EXPECT_EQ(HistoryReport(reading, all, HistoryFormat::Json), spaced + "\n" + later + "\n");
    HistoryFilter floppy;
    floppy.Test = "FDD";
    const std::vector<std::size_t> chosen = ChosenOrder(reading.Entries, floppy);
    EXPECT_EQ(HistoryReport(reading, chosen, HistoryFormat::Json), later + "\n");
    EXPECT_EQ(HistoryReport(reading, chosen, HistoryFormat::Text), HistoryTable({runs[1]}));
    EXPECT_EQ(HistoryReport(reading, chosen, HistoryFormat::Csv, true),
              HistoryCsv({runs[1]}, true));
    EXPECT_EQ(HistoryReport(reading, {}, HistoryFormat::Csv), "");
}

} // namespace
