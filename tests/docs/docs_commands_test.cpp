// SPDX-License-Identifier: MIT
// Every command that README.md and docs/*.md mark as runnable is run as it stands there, and
// what it prints is compared with what the page says it prints, so that the pages and the
// programs cannot drift apart.
//
// A page marks a fenced block with an HTML comment on the line before its fence (invisible on
// the rendered page):
//   <!-- docs-test: file NAME -->  the block's text is the file NAME (a game's source, say);
//   <!-- docs-test: run -->        the block is run with sh -e: either a transcript, whose
//                                  lines beginning with "$ " are the commands and whose other
//                                  lines are what they print, or a script;
//   <!-- docs-test: output -->     the block is what the script just before it prints.
// A page's blocks run in order in one fresh folder of their own, with the programs of the build
// on the path and as build/bin/, the sample games beside, and a game of the author's own,
// mygame.gtasm, built as build/mygame.gtbin. Output is standard output and standard error
// together; the figures that change from run to run (a number with a decimal point, and the
// steps per second) are compared as figures, whatever their value.
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <optional>

namespace {

struct Block {
    QString kind;     // "file", "run" or "output"
    QString fileName; // for a file
    int line = 0;     // the fence's, counted from 1
    QString text;
};

QStringList pages() {
    QStringList list{QStringLiteral("README.md")};
    for (const QString &name :
         QDir(QStringLiteral(SOURCE_DIR "/docs")).entryList({"*.md"}, QDir::Files, QDir::Name))
        list << QStringLiteral("docs/") + name;
    return list;
}

// The marked blocks of one page, in order.
QList<Block> markedBlocks(const QString &page) {
    QFile file(QStringLiteral(SOURCE_DIR "/") + page);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s cannot be read", qPrintable(page));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    static const QRegularExpression marker(
        QStringLiteral("^<!-- docs-test: (file|run|output)(?: (\\S+))? -->$"));
    QList<Block> blocks;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QRegularExpressionMatch match = marker.match(lines[i]);
        if (!match.hasMatch() || !lines[i + 1].startsWith(QStringLiteral("```")))
            continue;
        Block block{match.captured(1), match.captured(2), i + 2, {}};
        QStringList text;
        int j = i + 2;
        for (; j < lines.size() && !lines[j].startsWith(QStringLiteral("```")); ++j)
            text << lines[j];
        block.text = text.join(QLatin1Char('\n'));
        blocks << block;
        i = j;
    }
    return blocks;
}

// The figures that differ from run to run, made alike; trailing spaces and empty last lines go.
QString comparable(QString text) {
    static const QRegularExpression decimal(QStringLiteral("\\d+\\.\\d+"));
    static const QRegularExpression speed(QStringLiteral("\\d+ steps/s"));
    static const QRegularExpression trailing(QStringLiteral("[ \\t]+$"),
                                             QRegularExpression::MultilineOption);
    text.replace(decimal, QStringLiteral("#.#"));
    text.replace(speed, QStringLiteral("# steps/s"));
    text.replace(trailing, QString());
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

void prepare(const TempFolder &folder) {
    std::filesystem::create_directories(folder / "build");
    std::filesystem::create_directory_symlink(BIN_DIR, folder / "build/bin");
    for (const auto &entry : std::filesystem::directory_iterator(BIN_DIR "/games"))
        if (entry.path().extension() == ".gtbin")
            std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
    std::filesystem::copy_file(SOURCE_DIR "/standins/sim-standin/games/pong.gtasm",
                               folder / "mygame.gtasm");
    std::filesystem::copy_file(folder / "pong.gtbin", folder / "build/mygame.gtbin");
}

// Runs the script in the folder; its output, or the reason it failed.
bool run(const TempFolder &folder, const QString &script, QString &output) {
    QProcess shell;
    shell.setWorkingDirectory(QString::fromStdString(folder.path()));
    shell.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", QStringLiteral(BIN_DIR ":") + environment.value("PATH"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-ec"), script});
    const bool ended = shell.waitForFinished(120000);
    output = QString::fromUtf8(shell.readAll());
    if (!ended) {
        shell.kill();
        shell.waitForFinished();
        output = QStringLiteral("did not end within 120 s:\n") + output;
        return false;
    }
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        output = QStringLiteral("exited with status %1:\n").arg(shell.exitCode()) + output;
        return false;
    }
    return true;
}

} // namespace

class DocsCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    // The pages that show the tools at work keep their marks: a mark lost would leave a page
    // untested without a word.
    void thePagesKeepTheirMarks() {
        int runs = 0;
        for (const QString &page : pages())
            for (const Block &block : markedBlocks(page))
                runs += block.kind == QLatin1String("run");
        QVERIFY2(runs >= 5, qPrintable(QStringLiteral("%1 blocks marked to run").arg(runs)));
        for (const QString &page :
             {QStringLiteral("README.md"), QStringLiteral("docs/gtbin-format.md"),
              QStringLiteral("docs/replay-format.md")})
            QVERIFY2(!markedBlocks(page).isEmpty(), qPrintable(page));
    }

    void commandsPrintWhatThePagesSay_data() {
        QTest::addColumn<QString>("page");
        for (const QString &page : pages())
            if (!markedBlocks(page).isEmpty())
                QTest::newRow(qPrintable(page)) << page;
    }
    void commandsPrintWhatThePagesSay() {
        QFETCH(QString, page);
        const QList<Block> blocks = markedBlocks(page);
        const TempFolder folder;
        prepare(folder);
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const Block &block = blocks[i];
            const QString where = QStringLiteral("%1:%2").arg(page).arg(block.line);
            if (block.kind == QLatin1String("file")) {
                QVERIFY2(!block.fileName.isEmpty(), qPrintable(where + ": a file without a name"));
                folder.write(block.fileName.toStdString(), (block.text + '\n').toStdString());
                continue;
            }
            if (block.kind != QLatin1String("run"))
                continue;
            QString script = block.text;
            std::optional<QString> expected;
            const QStringList lines = block.text.split(QLatin1Char('\n'));
            if (!lines.isEmpty() && lines.constFirst().startsWith(QStringLiteral("$ "))) {
                QStringList commands;
                QStringList printed;
                for (const QString &line : lines)
                    (line.startsWith(QStringLiteral("$ ")) ? commands : printed)
                        << (line.startsWith(QStringLiteral("$ ")) ? line.mid(2) : line);
                script = commands.join(QLatin1Char('\n'));
                expected = printed.join(QLatin1Char('\n'));
            } else if (i + 1 < blocks.size() && blocks[i + 1].kind == QLatin1String("output")) {
                expected = blocks[i + 1].text;
            }
            QString output;
            QVERIFY2(run(folder, script, output), qPrintable(where + ": " + output));
            if (expected)
                QVERIFY2(comparable(output) == comparable(*expected),
                         qPrintable(QStringLiteral("%1 prints\n%2\nbut the page says\n%3")
                                        .arg(where, output, *expected)));
        }
    }
};

QTEST_GUILESS_MAIN(DocsCommandsTest)
#include "docs_commands_test.moc"
