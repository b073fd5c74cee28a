/*
 * Turns scenario text into a Scenario of timed steps, or a ScenarioError naming the first bad
 * line. Lines are read in order with a running `previous` moment: the clock line sets the calendar
 * and start, each `at` or `until` resolves its time against `previous` and moves it forward, and
 * `pref` lines take `previous` as their moment. Every check throws a ParseFailure, which the line
 * loop catches and turns into an error carrying that line's number, so parsing stops at the first
 * failure. Actions and arguments are validated here but stored as text for the simulator to act
 * on.
 */
#include "app/sim/Scenario.h"

#include "models/CommitmentMode.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <map>

namespace stirwell::sim {

namespace {

// Carries only the message; the line number is added where parseScenario catches it.
struct ParseFailure {
    QString message;
};

// Rejects text that is not a number, infinities, NaN and negatives; zero passes.
double parseNonNegativeNumber(const QString &text, const QString &what)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        throw ParseFailure{QStringLiteral("%1 must be a non-negative number, not \"%2\"").arg(what, text)};
    return value;
}

// A duration argument: non-negative and no longer than a scenario may last.
double parseDuration(const QString &text, const QString &what, double secondsPerUnit)
{
    const double value = parseNonNegativeNumber(text, what);
    // The limit is scaled by the unit: for minutes (60 s) it is 44640, so "44641" is rejected; for
    // seconds it is 2678400.
    if (value * secondsPerUnit > kLongestScenarioSeconds)
        throw ParseFailure{QStringLiteral("%1 may be at most %2, not \"%3\"")
                               .arg(what)
                               .arg(kLongestScenarioSeconds / secondsPerUnit)
                               .arg(text)};
    return value;
}

// Both ends are inclusive: 0 and 23 pass, 24 fails.
int parseHour(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > 23)
        throw ParseFailure{QStringLiteral("an hour must be 0 to 23, not \"%1\"").arg(text)};
    return value;
}

// Resolves HH:MM:SS or +SECONDS against the previous line's moment; the
// result lies at most kLongestScenarioSeconds after the scenario's start.
double parseTime(const QString &text, double previous, double start, const LocalCalendar &calendar)
{
    // The limit counts from the scenario's start, not from the previous line, so many short
    // relative steps still cannot pass it.
    const auto withinScenario = [&](double moment) {
        if (moment - start > kLongestScenarioSeconds)
            throw ParseFailure{QStringLiteral("the time \"%1\" lies more than %2 days after the clock")
                                   .arg(text)
                                   .arg(kLongestScenarioSeconds / 86400)};
        return moment;
    };
    // "+90" after a line at 10:00:00 resolves to 10:01:30; "+-5" fails the non-negative check.
    if (text.startsWith(QLatin1Char('+')))
        return withinScenario(previous + parseNonNegativeNumber(text.mid(1), QStringLiteral("a relative time")));
    // The format needs two digits in each field, so "9:00:00" is rejected.
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        throw ParseFailure{QStringLiteral("a time must be HH:MM:SS or +SECONDS, not \"%1\"").arg(text)};
    QDate date = calendar.localDate(previous);
    // Tries the previous moment's local date and the two days after. Example: after 23:30:00,
    // "01:00:00" is earlier that day, so the next day's 01:00:00 is taken. A time equal to the
    // previous moment is accepted.
    for (int day = 0; day < 3; ++day, date = date.addDays(1)) {
        const double candidate = calendar.moment(date, time.hour(), time.minute(), time.second());
        if (candidate >= previous)
            return withinScenario(candidate);
    }
    // Reached only when none of the three days gives a moment at or after the previous one.
    throw ParseFailure{QStringLiteral("the time \"%1\" cannot be resolved").arg(text)};
}

PreferenceValue parsePreferenceValue(const QString &text)
{
    // Tried in order: booleans, a quoted string, then a number whose type depends on a '.'.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    // The outer quotes are stripped and nothing inside is unescaped; a lone '"' is too short and
    // falls through to the number checks.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    bool ok = false;
    // "1.0" becomes a double and "1" a 64-bit integer; "1e3" has no '.', fails as an integer and
    // is rejected.
    if (text.contains(QLatin1Char('.'))) {
        const double d = text.toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    } else {
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return i;
    }
    throw ParseFailure{QStringLiteral("a preference value must be true, false, an integer, a decimal "
                                      "with '.', or a \"quoted string\", not %1")
                           .arg(text)};
}

// The arguments each action takes: a check that throws on a malformed line.
void checkAction(const QString &action, const QStringList &args)
{
    auto expectCount = [&](qsizetype n) {
        // Each action takes an exact count; extra words are an error, not ignored.
        if (args.size() != n)
            throw ParseFailure{QStringLiteral("\"%1\" takes %2 argument(s), got %3").arg(action).arg(n).arg(args.size())};
    };
    static const QStringList noArgs = {QStringLiteral("launch"),      QStringLiteral("lock"),
                                       QStringLiteral("unlock"),      QStringLiteral("meeting-start"),
                                       QStringLiteral("snooze"),      QStringLiteral("bypass"),
                                       QStringLiteral("start-break"), QStringLiteral("end-break"),
                                       QStringLiteral("resume-manual"), QStringLiteral("eye-done"),
                                       QStringLiteral("eye-dismiss")};
    if (noArgs.contains(action)) {
        expectCount(0);
    } else if (action == QLatin1String("commit")) {
        expectCount(1);
        // Only modes that convert from their raw name pass.
        if (!fromRawValue<CommitmentMode>(args[0]))
            throw ParseFailure{QStringLiteral("unknown mode \"%1\" (gentle, normal or warrior)").arg(args[0])};
    } else if (action == QLatin1String("idle") || action == QLatin1String("sleep")) {
        expectCount(1);
        // Seconds, at most the longest scenario.
        parseDuration(args[0], QStringLiteral("seconds"), 1);
    } else if (action == QLatin1String("meeting-end") || action == QLatin1String("pause-for")) {
        expectCount(1);
        // Minutes, with the limit divided by 60.
        parseDuration(args[0], QStringLiteral("minutes"), 60);
    } else if (action == QLatin1String("upcoming")) {
        expectCount(1);
        // Either the word none or a number of seconds.
        if (args[0] != QLatin1String("none"))
            parseDuration(args[0], QStringLiteral("seconds"), 1);
    } else if (action == QLatin1String("skip")) {
        // The phrase is the rest of the line, possibly empty.
    } else if (action == QLatin1String("quiet-hours")) {
        expectCount(3);
        // The two hours are checked only for range, not against each other.
        if (args[0] != QLatin1String("on") && args[0] != QLatin1String("off"))
            throw ParseFailure{QStringLiteral("quiet-hours takes on or off, not \"%1\"").arg(args[0])};
        parseHour(args[1]);
        parseHour(args[2]);
    } else {
        throw ParseFailure{QStringLiteral("unknown action \"%1\"").arg(action)};
    }
}

} // namespace

std::variant<Scenario, ScenarioError> parseScenario(const QString &text)
{
    Scenario scenario;
    bool haveClock = false;
    bool ended = false;
    double previous = 0;
    // Windows line ends leave a '\r' on each line, which trimmed() removes below.
    const QStringList lines = text.split(QLatin1Char('\n'));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));

    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int lineNumber = static_cast<int>(index) + 1;
        QString line = lines[index];
        // '#' starts a comment, except inside a quoted preference string.
        if (const qsizetype hash = line.indexOf(QLatin1Char('#')); hash >= 0) {
            const qsizetype quote = line.indexOf(QLatin1Char('"'));
            if (quote < 0 || hash < quote)
                line.truncate(hash);
        }
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        try {
            // Once "until" has been read, any further non-blank line is an error.
            if (ended)
                throw ParseFailure{QStringLiteral("nothing may follow \"until\"")};
            // The line is trimmed and non-empty, so the first word is never empty.
            const QStringList words = line.split(spaces);
            const QString &keyword = words[0];
            // The first non-blank line must be the clock; nothing else is read before it.
            if (!haveClock) {
                if (keyword != QLatin1String("clock") || words.size() != 3)
                    throw ParseFailure{QStringLiteral("the first line must be \"clock YYYY-MM-DDTHH:MM:SS ZONE\"")};
                // The zone is looked up by its identifier, such as Europe/Berlin.
                const QTimeZone zone(words[2].toUtf8());
                if (!zone.isValid())
                    throw ParseFailure{QStringLiteral("unknown time zone \"%1\"").arg(words[2])};
                const QDateTime local = QDateTime::fromString(words[1], QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
                if (!local.isValid())
                    throw ParseFailure{QStringLiteral("the start must be YYYY-MM-DDTHH:MM:SS, not \"%1\"").arg(words[1])};
                scenario.zone = words[2];
                scenario.calendar = LocalCalendar(zone);
                // The local start is placed in the zone and turned into seconds since the epoch;
                // milliseconds divided by 1000 keep any fraction.
                scenario.start = QDateTime(local.date(), local.time(), zone).toMSecsSinceEpoch() / 1000.0;
                previous = scenario.start;
                haveClock = true;
                continue;
            }
            if (keyword == QLatin1String("clock"))
                throw ParseFailure{QStringLiteral("\"clock\" may appear only once, on the first line")};
            if (keyword == QLatin1String("pref")) {
                if (words.size() < 3)
                    throw ParseFailure{QStringLiteral("\"pref\" needs a key and a value")};
                // The value is the text from the third word on, so spaces inside a quoted string
                // survive: `pref name "a  b"` keeps both spaces.
                const QString valueText = line.section(spaces, 2);
                // A preference takes the previous line's moment and does not move the clock.
                scenario.steps.append(ScenarioStep{lineNumber, previous, QStringLiteral("pref"), {words[1]}, valueText,
                                                   parsePreferenceValue(valueText)});
            } else if (keyword == QLatin1String("until")) {
                if (words.size() != 2)
                    throw ParseFailure{QStringLiteral("\"until\" takes one time")};
                // The end moment also becomes `previous`, though only blank lines may follow.
                previous = parseTime(words[1], previous, scenario.start, scenario.calendar);
                scenario.end = previous;
                ended = true;
            } else if (keyword == QLatin1String("at")) {
                if (words.size() < 3)
                    throw ParseFailure{QStringLiteral("\"at\" needs a time and an action")};
                const double at = parseTime(words[1], previous, scenario.start, scenario.calendar);
                const QString action = words[2];
                const QStringList args = words.mid(3);
                checkAction(action, args);
                // The rest is the text from the fourth word on, empty when the action has no
                // arguments.
                scenario.steps.append(ScenarioStep{lineNumber, at, action, args, line.section(spaces, 3), std::nullopt});
                previous = at;
            } else {
                throw ParseFailure{QStringLiteral("unknown line \"%1\" (expected pref, at or until)").arg(keyword)};
            }
        } catch (const ParseFailure &failure) {
            // Returns at the first failing line; later lines are not read.
            return ScenarioError{lineNumber, failure.message};
        }
    }
    if (!haveClock)
        return ScenarioError{1, QStringLiteral("the scenario is empty; the first line must be \"clock ...\"")};
    // Without "until" the run ends at the last timed line, or at the start when there is none.
    if (!ended)
        scenario.end = previous;
    return scenario;
}

} // namespace stirwell::sim
