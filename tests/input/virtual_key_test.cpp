// SPDX-License-Identifier: MIT
// Windows virtual-key codes from synthesised Qt key events, with and without native scan codes.
#include "frontend/input/virtual_key.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

namespace {

// Builds Qt key events by hand and checks the Windows virtual-key code worked out for them. One
// table uses events without native data, where the key, its text and the keypad flag are all there
// is. The other adds scan codes and native codes and shows, for each platform scheme, which source
// decides. The last tests cover the choice of scheme from the platform's name and its use when no
// scheme is passed. An event without a code is written as -1, which no 16-bit code can equal.
constexpr int kNone = -1;

// X keycodes (evdev + 8) of a few keys.
constexpr quint32 kX1 = 10, kX7 = 16, kX9 = 18, kX0 = 19, kXA = 38, kXQ = 24, kXIso = 94,
                  kXKeypad7 = 79;

// Folds "no code" into the int result, so one column can hold both kinds of expectation and a
// failure prints a plain number.
int codeOf(const QKeyEvent &event, NativeKeyScheme scheme) {
    const std::optional<std::uint16_t> code = windowsVirtualKey(event, scheme);
    return code ? int(*code) : kNone;
}

} // namespace

class VirtualKeyTest : public QObject {
    Q_OBJECT
  private slots:
    void fromKey_data();
    void fromKey();
    void fromNativeData_data();
    void fromNativeData();
    void schemeOfPlatform_data();
    void schemeOfPlatform();
    void usesTheRunningPlatform();
};

// Without native data only key() and the keypad flag count.
void VirtualKeyTest::fromKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;

    QTest::newRow("a") << int(Qt::Key_A) << none << "a" << 0x41;
    // The enumerator is converted because a value must have exactly the type declared for its
    // column.
    QTest::newRow("Shift+A") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "A"
                             << 0x41;
    QTest::newRow("Caps Lock A") << int(Qt::Key_A) << none << "A" << 0x41;
    // With Ctrl held the text is a control character, so the letter has to come from key().
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << "\x17" << 0x57;
    QTest::newRow("Alt+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::AltModifier) << "w"
                           << 0x57;
    QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << (Qt::ControlModifier | Qt::ShiftModifier)
                                  << "\x1a" << 0x5A;

    QTest::newRow("top-row 0") << int(Qt::Key_0) << none << "0" << 0x30;
    QTest::newRow("top-row 9") << int(Qt::Key_9) << none << "9" << 0x39;
    // With no scan code a US layout is assumed, so the shifted symbol leads back to its digit: "!"
    // to 1, ")" to 0 and "*" to 8.
    QTest::newRow("Shift+1, US") << int(Qt::Key_Exclam) << none << "!" << 0x31;
    QTest::newRow("Shift+0, US") << int(Qt::Key_ParenRight) << none << ")" << 0x30;
    QTest::newRow("Shift+8, US") << int(Qt::Key_Asterisk) << none << "*" << 0x38;

    // The keypad flag moves the digits to their own range, 0x60 plus the digit, so 9 becomes 0x69
    // and not the top row's 0x39.
    QTest::newRow("keypad 0") << int(Qt::Key_0) << keypad << "0" << 0x60;
    QTest::newRow("keypad 9") << int(Qt::Key_9) << keypad << "9" << 0x69;
    // The same Qt key without the flag is Shift+8 in the row above, 0x38. The flag must therefore
    // be looked at before the symbol.
    QTest::newRow("keypad *") << int(Qt::Key_Asterisk) << keypad << "*" << 0x6A;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << keypad << "+" << 0x6B;
    QTest::newRow("keypad -") << int(Qt::Key_Minus) << keypad << "-" << 0x6D;
    QTest::newRow("keypad .") << int(Qt::Key_Period) << keypad << "." << 0x6E;
    // Some layouts type a comma on this key. It is the same key as the one with the point, so the
    // code is the same.
    QTest::newRow("keypad decimal comma") << int(Qt::Key_Comma) << keypad << "," << 0x6E;
    QTest::newRow("keypad /") << int(Qt::Key_Slash) << keypad << "/" << 0x6F;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << "\r" << 0x0D;
    // The keypad flag is set here too, but without NumLock the key acts as Home and must give the
    // same 0x24 as the separate Home key.
    QTest::newRow("keypad 7, NumLock off") << int(Qt::Key_Home) << keypad << "" << 0x24;
    QTest::newRow("keypad 1, NumLock off") << int(Qt::Key_End) << keypad << "" << 0x23;
    QTest::newRow("keypad 8, NumLock off") << int(Qt::Key_Up) << keypad << "" << 0x26;
    QTest::newRow("keypad 0, NumLock off") << int(Qt::Key_Insert) << keypad << "" << 0x2D;
    QTest::newRow("keypad 5, NumLock off") << int(Qt::Key_Clear) << keypad << "" << 0x0C;

    // Minus and slash have keypad codes of their own, 0x6D and 0x6F. Without the flag they must
    // give the main block's codes.
    QTest::newRow("main -") << int(Qt::Key_Minus) << none << "-" << 0xBD;
    QTest::newRow("main /") << int(Qt::Key_Slash) << none << "/" << 0xBF;
    QTest::newRow("main =") << int(Qt::Key_Equal) << none << "=" << 0xBB;
    // A plus without the keypad flag is the shifted "=" key and shares its code, where the
    // keypad's plus gave 0x6B.
    QTest::newRow("Shift+=, US") << int(Qt::Key_Plus) << none << "+" << 0xBB;
    QTest::newRow("Shift+;, US") << int(Qt::Key_Colon) << none << ":" << 0xBA;

    // The keys of the second pad, and a few more everyone uses.
    QTest::newRow("End") << int(Qt::Key_End) << none << "" << 0x23;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << "" << 0x24;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << "" << 0x2D;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "\x7f" << 0x2E;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << "" << 0x25;
    QTest::newRow("Up") << int(Qt::Key_Up) << none << "" << 0x26;
    QTest::newRow("Right") << int(Qt::Key_Right) << none << "" << 0x27;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << "" << 0x28;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << "" << 0x21;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << "" << 0x22;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\b" << 0x08;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << "\r" << 0x0D;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "\t" << 0x09;
    // Qt reports Shift+Tab as a key of its own, which has to lead back to Tab, or the key would
    // change its code with Shift.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << "" << 0x09;
    QTest::newRow("Space") << int(Qt::Key_Space) << none << " " << 0x20;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "\x1b" << 0x1B;
    QTest::newRow("Shift") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier) << ""
                           << 0x10;
    QTest::newRow("Control") << int(Qt::Key_Control) << none << "" << 0x11;
    QTest::newRow("Alt") << int(Qt::Key_Alt) << none << "" << 0x12;
    QTest::newRow("Caps Lock") << int(Qt::Key_CapsLock) << none << "" << 0x14;
    QTest::newRow("Super") << int(Qt::Key_Super_L) << none << "" << 0x5B;
    QTest::newRow("Menu") << int(Qt::Key_Menu) << none << "" << 0x5D;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << "" << 0x70;
    QTest::newRow("F12") << int(Qt::Key_F12) << none << "" << 0x7B;
    // Function keys follow one another from F1 at 0x70, so F24 is 0x70 + 23, or 0x87.
    QTest::newRow("F24") << int(Qt::Key_F24) << none << "" << 0x87;

    QTest::newRow("unknown") << int(Qt::Key_unknown) << none << "" << kNone;
    QTest::newRow("no key") << 0 << none << "" << kNone;
    // Qt has function keys beyond F24 but the Windows codes do not. Counting on would give 0x88,
    // so the range has to end at F24.
    QTest::newRow("F25") << int(Qt::Key_F25) << none << "" << kNone;
    // A dead key types nothing by itself and has no US key to fall back on here, so it gets no
    // code instead of a guess.
    QTest::newRow("dead key") << int(Qt::Key_Dead_Circumflex) << none << "" << kNone;
}

void VirtualKeyTest::fromKey() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(int, expected);
    const QKeyEvent press(QEvent::KeyPress, key, modifiers, 0, 0, 0, text);
    // A release must give the same code as its press, or the input pressed by a key would not be
    // found again to let it go.
    const QKeyEvent release(QEvent::KeyRelease, key, modifiers, 0, 0, 0, text);
    QCOMPARE(codeOf(press, NativeKeyScheme::None), expected);
    QCOMPARE(codeOf(release, NativeKeyScheme::None), expected);
    // Without native data the platform's scheme must not matter.
    QCOMPARE(codeOf(press, NativeKeyScheme::Xkb), expected);
    QCOMPARE(codeOf(press, NativeKeyScheme::Windows), expected);
}

void VirtualKeyTest::fromNativeData_data() {
    QTest::addColumn<NativeKeyScheme>("scheme");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint32>("scanCode");
    // The type is quint32, so the rows write their numbers with a u suffix.
    QTest::addColumn<quint32>("nativeVirtualKey");
    QTest::addColumn<int>("expected");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const auto xkb = NativeKeyScheme::Xkb;
    const auto windows = NativeKeyScheme::Windows;

    // X11 and Wayland report the shifted symbol; the scan code still names the key.
    QTest::newRow("xkb Shift+1") << xkb << int(Qt::Key_Exclam) << shift << kX1 << 0x21u << 0x31;
    QTest::newRow("xkb Shift+9") << xkb << int(Qt::Key_ParenLeft) << shift << kX9 << 0x28u << 0x39;
    // The 0 key follows the 9 in scan codes but comes first among the digit codes, so 19 must give
    // 0x30 and not 0x3A.
    QTest::newRow("xkb Shift+0") << xkb << int(Qt::Key_ParenRight) << shift << kX0 << 0x29u << 0x30;
    // key() alone would name the slash key, 0xBF. The scan code 16 shows that it is the 7 key,
    // 0x37.
    QTest::newRow("xkb Shift+7, German /")
        << xkb << int(Qt::Key_Slash) << shift << kX7 << 0x2Fu << 0x37;
    QTest::newRow("xkb AZERTY 1 types &")
        << xkb << int(Qt::Key_Ampersand) << none << kX1 << 0x26u << 0x31;
    // The scan code is enough for the top row even when Qt could not name the symbol.
    QTest::newRow("xkb top-row 1 unknown symbol")
        << xkb << int(Qt::Key_unknown) << none << kX1 << 0u << 0x31;
    // This key has no place on a US keyboard, so its symbol "<" would point to another key. Scan
    // code 94 gives it its own code, 0xE2.
    QTest::newRow("xkb ISO extra key types <")
        << xkb << int(Qt::Key_Less) << none << kXIso << 0x3Cu << 0xE2;
    // This row and the next have the same scan code, 79, but expect 0x67 and 0x24. For the keypad
    // key() has to win, because the scan code cannot tell whether NumLock is on.
    QTest::newRow("xkb keypad 7 with its scan code")
        << xkb << int(Qt::Key_7) << Qt::KeyboardModifiers(Qt::KeypadModifier) << kXKeypad7 << 0u
        << 0x67;
    QTest::newRow("xkb keypad Home with its scan code")
        << xkb << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::KeypadModifier) << kXKeypad7 << 0u
        << 0x24;
    // Letters follow the layout, as on Windows: AZERTY's Q sits where US keyboards have A.
    QTest::newRow("xkb AZERTY Q") << xkb << int(Qt::Key_Q) << none << kXA << 0x71u << 0x51;
    // A Cyrillic letter has no virtual-key code of its own, so the scan code decides and gives the
    // letter at that place on a US keyboard: 38 is A and, in the next row, 24 is Q.
    QTest::newRow("xkb Cyrillic ef") << xkb << 0x0424 << none << kXA << 0u << 0x41;
    QTest::newRow("xkb Cyrillic short i") << xkb << 0x0419 << shift << kXQ << 0u << 0x51;
    QTest::newRow("xkb unknown key") << xkb << int(Qt::Key_unknown) << none << 200u << 0u << kNone;
    // X keycodes are evdev codes plus 8. Taking 8 from 2 would wrap round in an unsigned number,
    // so such codes have to be turned away first.
    QTest::newRow("xkb scan code below 8")
        << xkb << int(Qt::Key_unknown) << none << 2u << 0u << kNone;

    // Platforms without usable scan codes fall back on key(), here a US Shift+7.
    QTest::newRow("none AZERTY 1 types &")
        << NativeKeyScheme::None << int(Qt::Key_Ampersand) << none << kX1 << 0x26u << 0x37;
    // The scan code is the one that means 1 under xkb. With no scheme it must be ignored, even
    // though nothing else names the key.
    QTest::newRow("none unknown") << NativeKeyScheme::None << int(Qt::Key_unknown) << none << kX1
                                  << 0u << kNone;

    // Windows hands over the code itself; its scan codes for the top row are 2..11.
    QTest::newRow("windows native Shift+1")
        << windows << int(Qt::Key_Exclam) << shift << 2u << 0x31u << 0x31;
    // The scan code 0x4F does not come into it: the native code 0x61 already tells the keypad's 1
    // from the top row's.
    QTest::newRow("windows native keypad 1")
        << windows << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0x4Fu << 0x61u
        << 0x61;
    // With a native code of 0 the scan code steps in: 2 is the first key of the row, so it gives
    // 0x31.
    QTest::newRow("windows scan code of 1")
        << windows << int(Qt::Key_Exclam) << shift << 2u << 0u << 0x31;
    // The number 10 is the 9 key here but the 1 key under xkb, so a scan code means nothing
    // without its scheme.
    QTest::newRow("windows scan code 10 is 9")
        << windows << int(Qt::Key_ParenLeft) << shift << 10u << 0u << 0x39;
}

void VirtualKeyTest::fromNativeData() {
    QFETCH(NativeKeyScheme, scheme);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint32, scanCode);
    QFETCH(quint32, nativeVirtualKey);
    QFETCH(int, expected);
    // No text is passed, so these results rest on the key, the flags and the native data.
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, nativeVirtualKey, 0);
    QCOMPARE(codeOf(event, scheme), expected);
}

void VirtualKeyTest::schemeOfPlatform_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<NativeKeyScheme>("scheme");
    QTest::newRow("xcb") << "xcb" << NativeKeyScheme::Xkb;
    QTest::newRow("wayland") << "wayland" << NativeKeyScheme::Xkb;
    // Wayland's platform name can carry a suffix, so an exact comparison with "wayland" would miss
    // this one.
    QTest::newRow("wayland-egl") << "wayland-egl" << NativeKeyScheme::Xkb;
    QTest::newRow("windows") << "windows" << NativeKeyScheme::Windows;
    QTest::newRow("offscreen") << "offscreen" << NativeKeyScheme::None;
    QTest::newRow("cocoa") << "cocoa" << NativeKeyScheme::None;
    // An empty platform name must also give a scheme, and one that trusts no scan code.
    QTest::newRow("none yet") << "" << NativeKeyScheme::None;
}

void VirtualKeyTest::schemeOfPlatform() {
    QFETCH(QString, platform);
    QFETCH(NativeKeyScheme, scheme);
    QCOMPARE(nativeKeySchemeFor(platform), scheme);
}

// The offscreen platform's scan codes mean nothing, so a US layout is assumed.
void VirtualKeyTest::usesTheRunningPlatform() {
    // The expected code below holds for this platform. Under xcb the same event would give 0x31,
    // so running elsewhere should fail here, with a clear reason.
    QCOMPARE(QGuiApplication::platformName(), QLatin1String("offscreen"));
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Ampersand, Qt::NoModifier, kX1, 0, 0, "&");
    // Without a scheme argument the function goes by the running platform. It takes "&" as a US
    // Shift+7 and passes over the scan code of the 1 key.
    QCOMPARE(windowsVirtualKey(event), std::optional<std::uint16_t>(0x37));
}

// Creates an application object, which the platform name depends on.
QTEST_MAIN(VirtualKeyTest)
#include "virtual_key_test.moc"
