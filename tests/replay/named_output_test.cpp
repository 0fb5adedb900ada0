// SPDX-License-Identifier: MIT
// Files named on the command line: what they may replace and what they leave alone, and a
// write that fails keeps nothing.
#include "frontend/replay/named_output.h"
#include "tests/support/case_rows.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

const std::string kVictim = "victim's own";

// What stands at the output's name "out" before the write; "game.gtbin" is the run's input.
struct Case {
    const char *name;
    std::function<void(const TempFolder &)> place;
    const char *refusal; // part of the error, or nullptr when the output is written
};

const Case kCases[] = {
    {"a free name", [](const TempFolder &) {}, nullptr},
    {"an earlier output of its kind",
     [](const TempFolder &f) { f.write("out", std::string("GIF89a old")); }, nullptr},
    {"an empty file", [](const TempFolder &f) { f.write("out", std::string()); }, nullptr},
    {"a file of another kind",
     [](const TempFolder &f) { f.write("out", std::string("GTBN game")); }, "is not a GIF"},
    {"a folder", [](const TempFolder &f) { std::filesystem::create_directory(f / "out"); },
     "is a folder"},
    // The input under another name is refused even when it looks like an output.
    {"a hard link to the input",
     [](const TempFolder &f) {
         f.write("game.gtbin", std::string("GIF8 looks like one"));
         std::filesystem::create_hard_link(f / "game.gtbin", f / "out");
     },
     "which this run reads"},
#ifndef _WIN32 // links and FIFOs need a privilege, or do not exist, on Windows
    {"a link to another's file",
     [](const TempFolder &f) {
         f.write("victim", kVictim);
         std::filesystem::create_symlink(f / "victim", f / "out");
     },
     "is a link"},
    {"a link to nowhere",
     [](const TempFolder &f) { std::filesystem::create_symlink(f / "nowhere", f / "out"); },
     "is a link"},
    {"a FIFO", [](const TempFolder &f) { mkfifo((f / "out").c_str(), 0600); },
     "not a regular file"},
#endif
};

QByteArray contents(const std::string &path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class NamedOutputTest : public QObject {
    Q_OBJECT
  private slots:
    void replacesOnlyItsOwnKind_data() { addCaseRows(kCases); }
    void replacesOnlyItsOwnKind() {
        const Case &c = currentCase(kCases);
        const TempFolder folder;
        c.place(folder);
        const QString out = QString::fromStdString(folder / "out");
        const QStringList inputs{QString::fromStdString(folder / "game.gtbin")};
        const std::filesystem::file_status before = std::filesystem::symlink_status(folder / "out");
        const Expected<void, QString> written =
            writeNamedOutput(out, kGifOutput, QByteArrayLiteral("GIF89a new"), inputs);
        if (!c.refusal) {
            QVERIFY2(written, qPrintable(written.errorOrEmpty()));
            QCOMPARE(contents(folder / "out"), QByteArrayLiteral("GIF89a new"));
            return;
        }
        QVERIFY(!written);
        QVERIFY2(written.error().contains(QLatin1String(c.refusal)) &&
                     written.error().contains(QDir::toNativeSeparators(out)),
                 qPrintable(written.error()));
        QCOMPARE(std::filesystem::symlink_status(folder / "out").type(), before.type());
        if (std::filesystem::exists(folder / "victim"))
            QCOMPARE(contents(folder / "victim").toStdString(), kVictim);
        if (std::filesystem::exists(folder / "game.gtbin"))
            QCOMPARE(contents(folder / "game.gtbin"), QByteArrayLiteral("GIF8 looks like one"));
    }

    // A full disk, or a file deleted while it is written, keeps no part of it.
    void aFailedWriteKeepsNothing() {
        const TempFolder folder;
        const QString out = QString::fromStdString(folder / "frame.png");
        const QByteArray png = QByteArrayLiteral("\x89PNG") + QByteArray(4000, 'x');
        FullDisk full(1000);
        const Expected<void, QString> written = writeNamedOutput(out, kPngOutput, png, {}, full);
        QVERIFY(!written);
        QVERIFY2(written.error().contains(QLatin1String("no space left")) &&
                     written.error().contains(
                         QDir::toNativeSeparators(QString::fromStdString(folder.path()))),
                 qPrintable(written.error()));
        QVERIFY(!std::filesystem::exists(folder / "frame.png"));

#ifndef _WIN32 // Windows deletes no file while it is open for writing
        FullDisk roomy(1 << 20);
        roomy.beforeFirstWrite = [&](NewFile &) { std::filesystem::remove(folder / "frame.png"); };
        const Expected<void, QString> deleted = writeNamedOutput(out, kPngOutput, png, {}, roomy);
        QVERIFY(!deleted);
        QVERIFY2(deleted.error().contains(QLatin1String("deleted")), qPrintable(deleted.error()));
        QVERIFY(!std::filesystem::exists(folder / "frame.png"));
#endif
    }
};

QTEST_GUILESS_MAIN(NamedOutputTest)
#include "named_output_test.moc"
