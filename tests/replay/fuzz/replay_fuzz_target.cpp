// SPDX-License-Identifier: MIT
// The replay reader under fuzzing: any bytes are either refused with a line inside the input or
// read as a recording (one cut short as far as it goes) that the writer puts back into text
// reading the same.
#include "frontend/replay/replay_format.h"

#include <algorithm>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const Expected<Replay, ReplayError> parsed = parseReplay(bytes);
    if (!parsed) {
        const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        const ReplayError &error = parsed.error();
        if (error.line < 1 || error.line > lines + 1 || error.message.empty())
            std::abort();
        return 0;
    }
    const Replay &replay = *parsed;
    std::string text = replayHeaderText(replay.gameName, replay.gameSha256, replay.gamePaths);
    for (const ReplayEvent &event : replay.events) {
        if (event.step > replay.endStep)
            std::abort();
        text += replayEventLine(event);
    }
    // A recording cut short is written back whole, with its end line.
    text += replayEndLine(replay.endStep);
    Replay whole = replay;
    whole.cut = false;
    const Expected<Replay, ReplayError> again = parseReplay(text);
    if (!again || !(*again == whole))
        std::abort();
    return 0;
}
