// SPDX-License-Identifier: MIT
// The texts of the Help menu.
#include "frontend/window/help_texts.h"

#include "frontend/input/device_inputs.h"
#include "frontend/input/key_map.h"
#include "frontend/input/key_names.h"
#include "frontend/input/virtual_key.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// The keys the key map can never take, with what they do: tools for people who write games.
struct TimeKey {
    const char *keys;
    const char *does;
};
// The rows appear in the help in this order. They are plain text, not tied to the shortcuts
// themselves, so a shortcut that changes has to be changed here as well.
constexpr TimeKey kTimeKeys[] = {
    {"Tab held", "fast forward (Game/Fast-forward speed: 2x to as fast as it goes)"},
    {"` held (left of 1)", "rewind: the panel goes backwards; let go and the game goes on"},
    {"Shift+F7", "step back one tick, paused or not"},
    {"Pause or F6", "pause"},
    {"F7", "step one tick while paused"},
    {"F5, Shift+F5", "reload; reload when the file changes"},
    {"F8", "record inputs into a replay file"},
    {"F12, Shift+F12", "save a picture; record a GIF"},
    {"F1 to F4, F11", "zoom 1x to 4x; full screen (Esc leaves)"},
    {"Ctrl+O, Ctrl+Shift+O, Ctrl+Q", "open, reopen the last game, quit"},
};

} // namespace

// Builds the text afresh from the map at each call, so a text already shown does not follow a
// later change of keys.
QString keysHelpText(const KeyMap &map) {
    QStringList lines{QStringLiteral("Device inputs and their keys (Input/Keys… changes them):")};
    // i serves both as the input's value and as its place in kDeviceInputs, so the two have to
    // stay in the same order.
    for (int i = 0; i < kDeviceInputCount; ++i) {
        const DeviceInput input{static_cast<std::uint8_t>(i)};
        const std::uint16_t key = map.keyFor(input);
        // An input without a key keeps its line, with a dash in place of the key.
        lines << QStringLiteral("  %1: %2")
                     .arg(QString::fromLatin1(kDeviceInputs[static_cast<std::size_t>(i)].name),
                          key == kNoKey ? QStringLiteral("-")
                                        : QString::fromStdString(keyCaption(key)));
    }
    lines << QString() << QStringLiteral("Time controls and the window's keys:");
    for (const TimeKey &row : kTimeKeys)
        lines << QStringLiteral("  %1: %2")
                     .arg(QString::fromUtf8(row.keys), QString::fromUtf8(row.does));
    return lines.join(QLatin1Char('\n'));
}

// The first candidate with a docs folder inside wins. With the program in /opt/app/bin and
// ../share/doc/app as the documents folder, it looks for /opt/app/share/doc/app/docs and returns
// /opt/app/share/doc/app, the ".." resolved.
QString documentationFolder(const QString &executableDir, const QString &docFolderFromProgram,
                            const QString &sourceFolder) {
    const QDir program(executableDir);
    const QStringList candidates{
        docFolderFromProgram.isEmpty() ? QString() : program.filePath(docFolderFromProgram),
        executableDir,
        sourceFolder,
    };
    // Empty candidates have to be skipped: a QDir of an empty path is the current folder, so a
    // docs folder wherever the program was started would be taken for its own.
    for (const QString &candidate : candidates)
        if (!candidate.isEmpty() &&
            QFileInfo(QDir(candidate).filePath(QStringLiteral("docs"))).isDir())
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
    return {};
}

// A program run from its build (<build>/bin) finds the sources in the build's CMake cache: no
// path of the build machine is kept in the program itself.
QString sourceFolderOfBuild(const QString &executableDir) {
    // The cache is looked for one level above the program's folder. When it cannot be opened, the
    // program counts as not in a build.
    QFile cache(QDir(executableDir).filePath(QStringLiteral("../CMakeCache.txt")));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (!cache.atEnd()) {
        // Trimming drops the line end, which would otherwise become part of the path returned.
        const QByteArray line = cache.readLine(4096).trimmed();
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()));
    }
    return {};
}

// Needs the application object to exist, as applicationDirPath depends on it.
QString documentationFolder() {
    const QString program = QCoreApplication::applicationDirPath();
    return documentationFolder(program, QStringLiteral(GLOWTILE_DOC_FROM_PROGRAM),
                               sourceFolderOfBuild(program));
}
