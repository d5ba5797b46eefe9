// Batch runs and function profiles: the visualizer's work without a user.

#include "Visualizer/App/SVisualizerApp.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Manager/StartUp.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SFunctionProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

// Exit status of a batch run; the numbers are what scripts check.
//   0  the scenario was read and its mirror copy written completely
//   1  start-up failed (installation, icon folders, descriptions)
//   2  no path after "-batch", or the scenario file does not exist
//   3  reading the scenario failed, threw or was cancelled; nothing written
//   4  the path holds no "/scenarios", or the mirror folder cannot be made;
//      nothing written
//   5  writing the mirror copy failed
namespace {
enum BatchStatus {
    BatchDone = 0,
    BatchNoScenarioFile = 2,
    BatchLoadFailed = 3,
    BatchNoMirror = 4,
    BatchWriteFailed = 5
};

// A message of the run: the error log (and with it "ErrorLog.txt" and
// standard error). Before any scenario exists there is no scenario log, so
// the file in the current folder gets it directly.
void batchMessage(SVisualizerApp *app, const QString &text)
{
    app->gui()->writeToErrorLog(text);
    if (app->currentScenario())
        return;
    QFile log(QStringLiteral("ErrorLog.txt"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        log.write(text.toUtf8() + '\n');
}

QMap<QString, SFunctionProfile> &profileStore()
{
    static QMap<QString, SFunctionProfile> profiles;
    return profiles;
}
} // namespace

int SVisualizerApp::runBatchScenario()
{
    return runBatchScenario(QCoreApplication::arguments(), kelioStartFolder());
}

int SVisualizerApp::runBatchScenario(const QStringList &arguments, const QString &startFolder)
{
    // A visualizer whose mode never came up is a failed start.
    if (m_initTrace.isEmpty() || !requiredPanesPresent()) {
        batchMessage(this, missingResourcesText());
        return 1;
    }
    qsizetype switchAt = -1;
    for (qsizetype i = 1; i < arguments.size() && switchAt < 0; ++i)
        if (arguments.at(i).compare(QLatin1String("-batch"), Qt::CaseInsensitive) == 0)
            switchAt = i;
    if (switchAt < 0 || switchAt + 1 >= arguments.size() || arguments.at(switchAt + 1).isEmpty()) {
        batchMessage(this, QStringLiteral("No scenario file follows -batch."));
        return BatchNoScenarioFile;
    }
    QString given = arguments.at(switchAt + 1);
    given.replace(u'\\', u'/');
    // Absolute first: a relative "scenarios/..." holds no "/scenarios" and
    // would be written back onto itself.
    const QString path = QDir::cleanPath(QDir(startFolder).absoluteFilePath(given));
    if (!QFileInfo(path).isFile()) {
        batchMessage(this, tr("Config file not found."));
        return BatchNoScenarioFile;
    }
    const QString mirror = batchMirrorPath(path);
    if (mirror == path) {
        batchMessage(this,
            QStringLiteral("%1 is not inside a \"scenarios\" folder; the batch copy would overwrite it.").arg(path));
        return BatchNoMirror;
    }

    // The run's error log belongs beside the scenario.
    changeToFileDirectory(path);
    SFileMenuEventHandler::instance()->loadScenarioFile(path);
    // A failed load leaves a fresh untitled scenario current, which must
    // never be written as the copy.
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario || scenario->fileName() != path || !scenario->isLoadedFromFile())
        return BatchLoadFailed;

    const QFileInfo mirrorInfo(mirror);
    if (!QDir().mkpath(mirrorInfo.path() + u'/' + mirrorInfo.completeBaseName())) {
        SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                             tr("Unable to create the new directory.\nDirectory/File with same name already exists or "
                                "there are not enough permissions."),
                             QMessageBox::Ok);
        return BatchNoMirror;
    }
    if (!SFileIOHandler::instance()->saveScenario(mirror, path, scenario, false))
        return BatchWriteFailed;
    scenario->setModified(false);
    return BatchDone;
}

QString SVisualizerApp::batchMirrorPath(const QString &path)
{
    const qsizetype at = path.indexOf(QLatin1String("/scenarios"));
    if (at < 0)
        return path;
    QString mirror = path;
    mirror.insert(at, QLatin1String("/scenarios_After_Save"));
    return mirror;
}

// ---- function profiles ----------------------------------------------------------

const QMap<QString, SFunctionProfile> &SVisualizerApp::functionProfiles() const
{
    return profileStore();
}

void SVisualizerApp::resetFunctionProfiles()
{
    profileStore().clear();
}

QString SVisualizerApp::functionProfileCsv(const QMap<QString, SFunctionProfile> &profiles)
{
    QString text;
    QTextStream out(&text);
    out << "Function,Times called,Average duration(ms),Total duration(ms)\n";
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
        const SFunctionProfile &p = it.value();
        out << p.name << ',' << p.callCount << ',' << p.average() << ',' << p.total() << '\n';
    }
    out.flush();
    return text;
}

bool SVisualizerApp::writeFunctionProfiles(const QString &path)
{
    const QMap<QString, SFunctionProfile> profiles = profileStore();
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    if (written) {
        const QByteArray bytes = functionProfileCsv(profiles).toUtf8();
        written = file.write(bytes) == bytes.size();
        file.close();
        written = written && file.error() == QFileDevice::NoError;
    }
    if (!written)
        m_gui->showWarning(QStringLiteral("The function profiles could not be written to %1.").arg(path));
    return written;
}
