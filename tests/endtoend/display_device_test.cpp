// SPDX-License-Identifier: MIT
// The display output end to end: the Simulator window, a simulation library and the platform's
// device link talking to a real glowtile-display in a private device folder.
#include "device/platform_device_link.h"
#include "simlink/library_binding.h"
#include "tests/endtoend/recording_library.h"
#include "tests/support/fakes.h"
#include "window/simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

constexpr int kFrameBytes = GLOWTILE_PICTURE_SIZE / 2;
constexpr int kTicks = 8;

// Two LEDs per byte, the first in the high nibble; only a pixel's low four bits count.
QByteArray packed(const std::vector<Picture> &pictures) {
    QByteArray frames;
    for (const Picture &p : pictures) {
        for (std::size_t i = 0; i < p.size(); i += 2)
            frames.append(char((p[i] & 15) << 4 | (p[i + 1] & 15)));
    }
    return frames;
}

// A library with a new picture after every step and a pause after every second one, so that
// each tick sends two frames. Its pixels use all eight bits, and no two pictures are alike.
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
    for (int i = 0; i < GLOWTILE_PICTURE_SIZE; ++i)
        picture[i] = std::uint8_t(steps * 37 + i * 11);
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
} // namespace scripted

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
    void killedDeviceStopsNothing();

  private:
    // Starts glowtile-display in a fresh device folder and waits for its socket; the window
    // then comes with the real device link and the given library behind a recorder.
    void start(const SimFunctions &library, const char *game);

    std::unique_ptr<QTemporaryDir> folder_;
    QString recordPath_;
    std::unique_ptr<QProcess> standIn_;
    std::unique_ptr<RecordingLibrary> library_;
    std::unique_ptr<DeviceLink> link_;
    FakeOpenDialog dialog_;
    FakeInfoBox infoBox_;
    std::unique_ptr<Simulator> window_;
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
    // Under /tmp so the socket's path stays short whatever $TMPDIR is. The folder has mode
    // 0700, as both ends of the link demand.
    folder_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/glowtile-endtoend-XXXXXX"));
    QVERIFY(folder_->isValid());
    recordPath_ = folder_->filePath(QStringLiteral("frames.bin"));
    // The window's device link finds the stand-in's socket in the same folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder_->path()));
}

void DisplayDeviceTest::cleanup() {
    window_.reset();
    link_.reset();
    library_.reset();
    if (standIn_ && standIn_->state() != QProcess::NotRunning) {
        standIn_->kill();
        standIn_->waitForFinished(30000);
    }
    standIn_.reset();
    folder_.reset();
    QCOMPARE(int(brokenPipes), 0);
}

void DisplayDeviceTest::start(const SimFunctions &library, const char *game) {
    standIn_ = std::make_unique<QProcess>();
    standIn_->start(QStringLiteral(GLOWTILE_BIN_DIR "/glowtile-display"),
                    {QStringLiteral("--quiet"), QStringLiteral("--dir"), folder_->path(),
                     QStringLiteral("--record"), recordPath_});
    QVERIFY(standIn_->waitForStarted(30000));
    // The socket appears once the stand-in takes connections.
    const QString socket = folder_->filePath(QStringLiteral("GtUsb0"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        QFileInfo::exists(socket) || standIn_->state() == QProcess::NotRunning, "no socket", 30000);
    QVERIFY2(standIn_->state() == QProcess::Running, standIn_->readAllStandardError().constData());

    library_ = std::make_unique<RecordingLibrary>(library);
    link_ = makePlatformDeviceLink();
    window_ = std::make_unique<Simulator>(library_->table(), *link_, dialog_, infoBox_);
    window_->load(game);
    QVERIFY(window_->simHandle() != 0);
    window_->onMenuOAClick();
    QVERIFY(window_->outputHandle() != kInvalidDeviceHandle);
    // Only pictures from now on go to the device.
    library_->pictures.clear();
}

void DisplayDeviceTest::framesArriveInOrder_data() {
    QTest::addColumn<bool>("standInLibrary");
    QTest::newRow("stand-in library, demo game") << true;
    QTest::newRow("scripted library, two pictures a tick") << false;
}

void DisplayDeviceTest::framesArriveInOrder() {
    QFETCH(bool, standInLibrary);
    const LibraryBinding binding = bindSimLibrary(GLOWTILE_BIN_DIR);
    QVERIFY2(binding.ok, binding.error.c_str());
    start(standInLibrary ? binding.functions : scripted::table,
          GLOWTILE_BIN_DIR "/games/demo.gtbin");
    if (QTest::currentTestFailed())
        return;

    for (int tick = 0; tick < kTicks; ++tick)
        window_->onStepTimerTimer();
    const std::vector<Picture> sent = library_->pictures;
    if (standInLibrary)
        QVERIFY(!sent.empty());
    else
        QCOMPARE(int(sent.size()), 2 * kTicks);

    standIn_->terminate();
    QVERIFY(standIn_->waitForFinished(30000));
    QCOMPARE(standIn_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(standIn_->exitCode(), 0);
    const QString counts =
        QStringLiteral("frames %1, end-of-frames %1, refused requests 0, opens 1").arg(sent.size());
    QCOMPARE(QString::fromLatin1(standIn_->readAllStandardOutput()).trimmed(), counts);

    QFile record(recordPath_);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray frames = record.readAll();
    const QByteArray expected = packed(sent);
    QCOMPARE(frames.size(), expected.size());
    for (qsizetype at = 0; at < expected.size(); at += kFrameBytes) {
        QVERIFY2(frames.mid(at, kFrameBytes) == expected.mid(at, kFrameBytes),
                 qPrintable(QStringLiteral("frame %1 differs").arg(at / kFrameBytes)));
    }
}

void DisplayDeviceTest::killedDeviceStopsNothing() {
    const LibraryBinding binding = bindSimLibrary(GLOWTILE_BIN_DIR);
    QVERIFY2(binding.ok, binding.error.c_str());
    start(binding.functions, GLOWTILE_BIN_DIR "/games/demo.gtbin");
    if (QTest::currentTestFailed())
        return;
    for (int tick = 0; tick < kTicks / 2; ++tick)
        window_->onStepTimerTimer();

    standIn_->kill();
    QVERIFY(standIn_->waitForFinished(30000));
    QCOMPARE(standIn_->exitStatus(), QProcess::CrashExit);

    // The game goes on, and the panel still follows it.
    const int stepsBefore = library_->steps;
    library_->pictures.clear();
    for (int tick = 0; tick < kTicks; ++tick)
        window_->onStepTimerTimer();
    QVERIFY(library_->steps >= stepsBefore + kTicks);
    QVERIFY(!library_->pictures.empty());
    const Picture &last = library_->pictures.back();
    for (std::size_t i = 0; i < last.size(); ++i)
        QCOMPARE(window_->panel().ledRed[i], ledRed(last[i]));

    // Off, and on again with no device: the open fails at once and leaves no handle.
    window_->onMenuOAClick();
    QCOMPARE(window_->outputHandle(), kInvalidDeviceHandle);
    QElapsedTimer clock;
    clock.start();
    window_->onMenuOAClick();
    const qint64 elapsedMs = clock.elapsed();
    QCOMPARE(window_->outputHandle(), kInvalidDeviceHandle);
    QVERIFY(window_->menuAction("MenuOA")->isChecked());
    // Only a hang shows here: refusing a connection takes no time at all.
    QVERIFY2(elapsedMs < 5000, qPrintable(QStringLiteral("the open took %1 ms").arg(elapsedMs)));

    const int stepsAfterToggle = library_->steps;
    window_->onStepTimerTimer();
    QVERIFY(library_->steps > stepsAfterToggle);
}

QTEST_MAIN(DisplayDeviceTest)
#include "display_device_test.moc"
