// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Planned host failures in the file layer, for tests: the Nth operation of a kind fails with a
// given errno (mapped to its DOS number like a real failure), or a write is cut short.
#pragma once

#include <cstdint>
#include <functional>

enum class FileOperation : uint8_t { Open, Read, Write, Seek, Close };

// The nth (counting from 1, from this call on) operation of that kind fails with hostErrno.
// Open is Reset or Rewrite; Read is Read or BlockRead; Write is BlockWrite; Seek is Seek or
// FileSize; Close is the flush and close of Close.
void PlanFileFault(FileOperation operation, uint32_t nth, int hostErrno);
// The nth BlockWrite from now moves only the given number of bytes and reports no error, as a
// device that filled up part-way through.
void PlanShortWrite(uint32_t nth, uint32_t bytes);
// The nth BlockWrite from now moves the given number of bytes and then fails with hostErrno,
// as a device that breaks (or fills up) in the middle of a transfer.
void PlanWriteFailingAfter(uint32_t nth, uint32_t bytes, int hostErrno);
// Runs hook at every file operation from now on, before the operation and its planned fault: a
// test acts at a chosen point of a transfer (types a key in the middle of a write). An empty hook
// removes it; so does ClearFileFaults.
void SetFileOperationHook(std::function<void(FileOperation)> hook);
void ClearFileFaults();

namespace fault_plan {
struct Fault {
    int HostErrno = 0;       // 0: no failure; with ShortWrite, the failure after ShortBytes
    bool ShortWrite = false; // a write that stops after ShortBytes
    uint32_t ShortBytes = 0;
};
// Counts one operation of that kind and returns the fault planned for it, if any.
Fault Next(FileOperation operation);
} // namespace fault_plan
