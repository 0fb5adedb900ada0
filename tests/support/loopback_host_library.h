// SPDX-License-Identifier: MIT
// A library served by the host's own answering code in this process: each tick and stretch
// goes as the host's request, is answered there and decoded as the front end decodes it, so
// that a test sees what reaches the library behind the host without starting one.
#pragma once

#include "frontend/simproto/host_protocol.h"
#include "simhost/host_server.h"
#include "tests/support/forwarding_library.h"

#include <QTest>

#include <algorithm>

class LoopbackHostLibrary : public ForwardingLibrary {
  public:
    using ForwardingLibrary::ForwardingLibrary;

    // Tick and stretch requests answered so far.
    int exchanges = 0;

    void tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
              const PictureArrived &) override {
        simproto::Writer request(simproto::Kind::Tick);
        request.u32(handle).u8(static_cast<std::uint8_t>(std::clamp(maxSteps, 1, 30)));
        const simproto::Message reply = exchange(request);
        if (!simproto::decodeTickReply(reply.body, maxSteps, result))
            QTest::qFail("the host's tick reply does not decode", __FILE__, __LINE__);
    }
    void stretch(std::uint32_t handle, const SimStretchLimits &limits, SimStretchResult &result,
                 const StretchEnough &) override {
        simproto::Writer request(simproto::Kind::Stretch);
        request.u32(handle);
        simproto::encodeStretchLimits(limits, request);
        const simproto::Message reply = exchange(request);
        if (!simproto::decodeStretchReply(reply.body, limits, result))
            QTest::qFail("the host's stretch reply does not decode", __FILE__, __LINE__);
    }
    bool hosted() const override { return true; }

  private:
    simproto::Message exchange(simproto::Writer &request) {
        ++exchanges;
        const std::vector<std::uint8_t> &bytes = request.message();
        const simproto::Message asked{
            static_cast<simproto::Kind>(bytes[4]),
            std::vector<std::uint8_t>(bytes.begin() + simproto::kHeaderSize, bytes.end())};
        std::vector<std::uint8_t> reply;
        if (!simhost::answer(inner_, asked, reply))
            QTest::qFail("the host refuses the request", __FILE__, __LINE__);
        return {static_cast<simproto::Kind>(reply.at(4)),
                std::vector<std::uint8_t>(reply.begin() + simproto::kHeaderSize, reply.end())};
    }
};
