// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The fault plan of the file layer: planned host failures for tests.
#include <utility>
#include <vector>

#include "platform/runtime/files/fault_plan.h"

namespace {

struct PlannedFault {
    FileOperation Operation;
    uint32_t Remaining; // operations of this kind still to pass before it strikes
    fault_plan::Fault Fault;
};

std::vector<PlannedFault> plan;
std::function<void(FileOperation)> operationHook;

void Add(FileOperation operation, uint32_t nth, fault_plan::Fault fault) {
    if (nth > 0)
        plan.push_back({operation, nth, fault});
}

} // namespace

void PlanFileFault(FileOperation operation, uint32_t nth, int hostErrno) {
    Add(operation, nth, {hostErrno, false, 0});
}

void PlanShortWrite(uint32_t nth, uint32_t bytes) {
    Add(FileOperation::Write, nth, {0, true, bytes});
}

void PlanWriteFailingAfter(uint32_t nth, uint32_t bytes, int hostErrno) {
    Add(FileOperation::Write, nth, {hostErrno, true, bytes});
}

void SetFileOperationHook(std::function<void(FileOperation)> hook) {
    operationHook = std::move(hook);
}

void ClearFileFaults() {
    plan.clear();
    operationHook = nullptr;
}

namespace fault_plan {

Fault Next(FileOperation operation) {
    if (operationHook)
        operationHook(operation);
    Fault strikes;
    for (auto it = plan.begin(); it != plan.end();) {
        if (it->Operation == operation && --it->Remaining == 0) {
            strikes = it->Fault;
            it = plan.erase(it);
        } else {
            ++it;
        }
    }
    return strikes;
}

} // namespace fault_plan
