// SPDX-License-Identifier: MIT
// Encoding and decoding of the host's messages.
#include "frontend/simproto/host_protocol.h"

#include "simapi/sim_library.h"

#include <algorithm>

namespace simproto {

// Packs messages into bytes and takes them apart, low byte first. Writer appends fields behind a
// reserved header, and message() fills in the length at the end. Reader remembers a failed read,
// so the decoders fetch several fields and test ok() once before relying on them. A stretch reply
// is a row of tick reply bodies, each after its length, and both directions reuse the tick
// functions for them. Decoding it takes the limits of the request it answers, since they decide
// which ticks are acceptable.
Writer::Writer(Kind kind) {
    bytes_.resize(kHeaderSize);
    bytes_[4] = static_cast<std::uint8_t>(kind);
}

Writer &Writer::u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

Writer &Writer::u16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

Writer &Writer::u32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
}

Writer &Writer::bytes(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

Writer &Writer::text(const std::string &s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
}

// The length is worked out anew on each call: a body of 258 bytes gives 02 01 00 00. The reference
// is to the Writer's own buffer, so it must not outlive the Writer, and appending more makes the
// length stale until the next call.
const std::vector<std::uint8_t> &Writer::message() {
    const auto length = static_cast<std::uint32_t>(bytes_.size() - kHeaderSize);
    for (int i = 0; i < 4; ++i)
        bytes_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    return bytes_;
}

std::uint8_t Reader::u8() {
    const auto b = bytes(1);
    return b.empty() ? 0 : b[0];
}

std::uint16_t Reader::u16() {
    const auto b = bytes(2);
    // An empty span here means the read failed, so the 0 can be told from a real one only through
    // ok(). Bytes 34 12 give 0x1234.
    return b.empty() ? 0 : static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t Reader::u32() {
    const auto b = bytes(4);
    if (b.empty())
        return 0;
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

std::span<const std::uint8_t> Reader::bytes(std::size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n. Once a read has failed, later ones fail too, even if they would fit.
    if (!ok_ || body_.size() - pos_ < n) {
        ok_ = false;
        return {};
    }
    // The span points into the body and copies nothing, so the body's memory must outlive it.
    const auto part = body_.subspan(pos_, n);
    pos_ += n;
    return part;
}

std::string Reader::rest() {
    // With nothing left this is a successful read of zero bytes; after an earlier failure the text
    // is empty and ok() stays false.
    const auto part = bytes(body_.size() - pos_);
    return std::string(part.begin(), part.end());
}

bool parseHeader(const std::uint8_t (&header)[kHeaderSize], Kind &kind, std::uint32_t &length) {
    length = std::uint32_t(header[0]) | std::uint32_t(header[1]) << 8 |
             std::uint32_t(header[2]) << 16 | std::uint32_t(header[3]) << 24;
    kind = static_cast<Kind>(header[4]);
    return length <= kMaxBody;
}

bool decodeTickReply(std::span<const std::uint8_t> body, int maxSteps, SimTickResult &result) {
    Reader in(body);
    result.interval = in.u16();
    result.steps = in.u8();
    result.pictureCount = in.u8();
    // These checks come before the loop because pictureCount decides how many entries of the
    // result are written.
    if (!in.ok() || result.interval < kMinTickIntervalMs || result.steps < 1 ||
        result.steps > std::min(maxSteps, kMaxStepsPerTick) || result.pictureCount > result.steps)
        return false;
    // Steps count from 1, so starting at 0 refuses a picture at step 0. In a tick of 3 steps,
    // pictures at 1 and 3 pass, while 2 and 2, or 3 and 1, do not.
    int lastStep = 0;
    for (int i = 0; i < result.pictureCount; ++i) {
        const int step = in.u8();
        const auto picture = in.bytes(kLedCount);
        if (!in.ok() || step <= lastStep || step > result.steps)
            return false;
        lastStep = step;
        result.pictureSteps[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(step);
        std::copy(picture.begin(), picture.end(),
                  result.pictures[static_cast<std::size_t>(i)].begin());
    }
    return in.atEnd();
}

void encodeTickReply(const SimTickResult &result, Writer &out) {
    out.u16(static_cast<std::uint16_t>(result.interval))
        .u8(static_cast<std::uint8_t>(result.steps))
        .u8(static_cast<std::uint8_t>(result.pictureCount));
    for (int i = 0; i < result.pictureCount; ++i)
        out.u8(result.pictureSteps[std::size_t(i)]).bytes(result.pictures[std::size_t(i)]);
}

bool decodeStretchLimits(Reader &in, SimStretchLimits &limits) {
    limits.maxTicks = in.u8();
    limits.startBefore = in.u32();
    limits.cutAt = in.u32();
    if (!in.ok() || limits.maxTicks < 1 || limits.maxTicks > kMaxTicksPerStretch ||
        limits.startBefore < 1 || limits.startBefore > limits.cutAt)
        return false;
    // The count is checked before the resize, so a bad message cannot cause a large allocation. If
    // this read itself fails, the count is 0 and the ok() test after the next fields catches it.
    const std::size_t inputs = in.u16();
    if (inputs > kMaxStretchInputs)
        return false;
    limits.inputs.resize(inputs);
    // Starting at 1 refuses an input at step 0, and equal steps are allowed. With cutAt 6, inputs
    // at 1, 1 and 5 pass; 5 followed by 4, or one at 6, does not.
    std::uint32_t lastAt = 1;
    for (SimStretchInput &input : limits.inputs) {
        input.at = in.u32();
        input.target = in.u8();
        input.value = in.u16();
        // Before the cut (one due there is the caller's), never at the start (the caller's
        // too), in order, and to a call that exists; a key byte fits a byte.
        if (!in.ok() || input.at < lastAt || input.at >= limits.cutAt || input.target > 2 ||
            (input.target == 0 && input.value > 0xff))
            return false;
        lastAt = input.at;
    }
    limits.checkedUntil = in.u32();
    const std::size_t pictures = in.u16();
    if (!in.ok() || limits.checkedUntil > limits.cutAt || pictures > kMaxStretchPictureChecks ||
        (limits.checkedUntil == 0 && pictures != 0))
        return false;
    limits.pictures.resize(pictures);
    // Unlike inputs, pictures need strictly rising steps and may lie on the limit itself. With
    // checkedUntil 8, pictures at 3 and 8 pass, but 3 and 3 do not.
    std::uint32_t lastPicture = 0;
    for (SimStretchPicture &picture : limits.pictures) {
        picture.at = in.u32();
        // The low half is read in a statement of its own, which fixes the order of the two reads.
        const std::uint64_t low = in.u32();
        picture.checksum = low | std::uint64_t(in.u32()) << 32;
        if (!in.ok() || picture.at <= lastPicture || picture.at > limits.checkedUntil)
            return false;
        lastPicture = picture.at;
    }
    return true;
}

// The order and widths must match decodeStretchLimits field by field. Counts are narrowed to 16
// bits and maxTicks to 8, so the caller has to keep them within the limits that the decoder
// checks.
void encodeStretchLimits(const SimStretchLimits &limits, Writer &out) {
    out.u8(static_cast<std::uint8_t>(limits.maxTicks)).u32(limits.startBefore).u32(limits.cutAt);
    out.u16(static_cast<std::uint16_t>(limits.inputs.size()));
    for (const SimStretchInput &input : limits.inputs)
        out.u32(input.at).u8(input.target).u16(input.value);
    out.u32(limits.checkedUntil).u16(static_cast<std::uint16_t>(limits.pictures.size()));
    for (const SimStretchPicture &picture : limits.pictures)
        out.u32(picture.at)
            .u32(static_cast<std::uint32_t>(picture.checksum))
            .u32(static_cast<std::uint32_t>(picture.checksum >> 32));
}

bool decodeStretchReply(std::span<const std::uint8_t> body, const SimStretchLimits &limits,
                        SimStretchResult &result) {
    Reader in(body);
    const int ticks = in.u8();
    if (!in.ok() || ticks < 1 || ticks > limits.maxTicks)
        return false;
    // The vector only grows, so a reused result keeps its storage. Entries from result.ticks on
    // may be left over from an earlier reply and must not be read.
    if (result.tick.size() < std::size_t(ticks))
        result.tick.resize(std::size_t(ticks));
    std::uint32_t steps = 0;
    int pictures = 0;
    std::size_t nextInput = 0;
    std::size_t nextPicture = 0;
    bool differed = false;
    for (int t = 0; t < ticks; ++t) {
        // A tick that the stretch would not have started: past its start, with too little
        // room for pictures left, after a tick that differed from the recording.
        if (steps >= limits.startBefore || pictures + kMaxStepsPerTick > kMaxStretchPictures ||
            differed)
            return false;
        // Passes the inputs due by the current step, leaving nextInput at the first one still
        // ahead: with inputs at 2 and 5 and 3 steps done, it is 1.
        while (nextInput < limits.inputs.size() && limits.inputs[nextInput].at <= steps)
            ++nextInput;
        const std::size_t length = in.u16();
        const auto tick = in.bytes(length);
        SimTickResult &one = result.tick[std::size_t(t)];
        // decodeTickReply insists on using up its whole span, so a length that disagrees with the
        // tick's contents is refused.
        if (!in.ok() || !decodeTickReply(tick, stretchTickRoom(limits, steps, nextInput), one))
            return false;
        // Tested at the top of the next round: the tick that differs is itself accepted, but only
        // as the last one.
        differed = stretchTickDiffers(limits, steps, one, nextPicture);
        steps += std::uint32_t(one.steps);
        pictures += one.pictureCount;
    }
    // Set only after all ticks have passed; an earlier return leaves the old count beside entries
    // already overwritten.
    result.ticks = ticks;
    return in.atEnd();
}

void encodeStretchReply(const SimStretchResult &result, Writer &out) {
    out.u8(static_cast<std::uint8_t>(result.ticks));
    for (int t = 0; t < result.ticks; ++t) {
        // Each tick as its own reply's body, after its length: written in place.
        const SimTickResult &one = result.tick[std::size_t(t)];
        // The 4 covers the interval's two bytes, the step count and the picture count; each
        // picture adds its step byte and kLedCount bytes. The sum must match what encodeTickReply
        // writes, or the decoder loses its place.
        out.u16(static_cast<std::uint16_t>(4 + one.pictureCount * (1 + kLedCount)));
        encodeTickReply(one, out);
    }
}

} // namespace simproto
