/*
 * Converts DailyRecord values to and from JSON objects and whole records files. One table of
 * counter keys and member pointers drives encoding, decoding and the flat key and value listings,
 * so each counter is handled in one place. decodeRecord checks "date", then "mode", then each
 * counter in table order, and stops at the first problem. decodeDailyRecords runs it on each day's
 * entry and puts the day key in front of the message, so a single bad entry rejects the whole
 * file.
 */
#include "services/habits/DailyRecordsCodec.h"
#include "services/storage/JsonDocument.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <limits>

namespace stirwell {

namespace {

// One counter: its JSON key, a pointer to the DailyRecord member it fills, and whether a record
// without it is rejected. An optional counter that is absent keeps the value the
// default-constructed DailyRecord has.
struct CounterField {
    const char *key;
    int DailyRecord::*member;
    bool required;
};

// dailyRecordKeys and dailyRecordValues walk this table by index and insert "mode" after entry 4.
// Reordering entries changes both listings, and the four required counters must stay first.
const std::array<CounterField, 9> kCounters = {{
    {"sessionsCompleted", &DailyRecord::sessionsCompleted, true},
    {"sessionsSkipped", &DailyRecord::sessionsSkipped, true},
    {"sessionsDue", &DailyRecord::sessionsDue, true},
    {"emergencyBypasses", &DailyRecord::emergencyBypasses, true},
    {"microBreaksCompleted", &DailyRecord::microBreaksCompleted, false},
    {"exerciseSnacksCompleted", &DailyRecord::exerciseSnacksCompleted, false},
    {"extendedBreaksCompleted", &DailyRecord::extendedBreaksCompleted, false},
    {"snoozesUsed", &DailyRecord::snoozesUsed, false},
    {"naturalBreaksDetected", &DailyRecord::naturalBreaksDetected, false},
}};

// A counter: a whole number, read as the nearest value a counter can hold
// (a negative count as 0, one beyond the int range as the largest int), so
// that a hand-edited extreme neither rejects the whole history nor wraps.
std::optional<int> counterValue(const QJsonValue &value)
{
    // A string such as "3" or a boolean is rejected, not converted.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // NaN, infinities and fractions such as 2.5 are rejected rather than rounded.
    if (!std::isfinite(number) || number != std::floor(number))
        return std::nullopt;
    if (number <= 0)
        return 0;
    // The largest int is exactly representable as a double, so 3e9 clamps to it here instead of
    // overflowing in the cast below.
    if (number >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(number);
}

// `problem` must be non-null. The record is returned only when every check passes; otherwise
// `problem` holds the first failure.
std::optional<DailyRecord> decodeRecord(const QJsonObject &object, QString *problem)
{
    DailyRecord record;
    const QJsonValue date = object.value(QLatin1String("date"));
    if (!date.isString()) {
        *problem = QStringLiteral("\"date\" is missing or not a string");
        return std::nullopt;
    }
    record.date = date.toString();

    const QJsonValue mode = object.value(QLatin1String("mode"));
    const std::optional<CommitmentMode> parsedMode =
        mode.isString() ? fromRawValue<CommitmentMode>(mode.toString()) : std::nullopt;
    if (!parsedMode) {
        *problem = QStringLiteral("\"mode\" is missing or names no commitment mode");
        return std::nullopt;
    }
    record.mode = *parsedMode;

    for (const CounterField &field : kCounters) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        // Only optional counters may be absent or null. An absent required counter reaches
        // counterValue as undefined and fails the isDouble test.
        if ((value.isUndefined() || value.isNull()) && !field.required)
            continue;
        const std::optional<int> number = counterValue(value);
        if (!number) {
            *problem = QStringLiteral("\"%1\" is missing or not an integer").arg(QLatin1String(field.key));
            return std::nullopt;
        }
        // Writes through the member pointer, so this loop fills whichever field the table entry
        // names.
        record.*field.member = *number;
    }
    return record;
}

// Where "mode" stands among the counters in DailyRecord's field order: after
// the first four.
constexpr std::size_t kCountersBeforeMode = 4;

} // namespace

const QStringList &dailyRecordKeys()
{
    // Built on the first call only. A function-local static is initialised once, even with
    // concurrent callers.
    static const QStringList keys = [] {
        QStringList list{QStringLiteral("date")};
        for (std::size_t i = 0; i < kCounters.size(); ++i) {
            // At i == 4 "mode" goes in before "microBreaksCompleted", giving 1 + 9 + 1 = 11 keys.
            if (i == kCountersBeforeMode)
                list.append(QStringLiteral("mode"));
            list.append(QLatin1String(kCounters[i].key));
        }
        return list;
    }();
    return keys;
}

QList<QJsonValue> dailyRecordValues(const DailyRecord &record)
{
    // Built in the same order as dailyRecordKeys, so values[i] belongs to keys[i].
    QList<QJsonValue> values{record.date};
    for (std::size_t i = 0; i < kCounters.size(); ++i) {
        if (i == kCountersBeforeMode)
            values.append(rawValue(record.mode));
        values.append(record.*kCounters[i].member);
    }
    return values;
}

QJsonObject encodeDailyRecord(const DailyRecord &record)
{
    QJsonObject object;
    object.insert(QLatin1String("date"), record.date);
    object.insert(QLatin1String("mode"), rawValue(record.mode));
    for (const CounterField &field : kCounters)
        object.insert(QLatin1String(field.key), record.*field.member);
    return object;
}

// The scratch string lets decodeRecord always write its message when the caller passed none.
std::optional<DailyRecord> decodeDailyRecord(const QJsonObject &object, QString *error)
{
    QString scratch;
    return decodeRecord(object, error ? error : &scratch);
}

QByteArray encodeDailyRecords(const DailyRecordMap &records)
{
    QJsonObject root;
    // The JSON key is the map key, not record.date. The two are written independently.
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        root.insert(it.key(), encodeDailyRecord(it.value()));
    // QJsonObject keeps its keys sorted, at every level.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// `problem` aliases either the caller's string or a local, so every failure path below can write
// to it.
std::optional<DailyRecordMap> decodeDailyRecords(const QByteArray &bytes, QString *error)
{
    QString scratch;
    QString &problem = error ? *error : scratch;
    const std::optional<QJsonObject> parsed = parseJsonObject(bytes, &problem);
    if (!parsed)
        return std::nullopt;
    DailyRecordMap records;
    const QJsonObject &root = *parsed;
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (!it.value().isObject()) {
            problem = QStringLiteral("the entry for %1 is not an object").arg(it.key());
            return std::nullopt;
        }
        QString recordProblem;
        std::optional<DailyRecord> record = decodeRecord(it.value().toObject(), &recordProblem);
        if (!record) {
            // The record's own message follows the day key, so the caller learns which day failed
            // and why.
            problem = QStringLiteral("the entry for %1: %2").arg(it.key(), recordProblem);
            return std::nullopt;
        }
        // The map key comes from the JSON key, even if the entry's "date" field says otherwise.
        records.insert(it.key(), std::move(*record));
    }
    return records;
}

} // namespace stirwell
