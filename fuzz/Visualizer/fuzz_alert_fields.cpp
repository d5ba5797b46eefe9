// An alert's five texts, any content: every command the scenario sends for
// it, when defining, re-sending at a run's start or removing it, is one line
// of exactly seven comma-separated fields, "0,0" or "0,1" and the five texts
// unchanged in the order name, formula, low, medium, high.
//
// Input: the five texts separated by NUL bytes.
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QApplication>
#include <QObject>
#include <QStringList>
#include <QTableWidgetItem>

#include <cstdint>
#include <cstdlib>

namespace {
S3DVisualizerScenario *fuzzScenario(QStringList **sent)
{
    static QStringList commands;
    static S3DVisualizerScenario *scenario = nullptr;
    *sent = &commands;
    if (scenario)
        return scenario;
    static int argc = 1;
    static char name[] = "fuzz_alert_fields";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    scenario = new S3DVisualizerScenario;
    QObject::connect(scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator, scenario,
                     [](SEventReceiver::SCommandType type, const QString &text) {
                         if (type != SEventReceiver::StatisticsAlert)
                             std::abort();
                         commands.append(text);
                     });
    return scenario;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList *sent = nullptr;
    S3DVisualizerScenario *scenario = fuzzScenario(&sent);
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QChar(u'\0'));
    auto *alert = new SSimulationAlert;
    QString *fields[] = {&alert->name, &alert->formula, &alert->low, &alert->medium, &alert->high};
    QString texts[5];
    for (qsizetype i = 0; i < 5 && i < parts.size(); ++i)
        *fields[i] = texts[i] = parts.at(i);
    QTableWidgetItem cell;
    alert->valueCell = &cell;
    scenario->addAlert(alert);

    sent->clear();
    scenario->sendAlert(alert);
    scenario->resetAlerts();
    scenario->removeAlertForItem(&cell);
    if (!scenario->alerts().isEmpty())
        std::abort();
    // Defined twice and removed once, or, when a text would split the line,
    // never.
    if (sent->size() != 0 && sent->size() != 3)
        std::abort();
    for (qsizetype i = 0; i < sent->size(); ++i) {
        const QString &command = sent->at(i);
        if (command.contains(u'\n') || command.contains(u'\r'))
            std::abort();
        const QStringList split = command.split(u',');
        if (split.size() != 7)
            std::abort();
        if (split.at(0) != QLatin1String("0") || split.at(1) != QLatin1String(i == 2 ? "1" : "0"))
            std::abort();
        for (int f = 0; f < 5; ++f)
            if (split.at(2 + f) != texts[f])
                std::abort();
    }
    return 0;
}
