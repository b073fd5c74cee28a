#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace stirwell {

// Replaces the content of `path` with `bytes`, whole or not at all.
//
// The bytes go to a temporary file beside `path`, unbuffered, so that each
// write reports its own failure; the temporary file must then hold exactly
// `bytes` (checked by size after a flush and a sync) before it is renamed
// over `path`. Any failure on the way (no space, a quota, an I/O error, a
// read-only directory) removes the temporary file and leaves `path` exactly
// as it was. Replacing a non-empty file with empty `bytes` is refused: no
// encoding of ours is empty, so that is always a fault upstream.
//
// Returns false on failure, with the reason in `error` when given. The
// directory must exist.
[[nodiscard]] bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Removes the temporary files that an interrupted writeFileAtomically() of
// `path` may have left beside it ("<name>.XXXXXX") and that were last
// modified more than an hour before `now`; a younger one may belong to a
// write under way in another process. Returns how many were removed.
int removeStaleTemporaryFiles(const QString &path, const QDateTime &now);

// Appends `bytes` to the end of `path` (created when missing), whole or not
// at all: when the write fails part-way (a full disk) the file is cut back
// to its previous length, so it never ends in a partial line. Returns false
// on failure; the next call simply tries again.
[[nodiscard]] bool appendToFile(const QString &path, const QByteArray &bytes);

} // namespace stirwell
