// SPDX-License-Identifier: MIT
// On Windows, a library that shows a window of its own inside GlowTileSimInit: its message loop
// lets the step timer and the user's keys in while the call runs. No call may start before it
// returns: the ticks meanwhile are dropped, the key reaches the library afterwards, and the game
// then ticks as usual.
#include "frontend/session/run_session.h"
#include "frontend/simlink/library_binding.h"
#include "tests/support/counting_timer.h"

#include <QEventLoop>
#include <QTest>

#include <windows.h>

#include <string>

namespace {

template <typename Function> Function exported(const char *name) {
    HMODULE module = GetModuleHandleA("GlowTileSimDll.dll");
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

} // namespace

class NestedCallWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void aLibrarysOwnMessageLoopStartsNoCallInsideIt() {
        const LibraryBinding binding = bindSimLibraryFile(LIBRARY_FILE);
        QVERIFY2(binding, binding.errorOrEmpty().c_str());
        using Close = void(GLOWTILE_CALL *)();
        using Count = int(GLOWTILE_CALL *)();
        using Log = const char *(GLOWTILE_CALL *)();
        const auto closeOwnWindow = exported<Close>("CloseOwnWindow");
        const auto nestedCalls = exported<Count>("NestedCalls");
        const auto calls = exported<Log>("Calls");
        QVERIFY(closeOwnWindow && nestedCalls && calls);

        CountingTimer timer;
        RunSession session(*binding->library, timer);
        int fires = 0;
        timer.fired = [&] {
            ++fires;
            if (fires == 2)
                session.keyboardKey(0x31, true); // button 1, pressed while the box is up
            if (fires == 4)
                closeOwnWindow();
        };
        session.initGame("bad.gtbin");
        QCOMPARE(fires, 4);
        QCOMPARE(nestedCalls(), 0);
        QCOMPARE(std::string(calls()), std::string("IK"));
        QCOMPARE(session.steps(), std::uint64_t(0));

        QEventLoop loop;
        timer.fired = [&] { loop.quit(); };
        loop.exec();
        QCOMPARE(std::string(calls()), std::string("IKSG"));
        session.end();
        QCOMPARE(nestedCalls(), 0);
    }
};

QTEST_GUILESS_MAIN(NestedCallWindowsTest)
#include "nested_call_windows_test.moc"
