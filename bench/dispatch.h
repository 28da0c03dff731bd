// Test dispatch and the results door.
#pragma once

#include <string_view>

void RunTest(std::string_view testName, std::string_view device);
void SequentialTests(std::string_view device);
void RandomTests(std::string_view device);
void ShowResultsDoor();
