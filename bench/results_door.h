// The results door: the four result slots of the device last tested, until Space.
#pragma once

void ShowResultsDoor();
