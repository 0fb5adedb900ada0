// SPDX-License-Identifier: MIT
// The messages between the front end and the library host over their private pipe: a 4-byte
// little-endian body length, a kind byte, then the body. A reply carries its request's kind.
#pragma once

#include "simapi/sim_library.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace simproto {

enum class Kind : std::uint8_t {
    Init = 1,            // path bytes                -> u32 handle
    Exit = 2,            // u32 handle                -> i32
    Step = 3,            // u32 handle                -> u16 delay
    GetPicture = 4,      // u32 handle                -> u16 result [, 520 bytes when non-zero]
    SetKeyState = 5,     // u32 handle, u8 keys       -> i32
    SetSnesKeyState = 6, // u32 handle, u8 pad, u16 state -> i32
    Info = 7,            // i32 size                  -> i32, size bytes
    Tick = 8, // u32 handle, u8 max steps -> u16 interval, u8 steps, u8 n, n * (u8 step, 520 bytes)
    Stretch = 9,    // u32 handle, u8 max ticks, u32 start before, u32 cut at,
                    // u16 n, n * (u32 at, u8 target, u16 value), u32 checked until,
                    // u16 m, m * (u32 at, u32 low, u32 high checksum) -> u8 n,
                    // n * (u16 length, a tick reply's body)
    Hello = 0x40,   // host's first message: u32 version, u8 bound, text (why not bound)
    Crash = 0x41,   // host's last message: text (the library crashed)
    Refused = 0x42, // reply to Init instead of a handle: text (why the path cannot be handed to
                    // the library); the library was not called
    Started = 0x43, // host's very first message, before it loads the library: no body
    Window = 0x44,  // while a call runs, before its reply: u8 1 when the library's thread now
                    // shows a visible window of its own (a message box), 0 when no longer
};

inline constexpr std::uint32_t kProtocolVersion = 6;
inline constexpr std::size_t kHeaderSize = 5;
// Large enough for the biggest message (a stretch of ticks, its pictures, an info buffer) with
// room to spare; anything longer is garbage.
inline constexpr std::uint32_t kMaxBody = 1024 * 1024;
inline constexpr std::int32_t kMaxInfoSize = 32 * 1024;

struct Message {
    Kind kind = Kind::Hello;
    std::vector<std::uint8_t> body;
};

// Builds one message.
class Writer {
  public:
    explicit Writer(Kind kind);
    Writer &u8(std::uint8_t v);
    Writer &u16(std::uint16_t v);
    Writer &u32(std::uint32_t v);
    Writer &bytes(std::span<const std::uint8_t> data);
    Writer &text(const std::string &s);
    // The whole message, header included.
    const std::vector<std::uint8_t> &message();

  private:
    std::vector<std::uint8_t> bytes_;
};

// Takes a body apart; any read past the end makes ok() false and returns zeros.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> body) : body_(body) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::span<const std::uint8_t> bytes(std::size_t n);
    std::string rest();
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && pos_ == body_.size(); }

  private:
    std::span<const std::uint8_t> body_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Header fields of a message; false when the length is beyond kMaxBody.
bool parseHeader(const std::uint8_t (&header)[kHeaderSize], Kind &kind, std::uint32_t &length);

// The tick reply's body into result; false (result unusable) unless it is exactly a tick's
// worth: at most maxSteps steps, no more pictures than steps, each after a later step of the
// tick than the one before, whole pictures, an interval that the scheduler could have made,
// nothing after it.
bool decodeTickReply(std::span<const std::uint8_t> body, int maxSteps, SimTickResult &result);

// A tick's result as the body of its reply.
void encodeTickReply(const SimTickResult &result, Writer &out);

// The limits of a stretch request (after its handle), with the inputs and recorded pictures it
// carries; false unless the host may run them: inputs in order inside the stretch, recorded
// pictures in order up to the checked step, no more of either than a stretch may carry.
bool decodeStretchLimits(Reader &in, SimStretchLimits &limits);
void encodeStretchLimits(const SimStretchLimits &limits, Writer &out);

// The stretch reply's body into result; false (result unusable) unless each tick is one that
// the limits allowed there, as decodeTickReply checks a tick (cut where an input is due), no
// tick comes after one whose pictures differ from the recorded ones, and nothing after the
// last.
bool decodeStretchReply(std::span<const std::uint8_t> body, const SimStretchLimits &limits,
                        SimStretchResult &result);
void encodeStretchReply(const SimStretchResult &result, Writer &out);

} // namespace simproto
