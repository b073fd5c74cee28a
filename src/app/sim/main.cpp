/*
 * Parses the command line into an optional data directory, preferences file and seed plus exactly
 * one scenario path, then reads and parses that scenario and runs it with runScenario, which
 * writes to stdout. Every failure (a bad option, an unreadable file, a scenario parse error or a
 * data directory that cannot be created) prints to stderr and ends with status 2, and a completed
 * run returns 0. When --data-dir is absent, a QTemporaryDir that lives until main returns serves
 * as the data directory.
 */
#include "app/sim/DaySimulator.h"
#include "app/sim/Scenario.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <optional>

using namespace stirwell::sim;

namespace {
// Writes the problem and the usage line to stderr and returns 2, the exit status that every
// failure path in main shares.
int usage(QTextStream &err, const QString &problem)
{
    err << "stirwell-sim: " << problem << "\n"
        << "usage: stirwell-sim [--data-dir DIR] [--preferences FILE] [--seed N] SCENARIO_FILE\n";
    return 2;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString dataDir;
    QString preferencesFile;
    std::optional<quint32> seed;
    QString scenarioPath;
    // mid(1) drops the program name, so only real arguments are scanned.
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--data-dir") || arg == QLatin1String("--seed")
            || arg == QLatin1String("--preferences")) {
            if (i + 1 >= args.size())
                return usage(err, arg + QStringLiteral(" needs a value"));
            // The pre-increment consumes the value so the loop does not read it again as a
            // scenario path; for "--seed 7 day.txt", "7" is taken here and the loop resumes at
            // "day.txt".
            const QString value = args[++i];
            if (arg == QLatin1String("--data-dir")) {
                dataDir = value;
            } else if (arg == QLatin1String("--preferences")) {
                // Resolved against the current working directory at parse time.
                preferencesFile = QFileInfo(value).absoluteFilePath();
            } else {
                bool ok = false;
                // toUInt sets ok to false for text, for negative numbers and for values above
                // 4294967295, so only a full unsigned 32-bit value is accepted.
                const quint32 n = value.toUInt(&ok);
                if (!ok)
                    return usage(err, QStringLiteral("--seed needs a non-negative integer"));
                seed = n;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usage(err, QStringLiteral("unknown option ") + arg);
        } else if (scenarioPath.isEmpty()) {
            scenarioPath = arg;
        } else {
            return usage(err, QStringLiteral("only one scenario file may be given"));
        }
    }
    if (scenarioPath.isEmpty())
        return usage(err, QStringLiteral("no scenario file given"));

    QFile file(scenarioPath);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "stirwell-sim: " << scenarioPath << ": " << file.errorString() << "\n";
        return 2;
    }
    // parseScenario yields either a Scenario or a ScenarioError, and the error carries the line it
    // refers to.
    const auto parsed = parseScenario(QString::fromUtf8(file.readAll()));
    if (const auto *error = std::get_if<ScenarioError>(&parsed)) {
        err << "stirwell-sim: " << scenarioPath << ":" << error->line << ": " << error->message << "\n";
        return 2;
    }

    // Without --data-dir the files go to a directory removed at exit.
    QTemporaryDir scratch;
    // scratch is declared outside this branch so that its directory outlives runScenario; declared
    // inside, it would be removed before the run.
    if (dataDir.isEmpty())
        dataDir = scratch.path();
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(dataDir)) {
        err << "stirwell-sim: cannot create the data directory " << dataDir << "\n";
        return 2;
    }
    // seed stays empty when --seed was not given, and an empty preferencesFile means none was
    // given.
    runScenario(std::get<Scenario>(parsed), SimulatorOptions{QDir(dataDir).absolutePath(), seed, preferencesFile}, out);
    return 0;
}
