// SPDX-License-Identifier: MIT
// The display output end to end: the Simulator window, a simulation library and the platform's
// device link talking to a real glowtile-display in a private device folder; and the output
// finding a killed, restarted or stopped device again by itself.
#include "app/program.h"
#include "frontend/device/display_output.h"
#include "frontend/device/frame.h"
#include "frontend/device/platform_device_link.h"
#include "frontend/simlink/library_binding.h"
#include "tests/endtoend/device_script.h"
#include "tests/support/call_log_library.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kFrameBytes = kLedCount / 2;
constexpr int kTicks = 8;

using device_script::packed;

// A library with a new picture after every step and a pause after every second one, so that
// each tick sends two frames. Its pixels use all eight bits, and no two frames are alike.
namespace scripted {
int steps = 0;
std::uint32_t GLOWTILE_CALL init(const char *) {
    steps = 0;
    return 5;
}
std::int32_t GLOWTILE_CALL exit(std::uint32_t) {
    return 0;
}
std::uint16_t GLOWTILE_CALL step(std::uint32_t) {
    ++steps;
    return steps % 2 == 0 ? 20 : 0;
}
std::uint16_t GLOWTILE_CALL getPicture(std::uint32_t, std::uint8_t *picture) {
    for (int i = 0; i < kLedCount; ++i)
        picture[i] = std::uint8_t(steps * 37 + i * 11);
    // The first three LEDs count the steps, so that no two frames are alike.
    for (int k = 0; k < 3; ++k)
        picture[k] = std::uint8_t(0xA0 | ((steps >> (4 * k)) & 15));
    return 1;
}
std::int32_t GLOWTILE_CALL setKeyState(std::uint32_t, std::uint8_t) {
    return 0;
}
std::int32_t GLOWTILE_CALL setSnesKeyState(std::uint32_t, std::uint8_t, std::uint16_t) {
    return 0;
}
std::int32_t GLOWTILE_CALL info(char *, std::int32_t) {
    return 0;
}
constexpr SimFunctions table{init, exit, step, getPicture, setKeyState, setSnesKeyState, info};
InProcessLibrary library{table};
} // namespace scripted

// Passes every call on and keeps the frame of the last picture the device took whole, so
// that a test can wait until the newest picture has arrived.
class WatchedLink : public DeviceLink {
  public:
    explicit WatchedLink(std::unique_ptr<DeviceLink> link) : link_(std::move(link)) {}
    DeviceHandle createFile(const char *path) override { return link_->createFile(path); }
    bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void *input,
                         std::size_t inputLength, void *output, std::size_t outputLength) override {
        const bool ok =
            link_->deviceIoControl(handle, code, input, inputLength, output, outputLength);
        const std::lock_guard lock(mutex_);
        if (ok && code == kFrameRequest) {
            const auto *bytes = static_cast<const char *>(input);
            lastFrame_ = QByteArray(bytes, qsizetype(inputLength));
        } else if (ok && code == kEndOfFrameRequest) {
            delivered_ = lastFrame_;
            ++pictures_;
        }
        return ok;
    }
    void closeHandle(DeviceHandle handle) override { link_->closeHandle(handle); }
    std::string lastError() const override { return link_->lastError(); }

    QByteArray delivered() const {
        const std::lock_guard lock(mutex_);
        return delivered_;
    }
    int pictures() const {
        const std::lock_guard lock(mutex_);
        return pictures_;
    }

  private:
    std::unique_ptr<DeviceLink> link_;
    mutable std::mutex mutex_;
    QByteArray lastFrame_;
    QByteArray delivered_;
    int pictures_ = 0;
};

Picture filled(std::uint8_t level) {
    Picture picture;
    picture.fill(level);
    return picture;
}

// Whether the frames are those of the pictures, some left out, in their order.
bool inOrderWithGaps(const QByteArray &frames, const QByteArray &pictures) {
    qsizetype at = 0;
    for (qsizetype frame = 0; frame < frames.size(); frame += kFrameBytes) {
        while (at < pictures.size() &&
               pictures.mid(at, kFrameBytes) != frames.mid(frame, kFrameBytes))
            at += kFrameBytes;
        if (at >= pictures.size())
            return false;
        at += kFrameBytes;
    }
    return true;
}

volatile std::sig_atomic_t brokenPipes = 0;
extern "C" void countBrokenPipe(int) {
    brokenPipes = brokenPipes + 1;
}

} // namespace

class DisplayDeviceTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void framesArriveInOrder_data();
    void framesArriveInOrder();
    void framesAsOnEveryPlatform();
    void killedDeviceStopsNothing();
    void lostDeviceGetsFramesAgain_data();
    void lostDeviceGetsFramesAgain();

  private:
    // Starts glowtile-display on the device folder, recording to recordFile, and waits for its
    // socket.
    void startStandIn(const QString &recordFile);
    // Starts the stand-in; the window then comes with the real device link and the given
    // library behind a recorder, its output switched on.
    void start(SimLibrary &library, const char *game);
    // Stops the stand-in and returns the counts it printed.
    QString stopStandIn();

    std::unique_ptr<TempFolder> folder_;
    QString recordPath_;
    std::unique_ptr<QProcess> standIn_;
    // The bound library, alive until the run has ended.
    std::shared_ptr<SimLibrary> bound_;
    std::unique_ptr<CallLogLibrary> library_;
    std::unique_ptr<WatchedLink> link_;
    FakeOpenDialog dialog_;
    FakeInfoBox infoBox_;
    std::unique_ptr<Program> run_;
};

void DisplayDeviceTest::initTestCase() {
    // A write to a device that went away must fail as a call, never as this signal.
    struct sigaction action {};
    action.sa_handler = countBrokenPipe;
    sigemptyset(&action.sa_mask);
    QCOMPARE(sigaction(SIGPIPE, &action, nullptr), 0);
}

void DisplayDeviceTest::init() {
    brokenPipes = 0;
    // A private folder under /tmp, as both ends of the link demand.
    folder_ = std::make_unique<TempFolder>();
    recordPath_ = QString::fromStdString(*folder_ / "frames.bin");
    // The window's device link finds the stand-in's socket in the same folder.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder_->path()));
}

void DisplayDeviceTest::cleanup() {
    run_.reset();
    link_.reset();
    library_.reset();
    bound_.reset();
    if (standIn_ && standIn_->state() != QProcess::NotRunning) {
        standIn_->kill();
        standIn_->waitForFinished(30000);
    }
    standIn_.reset();
    folder_.reset();
    QCOMPARE(int(brokenPipes), 0);
}

void DisplayDeviceTest::startStandIn(const QString &recordFile) {
    standIn_ = std::make_unique<QProcess>();
    standIn_->setReadChannel(QProcess::StandardError);
    standIn_->start(QStringLiteral(GLOWTILE_BIN_DIR "/glowtile-display"),
                    {QStringLiteral("--quiet"), QStringLiteral("--dir"),
                     QString::fromStdString(folder_->path()), QStringLiteral("--record"),
                     recordFile});
    QVERIFY(standIn_->waitForStarted(30000));
    // The socket appears once the stand-in takes connections. A killed stand-in's socket
    // stays behind until the next one replaces it, so the wait is for the listening line.
    QTRY_VERIFY2_WITH_TIMEOUT(standIn_->canReadLine() || standIn_->state() == QProcess::NotRunning,
                              "no socket", 30000);
    QVERIFY2(standIn_->state() == QProcess::Running, standIn_->readAllStandardError().constData());
}

void DisplayDeviceTest::start(SimLibrary &library, const char *game) {
    startStandIn(recordPath_);
    if (QTest::currentTestFailed())
        return;
    library_ = std::make_unique<CallLogLibrary>(library);
    link_ = std::make_unique<WatchedLink>(makePlatformDeviceLink());
    run_ = std::make_unique<Program>(
        *library_,
        ProgramParts{.deviceLink = link_.get(), .openDialog = &dialog_, .infoBox = &infoBox_});
    run_->start(game);
    QVERIFY(run_->session().simHandle() != 0);
    run_->window().toggleDeviceOutput();
    // The device is opened apart from the window's thread; meanwhile the step timer runs.
    QTRY_VERIFY_WITH_TIMEOUT(run_->deviceOutput().handle() != kInvalidDeviceHandle, 30000);
}

QString DisplayDeviceTest::stopStandIn() {
    standIn_->terminate();
    if (!standIn_->waitForFinished(30000))
        return QStringLiteral("did not stop");
    if (standIn_->exitStatus() != QProcess::NormalExit || standIn_->exitCode() != 0)
        return QStringLiteral("failed");
    return QString::fromLatin1(standIn_->readAllStandardOutput()).trimmed();
}

void DisplayDeviceTest::framesArriveInOrder_data() {
    QTest::addColumn<bool>("standInLibrary");
    QTest::newRow("stand-in library, demo game") << true;
    QTest::newRow("scripted library, two pictures a tick") << false;
}

void DisplayDeviceTest::framesArriveInOrder() {
    QFETCH(bool, standInLibrary);
    const LibraryBinding binding = bindSimLibrary(GLOWTILE_BIN_DIR);
    QVERIFY2(binding, binding.errorOrEmpty().c_str());
    bound_ = binding->library;
    start(standInLibrary ? *binding->library : scripted::library,
          GLOWTILE_BIN_DIR "/games/demo.gtbin");
    if (QTest::currentTestFailed())
        return;

    const std::size_t before = library_->pictures.size();
    for (int tick = 0; tick < kTicks; ++tick)
        run_->session().tick();
    const std::size_t made = library_->pictures.size() - before;
    if (standInLibrary)
        QVERIFY(made > 0);
    else
        QCOMPARE(int(made), 2 * kTicks);
    // The device may skip pictures it could not take in time, but the newest always arrives.
    library_->withholdPictures = true;
    const QByteArray expected = packed(library_->pictures);
    QTRY_COMPARE_WITH_TIMEOUT(link_->delivered(), expected.right(kFrameBytes), 30000);
    // The demo's pictures may repeat, so the newest may still be on its way: closing the window
    // lets a picture being sent finish, and then nothing more goes out.
    run_->window().close();

    const int delivered = link_->pictures();
    QCOMPARE(
        stopStandIn(),
        QStringLiteral("frames %1, end-of-frames %1, refused requests 0, opens 1").arg(delivered));
    QFile record(recordPath_);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray frames = record.readAll();
    QCOMPARE(frames.size(), delivered * kFrameBytes);
    QVERIFY2(inOrderWithGaps(frames, expected), "frames out of order or not the pictures'");
}

// The script that the Windows program plays on the stand-in driver: the same frames, byte for
// byte. GLOWTILE_DEVICE_SCRIPT_FRAMES=FILE writes them to FILE, to make the committed ones anew.
void DisplayDeviceTest::framesAsOnEveryPlatform() {
    startStandIn(recordPath_);
    if (QTest::currentTestFailed())
        return;
    const LibraryBinding binding = bindSimLibrary(GLOWTILE_BIN_DIR);
    QVERIFY2(binding, binding.errorOrEmpty().c_str());
    bound_ = binding->library;
    int ticks = 0;
    for (const device_script::Part &part : device_script::kParts) {
        run_ = std::make_unique<Program>(
            *bound_, ProgramParts{.openDialog = &dialog_, .infoBox = &infoBox_});
        // No tick but the script's own.
        run_->session().pause();
        run_->start(std::string(GLOWTILE_BIN_DIR "/games/") + part.game);
        run_->window().toggleDeviceOutput();
        QTRY_COMPARE_WITH_TIMEOUT(run_->deviceOutput().state(), OutputState::Sending, 30000);
        device_script::play(*run_, part);
        QCOMPARE(run_->deviceOutput().skippedPictures(), std::uint64_t(0));
        run_.reset();
        ticks += part.ticks;
    }
    QCOMPARE(stopStandIn(),
             QStringLiteral("frames %1, end-of-frames %1, refused requests 0, opens %2")
                 .arg(ticks)
                 .arg(device_script::kParts.size()));
    QFile record(recordPath_);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray frames = record.readAll();
    if (const QByteArray out = qgetenv("GLOWTILE_DEVICE_SCRIPT_FRAMES"); !out.isEmpty()) {
        QFile file(QString::fromLocal8Bit(out));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(frames) == frames.size());
    }
    QCOMPARE(frames.size(), ticks * kFrameBytes);
    QVERIFY2(frames == device_script::expectedFrames(GLOWTILE_SOURCE_DIR),
             "the frames differ from tests/endtoend/device_script.frames");
}

void DisplayDeviceTest::killedDeviceStopsNothing() {
    const LibraryBinding binding = bindSimLibrary(GLOWTILE_BIN_DIR);
    QVERIFY2(binding, binding.errorOrEmpty().c_str());
    bound_ = binding->library;
    start(*binding->library, GLOWTILE_BIN_DIR "/games/demo.gtbin");
    if (QTest::currentTestFailed())
        return;
    for (int tick = 0; tick < kTicks / 2; ++tick)
        run_->session().tick();

    standIn_->kill();
    QVERIFY(standIn_->waitForFinished(30000));
    QCOMPARE(standIn_->exitStatus(), QProcess::CrashExit);

    // The game goes on, and the panel still follows it.
    const int stepsBefore = library_->steps;
    library_->pictures.clear();
    for (int tick = 0; tick < kTicks; ++tick)
        run_->session().tick();
    QVERIFY(library_->steps >= stepsBefore + kTicks);
    QVERIFY(!library_->pictures.empty());
    const Picture &last = library_->pictures.back();
    for (std::size_t i = 0; i < last.size(); ++i)
        QCOMPARE(run_->window().panel().ledRed[i], ledRed(last[i]));

    // Off, and on again with no device: no handle, and the click returns at once.
    run_->window().toggleDeviceOutput();
    QTRY_COMPARE_WITH_TIMEOUT(run_->deviceOutput().handle(), kInvalidDeviceHandle, 30000);
    QElapsedTimer clock;
    clock.start();
    run_->window().toggleDeviceOutput();
    const qint64 elapsedMs = clock.elapsed();
    QCOMPARE(run_->deviceOutput().handle(), kInvalidDeviceHandle);
    QVERIFY(run_->window().menuAction("MenuOA")->isChecked());
    // Only a hang shows here: the click waits for nothing.
    QVERIFY2(elapsedMs < 5000, qPrintable(QStringLiteral("the open took %1 ms").arg(elapsedMs)));

    const int stepsAfterToggle = library_->steps;
    run_->session().tick();
    QVERIFY(library_->steps > stepsAfterToggle);
}

void DisplayDeviceTest::lostDeviceGetsFramesAgain_data() {
    QTest::addColumn<bool>("stopped");
    QTest::newRow("killed and restarted") << false;
    QTest::newRow("stopped and continued") << true;
}

// The output on its own, without a window: once the device is back, the next picture reaches
// it with no click.
void DisplayDeviceTest::lostDeviceGetsFramesAgain() {
    QFETCH(bool, stopped);
    startStandIn(recordPath_);
    if (QTest::currentTestFailed())
        return;
    const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
    DisplayOutput output(*link, std::chrono::milliseconds(20));
    output.toggle();
    QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, 30000);
    output.send(filled(1).data());
    QTRY_COMPARE_WITH_TIMEOUT(output.sentPictures(), std::uint64_t(1), 30000);

    const QString socket = QString::fromStdString(*folder_ / "GtUsb0");
    const qint64 pid = standIn_->processId();
    if (stopped) {
        ::kill(pid_t(pid), SIGSTOP);
    } else {
        standIn_->kill();
        QVERIFY(standIn_->waitForFinished(30000));
    }
    output.send(filled(2).data());
    QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::WaitingForDevice, 30000);
    QCOMPARE(output.skippedPictures(), std::uint64_t(1));
    const QString why = stopped ? QStringLiteral("the device did not answer within 1000 ms")
                                : QStringLiteral("nothing answers at ") + socket;
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(output.stateText()),
                              QStringLiteral("waiting for the device: ") + why, 30000);

    const QString secondRecord = QString::fromStdString(*folder_ / "again.bin");
    if (stopped)
        ::kill(pid_t(pid), SIGCONT);
    else
        startStandIn(secondRecord);
    QTRY_COMPARE_WITH_TIMEOUT(output.state(), OutputState::Sending, 30000);
    output.send(filled(3).data());
    QTRY_COMPARE_WITH_TIMEOUT(output.sentPictures(), std::uint64_t(2), 30000);
    output.shutdown();

    QFile record(stopped ? recordPath_ : secondRecord);
    const QString counts = stopStandIn();
    QVERIFY(record.open(QIODevice::ReadOnly));
    // A stopped device still reads the frame it was sent while it stood still; the picture it
    // never finished is not shown, and the newest one is.
    const QByteArray expected =
        stopped ? packed({filled(1), filled(2), filled(3)}) : packed({filled(3)});
    QCOMPARE(record.readAll(), expected);
    if (stopped)
        QVERIFY2(counts.startsWith(QStringLiteral("frames 3, end-of-frames 2, refused requests 0")),
                 qPrintable(counts));
    else
        QCOMPARE(counts, QStringLiteral("frames 1, end-of-frames 1, refused requests 0, opens 1"));
}

QTEST_MAIN(DisplayDeviceTest)
#include "display_device_test.moc"
