// SPDX-License-Identifier: MIT
// A recording's game found nowhere: the window says where it looked, then opens the Open dialog
// in the recording's folder on the game's name; declined, nothing is opened.
#include "frontend/window/recorded_game_question.h"
#include "tests/support/fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

// Answers the box that is about to open with its button, once it shows; returns its text.
void answerTheBox(QMessageBox::StandardButton button, QString &text) {
    QTimer::singleShot(0, [button, &text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        box->button(button)->click();
    });
}

} // namespace

class RecordedGameQuestionTest : public QObject {
    Q_OBJECT

  private slots:
    void theOpenDialogAsksForTheGame() {
        FakeOpenDialog dialog;
        dialog.answers = {QStringLiteral("/elsewhere/mygame.gtbin")};
        const QStringList places{
            QStringLiteral("/home/me/games/mygame.gtbin"),
            QStringLiteral("/home/me/Pictures/GLOWtile Simulator/mygame.gtbin")};
        QString text;
        answerTheBox(QMessageBox::Open, text);
        const QString chosen =
            askForRecordedGame(dialog, nullptr, QStringLiteral("mygame.gtbin"), places);
        QCOMPARE(chosen, QStringLiteral("/elsewhere/mygame.gtbin"));
        for (const QString &place : places)
            QVERIFY2(text.contains(QDir::toNativeSeparators(place)), qPrintable(text));
        QCOMPARE(dialog.shown, 1);
        QCOMPARE(dialog.fileNameWhenShown, QStringLiteral("mygame.gtbin"));
        QCOMPARE(dialog.initialDirectoryWhenShown, QFileInfo(places.constLast()).absolutePath());

        answerTheBox(QMessageBox::Cancel, text);
        QVERIFY(
            askForRecordedGame(dialog, nullptr, QStringLiteral("mygame.gtbin"), places).isEmpty());
        QCOMPARE(dialog.shown, 1); // declined: no dialog
    }
};

QTEST_MAIN(RecordedGameQuestionTest)
#include "recorded_game_question_test.moc"
