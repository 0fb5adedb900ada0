// SPDX-License-Identifier: MIT
// The bytes of a small game file with a well-formed header, for the reload tests.
#pragma once

#include <QByteArray>

#include <cstdint>

inline QByteArray gameBytes(std::uint32_t instructions, std::uint32_t data, char fill = 0) {
    QByteArray bytes("GTBN\x01\x00\x00\x00", 8);
    for (std::uint32_t v : {instructions, data, data, 0u, 0u, 0u})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((v >> shift) & 0xff));
    bytes.append(QByteArray(qsizetype(instructions) * 8 + qsizetype(data), fill));
    return bytes;
}
