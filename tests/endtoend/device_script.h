// SPDX-License-Identifier: MIT
// The script that the device tests of every platform play, tick by tick with keys pressed and
// let go, and the frames the device must get from it: the same bytes on Linux (through the
// display stand-in) and on Windows (through the stand-in driver), kept in
// device_script.frames beside this file.
#pragma once

#include "app/program.h"
#include "frontend/picture/picture.h"

#include <QByteArray>
#include <QFile>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace device_script {

struct Key {
    int tick; // pressed or let go just before this tick
    std::uint16_t virtualKey;
    bool down;
};

struct Part {
    const char *game; // in the build's games folder
    int ticks;
    std::span<const Key> keys;
};

// Button 1, the first pad's Up, B and the second pad's Right, overlapping.
inline constexpr std::array<Key, 8> kKeysGameKeys{{
    {1, '1', true},
    {2, 'W', true},
    {3, 'F', true},
    {4, '1', false},
    {5, 0x27, true},
    {6, 'W', false},
    {7, 'F', false},
    {7, 0x27, false},
}};

inline constexpr std::array<Part, 2> kParts{{
    {"keys.gtbin", 9, kKeysGameKeys},
    {"demo.gtbin", 12, {}},
}};

// Plays a part on a program that has loaded its game, is paused (so that no tick but the
// script's runs) and sends to the device: its keys, then each tick, the device's worker let
// finish after each so that no picture is replaced by the next.
inline void play(Program &program, const Part &part) {
    for (int tick = 0; tick < part.ticks; ++tick) {
        for (const Key &key : part.keys) {
            if (key.tick == tick)
                program.session().keyboardKey(key.virtualKey, key.down);
        }
        program.session().tick();
        program.deviceOutput().waitUntilIdle();
    }
}

// Two LEDs per byte, the first in the high nibble; only a pixel's low four bits count.
inline QByteArray packed(const std::vector<Picture> &pictures) {
    QByteArray frames;
    for (const Picture &p : pictures) {
        for (std::size_t i = 0; i < p.size(); i += 2)
            frames.append(char((p[i] & 15) << 4 | (p[i + 1] & 15)));
    }
    return frames;
}

// The frames every platform's device gets from the whole script, part after part.
inline QByteArray expectedFrames(const QString &sourceFolder) {
    QFile file(sourceFolder + QStringLiteral("/tests/endtoend/device_script.frames"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace device_script
