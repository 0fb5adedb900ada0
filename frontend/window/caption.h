// SPDX-License-Identifier: MIT
// The program's name as its windows and message boxes show it.
#pragma once

inline constexpr char kCaption[] = "GLOWtile-Simulator";
