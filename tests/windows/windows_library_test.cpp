// SPDX-License-Identifier: MIT
// What a Windows library is given: its own DLLs from its own folder, never one planted in the
// current folder (which Open makes the game's), and game paths it can open whatever their
// characters, with backslashes. In this process and through the 32-bit host alike.
#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/library_binding.h"
#include "frontend/simlink/windows_paths.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QTest>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace {

// The library of this test, bound in this process or through the host.
LibraryBinding bindDependent(bool hosted) {
    if (!hosted)
        return bindSimLibrary(DEPENDENT_DIR);
    const Expected<HostSettings, std::string> settings = defaultHostSettings(WIN32_BIN);
    if (!settings)
        return failure(settings.error());
    return bindHostedLibrary(WIN32_BIN "/test-libraries/dependent/GlowTileSimDll.dll", *settings);
}

QString infoOf(SimLibrary &sim) {
    char text[GLOWTILE_INFO_SIZE] = {};
    sim.info(text, GLOWTILE_INFO_SIZE);
    return QString::fromUtf8(text);
}

} // namespace

class WindowsLibraryTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { keepCurrentFolderOutOfDllSearch(); }

    // First, while no helper is loaded yet: a load by bare name does not look in the current
    // folder either.
    void aLoadByNameSkipsTheCurrentFolder() {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(PLANTED_DIR));
        const HMODULE found = LoadLibraryW(L"glowtile_search_helper.dll");
        QDir::setCurrent(before);
        QVERIFY(!found);
    }

    void theLibrarysOwnDllsComeFromItsFolder_data() {
        QTest::addColumn<bool>("hosted");
        QTest::newRow("in-process") << false;
#if defined(WIN32_BIN)
        QTest::newRow("host") << true;
#endif
    }
    void theLibrarysOwnDllsComeFromItsFolder() {
        QFETCH(bool, hosted);
        const QString before = QDir::currentPath();
        // The host inherits the current folder, as it would a game's.
        QVERIFY(QDir::setCurrent(hosted ? WIN32_BIN "/test-libraries/planted" : PLANTED_DIR));
        const LibraryBinding binding = bindDependent(hosted);
        QDir::setCurrent(before);
        QVERIFY2(binding, binding.errorOrEmpty().c_str());
        binding->library->init("");
        const QString info = infoOf(*binding->library);
        QVERIFY2(info.startsWith("helper=beside the library "), qPrintable(info));
    }

    void gamePathsReachTheLibraryAsItCanOpenThem_data() {
        QTest::addColumn<bool>("hosted");
        QTest::addColumn<QString>("folder");
        for (const bool hosted : {false, true}) {
#if !defined(WIN32_BIN)
            if (hosted)
                continue;
#endif
            const char *how = hosted ? "host" : "in-process";
            QTest::addRow("%s, plain", how) << hosted << QStringLiteral("games");
            QTest::addRow("%s, in the code page", how) << hosted << QStringLiteral("caf\u00e9");
            QTest::addRow("%s, outside it", how) << hosted << QStringLiteral("日本語");
        }
    }
    void gamePathsReachTheLibraryAsItCanOpenThem() {
        QFETCH(bool, hosted);
        QFETCH(QString, folder);
        const TempFolder temp;
        const std::filesystem::path games =
            std::filesystem::path(wideFromUtf8(temp.path())) / folder.toStdWString();
        std::filesystem::create_directory(games);
        std::ofstream(games / L"game.gtbin") << "game";
        // As Qt spells it, with forward slashes; the library is to get Windows' own.
        const std::string path =
            QDir::fromNativeSeparators(QString::fromStdWString((games / L"game.gtbin").wstring()))
                .toStdString();
        const LibraryBinding binding = bindDependent(hosted);
        QVERIFY2(binding, binding.errorOrEmpty().c_str());
        QVERIFY(binding->library->init(path.c_str()));
        const QString info = infoOf(*binding->library);
        QVERIFY2(info.contains(" opened=1 "), qPrintable(info));
        const QString handed = info.mid(info.indexOf(" path=") + 6);
        QVERIFY2(!handed.contains('/') && !handed.contains('?') && handed.contains('\\'),
                 qPrintable(handed));
    }
};

QTEST_GUILESS_MAIN(WindowsLibraryTest)
#include "windows_library_test.moc"
