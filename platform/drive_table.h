// The table that `korvena --drives` prints: which drive letter is which host directory.
#pragma once

// Prints one line for each drive letter that has a directory, on standard output. Returns the
// exit code: 0.
int PrintDriveTable();
