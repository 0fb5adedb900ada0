// SPDX-License-Identifier: MIT
// The Windows program's device output end to end under Wine: the whole program, its real device
// link (CreateFileA, DeviceIoControl, CloseHandle) and the stand-in kernel driver, with the
// library in this process and through the 32-bit host. The frames the driver takes must be the
// bytes the Linux program sends for the same script; a stalled, refusing or vanished device
// holds up no tick and gets frames again once it is back, and a stalled one holds up no Quit.
#include "app/program.h"
#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/library_binding.h"
#include "standins/windows-driver-standin/driver_service.h"
#include "tests/endtoend/device_script.h"
#include "tests/support/call_log_library.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr int kWaitMs = 60000;
// Long past the request limit: a closing that waits this long waits for the driver.
constexpr std::chrono::seconds kRescueAfter{30};
constexpr int kFrameBytes = kLedCount / 2;

// Every picture the run hands to its outputs, as the device output gets them.
class PictureLog : public PictureOutput {
  public:
    std::vector<Picture> pictures;
    void showPicture(const Picture &picture, std::chrono::milliseconds) override {
        pictures.push_back(picture);
    }
    void close() override {}
};

// Notes, when the run ends the game, whether the driver still had the device open.
class ExitWatch : public CallLogLibrary {
  public:
    using CallLogLibrary::CallLogLibrary;
    std::optional<bool> deviceOpenAtExit;
    std::int32_t exit(std::uint32_t handle) override {
        if (const std::optional<GtUsbCounts> now = gtusb::counts())
            deviceOpenAtExit = now->openNow != 0;
        return CallLogLibrary::exit(handle);
    }
};

// For the test's own safety: a driver that still holds a request after the given time is made
// to answer it, so that a closing that waits for the driver fails the test instead of hanging
// it.
class DriverRescue {
  public:
    explicit DriverRescue(std::chrono::seconds after)
        : thread_([this, after] {
              std::unique_lock lock(mutex_);
              if (!stopped_.wait_for(lock, after, [this] { return stopping_; })) {
                  rescued_ = true;
                  gtusb::setMode(GTUSB_MODE_NORMAL);
              }
          }) {}
    ~DriverRescue() { stop(); }
    // Whether the driver had to be made to answer.
    bool stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return rescued_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    bool rescued_ = false;
    std::thread thread_;
};

QString windowsPath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

GtUsbCounts driverCounts() {
    std::string why;
    const std::optional<GtUsbCounts> now = gtusb::counts(&why);
    if (!now)
        qFatal("the stand-in driver does not answer: %s", why.c_str());
    return *now;
}

} // namespace

class DeviceDriverTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void framesAsOnEveryPlatform_data() { hostedOrNot(); }
    void framesAsOnEveryPlatform();
    void toggleClosesAndOpens_data() { hostedOrNot(); }
    void toggleClosesAndOpens();
    void stalledDeviceIsToldAndResumes_data() { hostedOrNot(); }
    void stalledDeviceIsToldAndResumes();
    void refusingDeviceIsTriedAgain();
    void deviceGoneAndBack_data() { hostedOrNot(); }
    void deviceGoneAndBack();
    void quitClosesTheDeviceFirst_data() { hostedOrNot(); }
    void quitClosesTheDeviceFirst();
    void quitWhileTheDeviceStalls_data() { hostedOrNot(); }
    void quitWhileTheDeviceStalls();

  private:
    void hostedOrNot();
    // The program with the real device link and the library (in this process or hosted) behind
    // a tracing one, paused with the game loaded, its output switched on and sending.
    void start(bool hosted, const char *game);
    // The frames appended to the driver's record since the last call.
    QByteArray newFrames();
    void tick(int times = 1);

    std::unique_ptr<TempFolder> folder_;
    QString record_;
    qint64 recordRead_ = 0;
    std::shared_ptr<SimLibrary> bound_;
    std::unique_ptr<ExitWatch> library_;
    PictureLog pictures_;
    FakeOpenDialog dialog_;
    FakeInfoBox infoBox_;
    std::unique_ptr<Program> run_;
};

void DeviceDriverTest::hostedOrNot() {
    QTest::addColumn<bool>("hosted");
    QTest::newRow("in-process") << false;
#if defined(WIN32_BIN)
    QTest::newRow("32-bit DLL in the host") << true;
#endif
}

void DeviceDriverTest::initTestCase() {
    folder_ = std::make_unique<TempFolder>();
    record_ = QString::fromStdString(*folder_ / "frames.bin");
    const std::string driver = windowsPath(GLOWTILE_BIN_DIR "/gtusb0.sys").toStdString();
    std::string why = gtusb::installService(driver, windowsPath(record_).toStdString());
    QVERIFY2(why.empty(), why.c_str());
    why = gtusb::startService();
    QVERIFY2(why.empty(), why.c_str());
}

void DeviceDriverTest::cleanupTestCase() {
    gtusb::stopService();
    gtusb::removeService();
    folder_.reset();
}

void DeviceDriverTest::cleanup() {
    // A test that failed half-way leaves the driver as every test finds it, first of all
    // answering what it holds: the end of the run waits for a request under way.
    gtusb::setMode(GTUSB_MODE_NORMAL);
    if (!gtusb::counts())
        gtusb::startService();
    run_.reset();
    library_.reset();
    bound_.reset();
    pictures_.pictures.clear();
}

void DeviceDriverTest::start(bool hosted, const char *game) {
    LibraryBinding binding = failure(std::string("no 32-bit build given"));
    if (!hosted) {
        binding = bindSimLibrary(GLOWTILE_BIN_DIR);
    } else {
#if defined(WIN32_BIN)
        const Expected<HostSettings, std::string> settings = defaultHostSettings(WIN32_BIN);
        QVERIFY2(settings, settings.errorOrEmpty().c_str());
        binding = bindHostedLibrary(WIN32_BIN "/GlowTileSimDll.dll", *settings);
#endif
    }
    QVERIFY2(binding, binding.errorOrEmpty().c_str());
    QCOMPARE(binding->hosted, hosted);
    bound_ = binding->library;
    library_ = std::make_unique<ExitWatch>(*bound_);
    run_ = std::make_unique<Program>(*library_,
                                     ProgramParts{.openDialog = &dialog_, .infoBox = &infoBox_});
    // No tick but the test's own.
    run_->session().pause();
    run_->session().addOutput(pictures_);
    run_->start(std::string(GLOWTILE_BIN_DIR "/games/") + game);
    QVERIFY(run_->session().simHandle() != 0);
    run_->window().toggleDeviceOutput();
    QTRY_COMPARE_WITH_TIMEOUT(run_->deviceOutput().state(), OutputState::Sending, kWaitMs);
    newFrames();
}

QByteArray DeviceDriverTest::newFrames() {
    QFile file(record_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    const QByteArray added = all.mid(recordRead_);
    recordRead_ = all.size();
    return added;
}

void DeviceDriverTest::tick(int times) {
    for (int i = 0; i < times; ++i)
        run_->session().tick();
}

// The script's frames, byte for byte as the Linux program sends them, each with its
// end-of-frame and nothing refused.
void DeviceDriverTest::framesAsOnEveryPlatform() {
    QFETCH(bool, hosted);
    QByteArray all;
    for (const device_script::Part &part : device_script::kParts) {
        start(hosted, part.game);
        if (QTest::currentTestFailed())
            return;
        const GtUsbCounts before = driverCounts();
        const std::size_t first = pictures_.pictures.size();
        device_script::play(*run_, part);
        const std::vector<Picture> shown(pictures_.pictures.begin() + qsizetype(first),
                                         pictures_.pictures.end());
        QCOMPARE(int(shown.size()), part.ticks);
        const QByteArray frames = newFrames();
        QCOMPARE(frames, device_script::packed(shown));
        const GtUsbCounts after = driverCounts();
        QCOMPARE(after.frames - before.frames, std::uint32_t(part.ticks));
        QCOMPARE(after.endOfFrames - before.endOfFrames, std::uint32_t(part.ticks));
        QCOMPARE(after.refusedRequests, before.refusedRequests);
        QCOMPARE(run_->deviceOutput().skippedPictures(), std::uint64_t(0));
        all += frames;
        run_.reset();
        pictures_.pictures.clear();
    }
    const QByteArray expected = device_script::expectedFrames(GLOWTILE_SOURCE_DIR);
    QVERIFY(!expected.isEmpty());
    QVERIFY2(all == expected, "the frames differ from the Linux program's");
}

// Off closes the device; on opens it again, and it gets nothing until the next new picture.
void DeviceDriverTest::toggleClosesAndOpens() {
    QFETCH(bool, hosted);
    start(hosted, "demo.gtbin");
    if (QTest::currentTestFailed())
        return;
    const GtUsbCounts before = driverCounts();
    QCOMPARE(before.openNow, 1u);
    run_->window().toggleDeviceOutput();
    QTRY_COMPARE_WITH_TIMEOUT(driverCounts().openNow, 0u, kWaitMs);
    tick(3);
    run_->deviceOutput().waitUntilIdle();
    QCOMPARE(newFrames().size(), 0);

    run_->window().toggleDeviceOutput();
    QTRY_COMPARE_WITH_TIMEOUT(run_->deviceOutput().state(), OutputState::Sending, kWaitMs);
    const GtUsbCounts reopened = driverCounts();
    QCOMPARE(reopened.opens, before.opens + 1);
    QCOMPARE(reopened.openNow, 1u);
    QCOMPARE(reopened.frames, before.frames);
    tick();
    run_->deviceOutput().waitUntilIdle();
    QCOMPARE(newFrames(), device_script::packed({pictures_.pictures.back()}));
}

// A driver that holds a request past the limit: the ticks go on and the panel follows, the
// request is cancelled and the output says so in the Linux program's words, then opens the
// device again about once a second with no click; once the driver answers again the newest
// picture arrives.
void DeviceDriverTest::stalledDeviceIsToldAndResumes() {
    QFETCH(bool, hosted);
    start(hosted, "demo.gtbin");
    if (QTest::currentTestFailed())
        return;
    const GtUsbCounts before = driverCounts();
    QVERIFY(gtusb::setMode(GTUSB_MODE_STALL).empty());
    constexpr int kTicksWhileHeld = 10;
    const std::uint64_t steps = run_->session().steps();
    tick(kTicksWhileHeld);
    QVERIFY(run_->session().steps() >= steps + kTicksWhileHeld);
    const Picture &newest = pictures_.pictures.back();
    for (std::size_t i = 0; i < newest.size(); ++i)
        QCOMPARE(run_->window().panel().ledRed[i], ledRed(newest[i]));

    // Ticking on: each time the device is open again the next picture is held again, so the
    // words come back however late this thread looks.
    QTRY_COMPARE_WITH_TIMEOUT(
        (tick(), QString::fromStdString(run_->deviceOutput().stateText())),
        QStringLiteral("waiting for the device: the device did not answer within 1000 ms"),
        kWaitMs);
    const GtUsbCounts stalled = driverCounts();
    QVERIFY(stalled.cancelled > before.cancelled);
    QCOMPARE(stalled.frames, before.frames);
    QCOMPARE(run_->deviceOutput().sentPictures(), std::uint64_t(0));

    QVERIFY(gtusb::setMode(GTUSB_MODE_NORMAL).empty());
    QTRY_VERIFY_WITH_TIMEOUT(
        (tick(), run_->deviceOutput().waitUntilIdle(), run_->deviceOutput().sentPictures() > 0),
        kWaitMs);
    QCOMPARE(newFrames().right(kFrameBytes), device_script::packed({pictures_.pictures.back()}));
    const GtUsbCounts resumed = driverCounts();
    QVERIFY(resumed.opens > before.opens);
    QCOMPARE(resumed.held, 0u);
    QCOMPARE(resumed.refusedRequests, before.refusedRequests);
    QCOMPARE(run_->deviceOutput().state(), OutputState::Sending);
}

// A driver that refuses: the output says so, waits, and sends again once it is served.
void DeviceDriverTest::refusingDeviceIsTriedAgain() {
    start(false, "demo.gtbin");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(gtusb::setMode(GTUSB_MODE_REFUSE).empty());
    tick();
    // Idle once the request failed and the device was closed; the next open is a second away.
    run_->deviceOutput().waitUntilIdle();
    QCOMPARE(QString::fromStdString(run_->deviceOutput().stateText()),
             QStringLiteral("waiting for the device: the device refused (status 21)"));
    QCOMPARE(newFrames().size(), 0);

    QVERIFY(gtusb::setMode(GTUSB_MODE_NORMAL).empty());
    // Wine hands out a handle even for an open the driver refused, and the driver then refuses
    // its requests: the output may need another round before one is granted.
    const std::uint64_t sent = run_->deviceOutput().sentPictures();
    QTRY_VERIFY_WITH_TIMEOUT(
        (tick(), run_->deviceOutput().waitUntilIdle(), run_->deviceOutput().sentPictures() > sent),
        kWaitMs);
    QCOMPARE(newFrames().right(kFrameBytes), device_script::packed({pictures_.pictures.back()}));
}

// The service stopped while the program holds the device: the next request fails, the output
// says why and waits, the game goes on; once the service runs again the output opens the
// device anew with no click and the newest picture arrives.
void DeviceDriverTest::deviceGoneAndBack() {
    QFETCH(bool, hosted);
    start(hosted, "demo.gtbin");
    if (QTest::currentTestFailed())
        return;
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(run_->deviceOutput().sentPictures(), std::uint64_t(1), kWaitMs);
    const std::string stopped = gtusb::stopService();
    QVERIFY2(stopped.empty(), stopped.c_str());

    tick();
    QTRY_COMPARE_WITH_TIMEOUT(run_->deviceOutput().state(), OutputState::WaitingForDevice, kWaitMs);
    QCOMPARE(run_->deviceOutput().skippedPictures(), std::uint64_t(1));
    // Then the opens tried about once a second.
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(run_->deviceOutput().stateText()),
                              QStringLiteral("waiting for the device: no device at \\\\.\\GtUsb0"),
                              kWaitMs);
    const std::uint64_t steps = run_->session().steps();
    tick(5);
    QVERIFY(run_->session().steps() >= steps + 5);

    const std::string started = gtusb::startService();
    QVERIFY2(started.empty(), started.c_str());
    QTRY_COMPARE_WITH_TIMEOUT(run_->deviceOutput().state(), OutputState::Sending, kWaitMs);
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(run_->deviceOutput().sentPictures(), std::uint64_t(2), kWaitMs);
    QCOMPARE(newFrames().right(kFrameBytes), device_script::packed({pictures_.pictures.back()}));
    const GtUsbCounts counts = driverCounts();
    QCOMPARE(counts.opens, 1u);
    QCOMPARE(counts.frames, 1u);
    QCOMPARE(counts.refusedRequests, 0u);
}

// File/Quit with the device open: the device is closed before the game is ended.
void DeviceDriverTest::quitClosesTheDeviceFirst() {
    QFETCH(bool, hosted);
    start(hosted, "demo.gtbin");
    if (QTest::currentTestFailed())
        return;
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(run_->deviceOutput().sentPictures(), std::uint64_t(1), kWaitMs);
    QCOMPARE(driverCounts().openNow, 1u);
    run_->window().quit();
    QTRY_VERIFY_WITH_TIMEOUT(library_->deviceOpenAtExit.has_value(), kWaitMs);
    QCOMPARE(*library_->deviceOpenAtExit, false);
    QCOMPARE(driverCounts().openNow, 0u);
}

// File/Quit while the driver holds a request: the request is cut short, the device is closed
// before the game is ended, and the program can end.
void DeviceDriverTest::quitWhileTheDeviceStalls() {
    QFETCH(bool, hosted);
    start(hosted, "demo.gtbin");
    if (QTest::currentTestFailed())
        return;
    const GtUsbCounts before = driverCounts();
    QVERIFY(gtusb::setMode(GTUSB_MODE_STALL).empty());
    QTRY_VERIFY_WITH_TIMEOUT((tick(), driverCounts().held == 1), kWaitMs);

    DriverRescue rescue(kRescueAfter);
    run_->window().quit();
    QTRY_VERIFY_WITH_TIMEOUT(library_->deviceOpenAtExit.has_value(), kWaitMs);
    QVERIFY2(!rescue.stop(), "the closing waited for the driver to answer");
    QCOMPARE(*library_->deviceOpenAtExit, false);
    const GtUsbCounts after = driverCounts();
    QCOMPARE(after.openNow, 0u);
    QCOMPARE(after.held, 0u);
    QVERIFY(after.cancelled > before.cancelled);
}

QTEST_MAIN(DeviceDriverTest)
#include "device_driver_test.moc"
