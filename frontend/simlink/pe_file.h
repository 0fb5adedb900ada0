// SPDX-License-Identifier: MIT
// What a file says about itself in its Windows executable (PE) header: whether it is a DLL and
// for which processor, so the binding picks in-process or hosted before any loader fails.
#pragma once

#include <string>
#include <vector>

enum class PeKind { NotFound, NotPe, Dll32, Dll64, OtherPe };

PeKind peKindOf(const std::string &path);

// The names a PE file exports, in the order of its name table (at most limit of them), so that
// a library that lacks a function can be told what it has instead; empty for no PE file.
std::vector<std::string> peExportNames(const std::string &path, std::size_t limit = 64);
