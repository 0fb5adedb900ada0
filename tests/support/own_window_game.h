// SPDX-License-Identifier: MIT
// A game for the misbehaving library that makes it show a message box of its own inside Init
// or a step, shared by the tests of the box in this process and through the host: the cases,
// the game in a folder of its own, what a listener of the library's window hears, and the
// checks of the library's log once the box is closed.
#pragma once

#include "tests/support/temp_folder.h"

#include <QString>
#include <QTest>

#include <fstream>
#include <iterator>
#include <string>

class OwnWindowGame {
  public:
    // The table's columns: the game, and the library's log up to the closed box.
    static void addCases() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("boxed");
        QTest::newRow("in Init") << "box-init-8.gtbin"
                                 << "IBb";
        QTest::newRow("in a step") << "box-step-8.gtbin"
                                   << "ISBb";
    }

    explicit OwnWindowGame(const QString &game)
        : path_(folder_.write(game.toStdString(), "game")), log_(path_ + ".log") {}

    const std::string &path() const { return path_; }
    // What the library has done so far, a letter a call.
    std::string calls() const {
        std::ifstream in(log_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The library's window came or went; what came is told with the log as it stood then.
    void hear(bool shown) {
        heard_ += shown ? "shown while the log read " + calls() + ", " : "gone";
    }

    // The box was heard of once, while it was up, and no call started inside the one that
    // showed it.
    void checkBoxClosed(const QString &boxed) const {
        const std::string log = calls();
        QCOMPARE(heard_, "shown while the log read " + boxed.chopped(1).toStdString() + ", gone");
        QVERIFY2(log.rfind(boxed.toStdString(), 0) == 0, log.c_str());
        QVERIFY2(log.find('!') == std::string::npos, log.c_str());
    }

  private:
    TempFolder folder_;
    std::string path_;
    std::string log_;
    std::string heard_;
};
