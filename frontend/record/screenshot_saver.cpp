// SPDX-License-Identifier: MIT
// Writing the panel's PNG files.
#include "frontend/record/screenshot_saver.h"

#include "frontend/record/capture_file.h"
#include "frontend/record/capture_name.h"

#include <QBuffer>
#include <QDir>

#include <array>

// Saves one set of colours as two PNG files of different scale. It creates both files first,
// encodes and writes each picture, checks that neither was deleted, and closes them last. A
// problem after the creation goes through one lambda that calls remove() on both files and builds
// the message, so the caller gets both paths or an error text.
ScreenshotSaver::ScreenshotSaver(Clock now, Disk &disk) : now_(std::move(now)), disk_(disk) {}

Expected<QStringList, QString>
ScreenshotSaver::save(const LedColours &colours, const QString &folder, const QString &gamePath) {
    // The order here must match the suffixes below, since k indexes scales, files and paths alike:
    // k = 0 is ".png" at scale 1, k = 1 is "@3x.png" at scale 3.
    constexpr std::array kScales{1, kLargeScale};
    NewCaptureFiles files = createCaptureFiles(
        folder, captureStem(gamePath, now_()),
        {QStringLiteral(".png"), QStringLiteral("@%1x.png").arg(kLargeScale)}, disk_);
    if (!files.error.isEmpty())
        return failure(files.error);
    const auto failed = [&](const QString &problem) -> Expected<QStringList, QString> {
        for (NewFile &file : files.files)
            file.remove();
        return failure(
            QStringLiteral("The picture could not be saved: %1. No file was kept.").arg(problem));
    };
    // Both are written before either is closed, so that a failure can still remove both.
    for (std::size_t k = 0; k < kScales.size(); ++k) {
        // Encoded in memory first, so that a failure is the system's own, which says why.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!renderPanel(colours, kScales[k]).save(&buffer, "PNG"))
            return failed(QStringLiteral("the picture cannot be made into a PNG file"));
        if (const auto written = files.files[k].write(png.constData(), std::size_t(png.size()));
            !written)
            return failed(writeProblem(written.error(), files.paths[qsizetype(k)]));
    }
    // This has to come before the closing loop, because deleted() asks the open descriptor or
    // handle.
    for (std::size_t k = 0; k < kScales.size(); ++k) {
        const QString &path = files.paths[qsizetype(k)];
        if (files.files[k].deleted())
            return failed(QStringLiteral("%1 was deleted while it was written")
                              .arg(QDir::toNativeSeparators(path)));
    }
    for (std::size_t k = 0; k < kScales.size(); ++k)
        if (const auto closed = files.files[k].close(); !closed)
            return failed(writeProblem(closed.error(), files.paths[qsizetype(k)]));
    return files.paths;
}
