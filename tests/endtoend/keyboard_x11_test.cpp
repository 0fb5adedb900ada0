// SPDX-License-Identifier: MIT
// The keyboard end to end on a real X server: key events made by xdotool reach the Simulator
// window, the stand-in library and its keys game, whose LEDs show what the library received.
#include "app/program.h"
#include "frontend/input/auto_repeat.h"
#include "frontend/simlink/library_binding.h"
#include "tests/support/call_log_library.h"
#include "tests/support/fakes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace {

// Where the keys game draws each input bit (see standins/sim-standin/games/keys.gtasm).
constexpr int kButtonRow = 3;
constexpr std::array<int, 2> kPadRows = {9, 15};
constexpr std::array<int, 8> kButtonColumns = {2, 5, 8, 11, 14, 17, 20, 23};
// Indexed by bit number: bit 15 at the left.
constexpr std::array<int, 16> kPadColumns = {21, 20, 19, 18, 16, 15, 14, 13,
                                             11, 10, 9,  8,  6,  5,  4,  3};

constexpr std::uint8_t kLit = ledRed(15);
constexpr std::uint8_t kDark = ledRed(0);

// The bits one row of the game shows, or nothing when an LED is neither lit nor dark.
template <std::size_t N>
std::optional<unsigned> shownBits(const PanelState &panel, int row,
                                  const std::array<int, N> &columns) {
    unsigned value = 0;
    for (std::size_t bit = 0; bit < N; ++bit) {
        const std::uint8_t red = panel.ledRed[std::size_t(row * kPanelColumns + columns[bit])];
        if (red == kLit)
            value |= 1u << bit;
        else if (red != kDark)
            return std::nullopt;
    }
    return value;
}

QString hex(std::optional<unsigned> value, int digits) {
    return value ? QStringLiteral("0x%1").arg(*value, digits, 16, QLatin1Char('0'))
                 : QStringLiteral("(not a keys picture)");
}

// The game's three rows as text, so that a failed comparison shows what is lit.
QString shown(const PanelState &panel) {
    return QStringLiteral("keys %1 pad0 %2 pad1 %3")
        .arg(hex(shownBits(panel, kButtonRow, kButtonColumns), 2),
             hex(shownBits(panel, kPadRows[0], kPadColumns), 4),
             hex(shownBits(panel, kPadRows[1], kPadColumns), 4));
}

QString callText(const KeyCall &call) {
    return call.pad < 0 ? QStringLiteral("keys %1").arg(hex(call.value, 2))
                        : QStringLiteral("pad%1 %2").arg(call.pad).arg(hex(call.value, 4));
}

// The calls with runs of the same call (auto-repeated presses) taken as one.
QStringList distinctCalls(const std::vector<KeyCall> &calls) {
    QStringList texts;
    for (const KeyCall &call : calls) {
        const QString text = callText(call);
        if (texts.isEmpty() || texts.back() != text)
            texts.append(text);
    }
    return texts;
}

// The calls from the last init up to the end of step `step`, as a play straight there makes
// them: key calls made once `step` steps had run came after that tick.
QStringList callsUpTo(const std::vector<std::string> &log, std::size_t from, std::uint64_t step) {
    QStringList upTo;
    std::uint64_t steps = 0;
    for (std::size_t i = from; i < log.size(); ++i) {
        const std::string &call = log[i];
        if (call.starts_with("Steps(")) {
            const std::uint64_t n = std::stoull(call.substr(6));
            const std::uint64_t taken = std::min(n, step - steps);
            if (taken > 0)
                upTo.append(QStringLiteral("Steps(%1)").arg(taken));
            steps += taken;
            if (steps == step && taken < n)
                break;
        } else if (steps >= step && !call.starts_with("Init(")) {
            break;
        } else {
            upTo.append(QString::fromStdString(call));
        }
    }
    return upTo;
}

std::size_t lastInit(const std::vector<std::string> &log) {
    for (std::size_t i = log.size(); i > 0; --i)
        if (log[i - 1].starts_with("Init("))
            return i - 1;
    return log.size();
}

const QString kNothingShown = QStringLiteral("keys 0x00 pad0 0x0000 pad1 0x0000");

// The characters the window was sent by first presses, and the presses of keys already held.
// Under detectable auto-repeat the toolkit reports a repeat as a plain press, so the keys
// held are tracked here.
class TypedText : public QObject {
  public:
    QString text;
    int repeatedPresses = 0;

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::KeyPress) {
            if (key->isAutoRepeat() || held_.contains(key->nativeScanCode()))
                ++repeatedPresses;
            else
                text += key->text();
            held_.insert(key->nativeScanCode());
        } else if (!key->isAutoRepeat()) {
            held_.remove(key->nativeScanCode());
        }
        return false;
    }

  private:
    QSet<quint32> held_;
};

} // namespace

class KeyboardX11Test : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void heldKeysReachTheGame_data();
    void heldKeysReachTheGame();
    void unmappedKeysDoNothing();
    void heldKeyStaysHeldThroughRepeats();
    void altFOpensTheFileMenu();
    void heldKeyIsReleasedWhenAMenuOpens();
    void rewindGoesBackAndPlaysOn();

  private:
    bool xdotool(const QStringList &arguments);

    QString xdotool_;
    std::unique_ptr<CallLogLibrary> library_;
    FakeDeviceLink device_;
    FakeOpenDialog dialog_;
    FakeInfoBox infoBox_;
    TypedText typed_;
    std::unique_ptr<Program> run_;
    Simulator *window_ = nullptr;
};

// Runs xdotool and waits for it, a bounded time.
bool KeyboardX11Test::xdotool(const QStringList &arguments) {
    QProcess process;
    process.start(xdotool_, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void KeyboardX11Test::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("No X server to connect to: run under xvfb-run (the CTest test does)");
    xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool_.isEmpty())
        QSKIP("xdotool is not installed: it makes the X key events");
    QVERIFY(requestDetectableAutoRepeat());

    const LibraryBinding binding = bindSimLibrary(GLOWTILE_BIN_DIR);
    QVERIFY2(binding, binding.errorOrEmpty().c_str());
    library_ = std::make_unique<CallLogLibrary>(binding->library);
    run_ = std::make_unique<Program>(
        *library_,
        ProgramParts{.deviceLink = &device_, .openDialog = &dialog_, .infoBox = &infoBox_});
    window_ = &run_->window();
    window_->installEventFilter(&typed_);
    run_->start(GLOWTILE_BIN_DIR "/games/keys.gtbin");
    QVERIFY(run_->session().simHandle() != 0);
    QVERIFY(QTest::qWaitForWindowExposed(window_, 20000));

    // No window manager runs under xvfb-run, so the focus is given directly.
    QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QString::number(window_->winId())}));
    QTRY_VERIFY_WITH_TIMEOUT(window_->isActiveWindow(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(shown(window_->panel()), kNothingShown, 20000);
}

void KeyboardX11Test::init() {
    library_->keyCalls.clear();
    typed_.text.clear();
    typed_.repeatedPresses = 0;
}

void KeyboardX11Test::cleanup() {
    // A failed test may have left keys down; the next one starts from a released keyboard.
    if (QTest::currentTestFailed()) {
        xdotool({QStringLiteral("keyup"), QStringLiteral("1"), QStringLiteral("8"),
                 QStringLiteral("w"), QStringLiteral("s"), QStringLiteral("d"),
                 QStringLiteral("End"), QStringLiteral("Left"), QStringLiteral("Return"),
                 QStringLiteral("shift")});
        QTRY_VERIFY_WITH_TIMEOUT(run_->session().keyState() == 0 &&
                                     run_->session().snesKeyState(0) == 0 &&
                                     run_->session().snesKeyState(1) == 0,
                                 20000);
    }
}

void KeyboardX11Test::heldKeysReachTheGame_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("capsLock");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("whileHeld");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("buttons 1 and 8")
        << QStringList{"1", "8"} << false << "18"
        << "keys 0x81 pad0 0x0000 pad1 0x0000"
        << QStringList{"keys 0x01", "keys 0x81", "keys 0x80", "keys 0x00"};
    QTest::newRow("first pad W and S")
        << QStringList{"w", "s"} << false << "ws"
        << "keys 0x00 pad0 0x0c00 pad1 0x0000"
        << QStringList{"pad0 0x0800", "pad0 0x0c00", "pad0 0x0400", "pad0 0x0000"};
    QTest::newRow("second pad End")
        << QStringList{"End"} << false << ""
        << "keys 0x00 pad0 0x0000 pad1 0x8000" << QStringList{"pad1 0x8000", "pad1 0x0000"};
    QTest::newRow("second pad Left and Return")
        << QStringList{"Left", "Return"} << false << "\r"
        << "keys 0x00 pad0 0x0000 pad1 0x0210"
        << QStringList{"pad1 0x0200", "pad1 0x0210", "pad1 0x0010", "pad1 0x0000"};
    // Shift changes the character typed, not the key: still button 1.
    QTest::newRow("Shift+1") << QStringList{"shift", "1"} << false << "!"
                             << "keys 0x01 pad0 0x0000 pad1 0x0000"
                             << QStringList{"keys 0x01", "keys 0x00"};
    QTest::newRow("Caps Lock W") << QStringList{"w"} << true << "W"
                                 << "keys 0x00 pad0 0x0800 pad1 0x0000"
                                 << QStringList{"pad0 0x0800", "pad0 0x0000"};
}

void KeyboardX11Test::heldKeysReachTheGame() {
    QFETCH(QStringList, keys);
    QFETCH(bool, capsLock);
    QFETCH(QString, typed);
    QFETCH(QString, whileHeld);
    QFETCH(QStringList, calls);
    const QString capsLockKey = QStringLiteral("Caps_Lock");

    if (capsLock)
        QVERIFY(xdotool({QStringLiteral("key"), capsLockKey}));
    QVERIFY(xdotool(QStringList{QStringLiteral("keydown")} + keys));
    // The step timer runs the game by itself; its next picture shows the keys.
    QTRY_COMPARE_WITH_TIMEOUT(shown(window_->panel()), whileHeld, 20000);
    QVERIFY(xdotool(QStringList{QStringLiteral("keyup")} + keys));
    if (capsLock)
        QVERIFY(xdotool({QStringLiteral("key"), capsLockKey}));
    QTRY_COMPARE_WITH_TIMEOUT(shown(window_->panel()), kNothingShown, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(distinctCalls(library_->keyCalls), calls, 20000);
    QCOMPARE(typed_.text, typed);
}

void KeyboardX11Test::unmappedKeysDoNothing() {
    // Key 2 afterwards marks the moment the keys before it have all been handled.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("KP_1"), QStringLiteral("e"),
                     QStringLiteral("9"), QStringLiteral("space"), QStringLiteral("2")}));
    QTRY_COMPARE_WITH_TIMEOUT(distinctCalls(library_->keyCalls),
                              (QStringList{"keys 0x02", "keys 0x00"}), 20000);
    // The keypad key really arrived as the keypad's digit, not as End.
    QCOMPARE(typed_.text, QStringLiteral("1e9 2"));
}

void KeyboardX11Test::heldKeyStaysHeldThroughRepeats() {
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("d")}));
    // Real time is the point: the X server repeats a key held for longer than its delay.
    QTest::qWait(1000);
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("d")}));
    QTRY_VERIFY_WITH_TIMEOUT(!library_->keyCalls.empty() && library_->keyCalls.back().value == 0,
                             20000);

    const std::vector<KeyCall> &calls = library_->keyCalls;
    QVERIFY2(typed_.repeatedPresses >= 2, "the X server sent no repeats");
    QVERIFY(calls.size() >= 3);
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
        QCOMPARE(callText(calls[i]), QStringLiteral("pad0 0x0100"));
    QCOMPARE(callText(calls.back()), QStringLiteral("pad0 0x0000"));
}

void KeyboardX11Test::altFOpensTheFileMenu() {
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+f")}));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 20000);
    const auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menu->title(), QStringLiteral("&File"));
    QVERIFY(menu->isVisible());

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 20000);
    // F opened the menu and left no pad button pressed; keys go to the game again.
    QCOMPARE(run_->session().snesKeyState(0), std::uint16_t(0));
    library_->keyCalls.clear();
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("3")}));
    QTRY_COMPARE_WITH_TIMEOUT(distinctCalls(library_->keyCalls),
                              (QStringList{"keys 0x04", "keys 0x00"}), 20000);
}

void KeyboardX11Test::heldKeyIsReleasedWhenAMenuOpens() {
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("w")}));
    QTRY_COMPARE_WITH_TIMEOUT(shown(window_->panel()),
                              QStringLiteral("keys 0x00 pad0 0x0800 pad1 0x0000"), 20000);
    // W stays down while the menu takes the keyboard: the game must not see it held for good.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+f")}));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(shown(window_->panel()), kNothingShown, 20000);
    QCOMPARE(run_->session().snesKeyState(0), std::uint16_t(0));
    QVERIFY(!window_->panel().indicatorShown[0][4]);

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 20000);
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("w")}));
    QTRY_COMPARE_WITH_TIMEOUT(distinctCalls(library_->keyCalls),
                              (QStringList{"pad0 0x0800", "pad0 0x0000"}), 20000);
}

// Plays with keys, rewinds with ` held until the picture shows a key that was let go since,
// and lets go: the library then got exactly the calls of the play up to the step shown, then
// those of the live play.
void KeyboardX11Test::rewindGoesBackAndPlaysOn() {
    QVERIFY(window_->rewind().available());
    const std::size_t from = lastInit(library_->stepRuns());
    QVERIFY(from < library_->stepRuns().size());
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("d")}));
    QTRY_COMPARE_WITH_TIMEOUT(shown(window_->panel()),
                              QStringLiteral("keys 0x00 pad0 0x0100 pad1 0x0000"), 20000);
    const int heldAt = library_->steps;
    QTRY_VERIFY_WITH_TIMEOUT(library_->steps > heldAt + 20, 20000);
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("d")}));
    QTRY_COMPARE_WITH_TIMEOUT(shown(window_->panel()), kNothingShown, 20000);
    const int releasedAt = library_->steps;
    QTRY_VERIFY_WITH_TIMEOUT(library_->steps > releasedAt + 20, 20000);
    const std::vector<std::string> played = library_->stepRuns();

    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("grave")}));
    QTRY_VERIFY_WITH_TIMEOUT(window_->rewind().rewinding(), 20000);
    // Back to while D was held.
    QTRY_COMPARE_WITH_TIMEOUT(shown(window_->panel()),
                              QStringLiteral("keys 0x00 pad0 0x0100 pad1 0x0000"), 20000);
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("grave")}));
    QTRY_VERIFY_WITH_TIMEOUT(!window_->rewind().rewinding(), 20000);
    QVERIFY2(window_->rewind().offReason().empty(), window_->rewind().offReason().c_str());
    const std::uint64_t shownStep = run_->session().steps();
    // The live play goes on: D is no longer held.
    QTRY_COMPARE_WITH_TIMEOUT(shown(window_->panel()), kNothingShown, 20000);

    const std::vector<std::string> calls = library_->stepRuns();
    const std::size_t again = lastInit(calls);
    QVERIFY(again > from);
    QCOMPARE(calls[again - 1], std::string("Exit"));
    const QStringList expected = callsUpTo(played, from, shownStep);
    QStringList after;
    for (std::size_t i = again; i < calls.size(); ++i)
        after.append(QString::fromStdString(calls[i]));
    QCOMPARE(after.mid(0, expected.size()), expected);
    // Then the keys held now, and the steps of the live play.
    QCOMPARE(after.mid(expected.size(), 3),
             (QStringList{QStringLiteral("Keys(0)"), QStringLiteral("Pad(0,0)"),
                          QStringLiteral("Pad(1,0)")}));
    QVERIFY(after.size() > expected.size() + 3);
}

namespace {

// An open connection to the X server, or none. It is kept until the application has its own:
// the server resets when its last client leaves, and a connection made meanwhile fails.
struct XProbe {
    xcb_connection_t *connection = nullptr;
    XProbe() {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) != 0) {
            xcb_disconnect(connection);
            connection = nullptr;
        }
    }
    ~XProbe() {
        if (connection != nullptr)
            xcb_disconnect(connection);
    }
    XProbe(const XProbe &) = delete;
    XProbe &operator=(const XProbe &) = delete;
};

} // namespace

// Without an X server the xcb platform would abort the program, so the test then starts on the
// offscreen platform and skips itself.
int main(int argc, char **argv) {
    std::optional<XProbe> probe(std::in_place);
    std::vector<char *> arguments(argv, argv + argc);
    char platformOption[] = "-platform";
    char xcb[] = "xcb";
    char offscreen[] = "offscreen";
    arguments.push_back(platformOption);
    arguments.push_back(probe->connection != nullptr ? xcb : offscreen);
    int count = int(arguments.size());
    arguments.push_back(nullptr);

    QApplication app(count, arguments.data());
    probe.reset();
    KeyboardX11Test test;
    return QTest::qExec(&test, count, arguments.data());
}

#include "keyboard_x11_test.moc"
