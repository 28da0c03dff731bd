// Test dispatch and the results door.
#pragma once

#include <cstdint>
#include <string_view>

void RunTest(std::string_view testName, std::string_view device);
void SequentialTests(std::string_view device);
void RandomTests(std::string_view device);
void ShowResultsDoor();

// The result slots a run of testName on device writes: slots 1 to 3 for its sequential test,
// RandResult for its random test; none for a name or device that runs no test.
struct TestSlots {
    bool Sequential = false;
    bool Random = false;
};
TestSlots SlotsOfTest(std::string_view testName, std::string_view device);
