#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace stirwell {

// `stirwell export [--format csv|json] [--since YYYY-MM-DD]
// [--until YYYY-MM-DD]`: the daily records, oldest first, every field under
// the key it is stored with, read straight from the records file. The engine
// need not run, and the file is only ever opened for reading: a file that
// does not decode is reported and left exactly as it is (the application
// itself would move it aside at its next start).
//
// Output:
//   csv (the default): a header row of the keys, then one row per day;
//        fields that hold a comma, a double quote or a line break are
//        quoted as RFC 4180 has it; lines end in LF.
//   json: a JSON array of day objects, one a line, keys in the order of the
//        header row.
// The days are those of the file's day keys ("yyyy-MM-dd", UTC), in date
// order; --since and --until keep the days from and up to the given dates,
// both included. Keys of a hand-edited file that no field has are left out,
// as the application ignores them. No file yet is an empty history: just
// the header row, or [].
//
// Exit status: 0; 2 for a usage error (said on standard error with the
// usage), or when the records file cannot be read or does not decode (one
// line on standard error naming it).
class ExportCommand {
public:
    // `arguments` are those after "export"; `recordsPath` is the records
    // file to read.
    [[nodiscard]] static int run(const QStringList &arguments, const QString &recordsPath, QTextStream &out,
                                 QTextStream &err);
    // The records file of this user: "daily-records.json" in the data
    // directory ($XDG_DATA_HOME/Stirwell).
    [[nodiscard]] static QString defaultRecordsPath();
};

} // namespace stirwell
