// An alert's five texts, any content: every command the scenario sends for
// it, when defining, re-sending at a run's start or removing it, is one line
// of exactly seven comma-separated fields, "0,0" or "0,1" and the five texts
// unchanged in the order name, formula, low, medium, high.
//
// The same texts typed into the alert dialog, to add an alert and then to
// rename another one: OK either refuses with one warning box, storing and
// sending nothing, or stores the texts as typed and sends each command as
// one line of seven fields (a rename: the removal under the old texts,
// then the new definition).
//
// Input: the five texts separated by NUL bytes.
#include "Manager/SMessageBox.h"
#include "Visualizer/Monitoring/S3DAlertCreationWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QApplication>
#include <QObject>
#include <QStringList>
#include <QTableWidgetItem>
#include <QTextEdit>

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
    // Never destroyed: the dialog's widgets outlive every input, and an
    // application torn down under them at exit crashes.
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(app)
    scenario = new S3DVisualizerScenario;
    QObject::connect(scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator, scenario,
                     [](SEventReceiver::SCommandType type, const QString &text) {
                         if (type != SEventReceiver::StatisticsAlert)
                             std::abort();
                         commands.append(text);
                     });
    return scenario;
}
QStringList &boxTexts()
{
    static QStringList texts;
    return texts;
}

S3DAlertCreationWidget *fuzzDialog(S3DVisualizerScenario *scenario)
{
    static S3DAlertCreationWidget *dialog = nullptr;
    if (dialog)
        return dialog;
    dialog = new S3DAlertCreationWidget;
    dialog->setScenarioSource([scenario] { return scenario; });
    SMessageBox::setResponder([](QMessageBox &box) {
        boxTexts().append(box.text());
        return int(QMessageBox::Ok);
    });
    return dialog;
}

void typeFields(S3DAlertCreationWidget *dialog, const QString (&texts)[5])
{
    const Ui::alertCreationWizard &ui = dialog->form();
    ui.alertNameLineEdit->setText(texts[0]);
    ui.alertFormulaTextEdit->setPlainText(texts[1]);
    ui.lowValueLineEdit->setText(texts[2]);
    ui.mediumValueLineEdit->setText(texts[3]);
    ui.highValueLineEdit->setText(texts[4]);
}

// One command of seven fields, "0" and the flag first, then the texts.
void checkCommand(const QString &command, const char *flag, const QString (&texts)[5])
{
    if (command.contains(u'\n') || command.contains(u'\r'))
        std::abort();
    const QStringList split = command.split(u',');
    if (split.size() != 7 || split.at(0) != QLatin1String("0") || split.at(1) != QLatin1String(flag))
        std::abort();
    for (int f = 0; f < 5; ++f)
        if (split.at(2 + f) != texts[f])
            std::abort();
}

// The texts as the dialog's fields hand them back (a line edit keeps no
// line break; the formula is the plain text).
void readBack(S3DAlertCreationWidget *dialog, QString (&texts)[5])
{
    const Ui::alertCreationWizard &ui = dialog->form();
    texts[0] = ui.alertNameLineEdit->text();
    texts[1] = ui.alertFormulaTextEdit->toPlainText();
    texts[2] = ui.lowValueLineEdit->text();
    texts[3] = ui.mediumValueLineEdit->text();
    texts[4] = ui.highValueLineEdit->text();
}

void dropAllAlerts(S3DVisualizerScenario *scenario)
{
    while (!scenario->alerts().isEmpty()) {
        QTableWidgetItem cell;
        scenario->alerts().constFirst()->valueCell = &cell;
        scenario->removeAlertForItem(&cell);
    }
}

// Adds (or, with a base alert, renames it) through the dialog and checks
// what OK did.
void throughDialog(S3DVisualizerScenario *scenario, QStringList *sent, const QString (&typed)[5],
                   SSimulationAlert *base)
{
    S3DAlertCreationWidget *dialog = fuzzDialog(scenario);
    QString before[5];
    if (base) {
        before[0] = base->name;
        before[1] = base->formula;
        before[2] = base->low;
        before[3] = base->medium;
        before[4] = base->high;
        dialog->startEdit(base);
    } else {
        dialog->startAdd();
    }
    typeFields(dialog, typed);
    QString texts[5];
    readBack(dialog, texts);
    const qsizetype alertsBefore = scenario->alerts().size();
    sent->clear();
    boxTexts().clear();
    dialog->slotOkPressed();

    if (!boxTexts().isEmpty()) {
        if (boxTexts().size() != 1 || !sent->isEmpty() || scenario->alerts().size() != alertsBefore
            || !dialog->isVisible())
            std::abort();
        const QString &text = boxTexts().constFirst();
        const bool known = text == QLatin1String("Please specify alert name")
            || text == QLatin1String("Please specify alert formula")
            || text == QLatin1String("Duplicate alert name, please specify some other alert name")
            || (text.endsWith(QLatin1String(" must not contain a comma or a line break."))
                && S3DAlertCreationWidget::refusedFieldText(texts[0], texts[1], texts[4], texts[3], texts[2]) == text);
        if (!known)
            std::abort();
        if (base && (base->name != before[0] || base->formula != before[1] || base->low != before[2]))
            std::abort();
        dialog->hide();
        return;
    }
    if (dialog->isVisible())
        std::abort();
    SSimulationAlert *stored = base ? base : scenario->findAlert(texts[0]);
    if (!stored || stored->name != texts[0] || stored->formula != texts[1] || stored->low != texts[2]
        || stored->medium != texts[3] || stored->high != texts[4])
        std::abort();
    const bool renamed = base && before[0] != texts[0];
    if (sent->size() != (renamed ? 2 : 1))
        std::abort();
    if (renamed)
        checkCommand(sent->at(0), "1", before);
    checkCommand(sent->constLast(), "0", texts);
}
} // namespace

// The font library keeps a cache for the life of the process, which the
// dialog's widgets fill; it is no leak of ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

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

    // Typed: added, then the same texts over an existing alert.
    throughDialog(scenario, sent, texts, nullptr);
    dropAllAlerts(scenario);
    auto *base = new SSimulationAlert;
    base->name = QStringLiteral("base");
    base->formula = QStringLiteral("f");
    base->low = QStringLiteral("1");
    base->medium = QStringLiteral("2");
    base->high = QStringLiteral("3");
    scenario->addAlert(base);
    throughDialog(scenario, sent, texts, base);
    dropAllAlerts(scenario);
    return 0;
}
