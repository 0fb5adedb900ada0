// SPDX-License-Identifier: MIT
// A library host gone wrong, for the binding's tests: it greets properly, then answers every
// request with a reply of the right kind whose body makes no sense.
#include "frontend/simproto/host_protocol.h"

#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main() {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    auto send = [](simproto::Writer &w) {
        const auto &bytes = w.message();
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
    };
    simproto::Writer hello(simproto::Kind::Hello);
    hello.u32(simproto::kProtocolVersion).u8(1);
    send(hello);
    unsigned char header[simproto::kHeaderSize];
    while (std::fread(header, 1, sizeof header, stdin) == sizeof header) {
        simproto::Kind kind;
        std::uint32_t length = 0;
        if (!simproto::parseHeader(header, kind, length))
            return 1;
        for (std::uint32_t i = 0; i < length; ++i)
            std::fgetc(stdin);
        // Init is answered properly, so that the test reaches a tick.
        simproto::Writer reply(kind);
        if (kind == simproto::Kind::Init)
            reply.u32(1);
        else
            reply.u16(5).u8(200).u8(7);
        send(reply);
    }
    return 0;
}
