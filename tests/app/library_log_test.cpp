// SPDX-License-Identifier: MIT
// --library-log's file: what the hosts' drains hand over reaches it whole, a later run replaces
// an earlier log, and the game it plays or a file of another kind is never replaced.
#include "app/library_log.h"
#include "frontend/simlink/host_output.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// As a host's drain hands on what the library printed.
void printed(const std::string &text) {
    HostOutputTail().take(text.data(), text.size());
}

} // namespace

class LibraryLogTest : public QObject {
    Q_OBJECT
  private slots:
    void keepsWhatTheDrainsHandOver() {
        TempFolder folder;
        const std::string path = folder / "library.log";
        for (const char *run : {"first run\n", "second run\n"}) {
            {
                auto log = LibraryLog::open(QString::fromStdString(path), {});
                QVERIFY2(log.ok(), log ? "" : qPrintable(log.error()));
                printed(run);
            }
            printed("after the log closed\n");
            const std::string kept = contents(path);
            QVERIFY2(kept.ends_with(std::string("\n") + run) && kept.starts_with("# ") &&
                         (kept.find("first run") == std::string::npos) == (run[0] == 's'),
                     kept.c_str());
        }
    }

    void neverReplacesAnythingElse() {
        TempFolder folder;
        const std::string game = folder.write("game.gtbin", "the game");
        const std::string notes = folder.write("notes.txt", "the user's notes");
        for (const std::string &path : {game, notes}) {
            auto log =
                LibraryLog::open(QString::fromStdString(path), {QString::fromStdString(game)});
            QVERIFY2(!log, qPrintable(QString::fromStdString(path)));
        }
        QCOMPARE(contents(game), std::string("the game"));
        QCOMPARE(contents(notes), std::string("the user's notes"));
    }
};

QTEST_GUILESS_MAIN(LibraryLogTest)
#include "library_log_test.moc"
