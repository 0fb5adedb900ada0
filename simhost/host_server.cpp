// SPDX-License-Identifier: MIT
// Answering the front end's requests with the loaded library.
#include "simhost/host_server.h"

#include <array>
#include <chrono>

namespace simhost {

using namespace simproto;

namespace {

// How long a stretch may run before the host answers with what it has: a small share of the
// front end's limit for one answer.
constexpr std::chrono::milliseconds kStretchTimeShare{100};

// Turns request frames into library calls and packs the results into replies. serve() reads a
// header, then the body, hands the frame to answer() and writes back what it produced, reusing the
// same frame and reply buffers from one round to the next. answer() reads a request's fields and,
// except for a path, which takes the whole body, checks that nothing is missing or left over
// before it calls the library. A failed read, parse, answer or write ends the loop.
std::uint32_t handleOf(Reader &in) {
    return in.u32();
}

} // namespace

bool answer(SimLibrary &sim, const Message &request, std::vector<std::uint8_t> &reply,
            PathForLibrary pathForLibrary) {
    Reader in(request.body);
    Writer out(request.kind);
    switch (request.kind) {
    case Kind::Init: {
        std::string path = in.rest();
        if (path.find('\0') != std::string::npos)
            return false;
        LibraryPath spelled{true, path, {}};
        if (path.size() > kMaxHandedPath)
            spelled = {false, {}, pathTooLongReason(path.size())};
        else if (pathForLibrary)
            spelled = pathForLibrary(path);
        if (!spelled.ok) {
            reply = Writer(Kind::Refused).text(spelled.why).message();
            return true;
        }
        out.u32(sim.init(spelled.path.c_str()));
        break;
    }
    case Kind::Exit: {
        const std::uint32_t handle = handleOf(in);
        if (!in.atEnd())
            return false;
        out.u32(static_cast<std::uint32_t>(sim.exit(handle)));
        break;
    }
    case Kind::Step: {
        const std::uint32_t handle = handleOf(in);
        if (!in.atEnd())
            return false;
        out.u16(sim.step(handle));
        break;
    }
    case Kind::GetPicture: {
        const std::uint32_t handle = handleOf(in);
        if (!in.atEnd())
            return false;
        std::array<std::uint8_t, kLedCount> picture{};
        const std::uint16_t result = sim.getPicture(handle, picture.data());
        out.u16(result);
        if (result != 0)
            out.bytes(picture);
        break;
    }
    case Kind::SetKeyState: {
        const std::uint32_t handle = handleOf(in);
        const std::uint8_t keys = in.u8();
        if (!in.atEnd())
            return false;
        out.u32(static_cast<std::uint32_t>(sim.setKeyState(handle, keys)));
        break;
    }
    case Kind::SetSnesKeyState: {
        const std::uint32_t handle = handleOf(in);
        const std::uint8_t pad = in.u8();
        const std::uint16_t state = in.u16();
        if (!in.atEnd())
            return false;
        out.u32(static_cast<std::uint32_t>(sim.setSnesKeyState(handle, pad, state)));
        break;
    }
    case Kind::Info: {
        const auto size = static_cast<std::int32_t>(in.u32());
        if (!in.atEnd() || size < 0 || size > kMaxInfoSize)
            return false;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
        out.u32(
            static_cast<std::uint32_t>(sim.info(reinterpret_cast<char *>(buffer.data()), size)));
        out.bytes(buffer);
        break;
    }
    case Kind::Tick: {
        const std::uint32_t handle = handleOf(in);
        const int maxSteps = in.u8();
        if (!in.atEnd() || maxSteps < 1 || maxSteps > kMaxStepsPerTick)
            return false;
        // The front end's own tick, so the library sees exactly what it would in-process.
        SimTickResult result;
        sim.tick(handle, maxSteps, result);
        encodeTickReply(result, out);
        break;
    }
    case Kind::Stretch: {
        const std::uint32_t handle = handleOf(in);
        SimStretchLimits limits;
        if (!decodeStretchLimits(in, limits) || !in.atEnd())
            return false;
        // Cut short after a while, so that the front end's limit for one answer also finds a
        // library that hangs: the front end asks for the rest with another stretch.
        const auto started = std::chrono::steady_clock::now();
        // Kept from one stretch to the next: a stretch's ticks take a few megabytes, which
        // fresh each time cost more than the ticks themselves.
        static SimStretchResult result;
        sim.stretch(handle, limits, result, [started] {
            return std::chrono::steady_clock::now() - started > kStretchTimeShare;
        });
        encodeStretchReply(result, out);
        break;
    }
    default:
        return false;
    }
    reply = out.message();
    return true;
}

void serve(SimLibrary &sim, ByteStream &stream, PathForLibrary pathForLibrary) {
    Message request;
    std::vector<std::uint8_t> reply;
    for (;;) {
        std::uint8_t header[kHeaderSize];
        std::uint32_t length = 0;
        if (!stream.readAll(header, sizeof header) || !parseHeader(header, request.kind, length))
            return;
        request.body.resize(length);
        if (length != 0 && !stream.readAll(request.body.data(), length))
            return;
        if (!answer(sim, request, reply, pathForLibrary) ||
            !stream.writeAll(reply.data(), reply.size()))
            return;
    }
}

} // namespace simhost
