// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A device figure's JSON object, through nlohmann-json.
#include "bench/device/device_json.h"

#include <cmath>
#include <string>

namespace device {

namespace {

// Three decimals: more than any of these figures can tell.
double Rounded(double value) { return std::round(value * 1000.0) / 1000.0; }

} // namespace

nlohmann::ordered_json FigureJson(const Figure &figure) {
    using Json = nlohmann::ordered_json;
    // This one flag decides between number and null for the measured values; passes and seeds are
    // written regardless, so a stopped job still shows the passes it finished.
    const bool measured = figure.FigureMark == Mark::Measured;
    // The argument is built before the flag is looked at, so each value must be computable for an
    // unmeasured figure too. The key stays in the row with null, and ordered_json writes keys in
    // the order they are assigned here.
    auto measuredOnly = [measured](Json value) { return measured ? value : Json(nullptr); };
    Json row;
    row["label"] = std::string(figure.Label);
    row["bytes_per_second"] = measuredOnly(figure.BytesPerSecond);
    row["iops"] = measuredOnly(Rounded(figure.Iops));
    row["block_bytes"] = figure.BlockBytes;
    row["queue_depth"] = figure.QueueDepth;
    row["threads"] = figure.Threads;
    row["direct"] = figure.Direct;
    row["engine"] = figure.Engine.empty() ? Json(nullptr) : Json(std::string(figure.Engine));
    row["pattern"] = figure.Access == Pattern::Sequential ? "seq" : "rand";
    row["operation"] = figure.Direction == Operation::Read ? "read" : "write";
    row["bytes"] = measuredOnly(figure.Bytes);
    row["ios"] = measuredOnly(figure.Ios);
    // Scaling first keeps nine decimals instead of three: 5.0000001234 s becomes 5000000.1234, is
    // rounded to 5000000.123 and ends as 5.000000123.
    row["seconds"] = measuredOnly(Rounded(figure.Seconds * 1e6) / 1e6);
    row["passes"] = figure.Passes;
    row["median"] = measuredOnly(figure.Median);
    // Six decimals in the same way: 0.0123456 becomes 0.012346.
    row["spread"] = measuredOnly(Rounded(figure.Spread * 1000.0) / 1000.0);
    row["seeds"] = figure.Seeds;
    const LatencyFigures &latency = figure.LatencyNs;
    row["latency_ns"] = measuredOnly(Json{{"mean", Rounded(latency.Mean)},
                                          {"p50", latency.P50},
                                          {"p99", latency.P99},
                                          {"p99_9", latency.P99_9},
                                          {"max", latency.Max}});
    row["cpu_ns_per_io"] = measuredOnly(Rounded(figure.CpuNanosecondsPerIo));
    row["mark"] = std::string(MarkName(figure.FigureMark));
    return row;
}

} // namespace device
