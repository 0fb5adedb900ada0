// SPDX-License-Identifier: MIT
// The stand-in library's info text.
#include "standins/sim-standin/core/standin_info.h"

namespace gtbin {

namespace {

constexpr std::size_t longestName = 300;

} // namespace

std::string infoText(const LastGame &last) {
    std::string text(standinInfo);
    text += "\nlast game: ";
    if (last.result == LastGame::Result::None) {
        text += "none";
        return text;
    }
    if (last.name.size() > longestName) {
        text += "...";
        text += std::string_view(last.name).substr(last.name.size() - longestName);
    } else {
        text += last.name;
    }
    switch (last.result) {
    case LastGame::Result::None:
    case LastGame::Result::Loaded:
        text += "\nloaded";
        break;
    case LastGame::Result::NotLoaded:
        text += "\nnot loaded: ";
        text += last.reason;
        break;
    case LastGame::Result::Stopped:
        text += "\nstopped: ";
        text += last.reason;
        break;
    }
    return text;
}

} // namespace gtbin
