// SPDX-License-Identifier: MIT
// The host's answers over a recording fake library: a batched tick makes exactly the calls the
// front end's own tick makes, replies decode to what the library returned, and requests or
// replies that are not whole are refused.
#include "frontend/picture/picture.h"
#include "frontend/simproto/host_protocol.h"
#include "frontend/simproto/library_path.h"
#include "simapi/picture_checksum.h"
#include "simapi/sim_functions.h"
#include "simhost/host_server.h"
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace {

// Plays scripted step delays through one fake library twice, first by calling its tick directly
// and then through simhost::answer with an encoded request, and compares the recorded calls and
// the decoded results. The other tests feed hand-built bodies to the decoders, or requests to
// answer, and check what is accepted, refused or explained. The fake functions are plain function
// pointers, so what they record and what they replay lives in file-level variables. Those
// variables are shared by the tests, so reset() has to run before a scenario, and the tests cannot
// run in parallel.
std::vector<std::string> calls;
std::vector<std::uint16_t> delays; // Step results, in turn
// Index of the next entry of delays to hand out. Once it reaches the end, fakeStep returns 0, so
// an empty script means a library that never asks for a pause.
std::size_t nextDelay = 0;
// Steps since the last reset, counted from 1 after the first step. It decides whether a picture is
// new and what it holds, so a replay gives equal pictures only if it starts from 0 again.
int stepCount = 0;

std::uint32_t GLOWTILE_CALL fakeInit(const char *path) {
    calls.push_back(std::string("init ") + path);
    return 42;
}
std::int32_t GLOWTILE_CALL fakeExit(std::uint32_t h) {
    calls.push_back("exit " + std::to_string(h));
    return 0;
}
std::uint16_t GLOWTILE_CALL fakeStep(std::uint32_t h) {
    calls.push_back("step " + std::to_string(h));
    ++stepCount;
    return nextDelay < delays.size() ? delays[nextDelay++] : 0;
}
// Every odd step brings a new picture filled with its step number.
std::uint16_t GLOWTILE_CALL fakeGetPicture(std::uint32_t h, std::uint8_t *picture) {
    calls.push_back("picture " + std::to_string(h));
    if (stepCount % 2 == 0)
        return 0;
    for (int i = 0; i < kLedCount; ++i)
        picture[i] = static_cast<std::uint8_t>(stepCount + i);
    return 0x8000; // negative as a signed value: still a new picture
}
std::int32_t GLOWTILE_CALL fakeSetKeys(std::uint32_t h, std::uint8_t keys) {
    calls.push_back("keys " + std::to_string(h) + " " + std::to_string(keys));
    return 0;
}
std::int32_t GLOWTILE_CALL fakeSetPad(std::uint32_t h, std::uint8_t pad, std::uint16_t state) {
    calls.push_back("pad " + std::to_string(h) + " " + std::to_string(pad) + " " +
                    std::to_string(state));
    return 0;
}
// Writes a single byte and returns 3, which is neither the buffer size nor the number of bytes
// written, so the return value and the buffer can be told apart in a reply. The buffer must hold
// at least one byte.
std::int32_t GLOWTILE_CALL fakeInfo(char *buffer, std::int32_t size) {
    calls.push_back("info " + std::to_string(size));
    buffer[0] = 'x';
    return 3;
}

// The same object serves the direct ticks and the host's answers, so both sides of a comparison go
// through the same fakes and the same call list.
InProcessLibrary fake{
    {fakeInit, fakeExit, fakeStep, fakeGetPicture, fakeSetKeys, fakeSetPad, fakeInfo}};

// Puts back all four shared variables together. Leaving out nextDelay or stepCount would make the
// second run of a script see other delays or other pictures than the first.
void reset(std::vector<std::uint16_t> stepDelays) {
    calls.clear();
    delays = std::move(stepDelays);
    nextDelay = 0;
    stepCount = 0;
}

// Splits a framed message the way a receiver would: byte 4, after the four length bytes, is the
// kind, and the body starts at kHeaderSize. The length field is not checked and the input must
// hold a whole header, so it suits only messages built by a Writer or by answer.
simproto::Message messageOf(const std::vector<std::uint8_t> &message) {
    simproto::Message got;
    got.kind = static_cast<simproto::Kind>(message[4]);
    got.body.assign(message.begin() + simproto::kHeaderSize, message.end());
    return got;
}

// Runs each script twice from the same starting state, directly and through the host, with the
// direct run as the yardstick. Handle 42 is used without an Init, since the fakes accept any
// handle.
void testTickMatchesTheFrontEndsTick() {
    struct Script {
        std::vector<std::uint16_t> delays;
        int maxSteps;
    };
    const Script scripts[] = {
        {{7}, 30},            // a pause at once: one step, interval raised to 10
        {{0, 0, 0, 250}, 30}, // four steps, then the pause
        {{}, 30},             // never a pause: 30 steps
        {{0, 0, 0, 250}, 2},  // cut after two steps, where a played-back key is due
    };
    // A failing QVERIFY2 returns from this function, so the scripts after the first failing one
    // are not run; the text in what tells which one it was.
    for (const auto &[script, maxSteps] : scripts) {
        const std::string what = "tick of " + std::to_string(script.size()) + " delays, at most " +
                                 std::to_string(maxSteps) + " steps";
        reset(script);
        std::vector<Picture> expectedPictures;
        std::vector<int> expectedSteps;
        SimTickResult expected;
        fake.tick(42, maxSteps, expected);
        // Only the first pictureCount entries belong to this tick, so just those are copied for
        // the comparison.
        for (int i = 0; i < expected.pictureCount; ++i) {
            expectedPictures.push_back(expected.pictures[std::size_t(i)]);
            expectedSteps.push_back(expected.pictureSteps[std::size_t(i)]);
        }
        // Must be copied before the next reset, which clears the list.
        const std::vector<std::string> expectedCalls = calls;

        reset(script);
        simproto::Writer request(simproto::Kind::Tick);
        // The body of a tick request is the handle in four bytes and the step limit in one.
        request.u32(42).u8(static_cast<std::uint8_t>(maxSteps));
        std::vector<std::uint8_t> reply;
        QVERIFY2(simhost::answer(fake, messageOf(request.message()), reply),
                 std::string(what + ": answered").c_str());
        // Compares names, arguments and order at once: a call too many, one missing or two swapped
        // all fail here.
        QVERIFY2(calls == expectedCalls,
                 std::string(what + ": the library sees the same calls").c_str());
        SimTickResult result;
        const simproto::Message replyMessage = messageOf(reply);
        QVERIFY2(replyMessage.kind == simproto::Kind::Tick &&
                     simproto::decodeTickReply(replyMessage.body, maxSteps, result),
                 std::string(what + ": the reply decodes").c_str());
        QVERIFY2((result.interval) == (expected.interval),
                 std::string(what + ": interval").c_str());
        QVERIFY2((result.steps) == (expected.steps), std::string(what + ": steps").c_str());
        // The count has to match before the loop below may index the decoded pictures by the
        // expected ones.
        QVERIFY2((result.pictureCount) == (static_cast<int>(expectedPictures.size())),
                 std::string(what + ": pictures").c_str());
        bool same = true;
        for (std::size_t i = 0; i < expectedPictures.size(); ++i)
            same = same && result.pictures[i] == expectedPictures[i] &&
                   result.pictureSteps[i] == expectedSteps[i];
        QVERIFY2(same, std::string(what + ": every picture arrives whole and in order").c_str());
    }
}

// A stretch answered by the host makes the calls of the front end's ticks one by one, each
// cut where the stretch must end, and brings each tick back as that tick would.
void testStretchMatchesTicksOneByOne() {
    struct Script {
        std::vector<std::uint16_t> delays;
        SimStretchLimits limits;
        // The default of -1 never equals a tick count, so it sets no stop. With 2, the loop below
        // ends before it sends the input due at step 6, just where the second tick ended: an input
        // due at the end of the last tick stays unsent.
        int ticks = -1; // how many ticks the host runs, when it stops at a difference
    };
    // The fake's picture after step n, as a recording would keep it.
    const auto recorded = [](int n) {
        Picture picture;
        // Has to use the same formula as fakeGetPicture; otherwise the checksums would differ and
        // the host would stop at pictures that are meant to match.
        for (int i = 0; i < kLedCount; ++i)
            picture[std::size_t(i)] = static_cast<std::uint8_t>(n + i);
        return pictureChecksum(picture);
    };
    const Script scripts[] = {
        // keys and pad words cut the ticks where they are due and reach the library there;
        // none is sent before the first tick or once the stretch has ended
        {{0, 20, 0, 0, 0, 30, 15},
         {128, 1000, 1000, {{1, 0, 7}, {4, 1, 0x8010}, {4, 2, 3}, {30, 0, 0}}}},
        {{}, {3, 1000, 1000, {{30, 0, 1}, {60, 0, 2}, {90, 0, 3}}}},
        // the second tick's picture after step 5 is not the recorded one: the host stops there
        {{0, 20, 0, 0, 0, 30, 15},
         {128, 1000, 1000, {{6, 0, 9}}, 100, {{1, recorded(1)}, {3, recorded(3)}, {5, 0}}},
         2},
        // a recorded picture that never comes (after step 2) ends the first tick
        {{0, 20, 0, 0, 0, 30, 15}, {128, 1000, 1000, {}, 100, {{2, 0}}}, 1},
        // past the checked steps anything goes
        {{0, 20, 0, 0, 0, 30, 15}, {128, 1000, 1000, {}, 2, {{1, recorded(1)}}}},
        {{0, 20, 0, 0, 0, 30, 15}, {128, 1000, 1000}}, // ticks of 2, 4 and 1 steps, then on
        {{0, 20, 0, 0, 0, 30}, {128, 5, 5}},           // the second tick cut at a key's step
        {{0, 20, 0, 0, 0, 30}, {128, 3, 1000}},        // no tick starts from the third step on
        {{}, {2, 1000, 1000}},                         // two ticks of 30 steps
        {{}, {128, 1000, 1000}},                       // pictures fill the answer
    };
    for (const auto &[script, limits, ticks] : scripts) {
        const std::string what = "stretch of " + std::to_string(script.size()) + " delays, " +
                                 std::to_string(limits.maxTicks) + " ticks, before " +
                                 std::to_string(limits.startBefore) + ", cut " +
                                 std::to_string(limits.cutAt);
        // With the first script the ticks start at steps 0, 1, 2, 4, 6 and 7. Key byte 7 cuts the
        // first tick at step 1, the delay of 20 ends the second at step 2, and the two pad words
        // are sent at step 4. The delays 30 and 15 end the ticks at steps 6 and 7, and the next
        // one runs 23 steps to the input at step 30.
        reset(script);
        // The front end's ticks one by one, each input sent between the two ticks around it.
        std::vector<SimTickResult> expected;
        std::size_t input = 0;
        // The stop conditions are checked before inputs are sent. In the script of three 30-step
        // ticks the loop ends at step 90 with the tick limit reached, so the key due at 90 never
        // reaches the library.
        for (std::uint32_t steps = 0; int(expected.size()) < limits.maxTicks &&
                                      steps < limits.startBefore &&
                                      int(expected.size()) != ticks;) {
            int pictures = 0;
            for (const SimTickResult &t : expected)
                pictures += t.pictureCount;
            // A tick may bring one picture per step, so a new one starts only if a full tick's
            // worth still fits the answer, whatever it would really bring.
            if (pictures + kMaxStepsPerTick > kMaxStretchPictures)
                break;
            // Several inputs may be due at one step, as the two at step 4 in the first script;
            // they go out in list order. Comparing for equality is enough because no tick runs
            // past the next input's step.
            for (; input < limits.inputs.size() && limits.inputs[input].at == steps; ++input) {
                const SimStretchInput &in = limits.inputs[input];
                if (in.target == 0)
                    fake.setKeyState(42, std::uint8_t(in.value));
                else
                    fake.setSnesKeyState(42, std::uint8_t(in.target - 1), in.value);
            }
            // The tick may run up to the next unsent input, or to the cut when none is left.
            // Either lies beyond steps here, because due inputs were just sent and the start limit
            // is not past the cut, so the unsigned subtraction below cannot wrap and the tick gets
            // at least one step.
            const std::uint32_t end =
                input < limits.inputs.size() ? limits.inputs[input].at : limits.cutAt;
            expected.emplace_back();
            fake.tick(42, int(std::min<std::uint32_t>(30, end - steps)), expected.back());
            steps += std::uint32_t(expected.back().steps);
        }
        const std::vector<std::string> expectedCalls = calls;

        reset(script);
        simproto::Writer request(simproto::Kind::Stretch);
        request.u32(42);
        simproto::encodeStretchLimits(limits, request);
        std::vector<std::uint8_t> reply;
        QVERIFY2(simhost::answer(fake, messageOf(request.message()), reply),
                 std::string(what + ": answered").c_str());
        QVERIFY2(calls == expectedCalls,
                 std::string(what + ": the library sees the same calls").c_str());
        SimStretchResult result;
        const simproto::Message replyMessage = messageOf(reply);
        // The decoder is given the limits of the request, because a reply is valid only in
        // relation to them: it also checks where each tick started and ended.
        QVERIFY2(replyMessage.kind == simproto::Kind::Stretch &&
                     simproto::decodeStretchReply(replyMessage.body, limits, result),
                 std::string(what + ": the reply decodes").c_str());
        // Checked first, so that the loop below reads only ticks the reply really filled.
        QVERIFY2(result.ticks == int(expected.size()), std::string(what + ": ticks").c_str());
        for (std::size_t t = 0; t < expected.size(); ++t) {
            const SimTickResult &a = result.tick[t];
            const SimTickResult &b = expected[t];
            bool same =
                a.interval == b.interval && a.steps == b.steps && a.pictureCount == b.pictureCount;
            // Picture steps are compared as they stand: they count from the start of their own
            // tick, not from the start of the stretch.
            for (std::size_t i = 0; same && i < std::size_t(b.pictureCount); ++i)
                same = a.pictures[i] == b.pictures[i] && a.pictureSteps[i] == b.pictureSteps[i];
            QVERIFY2(same, std::string(what + ": tick " + std::to_string(t) + " as alone").c_str());
        }
    }
}

// The decoder adds up the steps of the ticks to learn where each one starts, and refuses a reply
// that the limits rule out, even if its bytes are well formed.
void testBrokenStretchReplies() {
    // Ticks of the given steps, each with no picture; extra adds a byte at the end.
    auto reply = [](std::vector<int> ticks, bool extra = false) {
        simproto::Writer w(simproto::Kind::Stretch);
        w.u8(static_cast<std::uint8_t>(ticks.size()));
        // Each tick is preceded by its length in bytes: 4 here, for an interval of two bytes, the
        // steps and a picture count of zero. The row whose length lies says 5 where 4 bytes
        // follow.
        for (const int steps : ticks)
            w.u16(4).u16(10).u8(static_cast<std::uint8_t>(steps)).u8(0);
        if (extra)
            w.u8(0);
        return messageOf(w.message()).body;
    };
    struct Case {
        const char *what;
        std::vector<std::uint8_t> body;
        bool ok;
        // Points at one of the locals below, which outlive the table.
        const SimStretchLimits *limits;
    };
    // At most 3 ticks, each started before step 10 and none past step 12. Steps 4, 5, 3 start at
    // 0, 4 and 9 and end at 12, which just fits; 4, 5, 4 would end at 13, and after a tick of 10
    // steps the next would start at 10, too late.
    const SimStretchLimits plain{3, 10, 12};
    // Inputs at steps 4 and 6 must fall between two ticks: 4, 2, 4 ends ticks at both, while 5, 1
    // runs over the first and 4, 3 reaches 7, over the second.
    const SimStretchLimits carrying{3, 10, 12, {{4, 0, 1}, {6, 1, 2}}};
    // A recorded picture after step 2, which a tick without pictures misses.
    const SimStretchLimits checked{3, 10, 12, {}, 12, {{2, 0}}};
    const Case cases[] = {
        {"three ticks as allowed", reply({4, 5, 3}), true, &plain},
        {"no tick", reply({}), false, &plain},
        {"more ticks than asked for", reply({1, 1, 1, 1}), false, &plain},
        {"a tick started past its start", reply({10, 1}), false, &plain},
        {"a tick past the cut", reply({4, 5, 4}), false, &plain},
        {"a tick whose length lies", {1, 5, 0, 10, 0, 1, 0}, false, &plain},
        {"a byte too many", reply({4}, true), false, &plain},
        {"ticks cut where the inputs are due", reply({4, 2, 4}), true, &carrying},
        {"a tick past an input's step", reply({5, 1}), false, &carrying},
        {"a tick past the second input's step", reply({4, 3}), false, &carrying},
        {"a check's differing tick last", reply({1, 3}), true, &checked},
        {"a tick after the check's difference", reply({4, 1}), false, &checked},
    };
    for (const Case &c : cases) {
        SimStretchResult result;
        QVERIFY2(simproto::decodeStretchReply(c.body, *c.limits, result) == c.ok, c.what);
    }
}

// One reset serves all three requests, so the final comparison also covers their order.
void testSingleCalls() {
    reset({});
    std::vector<std::uint8_t> reply;
    simproto::Writer pad(simproto::Kind::SetSnesKeyState);
    // 0x8010 is 32784 in the expected call; its top bit is set, so a signed conversion on the way
    // would show as a negative number.
    pad.u32(9).u8(1).u16(0x8010);
    QVERIFY2(simhost::answer(fake, messageOf(pad.message()), reply),
             std::string("pad answered").c_str());
    simproto::Writer init(simproto::Kind::Init);
    init.text("/games/pong.gtbin");
    QVERIFY2(simhost::answer(fake, messageOf(init.message()), reply),
             std::string("init answered").c_str());
    QVERIFY2(simproto::Reader(messageOf(reply).body).u32() == 42,
             std::string("init returns the handle").c_str());
    simproto::Writer info(simproto::Kind::Info);
    info.u32(GLOWTILE_INFO_SIZE);
    // The reply is the header, the four-byte result and all 1024 bytes of the buffer, although the
    // fake returned 3. The exact size also fails if answer appended to the Init reply that the
    // same vector still held.
    QVERIFY2(simhost::answer(fake, messageOf(info.message()), reply) &&
                 reply.size() == simproto::kHeaderSize + 4 + GLOWTILE_INFO_SIZE &&
                 reply[simproto::kHeaderSize + 4] == 'x',
             std::string("info hands back the whole buffer").c_str());
    const std::vector<std::string> expected = {"pad 9 1 32784", "init /games/pong.gtbin",
                                               "info 1024"};
    QVERIFY2(calls == expected, std::string("the calls arrive with their arguments").c_str());
}

// A stretch request's body for these limits, as the front end writes it.
std::vector<std::uint8_t> stretchBody(const SimStretchLimits &limits) {
    simproto::Writer request(simproto::Kind::Stretch);
    request.u32(1);
    // The cases below rely on the encoder writing bad limits as they are, so that the refusal
    // comes from the host's own checks.
    simproto::encodeStretchLimits(limits, request);
    return messageOf(request.message()).body;
}

// Here answer returns false, unlike for a path it refuses in words. Most rows break one rule by
// the smallest step, such as 31 steps or an input exactly at the cut, so they pin down where each
// limit lies.
void testRefusedRequests() {
    struct Case {
        const char *what;
        simproto::Kind kind;
        std::vector<std::uint8_t> body;
    };
    // Numbers are written low byte first: 1, 0, 0, 0 is handle 1. In the stretch without what it
    // carries, a tick limit of 1 and two four-byte steps of 1 follow the handle, and the body ends
    // before the inputs and the check.
    const Case cases[] = {
        {"unknown kind", static_cast<simproto::Kind>(99), {1, 2, 3, 4}},
        {"short handle", simproto::Kind::Step, {1, 2}},
        {"extra bytes", simproto::Kind::Exit, {1, 0, 0, 0, 5}},
        {"tick without its step limit", simproto::Kind::Tick, {1, 0, 0, 0}},
        {"tick of 31 steps", simproto::Kind::Tick, {1, 0, 0, 0, 31}},
        {"tick of no step", simproto::Kind::Tick, {1, 0, 0, 0, 0}},
        {"stretch of no tick", simproto::Kind::Stretch, stretchBody({0, 1, 1})},
        {"stretch that starts nothing", simproto::Kind::Stretch, stretchBody({1, 0, 1})},
        {"stretch cut before its start", simproto::Kind::Stretch, stretchBody({1, 2, 1})},
        {"stretch without what it carries",
         simproto::Kind::Stretch,
         {1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0}},
        {"stretch input before the first tick", simproto::Kind::Stretch,
         stretchBody({1, 10, 10, {{0, 0, 1}}})},
        {"stretch input at the cut", simproto::Kind::Stretch,
         stretchBody({1, 10, 10, {{10, 0, 1}}})},
        {"stretch inputs out of order", simproto::Kind::Stretch,
         stretchBody({1, 10, 10, {{5, 0, 1}, {4, 0, 1}}})},
        {"stretch input to no call", simproto::Kind::Stretch,
         stretchBody({1, 10, 10, {{5, 3, 1}}})},
        {"stretch key byte of 9 bits", simproto::Kind::Stretch,
         stretchBody({1, 10, 10, {{5, 0, 0x100}}})},
        {"stretch of 1025 inputs", simproto::Kind::Stretch,
         stretchBody({1, 10, 10, std::vector<SimStretchInput>(1025, {5, 0, 1})})},
        {"stretch checked past its cut", simproto::Kind::Stretch, stretchBody({1, 10, 10, {}, 11})},
        {"stretch with pictures but no check", simproto::Kind::Stretch,
         stretchBody({1, 10, 10, {}, 0, {{1, 0}}})},
        {"stretch pictures out of order", simproto::Kind::Stretch,
         stretchBody({1, 10, 10, {}, 10, {{3, 0}, {3, 0}}})},
        {"stretch picture past the check", simproto::Kind::Stretch,
         stretchBody({1, 10, 10, {}, 5, {{6, 0}}})},
        {"stretch picture cut short", simproto::Kind::Stretch,
         [] {
             // A valid body less its last byte, so that only the missing byte can be the reason
             // for the refusal.
             std::vector<std::uint8_t> body = stretchBody({1, 10, 10, {}, 5, {{1, 0}}});
             body.pop_back();
             return body;
         }()},
        {"path with a zero byte", simproto::Kind::Init, {'a', 0, 'b'}},
        {"negative info size", simproto::Kind::Info, {0xff, 0xff, 0xff, 0xff}},
        {"host's own message", simproto::Kind::Hello, {}},
    };
    for (const Case &c : cases) {
        reset({});
        std::vector<std::uint8_t> reply;
        // The message is built from kind and body directly, without a Writer, so that a kind and a
        // body that do not belong together can be passed in. The empty call list shows that the
        // check comes before the library is touched.
        QVERIFY2(!simhost::answer(fake, simproto::Message{c.kind, c.body}, reply) && calls.empty(),
                 std::string(std::string(c.what) + ": refused without a library call").c_str());
    }
}

// A path that cannot be handed over is answered in words, the library never sees it, and the
// host goes on serving (before, an over-long path ended the host without a word).
void testRefusedPaths() {
    struct Case {
        const char *what;
        std::string path;
        simhost::PathForLibrary spell;
        const char *words;
    };
    // Replaces the spelling step with one that fails, so the refusal can be tested on a path of
    // ordinary length.
    const simhost::PathForLibrary unspellable = [](const std::string &) {
        return simproto::LibraryPath{false, {}, "no short name"};
    };
    const Case cases[] = {
        {"40,000 characters", std::string(40'000, 'a'), nullptr, "40000 characters long"},
        {"one too many", std::string(simproto::kMaxHandedPath + 1, 'a'), nullptr, "32768"},
        {"no spelling", "/games/x.gtbin", unspellable, "no short name"},
    };
    for (const Case &c : cases) {
        reset({});
        simproto::Writer init(simproto::Kind::Init);
        init.text(c.path);
        std::vector<std::uint8_t> reply;
        // True means there is a reply to send, even though the path is refused; the refusal itself
        // is the kind Refused.
        QVERIFY2(simhost::answer(fake, messageOf(init.message()), reply, c.spell),
                 std::string(std::string(c.what) + ": answered").c_str());
        const simproto::Message got = messageOf(reply);
        // The body of a refusal is the bare text, with no length in front.
        const std::string text(got.body.begin(), got.body.end());
        QVERIFY2(got.kind == simproto::Kind::Refused && text.find(c.words) != std::string::npos &&
                     calls.empty(),
                 std::string(std::string(c.what) + ": refused in words, no library call: " + text)
                     .c_str());
    }
}

// The long form when the library can open it, else the short one, else a reason with a way out.
void testPathSpelling() {
    using Form = std::optional<std::string>;
    // 3 characters for the drive, 300 for the folder and 11 for the backslash and file name make
    // the 314 that the messages below must name.
    const std::string lengthy = "C:\\" + std::string(300, 'x') + "\\game.gtbin";
    struct Case {
        const char *what;
        Form longForm;
        Form shortForm;
        bool ok;
        std::string path;
        const char *words;
    };
    const Case cases[] = {
        {"plain", "C:\\games\\pong.gtbin", std::nullopt, true, "C:\\games\\pong.gtbin", ""},
        {"not in the code page", std::nullopt, "C:\\GAMES~1\\PONG.GTB", true,
         "C:\\GAMES~1\\PONG.GTB", ""},
        {"too long", lengthy, "C:\\XXXX~1\\GAME.GTB", true, "C:\\XXXX~1\\GAME.GTB", ""},
        {"exactly the limit", std::string(simproto::kMaxLibraryPath, 'a'), std::nullopt, true,
         std::string(simproto::kMaxLibraryPath, 'a'), ""},
        {"not in the code page, no short name", std::nullopt, std::nullopt, false, "", "code page"},
        {"too long, no short name", lengthy, std::nullopt, false, "", "314 characters long"},
        {"short name too long as well", lengthy, lengthy, false, "", "314 characters long"},
    };
    for (const Case &c : cases) {
        bool askedForShort = false;
        const simproto::LibraryPath spelled =
            simproto::spellForLibrary(c.longForm, c.longForm ? c.longForm->size() : 20, [&] {
                askedForShort = true;
                return c.shortForm;
            });
        QVERIFY2((spelled.ok) == (c.ok), std::string(std::string(c.what) + ": usable").c_str());
        QVERIFY2((spelled.path) == (c.path),
                 std::string(std::string(c.what) + ": the path handed over").c_str());
        // A refusal must both give the reason and tell the user to move the file; the path handed
        // over is then empty.
        QVERIFY2(c.ok || (spelled.why.find(c.words) != std::string::npos &&
                          spelled.why.find("move the file") != std::string::npos),
                 std::string(std::string(c.what) + ": why, and a way out: " + spelled.why).c_str());
        // The short form must be asked for exactly when the long one was not used, which includes
        // the refusals: there it was tried and was missing or too long as well.
        const bool longFormUsed = c.ok && c.longForm && c.path == *c.longForm;
        QVERIFY2(askedForShort != longFormUsed,
                 std::string(std::string(c.what) + ": the short form only when needed").c_str());
    }
}

// Starts from a valid body and breaks one rule per row: the steps lie between 1 and the limit
// asked for, at most 30, and picture steps rise strictly from 1 up to the steps run.
void testBrokenTickReplies() {
    // Pictures after the given steps of the tick; lastBytes cuts or lengthens the last one.
    auto reply = [](std::uint16_t interval, int steps, std::vector<std::uint8_t> pictureSteps,
                    int lastBytes = 520) {
        simproto::Writer w(simproto::Kind::Tick);
        // Two bytes of interval, one of steps and one of picture count, then a step byte and 520
        // bytes for each picture. The valid row with two pictures is thus 4 + 2 * 521 = 1046 bytes
        // long.
        w.u16(interval)
            .u8(static_cast<std::uint8_t>(steps))
            .u8(static_cast<std::uint8_t>(pictureSteps.size()));
        for (std::size_t i = 0; i < pictureSteps.size(); ++i) {
            w.u8(pictureSteps[i]);
            // Only the last picture changes its size. An odd length earlier would shift the
            // pictures behind it and break more than the one rule under test.
            const bool last = i + 1 == pictureSteps.size();
            w.bytes(std::vector<std::uint8_t>(std::size_t(last ? lastBytes : 520), 1));
        }
        return messageOf(w.message()).body;
    };
    struct Case {
        const char *what;
        std::vector<std::uint8_t> body;
        int maxSteps;
        bool ok;
    };
    const Case cases[] = {
        {"two whole pictures", reply(10, 3, {1, 3}), 30, true},
        {"a picture cut short", reply(10, 3, {1, 3}, 519), 30, false},
        {"a byte too many", reply(10, 3, {1, 3}, 521), 30, false},
        {"more pictures than steps", reply(10, 1, {1, 2}), 30, false},
        {"two pictures after one step", reply(10, 3, {2, 2}), 30, false},
        {"a picture after a step not run", reply(10, 3, {4}), 30, false},
        {"a picture before the first step", reply(10, 3, {0}), 30, false},
        {"more than 30 steps", reply(10, 31, {}), 30, false},
        {"more steps than asked for", reply(10, 3, {}), 2, false},
        {"no step at all", reply(10, 0, {}), 30, false},
        {"an interval below 10 ms", reply(9, 1, {}), 30, false},
        {"an empty body", {}, 30, false},
    };
    for (const Case &c : cases) {
        SimTickResult result;
        QVERIFY2((simproto::decodeTickReply(c.body, c.maxSteps, result)) == (c.ok),
                 std::string(c.what).c_str());
    }
}

} // namespace

// Qt Test runs the private slots in the order declared, one after another, which the shared
// recording needs. The checks sit in free functions, where a failing QVERIFY2 leaves only that
// function, so each slot does nothing after its call.
class HostServerTest : public QObject {
    Q_OBJECT
  private slots:
    void tickMatchesTheFrontEndsTick() { testTickMatchesTheFrontEndsTick(); }
    void stretchMatchesTicksOneByOne() { testStretchMatchesTicksOneByOne(); }
    void brokenStretchReplies() { testBrokenStretchReplies(); }
    void singleCalls() { testSingleCalls(); }
    void refusedRequests() { testRefusedRequests(); }
    void refusedPaths() { testRefusedPaths(); }
    void pathSpelling() { testPathSpelling(); }
    void brokenTickReplies() { testBrokenTickReplies(); }
};

// Makes a main without an application object, which suffices because nothing here needs an event
// loop. The class is declared in a source file, so its generated moc code has to be included below
// it.
QTEST_APPLESS_MAIN(HostServerTest)
#include "host_server_test.moc"
