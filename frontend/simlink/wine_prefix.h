// SPDX-License-Identifier: MIT
// The Wine prefix the library host runs in: one of the simulator's own, never the user's
// default one, with only what the host needs, and kept warm while the simulator uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// GLOWTILE_WINEPREFIX when it is set to an absolute path, else "glowtile-simulator/wine" in
// the user's data folder ($XDG_DATA_HOME, else ~/.local/share). Empty when there is no home.
std::string simulatorWinePrefix();

// Why the prefix asked for cannot be used, or empty: a relative GLOWTILE_WINEPREFIX is
// refused rather than taken against whatever folder is current (Open changes it, so each
// start of the host could find another prefix) or ignored without a word.
std::string winePrefixRefusal();

// Why the prefix's folder cannot be used, in words with the remedy, or empty once it is there
// (the folders above it are made here; Wine makes the prefix's contents): a dangling link, a
// file in its place, a folder of another user's (Wine refuses those), a folder above it that
// cannot be written.
std::string winePrefixFolderRefusal(const std::string &prefix);

// Why this Wine cannot run the 32-bit library host, in words with the remedy, or empty: Debian's
// Wine without its 32-bit half, whose own hint the quiet WINEDEBUG hides.
std::string wine32Refusal(const std::string &wine);

// Wine has not made this prefix yet: the next start makes it, which takes a while.
bool winePrefixIsNew(const std::string &prefix);

// What the host's Wine runs with: the prefix; no Mono or Gecko (the host shows no .NET or web
// content, and offering to download them would stop a first start); no menu builder (it would
// put entries into the user's desktop menus); quiet unless the user asked Wine for its debug
// output.
std::vector<std::string> wineEnvironment(const std::string &prefix);

// How long Wine's server, and the services it keeps, stay after the last program of the
// prefix ends: a host started again (after a fault, or at the simulator's next start) then
// starts in a tenth of the time.
inline constexpr int kWineServerLingerSeconds = 60;

// A number that changes while Wine works on the host's start: the CPU time of the host and the
// processes it started, and the changes to the prefix's own files and folders.
std::uint64_t wineProgress(long hostPid, const std::string &prefix);
