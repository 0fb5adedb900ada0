// SPDX-License-Identifier: MIT
// Creating the files named on the command line.
#include "frontend/replay/named_output.h"

#include "frontend/record/capture_file.h"

#include <QDir>

#include <fstream>

#ifdef _WIN32
#include <windows.h>
#endif

// Decides from what a name holds on disk whether an output may take it, then creates, replaces or
// removes the file. inTheWay() is the gate for the name: an empty message lets the caller go on,
// any other becomes its error. An output is either written straight to its name, or written to a
// file beside it, closed, and then moved over. The second way passes the gate twice, since the
// name may change hands during the writing.
const OutputKind kRecordingOutput{QByteArrayLiteral("glowtile-replay"), "a recording"};
const OutputKind kGifOutput{QByteArrayLiteral("GIF8"), "a GIF"};
const OutputKind kPngOutput{QByteArrayLiteral("\x89PNG"), "a PNG picture"};

namespace {

QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// Why the name may not be replaced, or empty when it may.
QString inTheWay(const std::filesystem::path &name, const QString &path, const OutputKind &kind,
                 const QStringList &inputs) {
    std::error_code why;
    // Looks at the name itself and does not follow it, so a link counts as a link even when its
    // target is gone.
    const std::filesystem::file_status status = std::filesystem::symlink_status(name, why);
    // The library may set why for a missing name as well, so a free name has to be recognised
    // before the error is looked at.
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    if (why)
        return QStringLiteral("cannot look at %1: %2")
            .arg(native(path), QString::fromLocal8Bit(why.message()));
    if (std::filesystem::is_symlink(status))
        return QStringLiteral("%1 is a link; it is not replaced").arg(native(path));
    if (std::filesystem::is_directory(status))
        return QStringLiteral("%1 is a folder; it is not replaced").arg(native(path));
    if (!std::filesystem::is_regular_file(status))
        return QStringLiteral("%1 is not a regular file; it is not replaced").arg(native(path));
    for (const QString &input : inputs) {
        std::error_code ignored;
        // Compares the files, not the spelling of their names, so a hard link to an input is
        // caught too. An input that cannot be looked at counts as a different file.
        if (!input.isEmpty() && std::filesystem::equivalent(name, systemPath(input), ignored))
            return QStringLiteral("%1 is %2, which this run reads; it is not replaced")
                .arg(native(path), native(input));
    }
    std::ifstream file(name, std::ios::binary);
    // Room for no more than the tests need: 4 bytes for kGifOutput, whose magic is GIF8 and whose
    // mark is empty, but at least kMarkRoom for a kind with a mark.
    std::string start(std::max(std::size_t(kind.magic.size()), kind.mark.isEmpty() ? 0 : kMarkRoom),
                      '\0');
    file.read(start.data(), std::streamsize(start.size()));
    // Cut to what was read, so that the zeros filling the rest are not taken for content. A file
    // holding just GI then fails the test for GIF8 and stays, while an empty one may be replaced.
    start.resize(std::size_t(file.gcount()));
    const QByteArray begins = QByteArray::fromStdString(start);
    if (!begins.isEmpty() &&
        (!begins.startsWith(kind.magic) || (!kind.mark.isEmpty() && !begins.contains(kind.mark))))
        return QStringLiteral("%1 is there and is not %2; it is not replaced")
            .arg(native(path), QString::fromLatin1(kind.what));
    return {};
}

} // namespace

Expected<NewFile, QString> createNamedOutput(const QString &path, const OutputKind &kind,
                                             const QStringList &inputs, Disk &disk) {
    const std::filesystem::path name = systemPath(path);
    if (const QString problem = inTheWay(name, path, kind, inputs); !problem.isEmpty())
        return failure(problem);
    std::error_code why;
    // NewFile::create() refuses a name that is taken, so the earlier output has to go first.
    std::filesystem::remove(name, why);
    Expected<NewFile, std::error_code> file = NewFile::create(name, disk);
    if (file)
        return std::move(*file);
    // Something took the name between the removal and the creation.
    if (NewFile::nameTaken(file.error()))
        return failure(
            QStringLiteral("%1 appeared meanwhile; it is not replaced").arg(native(path)));
    return failure(QStringLiteral("cannot create %1: %2")
                       .arg(native(path), QString::fromLocal8Bit(file.error().message())));
}

Expected<void, QString> checkNamedOutput(const QString &path, const OutputKind &kind,
                                         const QStringList &inputs) {
    // Changes nothing on disk, and the answer holds only for this moment: createNamedOutput()
    // looks again.
    if (const QString problem = inTheWay(systemPath(path), path, kind, inputs); !problem.isEmpty())
        return failure(problem);
    return {};
}

Expected<NewFile, QString> createBesideNamedOutput(const QString &path, const OutputKind &kind,
                                                   const QStringList &inputs, Disk &disk) {
    // Refuses before the long writing starts. The file at path is only looked at here;
    // replaceNamedOutput() is what touches it.
    if (const QString problem = inTheWay(systemPath(path), path, kind, inputs); !problem.isEmpty())
        return failure(problem);
    // A name of its own: a file left by a run that was killed is never written through.
    for (int n = 1; n <= 100; ++n) {
        const QString beside =
            n == 1 ? path + QStringLiteral(".part") : path + QStringLiteral("-%1.part").arg(n);
        Expected<NewFile, std::error_code> file = NewFile::create(systemPath(beside), disk);
        if (file)
            return std::move(*file);
        // Only a taken name is worth another try, up to NAME-100.part; another error, such as a
        // missing folder, would meet the next name as well.
        if (!NewFile::nameTaken(file.error()))
            return failure(
                QStringLiteral("cannot create %1: %2")
                    .arg(native(beside), QString::fromLocal8Bit(file.error().message())));
    }
    return failure(QStringLiteral("cannot create a file beside %1: %1.part and the next 99 names "
                                  "are taken")
                       .arg(native(path)));
}

Expected<void, QString> replaceNamedOutput(const QString &written, const QString &path,
                                           const OutputKind &kind, const QStringList &inputs) {
    // From here on the caller has nothing to tidy up: written is moved to path, or its removal is
    // tried on each failure.
    if (const QString problem = inTheWay(systemPath(path), path, kind, inputs);
        !problem.isEmpty()) {
        removeBesideOutput(written);
        return failure(problem);
    }
#ifdef _WIN32
    // The one call that replaces a file in one step there.
    const bool moved = MoveFileExW(systemPath(written).c_str(), systemPath(path).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    // GetLastError() has to be read before another system call can overwrite it. After a success
    // why is built from 0 and tests as no error.
    const std::error_code why(moved ? 0 : int(GetLastError()), std::system_category());
#else
    std::error_code why;
    // rename() cannot cross file systems, which is why the file is made in the same folder as
    // path.
    std::filesystem::rename(systemPath(written), systemPath(path), why);
#endif
    if (!why)
        return {};
    removeBesideOutput(written);
    return failure(QStringLiteral("cannot put %1 in the place of %2: %3")
                       .arg(native(written), native(path), QString::fromLocal8Bit(why.message())));
}

void removeBesideOutput(const QString &written) {
    // A failed removal goes unreported: replaceNamedOutput() already has its own message to give.
    std::error_code why;
    const std::filesystem::path name = systemPath(written);
    // Only the regular file this run made: nothing that took its name since.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(name, why)))
        std::filesystem::remove(name, why);
}

void removeNamedOutput(const QString &path, const OutputKind &kind, const QStringList &inputs) {
    const std::filesystem::path name = systemPath(path);
    std::error_code why;
    // inTheWay() is empty for a free name too, hence the separate test for a regular file. An
    // empty file passes both and is removed.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(name, why)) &&
        inTheWay(name, path, kind, inputs).isEmpty())
        std::filesystem::remove(name, why);
}

Expected<void, QString> writeNamedOutput(const QString &path, const OutputKind &kind,
                                         const QByteArray &bytes, const QStringList &inputs,
                                         Disk &disk) {
    Expected<NewFile, QString> file = createNamedOutput(path, kind, inputs, disk);
    if (!file)
        return failure(file.error());
    QString problem;
    // The first problem wins: close() is reached only after a whole write to a file that is still
    // there. Its result counts too, since a write error may show up only on closing.
    if (const auto written = file->write(bytes.constData(), std::size_t(bytes.size())); !written)
        problem = writeProblem(written.error(), path);
    else if (file->deleted())
        problem = QStringLiteral("%1 was deleted while it was written").arg(native(path));
    else if (const auto closed = file->close(); !closed)
        problem = writeProblem(closed.error(), path);
    if (problem.isEmpty())
        return {};
    file->remove();
    return failure(problem + QStringLiteral("; no file was kept"));
}
