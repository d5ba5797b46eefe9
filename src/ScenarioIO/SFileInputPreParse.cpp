/*
 * Runs a scenario through the kelio executable before it is read, and settles which file is read
 * afterwards: the executable's output or the given scenario. runPreParse first asks
 * miniParserExists, which probes the executable with -checkmini and keeps the answer in a static
 * until resetMiniParserAnswer clears it. The output is chosen only when the run ends in time with
 * exit code 0 and leaves a file no older than the scenario. Otherwise the given path stays in
 * force.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "Manager/StartUp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace {

// -1 means not asked yet, 0 no and 1 yes. The value is shared by all handlers, so one probe serves
// them.
int &preParseCachedAnswer()
{
    static int answer = -1;
    return answer;
}

int &preParseTimeout()
{
    static int milliseconds = 30000;
    return milliseconds;
}

// Only an executable bin/kelio of the installation folder is ever started.
QString preParseExecutable()
{
    const QString home = kelioHome();
    if (home.isEmpty())
        return {};
    const QFileInfo info(QDir(home).filePath(QStringLiteral("bin/kelio")));
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

} // namespace

void SFileInputHandler::resetMiniParserAnswer()
{
    preParseCachedAnswer() = -1;
}

// Zero or a negative value falls back to 30000 ms, because a QProcess wait given -1 has no time
// limit.
void SFileInputHandler::setPreParseTimeout(int milliseconds)
{
    preParseTimeout() = milliseconds > 0 ? milliseconds : 30000;
}

// The path is looked up on each call, but the probe runs only while the answer is -1. A missing
// executable, a failed start or a timeout is also kept as a no until the answer is reset.
bool SFileInputHandler::miniParserExists(QString &path)
{
    path = preParseExecutable();
    int &answer = preParseCachedAnswer();
    if (answer == -1) {
        answer = 0;
        if (!path.isEmpty()) {
            auto process = std::make_unique<QProcess>();
            process->setWorkingDirectory(QDir::currentPath());
            process->start(path, {QStringLiteral("-checkmini")});
            if (process->waitForFinished(preParseTimeout()) && process->exitStatus() == QProcess::NormalExit) {
                const QString output = QString::fromLocal8Bit(process->readAllStandardOutput());
                if (output.contains(QLatin1String("CONFIG PARSE ENABLED"), Qt::CaseInsensitive))
                    answer = 1;
            }
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(1000);
            }
        }
    }
    return answer == 1;
}

void SFileInputHandler::runPreParse(const QString &givenPath)
{
    // Set the fallback first: each early return below then leaves the given file as the one to
    // read.
    m_configFilePath = givenPath;
    m_usesPreParsedFile = false;
    QString executable;
    if (!miniParserExists(executable))
        return;

    const QFileInfo scenarioInfo(givenPath);
    const QString folder = scenarioInfo.absolutePath();
    const QString name = scenarioInfo.fileName();
    // For /a/run.config this gives /a/.run.config, beside the scenario.
    const QString output = QDir(folder).filePath(QLatin1Char('.') + name);
    const bool dotNamed = name.startsWith(QLatin1Char('.'));

    // An output left by an earlier run must never pass for this one's.
    if (!dotNamed && QFile::exists(output) && !QFile::remove(output)) {
        writeToErrorLog(QStringLiteral("The old pre-parse output %1 cannot be removed; %2 is read as it is.")
                            .arg(output, givenPath));
        return;
    }

    QString failure;
    m_preParseOutput = output;
    {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(executable, {name, QStringLiteral("-onlymini")});
        // Start and finish are waited for separately, so a run may last up to twice the timeout
        // before it is killed.
        if (!process.waitForStarted(preParseTimeout()))
            failure = QStringLiteral("the simulator did not start");
        else if (!process.waitForFinished(preParseTimeout()))
            failure = QStringLiteral("the simulator did not finish in time");
        else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            failure = QStringLiteral("the simulator ended with status %1").arg(process.exitCode());
        process.readAllStandardOutput();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
        }
    }
    // A scenario whose own name begins with a dot is pre-parsed, but read itself.
    if (dotNamed)
        return;
    if (failure.isEmpty()) {
        // Equal times pass; only a strictly older output is refused.
        const QFileInfo outputInfo(output);
        if (!outputInfo.exists())
            failure = QStringLiteral("the simulator wrote no output");
        else if (outputInfo.lastModified() < scenarioInfo.lastModified())
            failure = QStringLiteral("its output is older than the scenario");
    }
    if (!failure.isEmpty()) {
        writeToErrorLog(QStringLiteral("Pre-parse of %1 not used: %2; the scenario file is read.").arg(givenPath, failure));
        return;
    }
    m_configFilePath = output;
    m_usesPreParsedFile = true;
}
