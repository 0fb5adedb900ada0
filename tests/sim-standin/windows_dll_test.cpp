// SPDX-License-Identifier: MIT
// The stand-in DLL as Windows loads it: exactly the seven plain export names (32-bit builds
// also keep the decorated aliases), and a game played through the functions of the DLL.
#include "simapi/glowtile_sim.h"
#include "tests/sim-standin/exported_names.h"

#include <QTest>

#include <array>
#include <set>
#include <string>

#include <windows.h>

namespace {

// The names in the loaded DLL's export table. 32-bit builds also keep the decorated aliases
// (GlowTileSimInit@4), which programs linked against the import library use.
std::set<std::string> exportedNames() {
    std::set<std::string> names;
    const HMODULE module = LoadLibraryA(LIBRARY_FILE);
    if (!module) {
        return names;
    }
    const auto *base = reinterpret_cast<const unsigned char *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto *exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + entry.VirtualAddress);
    const auto *nameOffsets = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        std::string name = reinterpret_cast<const char *>(base + nameOffsets[i]);
        if (sizeof(void *) == 4 && name.find('@') != std::string::npos) {
            name.erase(name.find('@'));
        }
        names.insert(name);
    }
    // The plain names must be there themselves, not only as aliases.
    for (const char *plain : {"GlowTileSimInit", "GlowTileSimStep", "GlowTileSimInfo"}) {
        if (!GetProcAddress(module, plain)) {
            names.insert(std::string("missing ") + plain);
        }
    }
    FreeLibrary(module);
    return names;
}

} // namespace

class WindowsDllTest : public QObject {
    Q_OBJECT
  private slots:
    void exportsTheSevenFunctionsOnly() {
        const std::set<std::string> names = exportedNames();
        QVERIFY2(names == kExportedFunctions, ("exported: " + inOneLine(names)).c_str());
    }

    // Every function called once through the DLL, with the arguments in the widths it expects: a
    // wrong calling convention would show as wrong values or a crash.
    void playsOneGame() {
        const std::string game = std::string(GAMES_DIR) + "/keys.gtbin";
        const std::uint32_t h = GlowTileSimInit(game.c_str());
        QVERIFY(h != 0);
        QCOMPARE(GlowTileSimSetKeyState(h, 0x01), 0);
        QCOMPARE(GlowTileSimSetSnesKeyState(h, 1, 0x8000), 0);
        QCOMPARE(GlowTileSimStep(h), std::uint16_t(20)); // the keys game's pace
        std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE> picture{};
        QCOMPARE(GlowTileSimGetPicture(h, picture.data()), std::uint16_t(1));
        constexpr std::size_t button1 = 3 * 26 + 2;
        constexpr std::size_t pad1B = 15 * 26 + 3;
        // The game sees button 1 and B on the second pad.
        QCOMPARE(picture[button1], std::uint8_t(15));
        QCOMPARE(picture[pad1B], std::uint8_t(15));
        std::array<char, GLOWTILE_INFO_SIZE> info{};
        QCOMPARE(GlowTileSimInfo(info.data(), static_cast<std::int32_t>(info.size())), 0);
        QVERIFY2(std::string(info.data()).find("\nloaded") != std::string::npos, info.data());
        QCOMPARE(GlowTileSimExit(h), 0);
    }
};

QTEST_APPLESS_MAIN(WindowsDllTest)
#include "windows_dll_test.moc"
