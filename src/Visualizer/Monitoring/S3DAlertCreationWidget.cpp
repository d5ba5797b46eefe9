/*
 * Collects a simulation alert's name, formula and thresholds, either for a new alert or for an
 * existing one. startAdd() or startEdit() fills the fields and sets the mode, and slotOkPressed()
 * checks the input before it changes the alert and sends it to the simulator. In edit mode the
 * dialog remembers both the alert and its scenario, since either may disappear while it is open;
 * forgetAlert() and liveEditedAlert() guard against that. The operator buttons and operands picked
 * elsewhere are inserted into the formula at the cursor. The end of the code makes the dialog on
 * demand for the rest of the window.
 */
#include "Visualizer/Monitoring/S3DAlertCreationWidget.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SSimulationAlert.h"

#include <QIcon>
#include <QPixmap>
#include <QTableWidget>
#include <QTextCursor>

#include <utility>

S3DAlertCreationWidget::S3DAlertCreationWidget(QWidget *parent)
    : QDialog(parent)
{
    m_ui.setupUi(this);
    fillSwatch(m_ui.highColorLabel, Qt::red);
    fillSwatch(m_ui.mediumColorLabel, Qt::yellow);
    fillSwatch(m_ui.lowColorLabel, Qt::green);
    fillSwatch(m_ui.subLowColorLabel, Qt::blue);

    connect(m_ui.okButton, &QPushButton::pressed, this, &S3DAlertCreationWidget::slotOkPressed);
    connect(m_ui.cancelButton, &QPushButton::pressed, this, &S3DAlertCreationWidget::slotCancelPressed);
    connect(m_ui.plusButton, &QPushButton::pressed, this, &S3DAlertCreationWidget::slotPlusPressed);
    connect(m_ui.minusbutton, &QPushButton::pressed, this, &S3DAlertCreationWidget::slotMinusPressed);
    connect(m_ui.multiplyButton, &QPushButton::pressed, this, &S3DAlertCreationWidget::slotMultiplyPressed);
    connect(m_ui.divideButton, &QPushButton::pressed, this, &S3DAlertCreationWidget::slotDividePressed);
    connect(m_ui.openParenthesisButton, &QPushButton::pressed, this,
            &S3DAlertCreationWidget::slotOpenParanthesisPressed);
    connect(m_ui.closeParenthesisButton, &QPushButton::pressed, this,
            &S3DAlertCreationWidget::slotCloseParanthesisPressed);
    // Keeps the field below the low threshold in step. The signal fires for setText() too, which
    // matters for the order of calls in startAdd().
    connect(m_ui.lowValueLineEdit, &QLineEdit::textChanged, this, &S3DAlertCreationWidget::slotLowValueTextChanged);

    setFixedSize(400, 400);
    // Adds to the flags the dialog already has instead of replacing them. Changing window flags
    // hides a widget, so this is done before the first show().
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
}

S3DAlertCreationWidget::~S3DAlertCreationWidget() = default;

// A source set here takes precedence over the application's current scenario; an empty function
// brings the application's back.
void S3DAlertCreationWidget::setScenarioSource(std::function<S3DVisualizerScenario *()> source)
{
    m_scenarioSource = std::move(source);
}

S3DVisualizerScenario *S3DAlertCreationWidget::currentScenario() const
{
    if (m_scenarioSource)
        return m_scenarioSource();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// The pixmap takes the label's minimum size, because the label has not been laid out when the
// constructor calls this.
void S3DAlertCreationWidget::fillSwatch(QLabel *swatch, Qt::GlobalColor colour)
{
    QPixmap pixmap(swatch->minimumSize());
    pixmap.fill(colour);
    swatch->setPixmap(pixmap);
}

void S3DAlertCreationWidget::startAdd()
{
    m_ui.alertNameLineEdit->clear();
    m_ui.alertFormulaTextEdit->clear();
    m_ui.highValueLineEdit->setText(QStringLiteral("0"));
    m_ui.mediumValueLineEdit->setText(QStringLiteral("0"));
    m_ui.lowValueLineEdit->setText(QStringLiteral("0"));
    // Must follow the change of the low threshold: if that text changes, its signal writes " < 0"
    // here, and this line then puts " < Low" in its place.
    m_ui.subLowValueLineEdit->setText(QStringLiteral(" < Low"));
    m_alert = nullptr;
    // A new alert is tied to no scenario yet; slotOkPressed() looks up the current one.
    m_scenario = nullptr;
    m_editMode = false;
    show();
}

void S3DAlertCreationWidget::startEdit(SSimulationAlert *alert)
{
    if (!alert)
        return;
    m_ui.alertNameLineEdit->setText(alert->name);
    m_ui.alertFormulaTextEdit->setPlainText(alert->formula);
    m_ui.highValueLineEdit->setText(alert->high);
    m_ui.mediumValueLineEdit->setText(alert->medium);
    m_ui.lowValueLineEdit->setText(alert->low);
    // Set by hand because the signal fires only when the text differs. After startAdd() the low
    // field holds "0" and this one " < Low"; editing an alert whose low threshold is "0" would
    // otherwise leave " < Low" standing.
    m_ui.subLowValueLineEdit->setText(QStringLiteral(" < %1").arg(alert->low));
    m_alert = alert;
    // The pane shows the current scenario's alerts only.
    m_scenario = currentScenario();
    m_editMode = true;
    show();
}

// Drops the pointer to an alert that is going away and closes the dialog if it was editing it.
// Other alerts leave the dialog untouched.
void S3DAlertCreationWidget::forgetAlert(SSimulationAlert *alert)
{
    if (!alert || alert != m_alert)
        return;
    m_alert = nullptr;
    if (m_editMode)
        reject();
}

// Looks for the remembered pointer in the scenario's list, comparing addresses only, so the alert
// is not read before it is known to be still there.
SSimulationAlert *S3DAlertCreationWidget::liveEditedAlert() const
{
    if (!m_alert || !m_scenario || !m_scenario->alerts().contains(m_alert))
        return nullptr;
    return m_alert;
}

// Returns the message for the first field that breaks the rule, in the order of the table, or an
// empty string if none does. A name of "a,b" is reported as the alert name even if the formula has
// a comma too.
QString S3DAlertCreationWidget::refusedFieldText(const QString &name, const QString &formula, const QString &high,
                                                 const QString &medium, const QString &low)
{
    // The labels are only marked for translation here; tr(label) translates them when a message is
    // built.
    const std::pair<const char *, const QString *> fields[] = {{QT_TR_NOOP("alert name"), &name},
                                                               {QT_TR_NOOP("alert formula"), &formula},
                                                               {QT_TR_NOOP("high threshold"), &high},
                                                               {QT_TR_NOOP("medium threshold"), &medium},
                                                               {QT_TR_NOOP("low threshold"), &low}};
    for (const auto &[label, text] : fields) {
        // The formula comes from a multi-line editor whose plain text separates lines with '\n',
        // so a formula typed over two lines is refused.
        if (text->contains(QLatin1Char(',')) || text->contains(QLatin1Char('\n')) || text->contains(QLatin1Char('\r')))
            return tr("The %1 must not contain a comma or a line break.").arg(tr(label));
    }
    return {};
}

void S3DAlertCreationWidget::warn(const QString &text)
{
    SMessageBox box(QMessageBox::Warning, QStringLiteral("Kelio"), text, QMessageBox::Ok, this,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    SMessageBox::run(box);
}

// Checks everything before it writes anything, so a refused entry leaves the alert as it was and
// the dialog open for correction. Then the fields are stored, the scenario is told and the
// definition is sent, in that order.
void S3DAlertCreationWidget::slotOkPressed()
{
    const QString name = m_ui.alertNameLineEdit->text();
    const QString formula = m_ui.alertFormulaTextEdit->toPlainText();
    const QString high = m_ui.highValueLineEdit->text();
    const QString medium = m_ui.mediumValueLineEdit->text();
    const QString low = m_ui.lowValueLineEdit->text();
    if (name.isEmpty()) {
        warn(tr("Please specify alert name"));
        return;
    }
    if (formula.isEmpty()) {
        warn(tr("Please specify alert formula"));
        return;
    }
    SSimulationAlert *edited = m_editMode ? liveEditedAlert() : nullptr;
    // A new alert goes where the pane shows its row: the scenario current
    // now, whichever it was when the dialog opened.
    S3DVisualizerScenario *scenario = m_editMode ? m_scenario.data() : currentScenario();
    if (!scenario || (m_editMode && !edited)) {
        // The alert, or the scenario it belonged to, went while the dialog
        // was open: there is nothing left to write into.
        m_alert = nullptr;
        reject();
        return;
    }
    for (const SSimulationAlert *other : scenario->alerts()) {
        // The edited alert is left out of the comparison, so it can keep its name or change only
        // its case, while a new "cpu" is refused next to an existing "CPU".
        if (other != edited && other->name.compare(name, Qt::CaseInsensitive) == 0) {
            warn(tr("Duplicate alert name, please specify some other alert name"));
            return;
        }
    }
    const QString refused = refusedFieldText(name, formula, high, medium, low);
    if (!refused.isEmpty()) {
        warn(refused);
        return;
    }

    SSimulationAlert *alert = edited;
    if (!alert) {
        alert = new SSimulationAlert;
        // Only a new alert gets this starting state; an edited one keeps the state it has.
        alert->state = 1;
    } else if (alert->name != name) {
        // The simulator knows alerts by name: the old one must go before
        // the new name is defined, or it would go on being evaluated.
        scenario->sendAlertRemoval(alert);
    }
    alert->name = name;
    alert->formula = formula;
    alert->high = high;
    alert->medium = medium;
    alert->low = low;
    if (edited) {
        scenario->alertChanged(alert);
        // The pane finds an alert to edit by the name in its row.
        QTableWidgetItem *cell = alert->valueCell;
        // The alert may have no cell, and a cell may sit in no table; then there is no row to
        // rename. Column 0 of the value cell's row holds the name.
        QTableWidget *table = cell ? cell->tableWidget() : nullptr;
        if (QTableWidgetItem *nameItem = table ? table->item(cell->row(), 0) : nullptr)
            nameItem->setText(name);
    } else {
        // A new alert joins the scenario's list before it is sent, so later duplicate checks find
        // it.
        scenario->addAlert(alert);
    }
    scenario->sendAlert(alert);
    accept();
}

void S3DAlertCreationWidget::slotCancelPressed()
{
    reject();
}

// The editor hands out a copy of its cursor, so the moved copy is set back to leave the caret
// after the new text. A selection is replaced by the text.
void S3DAlertCreationWidget::insertAtCursor(const QString &text)
{
    QTextCursor cursor = m_ui.alertFormulaTextEdit->textCursor();
    cursor.insertText(text);
    m_ui.alertFormulaTextEdit->setTextCursor(cursor);
}

// The spaces keep operands apart: with "a" in the formula and the cursor behind it, the button
// gives "a + ", ready for the next operand.
void S3DAlertCreationWidget::slotPlusPressed()
{
    insertAtCursor(QStringLiteral(" + "));
}

void S3DAlertCreationWidget::slotMinusPressed()
{
    insertAtCursor(QStringLiteral(" - "));
}

void S3DAlertCreationWidget::slotMultiplyPressed()
{
    insertAtCursor(QStringLiteral(" * "));
}

void S3DAlertCreationWidget::slotDividePressed()
{
    insertAtCursor(QStringLiteral(" / "));
}

void S3DAlertCreationWidget::slotOpenParanthesisPressed()
{
    insertAtCursor(QStringLiteral(" ( "));
}

void S3DAlertCreationWidget::slotCloseParanthesisPressed()
{
    insertAtCursor(QStringLiteral(" ) "));
}

// While the dialog is hidden the operand is not kept for later; the user is told how to open the
// dialog instead, provided there is a window to show the warning.
void S3DAlertCreationWidget::slotAddOperarand(const QString &operand)
{
    if (isVisible()) {
        insertAtCursor(operand);
        return;
    }
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        gui->showWarning(tr("To add simulation alerts, open Add Alerts from the Simulation Alerts panel. Next, select "
                            "a dynamic parameter from Scenario Components and click on this button."));
}

// Mirrors the low threshold as typed, without checking that it is a number: "20" shows as " < 20".
void S3DAlertCreationWidget::slotLowValueTextChanged(const QString &text)
{
    m_ui.subLowValueLineEdit->setText(QStringLiteral(" < %1").arg(text));
}

// ---- the window elements' side ----

S3DAlertCreationWidget *S3DGui::alertCreationWidget()
{
    // Made on the first call; later calls return the same dialog with whatever its fields hold, so
    // callers go through startAdd() or startEdit() to fill it.
    if (!m_alertCreationWidget) {
        auto *dialog = new S3DAlertCreationWidget(BUFMainWindow::existingInstance());
        m_alertCreationWidget = dialog;
        // Without a main window nothing else would ever free it.
        connect(this, &QObject::destroyed, dialog, [dialog] { delete dialog; });
    }
    return m_alertCreationWidget.data();
}

// Does not create the dialog, so code that only needs to notify an open one can call this and
// check for null.
S3DAlertCreationWidget *S3DGui::existingAlertCreationWidget() const
{
    return m_alertCreationWidget.data();
}
