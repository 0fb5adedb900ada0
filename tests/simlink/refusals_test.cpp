// SPDX-License-Identifier: MIT
// Refusals that name their cause and remedy: a library's missing helper DLL by name, read from
// import tables; on POSIX a Wine without its 32-bit half and a Wine prefix that cannot be used.
#include "frontend/simlink/pe_imports.h"
#include "tests/support/temp_folder.h"

#if !defined(_WIN32)
#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/wine_prefix.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void put(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 32-bit DLL as the linker lays it out, with nothing but its import table: one section at
// address 0x1000, its bytes at 0x200 in the file.
std::vector<std::uint8_t> dllImporting(const std::vector<std::string> &names) {
    std::vector<std::uint8_t> bytes(0x400, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put(bytes, 60, 64, 4);
    put(bytes, 64, 0x4550, 4);          // PE\0\0
    put(bytes, 68, 0x014c, 2);          // i386
    put(bytes, 70, 1, 2);               // one section
    put(bytes, 84, 224, 2);             // the optional header's size
    put(bytes, 86, 0x2102, 2);          // a DLL
    put(bytes, 88, 0x10b, 2);           // PE32
    put(bytes, 88 + 92, 16, 4);         // data directories
    put(bytes, 88 + 96 + 8, 0x1000, 4); // the import table's address
    put(bytes, 88 + 96 + 12, 20 * (names.size() + 1), 4);
    const std::size_t section = 88 + 224;
    for (int i = 0; i < 6; ++i)
        bytes[section + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(".idata"[i]);
    put(bytes, section + 8, 0x200, 4);
    put(bytes, section + 12, 0x1000, 4);
    put(bytes, section + 16, 0x200, 4);
    put(bytes, section + 20, 0x200, 4);
    std::size_t name = 20 * (names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        put(bytes, 0x200 + 20 * i + 12, static_cast<std::uint32_t>(0x1000 + name), 4);
        for (char c : names[i])
            bytes[0x200 + name++] = static_cast<std::uint8_t>(c);
        ++name;
    }
    return bytes;
}

} // namespace

class RefusalsTest : public QObject {
    Q_OBJECT

  private slots:
    void importTablesAreRead() {
        const TempFolder folder;
        const std::vector<std::string> names{"KERNEL32.dll", "helper.dll", "msvcrt.dll"};
        QCOMPARE(peImportedDlls(folder.write("a.dll", dllImporting(names))), names);
        QVERIFY(peImportedDlls(folder.write("text.dll", "not a library")).empty());
        // A table that points outside the file reads as no table, whatever it claims.
        std::vector<std::uint8_t> broken = dllImporting(names);
        put(broken, 88 + 96 + 8, 0x7fff0000, 4);
        QVERIFY(peImportedDlls(folder.write("broken.dll", broken)).empty());
        QVERIFY(peImportedDlls(folder / "none.dll").empty());
    }

    // The library's helpers, and their helpers, looked for beside it, beside the program and in
    // the system's folder; only the ones found nowhere are named, with where to put them.
    void theMissingHelperIsNamed() {
        const TempFolder folder;
        std::filesystem::create_directories(folder / "lib");
        std::filesystem::create_directories(folder / "system");
        folder.write("system/kernel32.dll", dllImporting({}));
        const std::string library = folder.write(
            "lib/GlowTileSimDll.dll",
            dllImporting({"KERNEL32.dll", "api-ms-win-crt-runtime-l1-1-0.dll", "Helper.DLL"}));
        const std::vector<std::string> folders{folder / "lib", folder / "system"};

        std::vector<MissingDll> missing = missingDllsOf(library, folders);
        QCOMPARE(missing.size(), std::size_t(1));
        QCOMPARE(missing[0].name, std::string("Helper.DLL"));
        QCOMPARE(missing[0].neededBy, std::string("GlowTileSimDll.dll"));
        const QString text = QString::fromStdString(describeMissingDlls(missing, folder / "lib"));
        QVERIFY2(text.contains(QStringLiteral("Helper.DLL (which GlowTileSimDll.dll needs) is "
                                              "neither beside it")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("put Helper.DLL beside the library")));

        // The helper there (in another case), lacking one of its own.
        folder.write("lib/helper.dll", dllImporting({"kernel32.dll", "deeper.dll"}));
        missing = missingDllsOf(library, folders);
        QCOMPARE(missing.size(), std::size_t(1));
        QCOMPARE(missing[0].name, std::string("deeper.dll"));
        // Spelled as the file system has it, or as the import names it where case does not count.
        QCOMPARE(QString::fromStdString(missing[0].neededBy).toLower(),
                 QStringLiteral("helper.dll"));

        folder.write("lib/deeper.dll", dllImporting({"helper.dll"})); // a cycle ends too
        QVERIFY(missingDllsOf(library, folders).empty());
        QVERIFY(describeMissingDlls({}, folder / "lib").empty());
    }

#if !defined(_WIN32)
    // Debian's wine with wine64 but without wine32:i386: the package to install is named.
    void aWineWithoutItsThirtyTwoBitHalfIsNamed() {
        const TempFolder folder;
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::create_directories(folder / "lib/wine");
        const std::string wine = folder.write("bin/wine", "#!/bin/sh\n");
        QVERIFY(wine32Refusal(wine).empty()); // no Debian layout: nothing to tell
        folder.write("lib/wine/wine64", "");
        const QString refusal = QString::fromStdString(wine32Refusal(wine));
        QVERIFY2(refusal.contains(QStringLiteral("only its 64-bit half")), qPrintable(refusal));
        QVERIFY(refusal.contains(QStringLiteral(
            "dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386")));
        folder.write("lib/wine/wine", "");
        QVERIFY(wine32Refusal(wine).empty());
    }

    // Each prefix that Wine would refuse with no more than "chdir ... No such file or directory"
    // is refused first, naming GLOWTILE_WINEPREFIX and why the folder cannot be used.
    void aPrefixThatCannotBeUsedIsNamed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("dangling link") << "dangling"
                                       << "which does not exist";
        QTest::newRow("a file") << "file"
                                << "it is not a folder";
        QTest::newRow("a file above it") << "file above"
                                         << "above it, is not a folder";
        QTest::newRow("another user's") << "other user"
                                        << "belongs to another user";
        QTest::newRow("a folder above it that cannot be written") << "unwritable above"
                                                                  << "you cannot write in";
        QTest::newRow("new") << "new"
                             << "";
    }
    void aPrefixThatCannotBeUsedIsNamed() {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const TempFolder folder;
        std::string prefix = folder / "prefix";
        if (kind == "dangling") {
            QCOMPARE(::symlink((folder / "gone").c_str(), prefix.c_str()), 0);
        } else if (kind == "file") {
            folder.write("prefix", "");
        } else if (kind == "file above") {
            folder.write("file", "");
            prefix = folder / "file/deeper/prefix";
        } else if (kind == "other user") {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            std::filesystem::create_directories(prefix);
            QCOMPARE(::chown(prefix.c_str(), 65534, 65534), 0);
        } else if (kind == "unwritable above") {
            if (::geteuid() == 0)
                QSKIP("root writes in any folder");
            std::filesystem::create_directories(folder / "locked");
            ::chmod((folder / "locked").c_str(), 0500);
            prefix = folder / "locked/sub/prefix";
        } else {
            prefix = folder / "a/b/prefix";
        }
        ::setenv("GLOWTILE_WINEPREFIX", prefix.c_str(), 1);
        const QString refusal = QString::fromStdString(winePrefixFolderRefusal(prefix));
        // Also what the binding says, before any Wine starts.
        const Expected<HostSettings, std::string> settings = defaultHostSettings(BIN_DIR);
        ::unsetenv("GLOWTILE_WINEPREFIX");
        ::chmod((folder / "locked").c_str(), 0700);
        if (says.isEmpty()) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QVERIFY(std::filesystem::is_directory(prefix)); // made, the folders above it too
            return;
        }
        QVERIFY2(refusal.contains(says), qPrintable(refusal));
        QVERIFY(refusal.contains(QString::fromStdString(prefix)));
        QVERIFY(refusal.contains(QStringLiteral("set GLOWTILE_WINEPREFIX to")));
        // Where the host was built and Wine is there: the binding refuses with the same words.
        if (std::filesystem::exists(BIN_DIR "/glowtile-simhost.exe") && !settings.ok() &&
            !QString::fromStdString(settings.error()).contains(QStringLiteral("wine")))
            QVERIFY2(QString::fromStdString(settings.error()).contains(says),
                     settings.error().c_str());
    }
#endif
};

QTEST_GUILESS_MAIN(RefusalsTest)
#include "refusals_test.moc"
