// Any text in the command box, sent with the live run's button or while a
// recorded animation plays: NULs, huge texts, runs of blanks, line breaks.
// Nothing may crash or hang; one press sends at most one free command and
// never one holding a line break; a "test" text whose record cannot be
// decoded queues nothing, and a recorded animation is sent nothing.
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SCustomTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int g_freeCommands = 0;
bool g_lineBreakSent = false;

// Whether the text after a leading "test" word could start a record at all:
// a record begins with a number, or with one of the two global words.
bool mayDecode(const QString &text)
{
    QString record = text.trimmed();
    qsizetype end = 0;
    while (end < record.size() && !record.at(end).isSpace())
        ++end;
    // Read as the decoder reads it, quoted tokens included.
    const QStringList tokens = splitQuotedTokens(record.mid(end).trimmed());
    if (tokens.isEmpty())
        return false;
    bool number = false;
    tokens.first().toUInt(&number);
    return number || tokens.first() == QLatin1String("Initialization") || tokens.first() == QLatin1String("Current");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_typed_command";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        qputenv("KELIO_HOME", QByteArray(KELIO_SOURCE_DATA));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return dir;
    }();
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(home)
    Q_UNUSED(app)
    static S3DGui *gui = [] {
        SMessageBox::setUnattended(true);
        SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
        S3DGui *made = SVisualizerApp::instance()->gui();
        made->createAnimationFilterView(nullptr);
        return made;
    }();
    // Devices 1 and 2 exist, so "a 1" passes and "a 9" is refused.
    static S3DVisualizerScenario *scenario = [] {
        SVisualizerApp *visualizer = SVisualizerApp::instance();
        auto *made = new S3DVisualizerScenario;
        visualizer->addScenario(made);
        visualizer->setCurrentIndex(visualizer->indexOfScenario(made));
        QList<quint32> ids;
        for (int i = 0; i < 2; ++i) {
            auto *device = new SNode3D(0, made->rootHierarchy());
            made->addNode(device);
            ids.append(quint32(device->id()));
        }
        made->eventProcessor()->linkState()->syncNodes(ids);
        QObject::connect(made->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator,
                         [](SEventReceiver::SCommandType type, const QString &text) {
                             if (type != SEventReceiver::FreeCommand)
                                 return;
                             ++g_freeCommands;
                             if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
                                 g_lineBreakSent = true;
                         });
        return made;
    }();
    if (size == 0)
        return 0;

    // The first byte picks a live run or a recorded animation.
    const bool live = (data[0] & 1) == 0;
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    scenario->guiStates()->setPlaybackMode(live ? 0 : 1);
    gui->setCommandText(typed);
    // What the box really holds (it may cut a long text).
    const QString held = gui->commandText().trimmed();
    SEventQueueHandler *queue = scenario->eventProcessor()->eventQueueHandler();
    const int before = queue->queuedCount();
    g_freeCommands = 0;
    g_lineBreakSent = false;

    SCustomTBEventHandler::instance()->transferDataToSimulator();

    const int queued = queue->queuedCount() - before;
    if (g_freeCommands > 1 || g_lineBreakSent || queued > 1)
        std::abort();
    if (!live && (g_freeCommands != 0 || queued != 0))
        std::abort();
    const bool testWord = held.section(QLatin1Char(' '), 0, 0).compare(QLatin1String("test"), Qt::CaseInsensitive) == 0;
    if (testWord && !held.contains(QLatin1String("speed"), Qt::CaseInsensitive) && !mayDecode(held) && queued != 0)
        std::abort();
    queue->flushEventQueue();
    return 0;
}
