// SPDX-License-Identifier: MIT
// The display output's menu state machine and the requests it sends, over a fake link that
// records every call.
#include "device/display_output.h"
#include "device/frame.h"

#include <QTest>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

// Records calls as readable lines; createFile hands out the queued handles, then fails.
class RecordingLink : public DeviceLink {
  public:
    std::deque<DeviceHandle> openResults;
    bool requestsSucceed = true;
    std::vector<std::string> calls;
    std::vector<std::vector<std::uint8_t>> inputs;

    DeviceHandle createFile(const char *path) override {
        calls.push_back(std::string("open ") + path);
        if (openResults.empty()) {
            return kInvalidDeviceHandle;
        }
        const DeviceHandle handle = openResults.front();
        openResults.pop_front();
        return handle;
    }

    bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void *input,
                         std::size_t inputLength, void *output, std::size_t outputLength) override {
        char line[96];
        std::snprintf(line, sizeof line, "request %d 0x%08X in %s %zu out %s %zu", handle, code,
                      input != nullptr ? "buffer" : "null", inputLength,
                      output != nullptr ? "buffer" : "null", outputLength);
        calls.emplace_back(line);
        const auto *bytes = static_cast<const std::uint8_t *>(input);
        inputs.emplace_back(bytes, bytes + (input != nullptr ? inputLength : 0));
        return requestsSucceed;
    }

    void closeHandle(DeviceHandle handle) override {
        calls.push_back("close " + std::to_string(handle));
    }
};

using Calls = std::vector<std::string>;

const std::string kOpen = "open \\\\.\\GtUsb0";
std::string frameRequest(int handle) {
    return "request " + std::to_string(handle) + " 0x00220040 in buffer 260 out null 0";
}
std::string endOfFrameRequest(int handle) {
    return "request " + std::to_string(handle) + " 0x00220080 in null 0 out null 0";
}

std::vector<std::uint8_t> testPicture() {
    std::vector<std::uint8_t> pixels(kPictureSize);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 37);
    }
    return pixels;
}

} // namespace

class DisplayOutputTest : public QObject {
    Q_OBJECT

  private slots:
    void togglesOnAndOff() {
        RecordingLink link;
        link.openResults = {7};
        DisplayOutput output(link);
        QVERIFY(!output.checked());
        QCOMPARE(output.handle(), kInvalidDeviceHandle);

        output.toggle();
        QVERIFY(output.checked());
        QCOMPARE(output.handle(), 7);
        QCOMPARE(link.calls, Calls{kOpen});

        output.toggle();
        QVERIFY(!output.checked());
        QCOMPARE(output.handle(), kInvalidDeviceHandle);
        QCOMPARE(link.calls, (Calls{kOpen, "close 7"}));
    }

    void sendsFrameThenEndOfFrame_data() {
        QTest::addColumn<bool>("requestsSucceed");
        QTest::newRow("requests succeed") << true;
        QTest::newRow("requests fail") << false;
    }

    void sendsFrameThenEndOfFrame() {
        QFETCH(bool, requestsSucceed);
        RecordingLink link;
        link.openResults = {7};
        link.requestsSucceed = requestsSucceed;
        DisplayOutput output(link);
        const std::vector<std::uint8_t> picture = testPicture();

        output.send(picture.data());
        QVERIFY(link.calls.empty());

        output.toggle();
        output.send(picture.data());
        output.send(picture.data());
        QCOMPARE(link.calls, (Calls{kOpen, frameRequest(7), endOfFrameRequest(7), frameRequest(7),
                                    endOfFrameRequest(7)}));
        const Frame expected = packFrame(picture.data());
        QCOMPARE(link.inputs[0], std::vector<std::uint8_t>(expected.begin(), expected.end()));
        // A failed request changes nothing.
        QVERIFY(output.checked());
        QCOMPARE(output.handle(), 7);
    }

    void failedOpenKeepsTheMarkUntilTheNextClick() {
        RecordingLink link;
        link.openResults = {kInvalidDeviceHandle, 9};
        DisplayOutput output(link);
        const std::vector<std::uint8_t> picture = testPicture();

        output.toggle();
        QVERIFY(output.checked());
        QCOMPARE(output.handle(), kInvalidDeviceHandle);
        output.send(picture.data());
        QCOMPARE(link.calls, Calls{kOpen});

        // Clears the mark, closing and opening nothing.
        output.toggle();
        QVERIFY(!output.checked());
        QCOMPARE(link.calls, Calls{kOpen});

        output.toggle();
        QVERIFY(output.checked());
        QCOMPARE(output.handle(), 9);
        QCOMPARE(link.calls, (Calls{kOpen, kOpen}));
    }

    void reopeningSendsNothingUntilTheNextPicture() {
        RecordingLink link;
        link.openResults = {5, 6};
        DisplayOutput output(link);
        const std::vector<std::uint8_t> picture = testPicture();

        output.toggle();
        output.send(picture.data());
        output.toggle();
        output.toggle();
        const Calls reopened{kOpen, frameRequest(5), endOfFrameRequest(5), "close 5", kOpen};
        QCOMPARE(link.calls, reopened);
        QCOMPARE(output.handle(), 6);

        output.send(picture.data());
        QCOMPARE(link.calls.size(), reopened.size() + 2);
        QCOMPARE(link.calls.back(), endOfFrameRequest(6));
    }

    void shutdownClosesOnlyAnOpenHandle() {
        RecordingLink link;
        link.openResults = {5};
        {
            DisplayOutput output(link);
            output.shutdown();
            QVERIFY(link.calls.empty());

            output.toggle();
            output.shutdown();
            QCOMPARE(link.calls, (Calls{kOpen, "close 5"}));
            QCOMPARE(output.handle(), kInvalidDeviceHandle);
            QVERIFY(output.checked());

            output.shutdown();
        }
        QCOMPARE(link.calls, (Calls{kOpen, "close 5"}));
    }

    void destructionClosesAnOpenHandle() {
        RecordingLink link;
        link.openResults = {5};
        {
            DisplayOutput output(link);
            output.toggle();
        }
        QCOMPARE(link.calls, (Calls{kOpen, "close 5"}));
    }

    void resetHandleForgetsWithoutClosing() {
        RecordingLink link;
        link.openResults = {5};
        {
            DisplayOutput output(link);
            output.toggle();
            output.resetHandle();
            QCOMPARE(output.handle(), kInvalidDeviceHandle);
            QVERIFY(output.checked());
        }
        QCOMPARE(link.calls, Calls{kOpen});
    }
};

QTEST_GUILESS_MAIN(DisplayOutputTest)
#include "display_output_test.moc"
