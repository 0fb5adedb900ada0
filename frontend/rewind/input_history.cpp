// SPDX-License-Identifier: MIT
// The key calls since Init, packed, and their replay.
#include "frontend/rewind/input_history.h"

#include <algorithm>
#include <cassert>

namespace {

// The first byte of a call: its kind in the top two bits, then whether the value repeats, then
// the gap in steps, or kLongGap with the rest of the gap after it.
constexpr int kKindShift = 6;
// Set when the value equals the last one of its kind; no value bytes follow the head then.
constexpr std::uint8_t kSameValue = 0x20;
constexpr std::uint8_t kGapMask = 0x1f;
constexpr std::uint64_t kLongGap = kGapMask;

// Gives 0 for the button byte, 1 or 2 for a pad. The mask keeps the result within the two pads of
// State, so kind - 1 can index them.
int kindOf(const PlaybackInput &input) {
    return input.pad ? 1 + (input.padIndex & 1) : 0;
}

std::uint16_t lastOf(const InputHistory::State &state, int kind) {
    return kind == 0 ? state.keys : state.pads[std::size_t(kind - 1)];
}

void setLast(InputHistory::State &state, int kind, std::uint16_t value) {
    if (kind == 0)
        state.keys = static_cast<std::uint8_t>(value);
    else
        state.pads[std::size_t(kind - 1)] = value;
}

} // namespace

// Packs the call as a difference from end_, the state after the last call. The step must not be
// lower than the last one, or the unsigned gap wraps; equal steps are fine and give a gap of 0.
void InputHistory::add(std::uint64_t step, const PlaybackInput &input) {
    assert(step >= end_.step);
    if (count_ % kCallsPerMark == 0)
        marks_.push_back({end_, count_, step});
    const int kind = kindOf(input);
    // The button byte is a byte: what the library gets of it.
    const std::uint16_t value = kind == 0 ? static_cast<std::uint8_t>(input.value) : input.value;
    const bool same = value == lastOf(end_, kind);
    const std::uint64_t gap = step - end_.step;
    // Pad 1 getting the new word 0x8001 five steps on gives 0x85, then 0x01 0x80.
    bytes_.push_back(static_cast<std::uint8_t>((kind << kKindShift) | (same ? kSameValue : 0) |
                                               std::min(gap, kLongGap)));
    // A gap of exactly 31 also comes here and writes a zero byte, since decode() takes 31 as the
    // sign that more follows. A gap of 300 leaves 269, written as 0x8d 0x02, lowest seven bits
    // first.
    if (gap >= kLongGap) {
        std::uint64_t rest = gap - kLongGap;
        while (rest >= 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(0x80 | (rest & 0x7f)));
            rest >>= 7;
        }
        bytes_.push_back(static_cast<std::uint8_t>(rest));
    }
    if (!same) {
        bytes_.push_back(static_cast<std::uint8_t>(value & 0xff));
        if (kind != 0)
            bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    end_.offset = bytes_.size();
    end_.step = step;
    setLast(end_, kind, value);
    ++count_;
}

void InputHistory::cutFrom(std::uint64_t step) {
    const Reader from = readFrom(step);
    if (from.done())
        return;
    // The reader's state before the first call to go is what end_ was when that call was added, so
    // the next add() packs against the right step and values.
    end_ = from.before_;
    count_ = from.index_;
    bytes_.resize(end_.offset);
    // A mark whose index equals count_ goes too: the next add() makes it anew with its own step.
    while (!marks_.empty() && marks_.back().index >= count_)
        marks_.pop_back();
}

void InputHistory::clear() {
    bytes_.clear();
    marks_.clear();
    end_ = {};
    count_ = 0;
}

// Counts reserved room, so the figure does not fall after a cut or clear().
std::size_t InputHistory::bytes() const {
    return bytes_.capacity() + marks_.capacity() * sizeof(Mark);
}

std::vector<TimedInput> InputHistory::inputs() const {
    std::vector<TimedInput> all;
    all.reserve(count_);
    for (Reader reader = readFrom(0); !reader.done(); reader.next())
        all.push_back(reader.call());
    return all;
}

InputHistory::Reader InputHistory::readFrom(std::uint64_t from) const {
    // The last mark whose first call comes before `from`: every call before it does too.
    const auto after = std::partition_point(marks_.begin(), marks_.end(),
                                            [from](const Mark &m) { return m.firstStep < from; });
    if (after == marks_.begin())
        return Reader(*this, State{}, 0);
    Reader reader(*this, std::prev(after)->state, std::prev(after)->index);
    while (!reader.done() && reader.call().step < from)
        reader.next();
    return reader;
}

InputHistory::Reader::Reader(const InputHistory &history, const State &state, std::size_t index)
    : history_(&history), before_(state), after_(state), index_(index) {
    if (!done())
        decode();
}

void InputHistory::Reader::next() {
    before_ = after_;
    ++index_;
    if (!done())
        decode();
}

void InputHistory::Reader::decode() {
    const std::vector<std::uint8_t> &bytes = history_->bytes_;
    std::size_t at = before_.offset;
    const std::uint8_t head = bytes[at++];
    const int kind = head >> kKindShift;
    std::uint64_t gap = head & kGapMask;
    if (gap == kLongGap) {
        std::uint64_t rest = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t part = bytes[at++];
            rest |= std::uint64_t(part & 0x7f) << shift;
            if ((part & 0x80) == 0)
                break;
        }
        gap += rest;
    }
    // A repeated value is not in the bytes; it comes from the state carried along, which is why
    // reading can start only at the beginning or at a mark.
    std::uint16_t value = lastOf(before_, kind);
    if ((head & kSameValue) == 0) {
        value = bytes[at++];
        if (kind != 0)
            value = static_cast<std::uint16_t>(value | (bytes[at++] << 8));
    }
    after_ = before_;
    after_.offset = at;
    after_.step = before_.step + gap;
    setLast(after_, kind, value);
    call_.step = after_.step;
    call_.input.pad = kind != 0;
    call_.input.padIndex = static_cast<std::uint8_t>(kind == 0 ? 0 : kind - 1);
    call_.input.value = value;
}

HistoryPlayback::HistoryPlayback(const InputHistory &inputs, std::uint64_t end, std::uint64_t from)
    : next_(inputs.readFrom(from)), end_(end) {}

std::vector<PlaybackInput> HistoryPlayback::takeDue(std::uint64_t steps) {
    std::vector<PlaybackInput> due;
    // Calls at end_ stay out, as they came after the tick that ended there.
    while (!next_.done() && next_.call().step <= steps && next_.call().step < end_) {
        due.push_back(next_.call().input);
        next_.next();
    }
    return due;
}

int HistoryPlayback::stepLimit(std::uint64_t steps, int maxSteps) const {
    if (next_.done() || next_.call().step >= end_)
        return maxSteps;
    // Expects takeDue(steps) first, so that the next call lies ahead and the difference cannot
    // wrap. At step 100 with a call at 107 and maxSteps 16 the limit is 7, so the tick ends where
    // the call is due.
    const std::uint64_t toNext = next_.call().step - steps;
    return int(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(toNext, std::uint64_t(maxSteps))));
}
