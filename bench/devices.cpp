// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The table of the bench's tests and the lookups into it.
#include "bench/devices.h"

#include "appstate/app_state.h"
#include "bench/cd_rom.h"
#include "bench/device_run.h"
#include "bench/floppy.h"
#include "bench/hard_disk.h"

namespace {

// Describes each test as a row of constants and hooks, and finds rows by name, mode, option or
// icon. These lookups scan the table through Find and return a pointer into it, valid for the
// whole program, or nullptr. RunPlan and SlotsOfTest turn a kind and a name into phases and result
// slots. Some hooks read App when called, so a drive letter or file size can change between two
// calls.
constexpr std::string_view HardDiskLabels[] = {"64K Seq.R", "32K SeqR", "64K Write", "Rand. Read"};
// Labels are found by position: the placeholder keeps "Rand. Read" in fourth place, where RunPlan
// looks for slot 4.
constexpr std::string_view FloppyLabels[] = {"1K Seq.Read", "NO test", "1K Seq.Write",
                                             "Rand. Read"};
constexpr std::string_view CdLabels[] = {"Seq.Read", "No test", "No test", "Rand. Read"};

// Copied out of Jobs because a row's Labels is a span and needs the views side by side, while in
// Jobs they lie inside larger structs.
constexpr std::string_view DeviceLabels[] = {
    device::Jobs[0].Label, device::Jobs[1].Label, device::Jobs[2].Label, device::Jobs[3].Label,
    device::Jobs[4].Label, device::Jobs[5].Label, device::Jobs[6].Label, device::Jobs[7].Label};
// If Jobs grows, the build stops here instead of leaving the new job without a label.
static_assert(std::size(DeviceLabels) == device::Jobs.size());

// The hooks are lambdas without captures, which convert to plain function pointers and let the
// table be constexpr. A row that leaves out Measure, Entry or KeyTest gets their defaults.
constexpr BenchTest Tests[] = {
    {
        .Mode = "HDD",
        .Name = "HDD",
        .Option = "hdd",
        .DoorTitle = "HARD DISK DRIVE DOOR",
        .Icon = 2,
        .Labels = HardDiskLabels,
        .FirstLetter = 'c',
        .Letter = [] { return App.HddLetter; },
        .Sequential = HddSequentialTest,
        .Random = [] { HddRandomTest(HddTestFileName()); },
        .SequentialPhases = HddSequentialPhases,
        .RandomPhases = HddRandomPhases,
        .Abandoned = nullptr,
        .FileBytes = []() -> std::optional<int64_t> {
            // Widened before the multiplication, so the product is formed in 64 bits.
            return int64_t(App.HddBlocks) * IoBlockSize;
        },
        .SetupFileSize = true,
        .ShowResults = nullptr,
        .KeyTest = DeviceTestName,
    },
    {
        .Mode = "FDD",
        .Name = "FDD",
        .Option = "floppy",
        .DoorTitle = "FLOPPY DRIVE DOOR ",
        .Icon = 1,
        .Labels = FloppyLabels,
        .FirstLetter = 'a',
        .Letter = [] { return 'a'; },
        .Sequential = [] { FloppySequentialTest(FloppyTestFile); },
        .Random = [] { FloppyRandomTest(FloppyTestFile); },
        .SequentialPhases = FloppySequentialPhases,
        .RandomPhases = FloppyRandomPhases,
        .Abandoned = nullptr,
        .FileBytes = []() -> std::optional<int64_t> { return FloppyFileBytes; },
        .SetupFileSize = false,
        .ShowResults = nullptr,
        .KeyTest = DeviceTestName,
    },
    {
        .Mode = "CD",
        .Name = "CD",
        .Option = "cd",
        .DoorTitle = "COMPACT-DISK DRIVE DOOR",
        .Icon = 3,
        .Labels = CdLabels,
        .FirstLetter = 'd',
        .Letter = [] { return App.CdLetter; },
        .Sequential = CdSequentialTest,
        .Random = CdRandomTest,
        .SequentialPhases = CdSequentialPhases,
        .RandomPhases = CdRandomPhases,
        // One key abandons the whole run; the search takes the key, so the random test's search
        // would otherwise wait for another.
        .Abandoned = CdSearchAbandoned,
        .FileBytes = []() -> std::optional<int64_t> {
            // A size of zero or less counts as unknown, so the history gets no size instead of a
            // false one.
            if (App.CdFileBytes > 0)
                return App.CdFileBytes;
            return std::nullopt;
        },
        .SetupFileSize = false,
        .ShowResults = nullptr,
    },
    {
        // T in the hard-disk door (C:) or the floppy door (A:): the door it is run from.
        .Mode = "",
        .Name = DeviceTestName,
        .Option = "device",
        .DoorTitle = "",
        .Icon = 0,
        .Labels = DeviceLabels,
        .FirstLetter = 'c',
        .Letter =
            [] {
                // Borrows the letter of the open door's row: 'a' in the floppy door, the hard
                // disk's letter when no door matches. This row's own Mode is empty and TestOfMode
                // skips such rows; otherwise an empty DoorMode would find this row and the hook
                // would call itself without end.
                const BenchTest *door = TestOfMode(App.DoorMode.View());
                return door ? door->Letter() : App.HddLetter;
            },
        .Sequential = nullptr,
        .Random = nullptr,
        .SequentialPhases = nullptr,
        .RandomPhases = nullptr,
        .Abandoned = nullptr,
        .FileBytes = nullptr,
        .SetupFileSize = false,
        .ShowResults = ShowLastDeviceRun,
        .Measure =
            [](char letter, const std::function<void(const RunTimeError &)> &onFailure) {
                return MeasureDeviceRun(letter, onFailure);
            },
        .Entry = EntryOfDeviceRun,
    },
};

template <typename Matches> const BenchTest *Find(Matches matches) {
    // Bound by reference, since the address returned must be that of the table's row and not of a
    // loop copy. The first match wins.
    for (const BenchTest &test : Tests)
        if (matches(test))
            return &test;
    return nullptr;
}

} // namespace

std::span<const BenchTest> BenchTests() { return Tests; }

const BenchTest *TestNamed(std::string_view name) {
    return Find([name](const BenchTest &test) { return test.Name == name; });
}

const BenchTest *TestOfMode(std::string_view mode) {
    // An empty mode marks a row without a door, so asking for "" finds nothing.
    return Find([mode](const BenchTest &test) { return !test.Mode.empty() && test.Mode == mode; });
}

const BenchTest *TestOfOption(std::string_view option) {
    return Find(
        [option](const BenchTest &test) { return !test.Option.empty() && test.Option == option; });
}

const BenchTest *TestOfIcon(int icon) {
    // Icon 0 means none and must not match, or a click on no icon would open the device tests.
    return Find([icon](const BenchTest &test) { return test.Icon != 0 && test.Icon == icon; });
}

const std::string_view *ResultLabels(std::string_view name) {
    const BenchTest *test = TestNamed(name);
    // The pointer carries no length: the drive tests have four labels and DEVICE has eight. Use
    // the row's Labels where the count is needed.
    return test ? test->Labels.data() : nullptr;
}

char DeviceDrive(std::string_view name) {
    const BenchTest *test = TestNamed(name);
    return test ? test->Letter() : 0;
}

std::vector<progress::Phase> RunPlan(std::string_view kind, std::string_view name) {
    const BenchTest *test = TestNamed(name);
    // test may be nullptr here. SlotsOfTest then returns both slots false, which keeps the two
    // uses of test below from being reached.
    const TestSlots run = SlotsOfTest(kind, name);
    std::vector<PlannedPhase> phases;
    auto add = [&phases](std::vector<PlannedPhase> (*part)()) {
        // The device tests have no phase hooks, so their plan comes out empty even for kind
        // "full".
        if (part) {
            const std::vector<PlannedPhase> more = part();
            phases.insert(phases.end(), more.begin(), more.end());
        }
    };
    if (run.Sequential)
        add(test->SequentialPhases);
    if (run.Random)
        add(test->RandomPhases);
    std::vector<progress::Phase> plan;
    for (const PlannedPhase &phase : phases) {
        // The subtraction is unsigned: a slot 0 would wrap to a huge row, fail the bounds check
        // below and get an empty name.
        const std::size_t row = phase.Slot - 1u; // slot 4, the random result, is the fourth row
        plan.push_back({phase.Slot,
                        row < test->Labels.size() ? std::string(test->Labels[row]) : std::string(),
                        phase.Bytes});
    }
    return plan;
}

TestSlots SlotsOfTest(std::string_view kind, std::string_view name) {
    if (TestNamed(name) == nullptr)
        return {};
    // "full" sets both, "seq" gives {true, false}, and an unknown kind gives neither. The kind
    // alone decides, without a look at whether the row has the hooks.
    return {kind == "seq" || kind == "full", kind == "ran" || kind == "full"};
}
