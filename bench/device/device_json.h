// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One device figure as JSON, the shape the history and `--output-format=json` keep it in.
#pragma once

#include <nlohmann/json.hpp>

#include "bench/device/device_tests.h"

namespace device {

// {"label":"RND4K Q32T1 Read","bytes_per_second":...,"iops":...,"block_bytes":4096,
//  "queue_depth":32,"threads":1,"direct":true,"engine":"io_uring","pattern":"rand",
//  "operation":"read","bytes":...,"ios":...,"seconds":...,"passes":[...],"median":...,
//  "spread":...,"seeds":[...],"latency_ns":{"mean":...,"p50":...,"p99":...,"p99_9":...,
//  "max":...},"cpu_ns_per_io":...,"mark":"measured"}
// A figure not measured has null for its measured numbers (bytes_per_second to seconds, median,
// spread, latency_ns, cpu_ns_per_io), the passes it finished, and engine null where the run never
// chose one.
nlohmann::ordered_json FigureJson(const Figure &figure);

} // namespace device
