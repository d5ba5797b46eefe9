#pragma once

// A live run of the staged stand-in simulator over a copy of the three-node
// fixture, in a folder of its own, on a free port, logging every line the
// stand-in hears. The run and its server stop when the object goes.

#include "support/TestSupport.h"

#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Wizards/SRunSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

namespace KelioTest {

// A port on 127.0.0.1 that nothing listened on a moment ago; 0 when none
// could be had.
inline int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A text file's whole content; empty while the file does not exist yet.
inline QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class StandinRun
{
public:
    StandinRun() = default;
    StandinRun(const StandinRun &) = delete;
    StandinRun &operator=(const StandinRun &) = delete;
    ~StandinRun()
    {
        if (m_processor) {
            SSocketHandler *handler = SSocketHandler::instance();
            handler->deleteAllProcess();
            for (SSimulatorProcess *process : handler->processesOf(m_processor))
                process->waitForFinished(5000);
            handler->deleteConnection(m_processor, false);
            m_processor->setGuiControls(nullptr);
            handler->close();
        }
        qunsetenv("KELIO_STANDIN_LOG");
    }

    // The port in the user's preferences, the fixture copied, the log set.
    bool prepare()
    {
        if (!m_work.isValid() || !QFile::exists(stageDir() + QStringLiteral("/bin/kelio")))
            return false;
        const int port = freePort();
        if (port == 0)
            return false;
        QSettings prefs(QDir::home().filePath(QStringLiteral(".kelioUserDir/kelio_5_1/preferences.ini")),
                        QSettings::IniFormat);
        prefs.setValue(QStringLiteral("play_mode/port"), port);
        prefs.sync();
        const QString data = QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/simlink/");
        if (!QFile::copy(data + QStringLiteral("three.config"), config())
            || !QFile::copy(data + QStringLiteral("three.nodes"), filePath(QStringLiteral("three.nodes"))))
            return false;
        qputenv("KELIO_STANDIN_LOG", QFile::encodeName(logPath()));
        return true;
    }

    // Starts the server and the stand-in on the processor's scenario; a
    // positive first delay goes to the run's controls.
    bool start(SEventProcessor *processor, const QString &experimentName, int abortDelay = 0, int pollDelay = 0)
    {
        m_processor = processor;
        m_controls.setProcessor(processor);
        if (abortDelay > 0)
            m_controls.setDelays(abortDelay, pollDelay);
        processor->setGuiControls(&m_controls);
        SSocketHandler *handler = SSocketHandler::instance();
        handler->setPortErrorHandler([](int) {});
        if (!handler->startServer(true))
            return false;
        SLaunchRequest request;
        request.processor = processor;
        request.scenarioFile = config();
        request.experimentName = experimentName;
        return SAnimationTBEventHandler::instance()->startLiveRunOn(request);
    }

    QString filePath(const QString &name) const { return m_work.filePath(name); }
    QString config() const { return filePath(QStringLiteral("net.config")); }
    QString logPath() const { return filePath(QStringLiteral("standin.log")); }
    QString logText() const { return readText(logPath()); }

private:
    QTemporaryDir m_work;
    SGuiControls m_controls;
    SEventProcessor *m_processor = nullptr;
};

} // namespace KelioTest
