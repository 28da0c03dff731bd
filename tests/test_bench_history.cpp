// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history of runs: entries with any bytes in them come back whole through the file, two
// programs appending at once never mix their lines, a line that is no entry (broken, too large, a
// number out of range) is skipped with a warning, a history that cannot be written (not a regular
// file, a full disk) costs one warning and no run, and no line is lost to a write cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "appstate/app_state.h"
#include "bench/dispatch.h"
#include "bench/history.h"
#include "bench/run_record.h"
#include "bench/stopwatch.h"
#include "bench/transfer.h"
#include "bench_test_support.h"
#include "drive_test_support.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text here, not an error, so a test that compares the
// result sees a difference instead of an exception. Binary mode keeps the bytes exactly as they
// are on disk.
std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
// closed before the caller's next line reads the file. It replaces what was there, and does not
// make missing directories: callers create the parent first.
void WriteAll(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A setting for the test's length, and back as it was (ctest gives each suite its own
// XDG_STATE_HOME).
class Setting {
public:
    // A null value unsets the variable, which is not the same as setting it to an empty text; the
    // place tests need both. The old value is copied before setenv or unsetenv runs, because the
    // pointer from getenv may not survive the change.
    Setting(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Settings for the same name nest: the inner one is destroyed first and puts back the outer
    // one's value, then the outer one puts back what was there before it.
    ~Setting() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after another Setting had changed
    // it.
    Setting(const Setting &) = delete;
    Setting &operator=(const Setting &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char *name_;
    // Empty means that the variable was not set at all, so the destructor unsets it again and does
    // not leave an empty value behind.
    std::optional<std::string> old_;
};

HistoryFigure Row(const char *label, std::optional<int64_t> figure, FigureMark mark,
                  std::optional<double> seconds) {
    return {label, figure, mark, seconds};
}

// A finished hard-disk run with every field known.
HistoryEntry Measured() {
    // The tables below lean on these exact values. They change figures by position (Figures[2] is
    // the disturbed one), and Changed() looks for texts such as 1234567 or box in the line made
    // from this entry. A new value here can move or remove what those cases replace.
    HistoryEntry entry;
    entry.Time = "2026-12-25T01:30:00Z";
    entry.Program = "korvena";
    entry.Version = "1.0.0";
    entry.Host = "box";
    entry.Test = "HDD";
    entry.Kind = "seq";
    entry.Letter = "c";
    entry.Drive = "/home/me/korvena/drive_c";
    entry.Device = "/dev/sdb1";
    entry.Model = "SanDisk Cruzer Blade";
    entry.FileSystem = "ext4";
    entry.FileBytes = 6553500;
    // The rows cover the pairs a reader must tell apart: a number with its seconds, a disturbed
    // number that still has both, and a row with neither. 5.308 has no exact binary form, so the
    // round trip also shows that seconds are written with enough digits to come back equal.
    entry.Figures = {Row("64K Seq.R", 6553500, FigureMark::Measured, 1.0),
                     Row("32K SeqR", 3276800, FigureMark::Measured, 0.25),
                     Row("64K Write", 1234567, FigureMark::Disturbed, 5.308),
                     Row("Rand. Read", std::nullopt, FigureMark::NotTested, std::nullopt)};
    return entry;
}

// Gives each test an empty state directory of its own and a history that is not switched off,
// whatever the environment says. Members are destroyed in reverse order, so both variables are
// restored before the temporary directories object goes; keep drives declared first.
class HistoryFixture : public ::testing::Test {
protected:
    // The state setting needs the path made on the line before it, hence the pointer filled here
    // and not a plain member. The warnings are resumed because appending warns once and then keeps
    // quiet: without this, a failed append in one test would silence the warning another test in
    // the same process waits for.
    void SetUp() override {
        root = drives.Make("history");
        state = std::make_unique<Setting>("XDG_STATE_HOME", root.c_str());
        ResumeHistoryWarnings();
    }
    // Spelled out by hand and not asked of HistoryFile(), so a change of the place in the program
    // makes these tests fail. SetUp does not create the korvena directory; tests that write the
    // file themselves must.
    fs::path File() const { return root / "korvena" / "runs.jsonl"; }

    TemporaryDrives drives;
    fs::path root;
    // Held by pointer because its value, the root, exists only once SetUp has run.
    std::unique_ptr<Setting> state;
    Setting history{"KORVENA_HISTORY", nullptr};
};

// The line is the documented one, its keys in their order, compact, on one line.
TEST(HistoryLine, IsTheDocumentedObjectWithItsKeysInOrder) {
    // With one figure left the whole line can be compared as text. The order of keys and the 1.0
    // for whole seconds are part of what is checked, which a comparison of parsed objects would
    // not notice.
    HistoryEntry entry = Measured();
    entry.Figures.resize(1);
    EXPECT_EQ(HistoryLine(entry),
              R"({"time":"2026-12-25T01:30:00Z","program":"korvena","version":"1.0.0",)"
              R"("host":"box","test":"HDD","kind":"seq","letter":"c",)"
              R"("drive":"/home/me/korvena/drive_c","device":"/dev/sdb1",)"
              R"("model":"SanDisk Cruzer Blade","file_system":"ext4","file_bytes":6553500,)"
              R"("figures":[{"label":"64K Seq.R","bytes_per_second":6553500,"mark":"measured",)"
              R"("seconds":1.0}],"error":null})");
    // Unknown values stay in the line as null and their keys are not dropped. A nonzero Error
    // turns the final null into an object with number and text.
    entry.Drive = std::nullopt;
    entry.Figures = {Row("Rand. Read", std::nullopt, FigureMark::Failed, std::nullopt)};
    entry.Error = 101;
    entry.ErrorText = "Disk full";
    const std::string line = HistoryLine(entry);
    EXPECT_NE(line.find(R"("letter":"c","drive":null,"device")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"({"label":"Rand. Read","bytes_per_second":null,"mark":"failed",)"
                        R"("seconds":null}],"error":{"number":101,"text":"Disk full"}})"),
              std::string::npos)
        << line;
}

// One entry to send through the file, and a piece of text its line must hold. The piece pins how
// the value is written; the round trip alone would accept any encoding that the reader happens to
// undo.
struct RoundTripCase {
    const char *Name;
    HistoryEntry Entry;
    const char *InLine = ""; // what the line holds for it
};

// Takes a plain function pointer, so the lambdas in the table cannot capture. Each call changes
// its own copy of Measured() and leaves the other cases alone.
HistoryEntry With(void (*change)(HistoryEntry &)) {
    HistoryEntry entry = Measured();
    change(entry);
    return entry;
}

const RoundTripCase RoundTrips[] = {
    {"Measured", Measured(), R"("mark":"disturbed")"},
    {"PathWithSeparators", With([](HistoryEntry &e) { e.Drive = "/tmp/k | 64K Write=999999999"; }),
     R"("drive":"/tmp/k | 64K Write=999999999")"},
    {"PathWithNewlineQuotesAndBackslash",
     With([](HistoryEntry &e) { e.Drive = "/tmp/two\nlines \"quoted\" back\\slash\t"; }),
     R"("drive":"/tmp/two\nlines \"quoted\" back\\slash\t")"},
    {"PathNotUtf8",
     With([](HistoryEntry &e) { e.Drive = std::string("/tmp/caf\xe9/\xff\xfe", 12); }),
     "\"drive\":\"/tmp/caf\uFFFD/\uFFFD\uFFFD\",\"drive_bytes\":\"2f746d702f636166e92ffffe\""},
    {"ModelAndHostNotUtf8", With([](HistoryEntry &e) {
         e.Model = std::string("Stick \xc0\xaf", 8); // an overlong slash
         e.Host = "\xed\xa0\x80";                    // a surrogate
     }),
     R"("model_bytes":"537469636b20c0af")"},
    {"Utf8PathKeptAsItIs", With([](HistoryEntry &e) { e.Drive = "/home/jürgen/диск/💾"; }),
     R"("drive":"/home/jürgen/диск/💾","device")"},
    {"ControlCharactersAndNul", With([](HistoryEntry &e) {
         e.Letter = std::string(1, '\0');
         e.Drive = std::string("/a\x01\x7f", 4);
     }),
     R"("letter":"\u0000")"},
    {"FailedRun", With([](HistoryEntry &e) {
         e.Kind = "full";
         e.Figures[1] = Row("32K SeqR", std::nullopt, FigureMark::Failed, std::nullopt);
         e.Figures[3] = Row("Rand. Read", std::nullopt, FigureMark::Failed, std::nullopt);
         e.Error = 152;
         e.ErrorText = "Drive C: is not ready";
     }),
     R"("error":{"number":152,"text":"Drive C: is not ready"})"},
    {"ErrorTextNotUtf8", With([](HistoryEntry &e) {
         e.Error = 3;
         e.ErrorText = "Path \xa0";
     }),
     R"("text_bytes":"5061746820a0")"},
    {"NothingKnown", With([](HistoryEntry &e) {
         e.Drive = e.Device = e.Model = e.FileSystem = std::nullopt;
         e.FileBytes = std::nullopt;
         for (HistoryFigure &figure : e.Figures)
             figure = Row(figure.Label.c_str(), std::nullopt, FigureMark::NotTested, std::nullopt);
     }),
     R"("drive":null,"device":null,"model":null,"file_system":null,"file_bytes":null)"},
    {"StoppedAndExtremeFigures", With([](HistoryEntry &e) {
         e.Figures[0] = Row("64K Seq.R", std::nullopt, FigureMark::Stopped, std::nullopt);
         e.Figures[1].BytesPerSecond = INT64_MAX;
         e.Figures[2].BytesPerSecond = -1;
         e.Figures[2].Seconds = 1e-9;
         e.FileBytes = 0;
     }),
     R"("mark":"stopped")"},
    {"NoFigures", With([](HistoryEntry &e) { e.Figures.clear(); }), R"("figures":[])"},
    {"TheMostFigures", With([](HistoryEntry &e) { e.Figures.resize(MostValuesInALine); }),
     R"("figures":[{"label":"64K Seq.R")"},
};

class HistoryRoundTrip : public HistoryFixture,
                         public ::testing::WithParamInterface<RoundTripCase> {};

// Appended, then read back: the same entry, from one line holding the case's text.
TEST_P(HistoryRoundTrip, ComesBackAsItWasWritten) {
    const RoundTripCase &c = GetParam();
    // A changed program name makes the two entries differ, so reading the same line twice or in
    // the wrong order would show.
    HistoryEntry first = c.Entry;
    first.Program = "first";
    AppendToHistory(first);
    AppendToHistory(c.Entry);

    const std::string text = ReadAll(File());
    // Everything after the first newline must be the second entry's line. A newline inside a path
    // has to be escaped, or it would end the line early here.
    const std::size_t firstEnd = text.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    const std::string line = text.substr(firstEnd + 1);
    ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line, newline-ended: " << line;
    EXPECT_EQ(line, HistoryLine(c.Entry) + "\n");
    EXPECT_NE(line.find(c.InLine), std::string::npos) << line;

    const HistoryReading reading = ReadHistory(File().string());
    EXPECT_TRUE(reading.Error.empty()) << reading.Error;
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reading.Warnings.empty()) << reading.Warnings.front();
    ASSERT_EQ(reading.Entries.size(), 2u);
    EXPECT_EQ(reading.Entries[0], first);
    EXPECT_EQ(reading.Entries[1], c.Entry);
    std::string why;
    // The same line parsed without the file, so a failure here and not above would point to the
    // file's reading, and the reverse to the parsing.
    EXPECT_EQ(ParseHistoryLine(HistoryLine(c.Entry), why), c.Entry) << why;
}

INSTANTIATE_TEST_SUITE_P(Entries, HistoryRoundTrip, ::testing::ValuesIn(RoundTrips),
                         [](const auto &info) { return std::string(info.param.Name); });

// Two programs appending at once: every line stays whole, none is lost.
TEST_F(HistoryFixture, TwoProgramsAppendingAtOnceLeaveEveryLineWhole) {
    // Many long appends from each side make it likely that the two programs really overlap.
    constexpr int Lines = 1000;
    // A starting gate: neither child gets past its read until every copy of the write end is
    // closed. A child that kept its own copy of start[1] would wait for itself for ever.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (const char *program : {"one", "two"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char go;
            close(start[1]);
            // A return of 0 is end of file, the expected signal; nothing is ever written to the
            // pipe. Anything else is an error and ends the child with a status the parent notices.
            if (read(start[0], &go, 1) != 0) // both start when the pipe closes
                _exit(3);
            HistoryEntry entry = Measured();
            entry.Program = program;
            // Long lines: a line written in pieces would show.
            entry.Drive = std::string(3000, program[0]);
            for (int i = 0; i < Lines; ++i) {
                entry.FileBytes = i;
                AppendToHistory(entry);
            }
            // Leaves without returning into the test framework: a child that went on would run the
            // rest of the test and the fixture's clean-up, and remove the directory while others
            // still use it. It also flushes no stdio buffers, so a line must have been written out
            // by the time the append returns.
            _exit(0);
        }
        children.push_back(child);
    }
    // The parent's write end is the last one to go once both children have closed theirs, and
    // closing it lets them run.
    close(start[0]);
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const HistoryReading reading = ReadHistory(File().string());
    EXPECT_TRUE(reading.Warnings.empty()) << reading.Warnings.front();
    ASSERT_EQ(reading.Entries.size(), 2u * Lines);
    // The next FileBytes expected from each program, both counting from 0. A lost, repeated or
    // swapped line breaks the count at that entry, even when the total is right.
    int next[2] = {0, 0};
    for (const HistoryEntry &entry : reading.Entries) {
        const int program = entry.Program == "one" ? 0 : 1;
        EXPECT_EQ(*entry.Drive, std::string(3000, entry.Program[0]));
        EXPECT_EQ(entry.FileBytes, next[program]) << "each program's lines in its order";
        ++next[program];
    }
    EXPECT_EQ(next[0], Lines);
    EXPECT_EQ(next[1], Lines);
}

struct BrokenCase {
    const char *Name;
    std::string Line;
    const char *Why; // in the warning
};

// Replaces the first match only, so the text to find must be specific: 6553500 alone would hit
// file_bytes and leave the figure, while "6553500,"figures"" names its place. When nothing
// matches, the text returned is not JSON, and a case that waits for a more precise reason fails
// with a parse error.
std::string Changed(const std::string &from, const std::string &to) {
    std::string line = HistoryLine(Measured());
    const std::size_t at = line.find(from);
    if (at == std::string::npos)
        return "no " + from + " in the line";
    return line.replace(at, from.size(), to);
}

const BrokenCase Broken[] = {
    {"Truncated", HistoryLine(Measured()).substr(0, 120), "parse error"},
    {"Empty", "", "parse error"},
    {"NotJson", "korvena: HDD seq c: | 64K Seq.R=1", "parse error"},
    {"TwoObjects", HistoryLine(Measured()) + HistoryLine(Measured()), "parse error"},
    {"AList", "[" + HistoryLine(Measured()) + "]", "not an object"},
    {"ANumber", "42", "not an object"},
    {"NoTime", Changed(R"("time":"2026-12-25T01:30:00Z",)", ""), "no \"time\""},
    {"TimeIsANumber", Changed(R"("2026-12-25T01:30:00Z")", "20261225"), "\"time\" is not a text"},
    {"FileBytesIsAText", Changed("6553500,\"figures\"", "\"big\",\"figures\""),
     "\"file_bytes\" is not a whole number"},
    {"FileBytesIsAFraction", Changed("6553500,\"figures\"", "1.5,\"figures\""),
     "\"file_bytes\" is not a whole number"},
    {"FiguresNotAList", Changed(R"("figures":[)", R"("figures":{"a":[)"), "parse error"},
    {"FiguresAnObject", Changed(R"("figures":[{"label")", R"("figures":7,"x":[{"label")"),
     "\"figures\" is not a list"},
    {"FigureNotAnObject", Changed(R"("figures":[)", R"("figures":[3,)"),
     "\"figures[0]\" is not an object"},
    {"UnknownMark", Changed("\"disturbed\"", "\"bent\""), "\"figures[2].mark\" is not a mark"},
    {"FigureTooLarge", Changed("1234567", "9223372036854775808"),
     "\"figures[2].bytes_per_second\" is too large"},
    {"SecondsAText", Changed("\"seconds\":1.0", "\"seconds\":\"1\""),
     "\"figures[0].seconds\" is not a number"},
    {"ErrorNumberZero", Changed("\"error\":null", R"("error":{"number":0,"text":""})"),
     "\"error.number\" is not an error number"},
    {"ErrorIsAText", Changed("\"error\":null", R"("error":"Disk full")"),
     "\"error\" is neither null nor an object"},
    {"BytesNotHex", Changed("\"device\":", R"("drive_bytes":"2fz0","device":)"),
     "\"drive_bytes\" is not hexadecimal bytes"},
    {"BytesOddLength", Changed("\"device\":", R"("drive_bytes":"2f0","device":)"),
     "\"drive_bytes\" is not hexadecimal bytes"},
    {"InvalidUtf8InTheLine", Changed("box", "b\xffx"), "parse error"},
    {"NumberBeyondADouble", Changed("6553500,\"figures\"", "1e400,\"figures\""), "number overflow"},
    {"SecondsBeyondADouble", Changed("\"seconds\":1.0", "\"seconds\":-1e400"), "number overflow"},
    {"FileBytesBeyond64Bits", Changed("6553500,\"figures\"", "99999999999999999999,\"figures\""),
     "\"file_bytes\" is not a whole number"},
    {"FigureAFraction", Changed("1234567", "1234567.5"),
     "\"figures[2].bytes_per_second\" is not a whole number"},
    {"LabelANumber", Changed("\"label\":\"32K SeqR\"", "\"label\":32"),
     "\"figures[1].label\" is not a text"},
    {"MoreThan64Figures", HistoryLine(With([](HistoryEntry &e) {
         e.Figures.resize(MostValuesInALine + 1, e.Figures[0]);
     })),
     "more than 64 figures"},
    {"MoreThan64Keys",
     Changed("\"error\":null",
             [] {
                 std::string keys;
                 for (int i = 0; i < 60; ++i)
                     keys += "\"k" + std::to_string(i) + "\":0,";
                 return keys + "\"error\":null";
             }()),
     "more than 64 values in one list or object"},
    {"NestedTooDeep",
     Changed("\"model\":\"SanDisk Cruzer Blade\"", "\"model\":[[[[[[[[\"SanDisk\"]]]]]]]]"),
     "nested more than 8 deep"},
    {"LongerThan1MiB", Changed("SanDisk Cruzer Blade", std::string(LongestHistoryLine, 'x')),
     "longer than 1 MiB"},
};

class BrokenLine : public HistoryFixture, public ::testing::WithParamInterface<BrokenCase> {};

// The broken line, between two good ones, is skipped with its number and why; the rest is read
// and the file is left as it was.
TEST_P(BrokenLine, IsSkippedWithAWarningAndTheRestRead) {
    const BrokenCase &c = GetParam();
    HistoryEntry before = Measured(), after = Measured();
    before.Host = "before";
    after.Host = "after";
    fs::create_directories(File().parent_path());
    // The broken line is always the second. For the Empty case this makes a blank line, which
    // still counts as a line and gets its warning.
    const std::string text = HistoryLine(before) + "\n" + c.Line + "\n" + HistoryLine(after) + "\n";
    WriteAll(File(), text);

    const HistoryReading reading = ReadHistory(File().string());
    EXPECT_TRUE(reading.Error.empty()) << reading.Error;
    ASSERT_EQ(reading.Entries.size(), 2u);
    EXPECT_EQ(reading.Entries[0], before);
    EXPECT_EQ(reading.Entries[1], after);
    ASSERT_EQ(reading.Warnings.size(), 1u);
    // rfind with position 0 tests whether the warning begins with the file's path and the line
    // number, counted from 1.
    EXPECT_EQ(reading.Warnings[0].rfind(File().string() + ":2: ", 0), 0u) << reading.Warnings[0];
    EXPECT_NE(reading.Warnings[0].find(c.Why), std::string::npos) << reading.Warnings[0];
    EXPECT_EQ(ReadAll(File()), text) << "the reader never writes";
}

INSTANTIATE_TEST_SUITE_P(Lines, BrokenLine, ::testing::ValuesIn(Broken),
                         [](const auto &info) { return std::string(info.param.Name); });

// A last line cut short (a full disk) is skipped; a missing file is an empty history, a file that
// cannot be read is said to be.
TEST_F(HistoryFixture, ReadsWhatIsThereAndSaysWhatIsNot) {
    EXPECT_EQ(ReadHistory(File().string()).Entries.size(), 0u);
    EXPECT_TRUE(ReadHistory(File().string()).Error.empty()) << "a missing file is no error";
    EXPECT_TRUE(ReadHistory(File().string()).Warnings.empty());
    EXPECT_FALSE(fs::exists(File())) << "reading made nothing";

    fs::create_directories(File().parent_path());
    const std::string whole = HistoryLine(Measured());
    WriteAll(File(), whole + "\n" + whole.substr(0, whole.size() / 2));
    const HistoryReading cut = ReadHistory(File().string());
    EXPECT_EQ(cut.Entries.size(), 1u);
    ASSERT_EQ(cut.Warnings.size(), 1u);
    EXPECT_EQ(cut.Warnings[0].rfind(File().string() + ":2: ", 0), 0u) << cut.Warnings[0];

    const HistoryReading directory = ReadHistory(root.string());
    EXPECT_FALSE(directory.Error.empty()) << "a directory read as the history";
    EXPECT_TRUE(directory.Entries.empty());

    // A FIFO with no writer would hold the reader until one came: it is not read at all.
    const fs::path fifo = root / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(60); // a reader that waits ends the suite rather than hanging it
    const HistoryReading waiting = ReadHistory(fifo.string());
    alarm(0);
    EXPECT_EQ(waiting.Error, fifo.string() + ": a FIFO, not a regular file");
}

struct UnwritableCase {
    const char *Name;
    // Makes the place; returns a descriptor the test closes at its end, or -1.
    int (*Make)(const fs::path &root, const fs::path &file);
    const char *Why;
    bool NeedsNonRoot = false; // root writes into a read-only directory all the same
};

// The file's directory, made.
const fs::path &Made(const fs::path &file) {
    fs::create_directories(file.parent_path());
    return file;
}

const UnwritableCase Unwritable[] = {
    {"DirectoryWhereTheFileShouldBe",
     [](const fs::path &, const fs::path &file) {
         fs::create_directories(file);
         return -1;
     },
     "a directory, not a regular file"},
    {"StateHomeIsAFile",
     [](const fs::path &root, const fs::path &) {
         WriteAll(root / "korvena", "a file");
         return -1;
     },
     "Not a directory"},
    // Its open would wait for a reader for ever.
    {"FifoWithoutAReader",
     [](const fs::path &, const fs::path &file) {
         mkfifo(Made(file).c_str(), 0600);
         return -1;
     },
     "a FIFO, not a regular file"},
    // Its open would succeed and the line would go to whoever reads.
    {"FifoWithAReader",
     [](const fs::path &, const fs::path &file) {
         mkfifo(Made(file).c_str(), 0600);
         return open(file.c_str(), O_RDONLY | O_NONBLOCK);
     },
     "a FIFO, not a regular file"},
    {"Socket",
     [](const fs::path &, const fs::path &file) {
         const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         Made(file).string().copy(address.sun_path, sizeof address.sun_path - 1);
         bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address);
         return listener;
     },
     "a socket, not a regular file"},
    // The link is followed, to a device that takes every line and keeps none.
    {"LinkToADevice",
     [](const fs::path &, const fs::path &file) {
         fs::create_symlink("/dev/null", Made(file));
         return -1;
     },
     "a character device, not a regular file"},
    {"ReadOnlyDirectory",
     [](const fs::path &, const fs::path &file) {
         chmod(Made(file).parent_path().c_str(), 0500);
         return -1;
     },
     "Permission denied", true},
};

class UnwritableHistory : public HistoryFixture,
                          public ::testing::WithParamInterface<UnwritableCase> {};

// Two runs that cannot be added: one warning naming the file and why, and each append returns.
TEST_P(UnwritableHistory, GivesOneWarningAndTheRunGoesOn) {
    const UnwritableCase &c = GetParam();
    if (c.NeedsNonRoot && geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only directory";
    const int held = c.Make(root, File());
    HistoryEntry entry = Measured();
    entry.Program = "korvena-figures";
    ::testing::internal::CaptureStderr();
    alarm(60); // an append that waits ends the suite rather than hanging it
    AppendToHistory(entry);
    AppendToHistory(entry);
    alarm(0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    chmod(File().parent_path().c_str(), 0700);
    EXPECT_EQ(said, "korvena-figures: cannot add the run to the history " + File().string() + " (" +
                        c.Why + "); the run goes on\n");
    if (held >= 0) {
        char got;
        EXPECT_LE(read(held, &got, 1), 0) << "a line went to the reader";
        close(held);
    }
}

// The history's output as a child process left it, and its exit status.
struct ChildRun {
    int Status = -1;
    std::string Said;
};

template <typename Body> ChildRun InAChild(Body body) {
    int said[2];
    if (pipe(said) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(said[1], STDERR_FILENO);
        body();
        _exit(0);
    }
    close(said[1]);
    ChildRun run;
    char buffer[512];
    for (ssize_t got; (got = read(said[0], buffer, sizeof buffer)) > 0;)
        run.Said.append(buffer, std::size_t(got));
    close(said[0]);
    waitpid(child, &run.Status, 0);
    return run;
}

// A disk that fills in the middle of a line: the part written is cut off again, one warning says
// so, and the next run's line is whole.
TEST_F(HistoryFixture, AWriteCutShortIsUndoneAndTheNextRunKept) {
    HistoryEntry first = Measured(), cut = Measured(), next = Measured();
    first.Host = "first";
    cut.Host = "cut";
    next.Host = "next";
    AppendToHistory(first);
    const auto before = fs::file_size(File());
    constexpr rlim_t Room = 100; // bytes left before the file's size limit
    const ChildRun run = InAChild([&] {
        // The limit cuts the write short (EFBIG after it) instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{before + Room, before + Room};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        AppendToHistory(cut);
    });
    ASSERT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0) << run.Status;
    const std::size_t length = HistoryLine(cut).size() + 1;
    EXPECT_EQ(run.Said, "korvena: cannot add the run to the history " + File().string() +
                            " (only " + std::to_string(Room) + " of " + std::to_string(length) +
                            " bytes written); the run goes on\n");
    EXPECT_EQ(fs::file_size(File()), before) << "the part written is left";

    AppendToHistory(next);
    const HistoryReading reading = ReadHistory(File().string());
    EXPECT_TRUE(reading.Warnings.empty()) << reading.Warnings.front();
    EXPECT_EQ(reading.Entries, (std::vector{first, next}));
}

// Where a part could not be cut off (or a program was killed in its write), the next line is
// glued to it: it is written once more on a line of its own, and only the part is lost.
TEST_F(HistoryFixture, ALineGluedToAPartLeftIsWrittenAgain) {
    HistoryEntry first = Measured(), next = Measured();
    first.Host = "first";
    next.Host = "next";
    const std::string part = HistoryLine(Measured()).substr(0, 304);
    fs::create_directories(File().parent_path());
    WriteAll(File(), HistoryLine(first) + "\n" + part);

    AppendToHistory(next);
    const HistoryReading reading = ReadHistory(File().string());
    EXPECT_EQ(reading.Entries, (std::vector{first, next}));
    ASSERT_EQ(reading.Warnings.size(), 1u);
    EXPECT_EQ(reading.Warnings[0].rfind(File().string() + ":2: ", 0), 0u) << reading.Warnings[0];
    EXPECT_EQ(ReadAll(File()), HistoryLine(first) + "\n" + part + HistoryLine(next) + "\n" +
                                   HistoryLine(next) + "\n");
}

// A symbolic link is followed: the line goes to the file it names, and the link stays.
TEST_F(HistoryFixture, ALinkIsFollowed) {
    const fs::path target = root / "kept" / "runs.jsonl";
    fs::create_directories(target.parent_path());
    fs::create_directories(File().parent_path());
    fs::create_symlink(target, File());
    AppendToHistory(Measured());
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(ReadAll(target), HistoryLine(Measured()) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritableHistory, ::testing::ValuesIn(Unwritable),
                         [](const auto &info) { return std::string(info.param.Name); });

// The directories that are missing are made for the owner alone, and so is the file.
TEST_F(HistoryFixture, MakesTheMissingDirectoriesForTheOwnerOnly) {
    const fs::path deeper = root / "not" / "yet";
    // Overrides the fixture's setting with a directory two levels below anything that exists,
    // until the end of this test.
    const Setting here("XDG_STATE_HOME", deeper.c_str());
    // With no mask, the modes found on disk are the ones the program asked for. Under a mask of
    // 077, a directory requested as 0777 would also come out as 0700 and the test would prove
    // nothing. The mask is put back before the first ASSERT, which could otherwise leave the test
    // with it still zero.
    const mode_t mask = umask(0);
    AppendToHistory(Measured());
    umask(mask);
    const fs::path file = deeper / "korvena" / "runs.jsonl";
    ASSERT_TRUE(fs::is_regular_file(file));
    for (const fs::path &directory : {root / "not", deeper, deeper / "korvena"}) {
        struct stat facts {};
        ASSERT_EQ(stat(directory.c_str(), &facts), 0) << directory;
        // The mask 0777 drops the file type bits that st_mode also carries.
        EXPECT_EQ(facts.st_mode & 0777, 0700u) << directory;
    }
    struct stat facts {};
    ASSERT_EQ(stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
}

// In the three settings null means not set. An empty File is the expected answer when there is no
// place for the history.
struct PlaceCase {
    const char *Name;
    const char *History, *StateHome, *Home;
    const char *File;
};

// Only an absolute path counts. An empty or relative XDG_STATE_HOME is passed over for HOME with
// .local/state added, and when HOME is relative or missing too, the result is empty. "off" wins
// over valid directories, while "on" changes nothing.
const PlaceCase Places[] = {
    {"StateHome", nullptr, "/s/state", "/home/me", "/s/state/korvena/runs.jsonl"},
    {"Home", nullptr, nullptr, "/home/me", "/home/me/.local/state/korvena/runs.jsonl"},
    {"EmptyStateHome", nullptr, "", "/home/me", "/home/me/.local/state/korvena/runs.jsonl"},
    {"RelativeStateHome", nullptr, "state", "/home/me", "/home/me/.local/state/korvena/runs.jsonl"},
    {"NoAbsolutePlace", nullptr, "state", "home", ""},
    {"NoHome", nullptr, nullptr, nullptr, ""},
    {"Off", "off", "/s/state", "/home/me", ""},
    {"OnIsOn", "on", "/s/state", "/home/me", "/s/state/korvena/runs.jsonl"},
};

class HistoryPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(HistoryPlace, FollowsTheSettings) {
    const PlaceCase &c = GetParam();
    // Each case sets or unsets all three variables, so the environment of the person running the
    // tests cannot leak into the result.
    const Setting history("KORVENA_HISTORY", c.History);
    const Setting state("XDG_STATE_HOME", c.StateHome);
    const Setting home("HOME", c.Home);
    EXPECT_EQ(HistoryFile(), c.File);
}

INSTANTIATE_TEST_SUITE_P(Settings, HistoryPlace, ::testing::ValuesIn(Places),
                         [](const auto &info) { return std::string(info.param.Name); });

// KORVENA_HISTORY=off: nothing is made or written, and nothing is said.
TEST_F(HistoryFixture, OffWritesNothing) {
    // The fixture has unset this variable; the inner setting replaces that for the rest of the
    // test.
    const Setting off("KORVENA_HISTORY", "off");
    ::testing::internal::CaptureStderr();
    AppendToHistory(Measured());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Checks the root and not just the file, so a directory made on the way would be noticed too.
    EXPECT_TRUE(fs::is_empty(root)) << "something was made under the state directory";
}

struct TimeCase {
    const char *Time;
    std::optional<int64_t> Seconds;
};

const TimeCase Times[] = {
    {"1970-01-01T00:00:00Z", 0},
    {"2026-12-25T01:30:00Z", 1798162200},
    {"2000-02-29T23:59:59Z", 951868799},
    {"1969-12-31T23:59:59Z", -1},
    {"2024-02-29T12:00:00Z", 1709208000},
    {"2023-02-29T12:00:00Z", std::nullopt}, // no such day
    {"1900-02-29T12:00:00Z", std::nullopt},
    {"2026-13-01T00:00:00Z", std::nullopt},
    {"2026-04-31T00:00:00Z", std::nullopt},
    {"2026-12-25T24:00:00Z", std::nullopt},
    {"2026-12-25T01:60:00Z", std::nullopt},
    {"2026-12-25 01:30:00Z", std::nullopt},
    {"2026-12-25T01:30:00", std::nullopt},
    {"2026-12-25T01:30:00+01:00", std::nullopt},
    {"2026-12-25T01:30:0xZ", std::nullopt},
    {"0000-01-01T00:00:00Z", -62167219200},
    {"9999-12-31T23:59:59Z", 253402300799},
    {"", std::nullopt},
};

class EntryTime : public ::testing::TestWithParam<TimeCase> {};

// An entry's time and its seconds since 1970, both ways.
TEST_P(EntryTime, IsReadStrictly) {
    HistoryEntry entry;
    entry.Time = GetParam().Time;
    EXPECT_EQ(EntrySeconds(entry), GetParam().Seconds);
    // Only a valid time has a way back. The text must return exactly, so this also fixes the
    // padding with zeros and the final Z.
    if (GetParam().Seconds) {
        EXPECT_EQ(TimeOfSeconds(*GetParam().Seconds), GetParam().Time);
    }
}

INSTANTIATE_TEST_SUITE_P(Times, EntryTime, ::testing::ValuesIn(Times));

// A time beyond the four digits of a year is none.
TEST(EntryTime, HasFourDigitsOfYear) {
    EXPECT_EQ(TimeOfSeconds(-62167219201), "");
    EXPECT_EQ(TimeOfSeconds(253402300800), "");
    EXPECT_EQ(TimeOfSeconds(INT64_MAX), "");
    EXPECT_EQ(TimeOfSeconds(INT64_MIN), "");
}

TEST(MarkNames, AreTheFilesWordsBothWays) {
    // The list is written by hand: a mark added to the enumeration is tested only when it is added
    // here as well.
    for (const FigureMark mark : {FigureMark::Measured, FigureMark::NotTested, FigureMark::Failed,
                                  FigureMark::Stopped, FigureMark::Disturbed})
        EXPECT_EQ(MarkOfName(MarkName(mark)), mark) << MarkName(mark);
    // The loop would still pass if a word changed on both sides at once, but lines already in a
    // history would then no longer be readable. These checks hold two of the words themselves.
    EXPECT_EQ(MarkName(FigureMark::NotTested), "not tested");
    EXPECT_EQ(MarkName(FigureMark::Disturbed), "disturbed");
    // The match is exact, capital letters included, and an unknown word gives no mark instead of a
    // default one.
    EXPECT_EQ(MarkOfName("Measured"), std::nullopt);
    EXPECT_EQ(MarkOfName(""), std::nullopt);
}

// A kept figure keeps its phase's time; a slot kept as 0 (no test for it) has none.
TEST(KeptResults, HoldTheirPhasesSeconds) {
    // The values are exact in binary, so they can be compared with equality after the conversion
    // from long double.
    ClearAppState();
    Stopwatch.LastElapsed = 1.5L;
    Stopwatch.Disturbed = false;
    KeepSeqResult(1, 4000);
    // The stopwatch still holds 1.5 from the slot before. The expected 0.0 shows that a zero
    // figure does not pick up that leftover time.
    KeepSeqResult(2, 0);
    Stopwatch.LastElapsed = 0.25L;
    KeepRandResult(65536);
    EXPECT_EQ(App.SeqSeconds[1], 1.5);
    EXPECT_EQ(App.SeqSeconds[2], 0.0);
    EXPECT_EQ(App.RandSeconds, 0.25);
}

// The measuring part of a run, as the headless program runs it: no panel, no door; a failure is
// handed over once with its code, and the slots of a failed run say so.
class Measure : public HistoryFixture {
protected:
    // This override hides the fixture's own SetUp, which must be called by hand: without it there
    // is no root and the history would follow the real environment. The small block count keeps
    // the test file short.
    void SetUp() override {
        HistoryFixture::SetUp();
        bench_test::StartBenchMachine();
        App.HddBlocks = 2;
        App.HddLetter = 'c';
    }
};

TEST_F(Measure, RunsTheTestsAndReturnsNoError) {
    drives.Map('c');
    int failures = 0;
    // The handler counts calls instead of failing at once, so the returned code and the silence of
    // the handler are checked separately.
    const uint16_t code = MeasureRun("full", "HDD", [&](const RunTimeError &) { ++failures; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failures, 0);
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_GT(App.SeqResults[slot], 0) << slot;
        EXPECT_GT(App.SeqSeconds[slot], 0) << slot;
    }
    EXPECT_GT(App.RandResult, 0);
    EXPECT_GT(App.RandSeconds, 0);
    // Adding the entry is a separate step for the caller, after EntryOfRun. The file's absence
    // shows that MeasureRun does not do it too, which would record a run twice.
    EXPECT_FALSE(fs::exists(File())) << "measuring alone adds nothing to the history";
}

TEST_F(Measure, HandsTheFailureOverAndReturnsItsCode) {
    SetDrive('c', (root / "missing").string()); // nothing behind the letter's directory
    // Planted so that the zeros below prove something: if the old figure stayed, EntryOfRun would
    // show the failed row as measured.
    App.SeqResults[1] = 99;                     // an earlier run's figure goes
    App.SeqSeconds[1] = 9;
    std::vector<uint16_t> failures;
    const uint16_t code = MeasureRun(
        "seq", "HDD", [&](const RunTimeError &failure) { failures.push_back(failure.Code); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(code, 0);
    // The handler and the return value must tell the same code, so a caller may use either one.
    EXPECT_EQ(failures[0], code);
    EXPECT_EQ(App.SeqResults[1], 0);
    EXPECT_EQ(App.SeqSeconds[1], 0);
    // Reads the slots as the failed run left them. The first row belongs to the sequential test
    // and is failed; the random row is not part of "seq", so it stays not tested in spite of the
    // error.
    const HistoryEntry entry = EntryOfRun("seq", "HDD", code, "x", "korvena-figures");
    EXPECT_EQ(entry.Figures[0].Mark, FigureMark::Failed);
    EXPECT_EQ(entry.Figures[3].Mark, FigureMark::NotTested);
    // The directory is still missing, so the run fails again in the same way; without a handler
    // the code comes back as the return value alone.
    EXPECT_EQ(MeasureRun("seq", "HDD"), code) << "no handler is needed";
}

} // namespace
