// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The files the program keeps its state in, on the host: where they live (the XDG base
// directories' state home), a line added at the end, and the lines read back one at a time; and
// the host's name, which the state's records carry.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// $XDG_STATE_HOME/korvena/NAME, else ~/.local/state/korvena/NAME; empty when neither
// XDG_STATE_HOME nor HOME is an absolute path (a relative one is ignored, as the base directory
// rules say).
std::string StateFilePath(std::string_view name);

// Adds line (newline-ended) at the end of the file at path, making the file (for its owner
// only) and its missing directories (the same) first. One write with O_APPEND: the lines of two
// programs never interleave. A symbolic link is followed. What is not a regular file (a FIFO, a
// socket, a device, a directory) is refused before any open that could wait on it. A write cut
// short (a full disk) is undone, the file cut back to its length before it; where that fails,
// the next line added, finding itself glued to the part left, is written once more on a line of
// its own: no whole line is lost.
// Returns why the line was not added, empty when it was.
std::string AppendStateLine(const std::string &path, std::string_view line);

// Gives each line of the file at path in turn to each, with its number from 1 and without its
// newline (a last line without one counts); a line longer than longest bytes is given as
// nullopt and is never held whole. Only a regular file is read, and nothing waits on one that is
// not. Returns why the file could not be read; a missing file has no lines and is no error.
using StateLine = std::function<void(std::size_t number, std::optional<std::string_view> line)>;
std::string ReadStateLines(const std::string &path, std::size_t longest, const StateLine &each);

// The host's name; empty when it has none.
std::string HostName();
