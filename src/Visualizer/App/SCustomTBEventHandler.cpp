#include "Visualizer/App/SCustomTBEventHandler.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

namespace {

// The first two words of a text cut at every single blank, empty words
// kept (so "a  3" has an empty second word). Only these two ever matter,
// and a pasted text may be long: nothing past the second blank is split.
struct LeadingWords
{
    QString first;
    QString second;
    bool hasSecond = false;
};

LeadingWords leadingWords(const QString &text)
{
    LeadingWords words;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        words.first = text;
        return words;
    }
    words.first = text.left(blank);
    const qsizetype next = text.indexOf(QLatin1Char(' '), blank + 1);
    words.second = next < 0 ? text.mid(blank + 1) : text.mid(blank + 1, next - blank - 1);
    words.hasSecond = true;
    return words;
}

// A decimal integer, 0 when the word is not one.
int decimalOrZero(const QString &word)
{
    bool ok = false;
    const int value = word.toInt(&ok, 10);
    return ok ? value : 0;
}

bool priorityIsValid(const QString &word)
{
    const int n = decimalOrZero(word);
    if (n < 0 || n > 7 || word.contains(QLatin1Char('.')))
        return false;
    return n != 0 || word == QLatin1String("0");
}

void warn(const QString &text)
{
    SMessageBox::warning(BUFMainWindow::instance(), QStringLiteral("Kelio"), text, QMessageBox::Ok);
}

} // namespace

SCustomTBEventHandler *SCustomTBEventHandler::instance()
{
    static SCustomTBEventHandler *const handler = new SCustomTBEventHandler;
    return handler;
}

void SCustomTBEventHandler::transferDataToSimulator()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), tr("Scenario file not specified."), QMessageBox::Ok);
        return;
    }
    S3DGui *gui = app->gui();
    const QString text = gui->commandText().trimmed();

    // A local setting, taken in any run state; the box keeps the text so
    // that the user can try another value.
    if (text.contains(QLatin1String("speed"), Qt::CaseInsensitive)) {
        const LeadingWords words = leadingWords(text);
        if (words.hasSecond)
            scenario->guiStates()->setAnimationFilterFrequency(decimalOrZero(words.second));
        return;
    }
    if (scenario->guiStates()->playbackMode() != 0 || text.isEmpty())
        return;

    const LeadingWords words = leadingWords(text);
    if (words.first.compare(QLatin1String("test"), Qt::CaseInsensitive) == 0) {
        scenario->injectTestRecord(text);
        gui->setCommandText(QString());
        return;
    }
    if (words.first.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0
        || words.first.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0) {
        if (!words.hasSecond) {
            warn(tr("<Node ID> missing in command entered!"));
            return;
        }
        const QString id = words.second.trimmed();
        if (!scenario->getNodeById(decimalOrZero(id))) {
            warn(tr("Invalid <Node ID> Entered!") + QLatin1Char('\n')
                 + tr("Node with Id %1 does not exist in the scenario!").arg(id));
            return;
        }
    } else if (words.first.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0) {
        if (!words.hasSecond) {
            warn(tr("<Priority> missing in command entered!"));
            return;
        }
        if (!priorityIsValid(words.second.trimmed())) {
            warn(tr("Invalid priority Entered!") + QLatin1Char('\n')
                 + tr("<Priority> must be an integer between 0 and 7"));
            return;
        }
    }
    // The simulator reads one command per line: a text that would split
    // into several (a pasted block) is refused whole rather than half sent.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        warn(tr("The command holds a line break and was not sent."));
        return;
    }
    SEventProcessor *processor = scenario->eventProcessor();
    if (SEventReceiver *receiver = processor ? processor->eventReceiver() : nullptr)
        receiver->slotCommandForSimulator(SEventReceiver::FreeCommand, text);
    gui->setCommandText(QString());
}
