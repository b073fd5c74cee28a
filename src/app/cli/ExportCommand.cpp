/*
 * Turns the export arguments into an Options value, then reads the records file without changing
 * it, decodes it into a map keyed by day, keeps the days inside the requested range and writes
 * them as CSV or JSON. Parsing comes first, so a usage error or --help returns before the file is
 * opened. A file that cannot be opened or decoded ends the run with exit status 2 and one line on
 * the error stream. Both writers take the field names from dailyRecordKeys and each day's values
 * from dailyRecordValues, and match them up index by index.
 */
#include "app/cli/ExportCommand.h"

#include "services/habits/DailyRecordsCodec.h"
#include "services/habits/StreakTracker.h"
#include "services/storage/DataDirectory.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace stirwell {

namespace {

// Used both to parse dates and to print them in messages, so a date shown in an error reads the
// way it must be typed.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

enum class Format { csv, json };

struct Options {
    Format format = Format::csv;
    std::optional<QDate> since;
    std::optional<QDate> until;
    bool help = false;
};

void printUsage(QTextStream &stream)
{
    stream << "usage: stirwell export [--format csv|json] [--since YYYY-MM-DD] [--until YYYY-MM-DD]\n"
              "Prints the daily records, oldest first: CSV with a header row (the default) or a JSON array.\n"
              "--since and --until keep the days from and up to the given dates (UTC days), both included.\n";
}

// Returns 2, so callers can return the result directly as the exit status.
int usageError(QTextStream &err, const QString &problem)
{
    err << "stirwell export: " << problem << '\n';
    printUsage(err);
    err.flush();
    return 2;
}

// A full date written exactly as yyyy-MM-dd (a day that exists).
std::optional<QDate> parseDay(const QString &text)
{
    // The length check demands exactly ten characters before the format is tried; a day that does
    // not exist, such as 30 February, gives an invalid QDate and so nothing.
    if (text.size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(text, kDateFormat);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Options as "--name value" or "--name=value"; a problem, or nothing.
std::optional<QString> parseOptions(const QStringList &arguments, Options &options)
{
    // Arguments are read in order and a later option overwrites an earlier one: "--format json
    // --format csv" ends with csv. --help only sets a flag, so an error anywhere in the list still
    // wins.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> value;
        if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
            options.help = true;
            continue;
        }
        // Only a "--" argument with '=' after its first character is split: "--since=2024-03-01"
        // gives the name "--since" and the value "2024-03-01". An empty value after '=' still
        // counts as given and then fails as a date or format.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); name.startsWith(QLatin1String("--")) && equals > 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        // A bare word such as "json" is reported as an unexpected argument; anything starting with
        // '-' is an unknown option.
        if (name != QLatin1String("--format") && name != QLatin1String("--since") && name != QLatin1String("--until"))
            return name.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option %1").arg(name)
                                                     : QStringLiteral("unexpected argument %1").arg(name);
        // Without '=', the next argument is taken as the value even if it starts with "--":
        // "--since --until" reports "--until" as a bad date.
        if (!value) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("%1 needs a value").arg(name);
            value = arguments[++i];
        }
        if (name == QLatin1String("--format")) {
            if (*value == QLatin1String("csv"))
                options.format = Format::csv;
            else if (*value == QLatin1String("json"))
                options.format = Format::json;
            else
                return QStringLiteral("unknown format \"%1\" (csv or json)").arg(*value);
            continue;
        }
        // Only --since and --until reach here; the assignment below stores the day in whichever of
        // the two was named.
        const std::optional<QDate> day = parseDay(*value);
        if (!day)
            return QStringLiteral("%1 needs a date as YYYY-MM-DD, not \"%2\"").arg(name, *value);
        (name == QLatin1String("--since") ? options.since : options.until) = day;
    }
    // Equal dates are accepted and keep that one day; only a --since later than --until is
    // rejected.
    if (options.since && options.until && *options.since > *options.until)
        return QStringLiteral("--since %1 is after --until %2")
            .arg(options.since->toString(kDateFormat), options.until->toString(kDateFormat));
    return std::nullopt;
}

// A day key outside the range is left out; with a range, so is a key that
// names no day (a hand-edited file may have one).
bool inRange(const QString &dayKey, const Options &options)
{
    // With no bounds every key passes, even one that is not a date.
    if (!options.since && !options.until)
        return true;
    const std::optional<QDate> day = parseDay(dayKey);
    return day && (!options.since || *day >= *options.since) && (!options.until || *day <= *options.until);
}

// Non-string values are written as integers. A string is quoted only when it holds a comma, a
// double quote, CR or LF, with inner quotes doubled: a"b becomes "a""b".
QString csvField(const QJsonValue &value)
{
    if (!value.isString())
        return QString::number(value.toInteger());
    QString text = value.toString();
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString jsonString(const QString &text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': quoted += QLatin1String("\\\""); break;
        case '\\': quoted += QLatin1String("\\\\"); break;
        case '\n': quoted += QLatin1String("\\n"); break;
        case '\r': quoted += QLatin1String("\\r"); break;
        case '\t': quoted += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString jsonField(const QJsonValue &value)
{
    // Non-string values are printed as integers, as in the CSV output.
    return value.isString() ? jsonString(value.toString()) : QString::number(value.toInteger());
}

void writeCsv(const QList<DailyRecord> &records, QTextStream &out)
{
    // The header row is written even when there are no records, so an empty history is just this
    // line.
    out << dailyRecordKeys().join(QLatin1Char(',')) << '\n';
    for (const DailyRecord &record : records) {
        const QList<QJsonValue> values = dailyRecordValues(record);
        for (qsizetype i = 0; i < values.size(); ++i)
            out << (i > 0 ? "," : "") << csvField(values[i]);
        out << '\n';
    }
}

// One day object a line, keys in the header's order (QJsonObject would sort
// them).
void writeJson(const QList<DailyRecord> &records, QTextStream &out)
{
    // An empty list is printed as [] on one line, not as brackets on separate lines.
    if (records.isEmpty()) {
        out << "[]\n";
        return;
    }
    const QStringList &keys = dailyRecordKeys();
    out << "[\n";
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QList<QJsonValue> values = dailyRecordValues(records[r]);
        out << "  {";
        for (qsizetype i = 0; i < values.size(); ++i)
            out << (i > 0 ? ", " : "") << jsonString(keys[i]) << ": " << jsonField(values[i]);
        // The last object gets no trailing comma, as JSON requires.
        out << (r + 1 < records.size() ? "},\n" : "}\n");
    }
    out << "]\n";
}

} // namespace

QString ExportCommand::defaultRecordsPath()
{
    // The records file sits directly in the data directory, under the tracker's file name.
    return defaultDataDirectory() + QLatin1Char('/') + StreakTracker::kFileName;
}

int ExportCommand::run(const QStringList &arguments, const QString &recordsPath, QTextStream &out, QTextStream &err)
{
    Options options;
    if (const std::optional<QString> problem = parseOptions(arguments, options))
        return usageError(err, *problem);
    // Help is honoured only after the whole argument list has parsed without a problem.
    if (options.help) {
        printUsage(out);
        out.flush();
        return 0;
    }

    // Read only: nothing here may move, repair or rewrite the file.
    DailyRecordMap records;
    QFile file(recordsPath);
    // A missing file is not an error: records stays empty, and the output is just the header row
    // or [].
    if (QFileInfo::exists(recordsPath)) {
        QString problem;
        std::optional<DailyRecordMap> decoded;
        if (!file.open(QIODevice::ReadOnly))
            problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
        else if (!(decoded = decodeDailyRecords(file.readAll(), &problem)))
            problem = QStringLiteral("is not a valid records file: %1").arg(problem);
        // decoded also stays empty when the open fails, so this one check covers both failures.
        if (!decoded) {
            // One line, whatever a hand-edited day key holds.
            problem.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            err << "stirwell export: " << recordsPath << ' ' << problem << "; the file was left untouched" << '\n';
            err.flush();
            return 2;
        }
        records = std::move(*decoded);
    }

    // The map is ordered by day key, so the days come in date order.
    QList<DailyRecord> days;
    days.reserve(records.size());
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // Keys that are not dates are dropped here only when a range was given.
        if (inRange(it.key(), options))
            days.append(it.value());
    }
    if (options.format == Format::json)
        writeJson(days, out);
    else
        writeCsv(days, out);
    out.flush();
    return 0;
}

} // namespace stirwell
