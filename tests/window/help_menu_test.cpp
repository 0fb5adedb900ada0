// SPDX-License-Identifier: MIT
// The Help menu beyond Info: the keys and time controls as the key map has them now, and where
// the documents of the copy that runs are, which Info names too.
#include "frontend/input/key_map.h"
#include "frontend/window/help_texts.h"
#include "frontend/window/info_box.h"
#include "tests/support/simulator_fixture.h"
#include "tests/support/temp_folder.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <filesystem>

class HelpMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void theHelpMenuHoldsKeysDocumentationAndInfo() {
        SimulatorFixture f;
        Simulator &window = f.started();
        QMenu *help = nullptr;
        for (QMenu *menu : window.menuBar()->findChildren<QMenu *>())
            if (menu->title() == QStringLiteral("&Help"))
                help = menu;
        QVERIFY(help);
        QStringList names;
        for (QAction *action : help->actions())
            names << action->objectName();
        QCOMPARE(names, (QStringList{"MenuHK", "MenuHD", "MenuHI"}));

        // The key table, changed by the user, and the keys the key map never takes.
        KeyMap changed = f.session.keyMap();
        changed.assign(buttonInput(0), 'Q');
        f.session.setKeyMap(changed);
        window.menuAction("MenuHK")->trigger();
        QCOMPARE(f.infoBox.shown, 1);
        QCOMPARE(f.infoBox.title, QStringLiteral("GLOWtile-Simulator"));
        for (const char *line :
             {"Button 1: Q", "First pad Up: W", "Second pad Start: del", "Tab held: fast forward",
              "` held (left of 1): rewind", "Shift+F7: step back"})
            QVERIFY2(f.infoBox.text.contains(QString::fromUtf8(line)), qPrintable(f.infoBox.text));
    }

    // Installed (the documents' folder from the program's), a Windows release (beside the
    // program), run from a build (the source tree), or none.
    void theDocumentsAreFoundForTheCopyThatRuns() {
        const TempFolder folder;
        const auto make = [&folder](const std::string &path) {
            std::filesystem::create_directories(folder / path);
            return QString::fromStdString(folder / path);
        };
        const QString installed = make("usr/lib/glowtile-simulator");
        const QString docs = make("usr/share/doc/glowtile-simulator/docs");
        const QString release = make("release/docs");
        const QString build = make("build/bin");
        const QString sources = make("src/docs");
        const QString relative = QStringLiteral("../../share/doc/glowtile-simulator");
        const QString source = QString::fromStdString(folder / "src");
        QCOMPARE(documentationFolder(installed, relative, source), QFileInfo(docs).path());
        QCOMPARE(documentationFolder(QFileInfo(release).path(), relative, source),
                 QFileInfo(release).path());
        QCOMPARE(documentationFolder(build, relative, source), source);
        QVERIFY(documentationFolder(build, relative, QString::fromStdString(folder / "gone"))
                    .isEmpty());

        // A build's program finds its sources through the build's cache.
        folder.write("build/CMakeCache.txt",
                     "CMAKE_BUILD_TYPE:STRING=Debug\nCMAKE_HOME_DIRECTORY:INTERNAL=" +
                         source.toStdString() + "\n");
        QCOMPARE(sourceFolderOfBuild(build), source);
        QVERIFY(sourceFolderOfBuild(installed).isEmpty());

        // Info names the folder; without one it says where the documents come with.
        const char zeros[4] = {};
        const QStringList lines =
            infoText(zeros, sizeof zeros, source).split(QStringLiteral("\r\n"));
        QVERIFY2(lines.value(2).contains(QDir::toNativeSeparators(source)),
                 qPrintable(lines.value(2)));
        QVERIFY(infoText(zeros, sizeof zeros)
                    .split(QStringLiteral("\r\n"))
                    .value(2)
                    .contains(QStringLiteral("come with its sources")));
    }
};

QTEST_MAIN(HelpMenuTest)
#include "help_menu_test.moc"
