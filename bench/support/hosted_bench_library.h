// SPDX-License-Identifier: MIT
// The makers' kind of library through its host, for benchmarks that print hosted figures
// beside their in-process ones.
#pragma once

#include "simapi/sim_library.h"

#include <memory>
#include <string>

// The 32-bit build's GlowTileSimDll.dll in a host started from that folder, with the host's
// default settings; none when it does not start, after saying why on stderr, so that the
// benchmark goes on with its in-process figures alone.
std::shared_ptr<SimLibrary> hostedBenchLibrary(const std::string &win32BinFolder);
