#pragma once

#include "models/DailyRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace stirwell {

// Day key -> that day's record.
using DailyRecordMap = QMap<QString, DailyRecord>;

// The records file's content: one JSON object from day key to record,
// indented, keys in alphabetical order at every level (so days appear in
// date order). Counters are JSON integers; "mode" is the mode's raw value.
[[nodiscard]] QByteArray encodeDailyRecords(const DailyRecordMap &records);

// Decodes a whole records file, or nothing when any part of it does not
// decode; `error`, when given, then says what and where. Each record needs
// "date", "sessionsCompleted", "sessionsSkipped", "sessionsDue",
// "emergencyBypasses" and a known "mode"; the five newer counters may be
// absent (or null) and read as 0. A counter must be an integral number; a
// negative one reads as 0 and one beyond the int range as the largest int.
// Unknown keys are ignored.
[[nodiscard]] std::optional<DailyRecordMap> decodeDailyRecords(const QByteArray &bytes, QString *error = nullptr);

// The eleven keys a record is stored under, in the order of DailyRecord's
// fields ("date", "sessionsCompleted", ..., "mode", ...,
// "naturalBreaksDetected").
[[nodiscard]] const QStringList &dailyRecordKeys();
// `record`'s stored values, one for each of dailyRecordKeys() in the same
// order: "date" and "mode" (its raw value) as strings, the counters as
// integers.
[[nodiscard]] QList<QJsonValue> dailyRecordValues(const DailyRecord &record);

// One record as the file holds it: the eleven keys named like its fields.
[[nodiscard]] QJsonObject encodeDailyRecord(const DailyRecord &record);
// One record by the same rules as a whole file; nothing (and `error` says
// why, when given) when it does not decode.
[[nodiscard]] std::optional<DailyRecord> decodeDailyRecord(const QJsonObject &object, QString *error = nullptr);

} // namespace stirwell
