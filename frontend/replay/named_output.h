// SPDX-License-Identifier: MIT
// Files the user names on the command line for the program to write (a recording, a GIF, a
// picture): made as the window makes its own, and never in the place of something else.
#pragma once

#include "base/expected.h"
#include "frontend/record/new_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one option writes: a name that holds anything else is not this option's to replace.
struct OutputKind {
    QByteArray magic; // how such a file begins
    const char *what; // "a recording", "a GIF", "a PNG picture"
    // What such a file holds within its first kMarkRoom bytes besides, where the beginning
    // alone is common to files of others (any XML file begins as a report does); or empty.
    QByteArray mark = {};
};
inline constexpr std::size_t kMarkRoom = 1024;
extern const OutputKind kRecordingOutput;
extern const OutputKind kGifOutput;
extern const OutputKind kPngOutput;

// Creates the file at path afresh and exclusively. A name that is free is taken; one that holds
// an earlier output of the same kind (or nothing at all) is replaced. Anything else stays as
// it is and the error says why: a link of any kind, a folder or another non-regular file, a
// file of another kind, or one of inputs (the game, the recording played), also under another
// name. The error is a message for the user.
Expected<NewFile, QString> createNamedOutput(const QString &path, const OutputKind &kind,
                                             const QStringList &inputs = {},
                                             Disk &disk = Disk::real());

// Whether createNamedOutput() would take the name now: a run that writes at its end asks
// first, so that it does not play for long only to be refused.
Expected<void, QString> checkNamedOutput(const QString &path, const OutputKind &kind,
                                         const QStringList &inputs = {});

// For a file that takes a while to write (a recording): a new file beside path, created as
// above under a name of its own ("NAME.part", "NAME-2.part", ...), which replaceNamedOutput()
// then puts in path's place once it is whole. A run that fails on the way removes it, and an
// earlier file at path stays as it was.
Expected<NewFile, QString> createBesideNamedOutput(const QString &path, const OutputKind &kind,
                                                   const QStringList &inputs = {},
                                                   Disk &disk = Disk::real());
// Puts the closed file written beside path in its place, when path may still be replaced (it
// is checked again: something may have taken it meanwhile); otherwise written is removed and
// the error says why.
Expected<void, QString> replaceNamedOutput(const QString &written, const QString &path,
                                           const OutputKind &kind, const QStringList &inputs = {});
// Removes a file made by createBesideNamedOutput() that is not to be kept.
void removeBesideOutput(const QString &written);

// Removes an earlier output of this kind at path, if there is one; anything else stays.
void removeNamedOutput(const QString &path, const OutputKind &kind, const QStringList &inputs = {});

// Writes bytes, already made in memory, into a file created as above. On failure nothing of
// the file is kept and the error gives the system's reason.
Expected<void, QString> writeNamedOutput(const QString &path, const OutputKind &kind,
                                         const QByteArray &bytes, const QStringList &inputs = {},
                                         Disk &disk = Disk::real());
