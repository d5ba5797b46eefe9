// The scenario's files around loading and running: the configuration file
// read into it, the record file a run is recorded into, the display settings
// file beside the configuration file and the recorded animation it plays.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SRecordedFileReader.h"

#include <QDir>
#include <QFileInfo>

// ---- file state and alerts ----

bool S3DVisualizerScenario::loadFromFile(const QString &path)
{
    m_filePath = path;
    const bool loaded = SFileIOHandler::instance()->loadScenario(path, this);
    // A device the file left unlinked would be unreachable in a run; the
    // address manager hangs it on the default wireless subnet when the
    // scenario has one. A copy of the list: attaching adds links.
    if (SSubnetAddressManager *addresses = subnetAddressManager()) {
        const QList<SNode3D *> devices = m_nodes;
        for (SNode3D *device : devices) {
            const QPointer<SInterface> interface = device ? device->defaultInterface() : nullptr;
            if (device && (!interface || !interface->connectedElement()))
                addresses->attachToPointToPointSubnet(device);
        }
    }
    return loaded;
}

void S3DVisualizerScenario::openRecordFile(const QString &fileName)
{
    // The decoder writes from the reader thread under the outlet's lock;
    // taking the outlet away first waits for a line being written, so the
    // file below is the GUI thread's alone until the outlet is back.
    closeRecordFile();
    m_recordFile.setFileName(fileName);
    // Binary on purpose: lines end in LF on every system.
    if (!m_recordFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        SVisualizerHost::log(QStringLiteral("Could not open file for writitng"), true);
        return;
    }
    m_recordStream.setDevice(&m_recordFile);
    m_recordStream.setEncoding(QStringConverter::Utf8);
    if (SEventLinkState *state = m_eventProcessor ? m_eventProcessor->linkState() : nullptr) {
        state->setRecordingSink([this](const QString &line) { writeRecordLine(line); },
                                [this] { finishRecordFile(); });
        // The run records as its interaction mode says (interactively or
        // not); left at "no recording", the file would stay empty.
        const int mode = guiStates() ? guiStates()->interactionMode() : 0;
        state->setRecordingMode(mode == 1 ? 1 : 0);
    }
}

void S3DVisualizerScenario::writeRecordLine(QStringView line)
{
    if (!m_recordStream.device())
        return;
    // Live lines start with their category number, which a recorded file
    // leaves out; any other first word is part of the record.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        bool number = false;
        static_cast<void>(line.first(blank).toInt(&number));
        if (number)
            line = line.sliced(blank + 1);
    }
    m_recordStream << line << '\n';
}

void S3DVisualizerScenario::closeRecordFile()
{
    if (m_eventProcessor)
        if (SEventLinkState *state = m_eventProcessor->linkState())
            state->setRecordingSink({}, {});
    finishRecordFile();
}

void S3DVisualizerScenario::finishRecordFile()
{
    if (!m_recordStream.device())
        return;
    m_recordStream.flush();
    m_recordStream.setDevice(nullptr);
    m_recordFile.close();
}

bool S3DVisualizerScenario::openRecordedAnimation(const QString &fileName)
{
    return openRecordedFile(fileName);
}

bool S3DVisualizerScenario::openRecordedFile(const QString &fileName)
{
    closeRecordedFile();
    setRecordedAnimationFile(fileName);
    SConfigGlobal *previous = m_configGlobal;
    m_configGlobal = nullptr;
    SConfigGlobal *settings = configGlobal();
    settings->updateTerrainBounds();
    delete previous;
    m_recordedFileReader = new SRecordedFileReader(this, this, fileName);
    return m_recordedFileReader->isReady();
}

void S3DVisualizerScenario::closeRecordedFile()
{
    // Before the pipeline or any element goes: the reader thread decodes
    // against both.
    delete m_recordedFileReader.data();
}

SRecordedFileReader *S3DVisualizerScenario::recordedFileReader() const
{
    return m_recordedFileReader.data();
}

QString S3DVisualizerScenario::displaySettingsFilePath() const
{
    // A scenario with no file at all has no folder to write into either.
    if (m_filePath.isEmpty() || m_filePath.startsWith(QLatin1String("untitled_")))
        return QString();
    const QFileInfo config(m_filePath);
    return config.dir().filePath(config.completeBaseName() + QLatin1String(".display"));
}

bool S3DVisualizerScenario::writeDisplaySettings()
{
    const QString path = displaySettingsFilePath();
    if (path.isEmpty() || !m_guiStates)
        return false;
    return m_guiStates->writeSettingsFile(path);
}
