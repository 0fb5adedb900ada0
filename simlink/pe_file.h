// SPDX-License-Identifier: MIT
// What a file says about itself in its Windows executable (PE) header: whether it is a DLL and
// for which processor, so the binding picks in-process or hosted before any loader fails.
#pragma once

#include <string>

enum class PeKind { NotFound, NotPe, Dll32, Dll64, OtherPe };

PeKind peKindOf(const std::string &path);
