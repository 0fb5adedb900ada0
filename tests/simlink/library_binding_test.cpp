// SPDX-License-Identifier: MIT
// Finding and binding the simulation library, and the messages when that fails.
#include "frontend/simlink/library_binding.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QTest>

class LibraryBindingTest : public QObject {
    Q_OBJECT
  private slots:
    void missingLibraryNamesEveryPlaceSearched() {
        const TempFolder empty;
        const LibraryBinding binding = bindSimLibrary(empty.path());
        QVERIFY(!binding.ok());
        // Windows may report backslashes; turning them into slashes lets one expected path serve
        // on each platform.
        const QString error = QDir::fromNativeSeparators(QString::fromStdString(binding.error()));
        QVERIFY2(error.contains("GlowTileSimDll"), qPrintable(error));
        QVERIFY2(error.contains(QString::fromStdString(empty / LIBRARY_FILE_NAME)),
                 qPrintable(error));
        QVERIFY2(error.contains("search path"), qPrintable(error));
    }

    void theCurrentDirectoryIsNeverSearched() {
        const TempFolder empty;
        const QString before = QDir::currentPath();
        // This folder holds a library that binds, as the last test shows, so a failure here means
        // the current directory was not consulted.
        QVERIFY(QDir::setCurrent(STANDIN_DIR));
        const LibraryBinding binding = bindSimLibrary(empty.path());
        // Restored before the check, because a failing QVERIFY returns from the slot at once.
        QDir::setCurrent(before);
        QVERIFY(!binding.ok());
    }

    void incompleteLibraryNamesTheMissingFunction() {
        const LibraryBinding binding = bindSimLibrary(INCOMPLETE_DIR);
        QVERIFY(!binding.ok());
        const QString error = QDir::fromNativeSeparators(QString::fromStdString(binding.error()));
        QVERIFY2(error.contains("lacks the function GlowTileSimInfo"), qPrintable(error));
        QVERIFY2(error.contains(INCOMPLETE_DIR), qPrintable(error));
#if defined(_WIN32)
        // A DLL's export table tells what it has instead.
        QVERIFY2(error.contains("; it exports GlowTileSimExit, "), qPrintable(error));
#endif
    }

#if defined(MISSING_HELPER_DIR)
    // The loader says only that a module is missing: the refusal names the helper DLL, read from
    // the library's import table, and where to put it.
    void aMissingHelperDllIsNamed() {
        const LibraryBinding binding = bindSimLibrary(MISSING_HELPER_DIR);
        QVERIFY(!binding.ok());
        const QString error = QString::fromStdString(binding.error());
        QVERIFY2(error.contains("glowtile-test-helper.dll (which GlowTileSimDll.dll needs)"),
                 qPrintable(error));
        QVERIFY2(error.contains("put glowtile-test-helper.dll beside the library"),
                 qPrintable(error));
    }
#endif

    // Last: once loaded, the library would also answer to its bare name.
    void bindsTheLibraryBesideTheExecutable() {
        const LibraryBinding binding = bindSimLibrary(STANDIN_DIR);
        QVERIFY2(binding, binding.errorOrEmpty().c_str());
        QCOMPARE(QDir::fromNativeSeparators(QString::fromStdString(binding->loadedFrom)),
                 QStringLiteral(STANDIN_DIR "/" LIBRARY_FILE_NAME));
        char info[GLOWTILE_INFO_SIZE] = {};
        binding->library->info(info, GLOWTILE_INFO_SIZE);
        QVERIFY(info[0] != 0);
        QCOMPARE(binding->library->step(0), std::uint16_t(20));
    }
};

QTEST_GUILESS_MAIN(LibraryBindingTest)
#include "library_binding_test.moc"
