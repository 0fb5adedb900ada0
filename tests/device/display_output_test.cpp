// SPDX-License-Identifier: MIT
// The display output: its menu states, the requests it sends and the worker that sends them,
// over a scripted link that records every call and can hold requests until the test lets them
// finish.
#include "frontend/device/display_output.h"
#include "frontend/device/frame.h"

#include <QTest>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Hands out the queued open results, then fails saying "no device here". Records every call
// as a line, and the input of every request.
class ScriptedLink : public DeviceLink {
  public:
    // Each queued handle serves one open, in the order queued. Once the queue is empty an open
    // fails, so a test that expects a second successful open has to queue a second handle.
    void queueOpen(DeviceHandle handle) {
        const std::lock_guard lock(mutex_);
        openResults_.push_back(handle);
    }
    // Holds for one request only: the request that fails clears the flag, and those after it
    // succeed again.
    void failNextRequest() {
        const std::lock_guard lock(mutex_);
        failNext_ = true;
    }
    // Requests from now on wait, once recorded, until releaseRequests().
    void holdRequests() {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    void releaseRequests() {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        // Notified after the lock is given up, so that the woken request can take the mutex at
        // once.
        changed_.notify_all();
    }
    // Returns a copy made under the lock, because the output's worker may add a call while the
    // test is still comparing.
    Calls calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<Bytes> inputs() const {
        const std::lock_guard lock(mutex_);
        return inputs_;
    }

    DeviceHandle createFile(const char *path) override {
        const std::lock_guard lock(mutex_);
        // Recorded before the result is known, so a failed open leaves the same line as a
        // successful one.
        calls_.push_back(std::string("open ") + path);
        if (openResults_.empty()) {
            error_ = "no device here";
            return kInvalidDeviceHandle;
        }
        const DeviceHandle handle = openResults_.front();
        openResults_.pop_front();
        return handle;
    }

    bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void *input,
                         std::size_t inputLength, void *output, std::size_t outputLength) override {
        // A unique_lock, since the wait below must release the mutex: while a request is held, the
        // test can still read calls() and inputs() and open the gate.
        std::unique_lock lock(mutex_);
        char line[96];
        std::snprintf(line, sizeof line, "request %d 0x%08X in %s %zu out %s %zu", handle, code,
                      input != nullptr ? "buffer" : "null", inputLength,
                      output != nullptr ? "buffer" : "null", outputLength);
        calls_.emplace_back(line);
        const auto *bytes = static_cast<const std::uint8_t *>(input);
        // A null input is kept as an empty entry, so there is one entry per request. Opens and
        // closes add none, which is why indexes into inputs() differ from those into calls().
        inputs_.emplace_back(bytes, bytes + (input != nullptr ? inputLength : 0));
        // Bounded, so that a failing test cannot hang on a gate it never opened.
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return !held_; });
        // Looked at only after the gate, so a failure asked for while a request is held still hits
        // that request. If the wait runs out, the request goes on as though released.
        if (failNext_) {
            failNext_ = false;
            error_ = "the device went away";
            return false;
        }
        return true;
    }

    void closeHandle(DeviceHandle handle) override {
        const std::lock_guard lock(mutex_);
        calls_.push_back("close " + std::to_string(handle));
    }

    std::string lastError() const override {
        const std::lock_guard lock(mutex_);
        return error_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<DeviceHandle> openResults_;
    bool failNext_ = false;
    bool held_ = false;
    std::string error_;
    Calls calls_;
    std::vector<Bytes> inputs_;
};

// The line createFile records for this path; unescaped it reads open \\.\GtUsb0.
const std::string kOpen = "open \\\\.\\GtUsb0";
// Must match the format deviceIoControl records, down to the upper-case hex digits and the 260
// bytes of input.
std::string frameRequest(int handle) {
    return "request " + std::to_string(handle) + " 0x00220040 in buffer 260 out null 0";
}
std::string endOfFrameRequest(int handle) {
    return "request " + std::to_string(handle) + " 0x00220080 in null 0 out null 0";
}

// Values wrap at 256: at seed 0, index 7 gives 259, stored as 3. Each step of the seed shifts
// every byte by 11, so the pictures of one test differ from each other.
Picture testPicture(int seed) {
    Picture pixels;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 37 + static_cast<std::size_t>(seed) * 11);
    }
    return pixels;
}

// Packs with the same packFrame the frontend offers, so a comparison with it shows which picture
// was sent, not that the packing itself is right.
Bytes frameOf(const Picture &picture) {
    const Frame frame = packFrame(picture.data());
    return Bytes(frame.begin(), frame.end());
}

// Long enough that no second open is tried unless a test waits for one.
constexpr std::chrono::milliseconds kNoRetry{std::chrono::hours(1)};
// An upper limit for the polled checks, which go on as soon as their condition holds.
constexpr int kWaitMs = 10000;

} // namespace

// Opens, requests and closes happen on the output's worker, so the tests poll or wait before they
// compare what it did. The link is declared before the output in each test, so it is destroyed
// after it and the output can still close its handle through it.
class DisplayOutputTest : public QObject {
    Q_OBJECT

  private slots:
    void failedOpenKeepsTheMarkAndSaysWhy() {
        ScriptedLink link;
        DisplayOutput output(link, kNoRetry);
        QCOMPARE(output.stateText(), std::string("off"));

        output.toggle();
        QVERIFY(output.checked());
        QTRY_COMPARE_WITH_TIMEOUT(output.stateText(),
                                  std::string("waiting for the device: no device here"), kWaitMs);
        QCOMPARE(output.state(), OutputState::WaitingForDevice);
        QCOMPARE(output.handle(), kInvalidDeviceHandle);
        // No device is open yet, so this picture must cause no request; the full list of calls at
        // the end of the test shows none.
        output.send(testPicture(0).data());

        // Clears the mark, closing and opening nothing.
        output.toggle();
        QVERIFY(!output.checked());
        QCOMPARE(output.state(), OutputState::Off);

        // With an hour between tries, the second open can only come from switching on again.
        link.queueOpen(9);
        output.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, kWaitMs);
        QCOMPARE(output.stateText(), std::string("sending"));
        QCOMPARE(output.handle(), 9);

        output.toggle();
        // The state changes within toggle() itself, while the close is the worker's and has to be
        // polled for. The handle is checked only after that close was seen.
        QCOMPARE(output.state(), OutputState::Off);
        QTRY_COMPARE_WITH_TIMEOUT(link.calls(), (Calls{kOpen, kOpen, "close 9"}), kWaitMs);
        QCOMPARE(output.handle(), kInvalidDeviceHandle);
    }

    // Waited for with waitUntilIdle(): each wait returns with the calls the hand-over caused made.
    void sendsFrameThenEndOfFramePerPicture() {
        ScriptedLink link;
        link.queueOpen(7);
        link.queueOpen(8);
        DisplayOutput output(link, kNoRetry);
        PictureOutput &asOutput = output;

        // Off: nothing is sent.
        asOutput.showPicture(testPicture(0), std::chrono::milliseconds(0));
        QVERIFY(link.calls().empty());

        output.waitUntilIdle(); // no worker yet
        output.toggle();
        output.waitUntilIdle();
        QCOMPARE(output.state(), OutputState::Sending);
        for (int n = 1; n <= 3; ++n) {
            asOutput.showPicture(testPicture(n), std::chrono::milliseconds(n));
            // Without this wait the next picture could replace one not yet taken, and the count of
            // skipped pictures would not stay 0.
            output.waitUntilIdle();
            QCOMPARE(output.sentPictures(), std::uint64_t(n));
        }
        // Off and on again: closed, opened again, and nothing sent until the next picture.
        output.toggle();
        output.toggle();
        output.waitUntilIdle();
        QCOMPARE(output.state(), OutputState::Sending);
        asOutput.showPicture(testPicture(4), std::chrono::milliseconds(4));
        output.waitUntilIdle();
        QCOMPARE(output.sentPictures(), std::uint64_t(4));

        QCOMPARE(link.calls(), (Calls{kOpen, frameRequest(7), endOfFrameRequest(7), frameRequest(7),
                                      endOfFrameRequest(7), frameRequest(7), endOfFrameRequest(7),
                                      "close 7", kOpen, frameRequest(8), endOfFrameRequest(8)}));
        // Each picture adds two entries, its frame and then the empty end-of-frame: pictures 1 to
        // 4 have their frames at 0, 2, 4 and 6.
        const std::vector<Bytes> inputs = link.inputs();
        QCOMPARE(inputs[0], frameOf(testPicture(1)));
        QCOMPARE(inputs[1], Bytes{});
        QCOMPARE(inputs[4], frameOf(testPicture(3)));
        QCOMPARE(inputs[6], frameOf(testPicture(4)));
        QCOMPARE(output.skippedPictures(), std::uint64_t(0));
    }

    void replacesPicturesTheDeviceCouldNotTake() {
        ScriptedLink link;
        link.queueOpen(7);
        DisplayOutput output(link, kNoRetry);
        output.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, kWaitMs);

        link.holdRequests();
        output.send(testPicture(1).data());
        // Two calls are the open and picture 1's frame request, which is recorded before it
        // blocks. Going on earlier could let picture 2 replace picture 1.
        QTRY_COMPARE_WITH_TIMEOUT(link.calls().size(), std::size_t(2), kWaitMs);
        // The device is busy with picture 1: each newer picture replaces the one waiting,
        // and none of these calls waits for the device.
        for (int n = 2; n <= 5; ++n) {
            output.send(testPicture(n).data());
        }
        // Pictures 2, 3 and 4 were each replaced by the next one, and 5 is still waiting. The
        // replacing send() counts the skip, so no polling is needed.
        QCOMPARE(output.skippedPictures(), std::uint64_t(3));
        link.releaseRequests();

        QTRY_COMPARE_WITH_TIMEOUT(output.sentPictures(), std::uint64_t(2), kWaitMs);
        QCOMPARE(link.calls(), (Calls{kOpen, frameRequest(7), endOfFrameRequest(7), frameRequest(7),
                                      endOfFrameRequest(7)}));
        QCOMPARE(link.inputs()[0], frameOf(testPicture(1)));
        // Entry 1 is the end-of-frame of picture 1, so entry 2 is the next frame sent.
        QCOMPARE(link.inputs()[2], frameOf(testPicture(5)));
        QCOMPARE(output.skippedPictures(), std::uint64_t(3));
    }

    void switchingOffFinishesThePictureBeingSent() {
        ScriptedLink link;
        link.queueOpen(7);
        link.queueOpen(8);
        DisplayOutput output(link, kNoRetry);
        output.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, kWaitMs);

        link.holdRequests();
        output.send(testPicture(1).data());
        QTRY_COMPARE_WITH_TIMEOUT(link.calls().size(), std::size_t(2), kWaitMs);
        // Off and on while a picture is on its way: the picture is finished on the old handle,
        // which is closed before the new open; pictures meanwhile are dropped.
        output.toggle();
        output.send(testPicture(2).data());
        output.toggle();
        output.send(testPicture(3).data());
        // The worker is still held in the request on handle 7, so the new open cannot have been
        // made yet.
        QCOMPARE(output.state(), OutputState::WaitingForDevice);
        link.releaseRequests();

        QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, kWaitMs);
        QCOMPARE(output.handle(), 8);
        QCOMPARE(link.calls(),
                 (Calls{kOpen, frameRequest(7), endOfFrameRequest(7), "close 7", kOpen}));
        QCOMPARE(output.sentPictures(), std::uint64_t(1));
    }

    void brokenLinkIsClosedAndReopened() {
        ScriptedLink link;
        link.queueOpen(7);
        DisplayOutput output(link, std::chrono::milliseconds(5));
        output.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, kWaitMs);

        link.failNextRequest();
        output.send(testPicture(1).data());
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::WaitingForDevice, kWaitMs);
        QCOMPARE(output.handle(), kInvalidDeviceHandle);
        // The picture whose request failed counts as skipped, not as sent.
        QCOMPARE(output.skippedPictures(), std::uint64_t(1));
        // No device yet: the tries go on, each one saying why it failed.
        QTRY_COMPARE_WITH_TIMEOUT(output.stateText(),
                                  std::string("waiting for the device: no device here"), kWaitMs);
        // The open, the frame request and the close make three calls, so five mean at least two
        // failed tries to reopen.
        QTRY_VERIFY_WITH_TIMEOUT(link.calls().size() >= 5, kWaitMs);
        // Dropped for want of a device: the next frame recorded after picture 1's is that of
        // picture 3.
        output.send(testPicture(2).data());

        link.queueOpen(8);
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, kWaitMs);
        output.send(testPicture(3).data());
        QTRY_COMPARE_WITH_TIMEOUT(output.sentPictures(), std::uint64_t(1), kWaitMs);

        // One copy for all the checks below, as each calls() returns a new vector and iterators
        // from two of them must not be mixed.
        const Calls calls = link.calls();
        // The broken handle got no end-of-frame and nothing after its close.
        QCOMPARE(Calls(calls.begin(), calls.begin() + 4),
                 (Calls{kOpen, frameRequest(7), "close 7", kOpen}));
        QCOMPARE(Calls(calls.end() - 3, calls.end()),
                 (Calls{kOpen, frameRequest(8), endOfFrameRequest(8)}));
        // How many tries failed depends on timing, so the calls between are checked by kind and
        // not counted.
        for (auto call = calls.begin() + 3; call != calls.end() - 3; ++call) {
            QCOMPARE(*call, kOpen);
        }
        QCOMPARE(link.inputs().back(), Bytes{});
        QCOMPARE(link.inputs()[1], frameOf(testPicture(3)));
    }

    void shutdownFinishesThePictureAndClosesFirst() {
        ScriptedLink link;
        link.queueOpen(7);
        DisplayOutput output(link, kNoRetry);
        output.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, kWaitMs);
        link.holdRequests();
        output.send(testPicture(1).data());
        QTRY_COMPARE_WITH_TIMEOUT(link.calls().size(), std::size_t(2), kWaitMs);

        // On a thread of its own, because shutdown() waits for the held picture and this thread
        // has to open the gate. Whichever comes first, the calls are the same.
        auto closed = std::async(std::launch::async, [&] { output.shutdown(); });
        link.releaseRequests();
        closed.get();
        // Everything is done by the time shutdown returns.
        QCOMPARE(link.calls(), (Calls{kOpen, frameRequest(7), endOfFrameRequest(7), "close 7"}));
        // shutdown() leaves the mark set though the state is off. A picture or a second shutdown()
        // after it adds no call, so the count stays at four.
        QVERIFY(output.checked());
        QCOMPARE(output.state(), OutputState::Off);
        output.send(testPicture(2).data());
        output.shutdown();
        QCOMPARE(link.calls().size(), std::size_t(4));
    }

    void closingEndsAnOpenDeviceOnce_data() {
        QTest::addColumn<bool>("viaClose");
        QTest::newRow("close()") << true;
        QTest::newRow("destructor") << false;
    }
    void closingEndsAnOpenDeviceOnce() {
        QFETCH(bool, viaClose);
        ScriptedLink link;
        link.queueOpen(5);
        {
            DisplayOutput output(link, kNoRetry);
            // Closing an output that was never switched on makes no call.
            output.close();
            QVERIFY(link.calls().empty());
            output.toggle();
            QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, kWaitMs);
            if (viaClose) {
                output.close();
                // Compared without polling: close() returns only once the handle is closed.
                QCOMPARE(link.calls(), (Calls{kOpen, "close 5"}));
            }
        }
        // The destructor has run by now in both cases, and after close() it must not close the
        // handle a second time.
        QCOMPARE(link.calls(), (Calls{kOpen, "close 5"}));
    }
};

QTEST_GUILESS_MAIN(DisplayOutputTest)
#include "display_output_test.moc"
