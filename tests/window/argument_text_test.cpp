// SPDX-License-Identifier: MIT
// The game path taken from the command line's argument text.
#include "frontend/window/argument_text.h"

#include <QTest>

// Covers both stages between the command line and a game path: joinArguments makes one text of the
// arguments, and gamePathFromArgumentText takes the path out of such a text. The stages are tested
// apart, so no row of the table passes through the joining.
class ArgumentTextTest : public QObject {
    Q_OBJECT
  private slots:
    void gamePath_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "games/demo.gtbin"
                               << "games/demo.gtbin";
        QTest::newRow("spaces trimmed") << "  a b.gtbin   "
                                        << "a b.gtbin";
        QTest::newRow("tabs stay") << "\ta.gtbin\t"
                                   << "\ta.gtbin\t";
        QTest::newRow("quoted") << "\"my game.gtbin\""
                                << "my game.gtbin";
        QTest::newRow("after closing quote dropped") << " \"a.gtbin\" -x y"
                                                     << "a.gtbin";
        // Quotes delimit the path only when the trimmed text begins with one; further in they are
        // ordinary characters.
        QTest::newRow("inner quotes kept") << "a\"b\"c"
                                           << "a\"b\"c";
        QTest::newRow("no closing quote") << " \"a b "
                                          << "\"a b";
        QTest::newRow("two quotes") << "\"\""
                                    << "";
        QTest::newRow("spaces only") << "   "
                                     << "";
        // The one quote cannot close itself, so it stays as the path, whereas two quotes enclose
        // an empty path.
        QTest::newRow("lone quote") << "\""
                                    << "\"";
    }
    void gamePath() {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QCOMPARE(QString::fromStdString(gamePathFromArgumentText(text.toStdString())), path);
    }

    void joinsArgumentsWithSingleSpaces() {
        // Writable arrays, because argv's type is char ** and a string literal does not convert to
        // char *.
        char program[] = "glowtile-simulator", a[] = "my", b[] = "game.gtbin", empty[] = "";
        char *twoArgs[] = {program, a, b};
        // The count includes the program's name, which is left out of the text: 3 entries give two
        // words.
        QCOMPARE(joinArguments(3, twoArgs), std::string("my game.gtbin"));
        char *none[] = {program};
        QCOMPARE(joinArguments(1, none), std::string());
        // An empty argument still makes the text non-empty ("" on a shell): no dialog then.
        char *emptyArg[] = {program, empty, a};
        QCOMPARE(joinArguments(3, emptyArg), std::string(" my"));
    }
};

QTEST_GUILESS_MAIN(ArgumentTextTest)
#include "argument_text_test.moc"
