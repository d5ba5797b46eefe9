/*
 * Runs a modal dialog that edits the height, intensity, polarization and waypoints of a scenario's
 * weather patterns and imports patterns from a text file. Edits wait in m_rows and in the waypoint
 * table's owner entries, two lists that share the same index, until slotOnApplyClicked writes them
 * to the patterns. Imports take the other path: they change the scenario at once, so takeSnapshot
 * records its pattern list and restoreSnapshot brings that list back when the dialog ends without
 * OK. While code fills widgets, m_showing is set so that the edit slots do not take the new
 * contents for user input. The constructor loads the rows, takes the snapshot and runs the dialog
 * before it returns.
 */
#include "Wizards/SWeatherWizard.h"

#include "Framework/BUFDialogSeam.h"
#include "Manager/SMessageBox.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SHierarchyViews.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Wizards/NumberDelegate.h"
#include "Wizards/SWaypointTableWidget.h"

#include "ui_weather.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QIntValidator>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTableWidget>

#include <climits>
#include <cmath>

namespace {

// One runner shared by setRunner and the constructor. Being a local static, it is created on first
// use and starts empty, which makes the constructor call exec().
SWeatherWizard::Runner &weatherWizardRunner()
{
    static SWeatherWizard::Runner r;
    return r;
}

// A whole token as a finite number; false for anything else.
bool weatherWizardNumber(const QByteArray &token, double &value)
{
    bool ok = false;
    // The C locale keeps the dot as decimal sign whatever the user's language. The isfinite check
    // below then refuses infinities and NaN.
    value = QLocale::c().toDouble(QLatin1String(token), &ok);
    return ok && std::isfinite(value);
}

// A whole token as a pattern number that, shifted by `shift`, still fits.
bool weatherWizardPatternNumber(const QByteArray &token, int shift, int &value)
{
    bool ok = false;
    const qlonglong n = token.toLongLong(&ok, 10);
    // With shift 5, 2147483642 is accepted and 2147483643 refused, so number + shift in the import
    // stays an int. Negative numbers are refused, and value is written only on success.
    if (!ok || n < 0 || n + qlonglong(shift) > qlonglong(INT_MAX))
        return false;
    value = int(n);
    return true;
}

// The last of the scenario's hierarchies with that id, or null.
SHierarchy *weatherWizardHierarchy(const S3DVisualizerScenario *scenario, int id)
{
    SHierarchy *found = nullptr;
    for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies())
        if (hierarchy && hierarchy->id() == id)
            found = hierarchy.data();
    return found;
}

} // namespace

// patternLabel chooses the row shown first; when it is empty or matches nothing, no row is shown.
// The scenario is the one current at construction, and without one the list stays empty.
SWeatherWizard::SWeatherWizard(QWidget *parent, const QString &patternLabel)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::weather>())
    , m_patternLabel(patternLabel)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    m_scenario = app ? app->currentScenario() : nullptr;

    m_ui->setupUi(this);
    auto *tableLayout = new QVBoxLayout(m_ui->mobilityGroupBox);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new SWaypointTableWidget(m_ui->mobilityGroupBox);
    tableLayout->addWidget(m_table);
    if (qEnvironmentVariableIsEmpty("KELIO_HOME"))
        SMessageBox::critical(parent, QStringLiteral("Kelio"),
                              QStringLiteral("Incorrect Borvale Home! Please check %1").arg(QStringLiteral("KELIO_HOME")));
    const QString icon =
        qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png");
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    // The path is for display only: code sets it, the user picks another file through Browse.
    m_ui->weatherFileLineEdit->setEnabled(false);
    // Typing takes whole numbers; a value from a file is shown whole.
    m_ui->heightLineEdit->setValidator(new QIntValidator(1, 65536, m_ui->heightLineEdit));
    m_ui->intensityLineEdit->setValidator(new QIntValidator(1, 65536, m_ui->intensityLineEdit));

    // The table reports through its signals whether its contents may be applied and whether
    // another pattern may be chosen; the dialog only passes this on to its buttons and list.
    connect(m_table, &SWaypointTableWidget::applyButtonEnabled, this, &SWeatherWizard::slotOnApplyToggled);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &SWeatherWizard::slotOnApplyClicked);
    connect(m_table, &SWaypointTableWidget::okButtonEnabled, this, &SWeatherWizard::slotOnOkToggled);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SWeatherWizard::slotOnOkClicked);
    // reject() restores what the imports changed, for Escape and the
    // window's close as well.
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &SWeatherWizard::reject);
    // The bool becomes 0 or 2, the values of Qt::Unchecked and Qt::Checked, because
    // PatternRow::mobility stores a check state. Changes made by code are filtered out here, so
    // slotOnMobilityChecked can set the box without calling itself again.
    connect(m_ui->checkBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            slotOnMobilityChecked(on ? 2 : 0);
    });
    connect(m_ui->browseButton, &QPushButton::clicked, this, &SWeatherWizard::slotOnBrowseButtonClicked);
    connect(m_ui->weatherListWidget, &QListWidget::itemSelectionChanged, this,
            &SWeatherWizard::slotOnWeatherListItemSelectionChanged);
    // textChanged also fires for setText(), so these slots rely on m_showing to tell typing from
    // showRow filling the field.
    connect(m_ui->intensityLineEdit, &QLineEdit::textChanged, this, &SWeatherWizard::slotValidateIntensity);
    connect(m_ui->heightLineEdit, &QLineEdit::textChanged, this, &SWeatherWizard::slotValidateHeight);
    connect(m_ui->polarizationComboBox, &QComboBox::currentIndexChanged, this,
            &SWeatherWizard::slotOnPolarizationChanged);
    connect(m_table, &SWaypointTableWidget::errorMsgChanged, this, &SWeatherWizard::slotSetErrorMessage);
    connect(m_table, &SWaypointTableWidget::listWidgetEnabled, this, &SWeatherWizard::slotListWidgetEnabled);
    for (int c = 4; c <= 6; ++c)
        m_table->tableWidget()->setColumnHidden(c, true);

    loadFromScenario();
    if (!patternLabel.isEmpty()) {
        // The canvas passes a pattern's name, the list counts rows: once a
        // pattern has gone the two differ. The pattern of that name wins; a
        // list text only when no pattern has the name.
        int row = -1;
        // If the patterns named Weather0 and Weather2 are left, the list shows them as Weather0
        // and Weather1. The label "Weather2" then finds row 1 by name, while the list texts would
        // give no match.
        for (int i = 0; i < m_rows.size() && row < 0; ++i)
            if (m_rows.at(i).pattern && m_rows.at(i).pattern->name() == patternLabel)
                row = i;
        for (int i = 0; i < m_ui->weatherListWidget->count() && row < 0; ++i)
            if (m_ui->weatherListWidget->item(i)->text() == patternLabel)
                row = i;
        if (row >= 0)
            showRow(row);
    }
    // Nothing has been edited yet, so Apply starts disabled. The snapshot has to be taken before
    // the dialog runs, since it is the state that reject() returns to.
    setEnabledApply(false);
    takeSnapshot();
    if (weatherWizardRunner())
        weatherWizardRunner()(this);
    else
        exec();
}

// After reject() the patterns are already restored and m_patternsChanged is false, so the second
// restoreSnapshot call here does nothing.
SWeatherWizard::~SWeatherWizard()
{
    // A run that ended neither by OK nor by Cancel leaves the patterns as
    // at the last Apply too.
    if (result() != Accepted)
        restoreSnapshot();
    // Patterns still held belong to no scenario, so the dialog has to delete them. Those that
    // restoreSnapshot put back have left m_held before this point.
    qDeleteAll(std::exchange(m_held, {}));
}

// Affects wizards constructed afterwards, because the constructor reads the runner. An empty
// runner brings back the normal exec().
void SWeatherWizard::setRunner(Runner runner)
{
    weatherWizardRunner() = std::move(runner);
}

S3DVisualizerScenario *SWeatherWizard::scenario() const
{
    return m_scenario.data();
}

SWaypointTableWidget *SWeatherWizard::waypointTable() const
{
    return m_table.data();
}

QListWidget *SWeatherWizard::listWidget() const
{
    return m_ui->weatherListWidget;
}

QLineEdit *SWeatherWizard::fileLineEdit() const
{
    return m_ui->weatherFileLineEdit;
}

QLineEdit *SWeatherWizard::heightLineEdit() const
{
    return m_ui->heightLineEdit;
}

QLineEdit *SWeatherWizard::intensityLineEdit() const
{
    return m_ui->intensityLineEdit;
}

QPushButton *SWeatherWizard::applyButton() const
{
    return m_ui->applyButton;
}

QPushButton *SWeatherWizard::okButton() const
{
    return m_ui->okButton;
}

QPushButton *SWeatherWizard::cancelButton() const
{
    return m_ui->cancelButton;
}

QPushButton *SWeatherWizard::browseButton() const
{
    return m_ui->browseButton;
}

QLabel *SWeatherWizard::errorLabel() const
{
    return m_ui->errorLabel;
}

// Null when no row is shown, and also when the row's pattern has been deleted in the meantime.
SWeather3D *SWeatherWizard::currentPattern() const
{
    return m_currentRow >= 0 && m_currentRow < m_rows.size() ? m_rows.at(m_currentRow).pattern.data() : nullptr;
}

void SWeatherWizard::setEnabledApply(bool on)
{
    m_ui->applyButton->setEnabled(on);
}

// ---- loading and showing ----------------------------------------------------------

void SWeatherWizard::loadFromScenario()
{
    // Patterns that stay listed keep their pending edits and waypoint
    // copies; an unlisted pattern (negative id) has no row, entry or copy.
    QHash<SWeather3D *, PatternRow> oldRows;
    QHash<SWeather3D *, SWaypointOwnerEntry> oldEntries;
    // Entry i belongs to m_rows[i], so the two are paired by pattern here, before m_rows is
    // cleared. Rows whose pattern has been deleted are dropped with their edits.
    QList<SWaypointOwnerEntry> entries = m_table->takeOwners();
    for (int i = 0; i < m_rows.size() && i < entries.size(); ++i) {
        if (SWeather3D *pattern = m_rows.at(i).pattern.data()) {
            oldRows.insert(pattern, m_rows.at(i));
            oldEntries.insert(pattern, std::move(entries[i]));
        }
    }
    m_rows.clear();
    m_currentRow = -1;
    // Clearing the list can emit itemSelectionChanged; the flag keeps that from calling showRow
    // while the rows are being rebuilt.
    m_showing = true;
    m_ui->weatherListWidget->clear();
    m_showing = false;
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    QString path = s->fileName();
    // A scenario file demo.config is shown as demo.weather; a name without .config is shown
    // unchanged.
    if (path.contains(QLatin1String(".config"))) {
        path.remove(QStringLiteral(".config"));
        path += QStringLiteral(".weather");
    }
    m_ui->weatherFileLineEdit->setText(path);
    for (const QPointer<SWeather3D> &entry : s->weatherPatterns()) {
        SWeather3D *pattern = entry.data();
        if (!pattern || pattern->id() < 0)
            continue;
        if (oldRows.contains(pattern)) {
            m_rows.append(oldRows.value(pattern));
            // The table entry is appended in the same step as the row, in both branches, which
            // keeps the indexes of m_rows and of the table's owners equal.
            m_table->appendOwnerEntry(oldEntries.take(pattern));
        } else {
            PatternRow row;
            row.pattern = pattern;
            row.height = pattern->height();
            row.intensity = pattern->intensity();
            row.polarization = pattern->polarization();
            // A pattern that has waypoints starts with mobility checked (2), one without starts
            // unchecked (0).
            row.mobility = pattern->waypoints().isEmpty() ? 0 : 2;
            m_rows.append(row);
            m_table->appendOwner(pattern);
        }
        // The row was appended just above, so size() - 1 is its index and the first item reads
        // Weather0. The text counts rows and is independent of the pattern's own name and number.
        auto *item = new QListWidgetItem(QStringLiteral("Weather%1").arg(m_rows.size() - 1));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_showing = true;
        m_ui->weatherListWidget->addItem(item);
        m_showing = false;
    }
}

// Fills the widgets from the pending values in m_rows, not from the pattern, so unapplied edits
// reappear when the user comes back to a row. Property edits of the row being left need no saving,
// as the edit slots have stored them already. A row out of range changes nothing.
void SWeatherWizard::showRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // slotOnMobilityChecked below enables Apply as if the user had edited something, so the state
    // is kept here and put back at the end.
    const bool applyWasEnabled = m_ui->applyButton->isEnabled();
    m_ui->polarizationComboBox->setEnabled(true);
    m_ui->commonPropertyFrame->setEnabled(true);
    // Must be set before slotOnMobilityChecked runs, because that writes the mobility into the
    // current row; otherwise the row being left would get it.
    m_currentRow = row;
    const PatternRow &shown = m_rows.at(row);
    m_showing = true;
    m_ui->weatherListWidget->setCurrentRow(row);
    // Shown whole: showing a pattern is not an edit.
    m_ui->heightLineEdit->setText(NumberDelegate::numberText(shown.height));
    m_ui->intensityLineEdit->setText(NumberDelegate::numberText(shown.intensity));
    // Any text other than HORIZONTAL shows the second entry. The stored text stays as it is,
    // because m_showing blocks slotOnPolarizationChanged.
    m_ui->polarizationComboBox->setCurrentIndex(shown.polarization == QLatin1String("HORIZONTAL") ? 0 : 1);
    m_showing = false;
    slotReAdjustColumnWidth();
    m_table->idLabel()->setText(shown.pattern ? QStringLiteral("<b>") + shown.pattern->name().toHtmlEscaped()
                                                    + QStringLiteral("</b>")
                                              : QString());
    m_table->showOwner(row);
    // Only a row with neither waypoints nor mobility takes this short way. A row that was
    // unchecked but still has waypoints goes through slotOnMobilityChecked, which hides its table
    // rows.
    if (m_table->entryWaypointCount(row) == 0 && shown.mobility == 0) {
        m_table->removeButton()->setEnabled(false);
        m_ui->mobilityGroupBox->setEnabled(false);
        m_showing = true;
        m_ui->checkBox->setChecked(false);
        m_showing = false;
    } else {
        slotOnMobilityChecked(shown.mobility);
    }
    setEnabledApply(applyWasEnabled);
}

// Selecting the row already shown does nothing, whereas slotOnWeatherListItemClicked loads even
// that row again.
void SWeatherWizard::slotOnWeatherListItemSelectionChanged()
{
    if (m_showing)
        return;
    const int row = m_ui->weatherListWidget->currentRow();
    if (row >= 0 && row != m_currentRow)
        showRow(row);
}

void SWeatherWizard::slotOnWeatherListItemClicked(QListWidgetItem *item)
{
    if (item)
        showRow(m_ui->weatherListWidget->row(item));
}

void SWeatherWizard::slotReAdjustColumnWidth()
{
    if (m_table)
        m_table->slotReAdjustColumnWidth();
}

// ---- editing ----------------------------------------------------------------------

void SWeatherWizard::slotValidateHeight(const QString &text)
{
    // Without the m_showing test, showRow's setText would write the displayed whole number over a
    // stored height that has a fraction.
    if (m_showing || m_currentRow < 0 || m_currentRow >= m_rows.size() || text.trimmed().isEmpty())
        return;
    const double value = NumberDelegate::textNumber(text);
    if (value != m_rows[m_currentRow].height) {
        m_rows[m_currentRow].height = value;
        m_propertiesEdited = true;
        setEnabledApply(true);
    }
}

// Follows slotValidateHeight: the value waits in m_rows, blank text is ignored, and Apply is
// enabled only when the number differs from the stored one.
void SWeatherWizard::slotValidateIntensity(const QString &text)
{
    if (m_showing || m_currentRow < 0 || m_currentRow >= m_rows.size() || text.trimmed().isEmpty())
        return;
    const double value = NumberDelegate::textNumber(text);
    if (value != m_rows[m_currentRow].intensity) {
        m_rows[m_currentRow].intensity = value;
        m_propertiesEdited = true;
        setEnabledApply(true);
    }
}

// The entry's text itself is stored and later handed to setPolarization, so the texts of the combo
// box are data and not just labels. An index of -1, meaning no selection, is ignored.
void SWeatherWizard::slotOnPolarizationChanged(int index)
{
    if (m_showing || m_currentRow < 0 || m_currentRow >= m_rows.size() || index < 0)
        return;
    const QString text = m_ui->polarizationComboBox->itemText(index);
    if (text != m_rows[m_currentRow].polarization) {
        m_rows[m_currentRow].polarization = text;
        m_propertiesEdited = true;
        setEnabledApply(true);
    }
}

// Serves both the check box and showRow. Unchecking only hides the waypoint rows and stores 0; the
// waypoints are cleared in slotOnApplyClicked, so checking the box again before that brings the
// rows back.
void SWeatherWizard::slotOnMobilityChecked(int state)
{
    if (m_currentRow >= 0 && m_currentRow < m_rows.size())
        m_rows[m_currentRow].mobility = state;
    // Only the full check state 2 counts as on; 0 and the partial state 1 are both off.
    const bool on = state == 2;
    m_showing = true;
    m_ui->checkBox->setChecked(on);
    m_showing = false;
    QTableWidget *table = m_table->tableWidget();
    for (int r = 0; r < table->rowCount(); ++r)
        table->setRowHidden(r, !on);
    m_ui->mobilityGroupBox->setEnabled(on);
    m_table->setEnabled(on);
    // Adding is blocked while the table has errors, and removing needs at least one row.
    m_table->addButton()->setEnabled(on && !m_table->hasErrors());
    m_table->removeButton()->setEnabled(on && table->rowCount() > 0);
    // Also reached when showRow merely displays a pattern; showRow then puts the earlier state of
    // the button back.
    setEnabledApply(true);
}

void SWeatherWizard::slotSetErrorMessage(const QString &message)
{
    QLabel *label = m_ui->errorLabel;
    label->setText(message);
    if (message.isEmpty()) {
        label->setStyleSheet(QString());
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("QLabel\n{\ncolor: #f00;\nbackground-color:#ff0\n}"));
}

void SWeatherWizard::slotOnApplyToggled(bool on)
{
    setEnabledApply(on);
}

void SWeatherWizard::slotOnOkToggled(bool on)
{
    m_ui->okButton->setEnabled(on);
}

// While the list is disabled, the user cannot move from the current pattern to another one.
void SWeatherWizard::slotListWidgetEnabled(bool on)
{
    m_ui->weatherListWidget->setEnabled(on);
}

// ---- apply, OK, cancel ------------------------------------------------------------

void SWeatherWizard::slotOnApplyClicked()
{
    // With errors in the table nothing is applied, not even a changed height or intensity.
    if (!m_table || m_table->hasErrors())
        return;
    // The shown row is emptied through the table widget. The loop below covers the rows that are
    // not on display, whose waypoints exist only in their entries.
    if (m_currentRow >= 0 && m_currentRow < m_rows.size() && m_rows.at(m_currentRow).mobility == 0)
        m_table->removeAllRows();
    for (int i = 0; i < m_rows.size() && i < m_table->ownerCount(); ++i) {
        if (m_rows.at(i).mobility != 0 || m_table->entryWaypointCount(i) == 0)
            continue;
        m_table->entryWaypoints(i).clear();
        // The entry's list was cleared directly and not through the table's cells, so the modified
        // marks are set by hand.
        m_table->ownerEntry(i).modified = true;
        m_table->setScenarioModifiedFlag(true);
    }
    // Heights first: the waypoints written next then lie at the new height.
    bool changed = false;
    for (const PatternRow &row : std::as_const(m_rows)) {
        SWeather3D *pattern = row.pattern.data();
        if (!pattern)
            continue;
        bool patternChanged = false;
        // Each property is compared before it is written, so a pattern without differences causes
        // no repaint note and does not mark the scenario as modified.
        if (pattern->height() != row.height) {
            pattern->changeHeight(row.height);
            patternChanged = true;
        }
        if (pattern->intensity() != row.intensity) {
            pattern->setIntensity(row.intensity);
            patternChanged = true;
        }
        if (pattern->polarization() != row.polarization) {
            pattern->setPolarization(row.polarization);
            patternChanged = true;
        }
        if (patternChanged) {
            changed = true;
            m_table->noteRepaint(pattern->hierarchy());
        }
    }
    m_table->applyWaypoints();
    if (changed && scenario())
        scenario()->setModified(true);
    m_propertiesEdited = false;
    // Taken after setModified(true), so the snapshot includes the modified flag: a Cancel after
    // Apply returns to the applied state and keeps the scenario marked as modified.
    takeSnapshot();
    setEnabledApply(false);
}

// The enabled state of Apply serves as the sign of pending edits. accept() sets the result by
// which the destructor knows that imported patterns are to stay.
void SWeatherWizard::slotOnOkClicked()
{
    if (m_ui->applyButton->isEnabled())
        slotOnApplyClicked();
    accept();
}

// Only puts the scenario back; closing the dialog is left to reject().
void SWeatherWizard::slotOnCancelButtonClicked()
{
    restoreSnapshot();
}

void SWeatherWizard::reject()
{
    // Restoring comes before closing, so a caller that continues after the modal run finds the old
    // patterns in place. Pending edits need no undoing, since they live only in m_rows and the
    // table.
    slotOnCancelButtonClicked();
    QDialog::reject();
}

// Called before the dialog runs and after Apply, so Cancel goes back to the last applied state.
void SWeatherWizard::takeSnapshot()
{
    // What an overwrite took out is gone for good once applied.
    qDeleteAll(std::exchange(m_held, {}));
    S3DVisualizerScenario *s = scenario();
    // The list holds pointers and not copies: it can undo which patterns the scenario has, but not
    // their values. That is enough because an import adds or takes out patterns, while property
    // edits wait for Apply.
    m_snapshot = s ? s->weatherPatterns() : QList<QPointer<SWeather3D>>();
    m_snapshotModified = s && s->isModified();
    m_patternsChanged = false;
}

// Returns true only if something was put back. With two patterns in the snapshot, an import that
// added a third has just the third removed; after an overwrite by one pattern, that one is removed
// and the two held ones are added again.
bool SWeatherWizard::restoreSnapshot()
{
    S3DVisualizerScenario *s = scenario();
    if (!m_patternsChanged || !s)
        return false;
    // Cleared at once so that a second call, as from the destructor after reject(), returns early.
    m_patternsChanged = false;
    // The table entries and rows refer to patterns that are about to leave the scenario, so they
    // are dropped first.
    if (m_table)
        m_table->clearOwners();
    m_rows.clear();
    m_currentRow = -1;
    // A copy, because removeWeather changes the scenario's own list during the loop.
    const QList<QPointer<SWeather3D>> present = s->weatherPatterns();
    for (const QPointer<SWeather3D> &pattern : present) {
        if (!pattern || m_snapshot.contains(pattern))
            continue;
        // The drawing has to go while the pattern still exists, since its scenes and waypoints are
        // found through it.
        undrawPattern(pattern.data());
        s->removeWeather(pattern.data());
    }
    for (const QPointer<SWeather3D> &pattern : std::as_const(m_snapshot)) {
        // A snapshot pattern that is not held is still in the scenario and needs nothing. A null
        // entry was deleted elsewhere and cannot come back.
        if (!pattern || !m_held.contains(pattern.data()))
            continue;
        // Taken out of m_held as the scenario gets it back; otherwise the destructor would delete
        // a pattern in use.
        m_held.removeOne(pattern.data());
        s->addWeather(pattern.data());
        drawPattern(pattern.data());
    }
    // Set after the patterns were removed and added, so the flag ends as in the snapshot whatever
    // those calls did to it.
    s->setModified(m_snapshotModified);
    repaintViews();
    return true;
}

// Collects the scenes of the pattern's own, the current and the root hierarchy. These are often
// the same one, so duplicates are left out; otherwise drawPattern would add its objects twice to
// one scene.
QList<S3DScene *> SWeatherWizard::scenesFor(SWeather3D *pattern) const
{
    QList<S3DScene *> scenes;
    const auto add = [&scenes](SHierarchy *hierarchy) {
        if (S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr)
            if (!scenes.contains(scene))
                scenes.append(scene);
    };
    add(pattern ? pattern->hierarchy() : nullptr);
    if (S3DVisualizerScenario *s = scenario()) {
        add(s->currentHierarchy().data());
        add(s->rootHierarchy());
    }
    return scenes;
}

void SWeatherWizard::drawPattern(SWeather3D *pattern)
{
    if (!pattern)
        return;
    for (S3DScene *scene : scenesFor(pattern)) {
        scene->addWeatherObjectWithResource(pattern);
        for (const QPointer<SWayPoint> &waypoint : pattern->waypoints())
            if (waypoint)
                scene->addComponentObject(waypoint.data(), false);
    }
}

// Counterpart of drawPattern, going through the same scenes. It has to run before the pattern is
// removed or taken from the scenario.
void SWeatherWizard::undrawPattern(SWeather3D *pattern)
{
    if (!pattern)
        return;
    for (S3DScene *scene : scenesFor(pattern)) {
        for (const QPointer<SWayPoint> &waypoint : pattern->waypoints())
            scene->removeObjectForComponent(waypoint.data());
        scene->removeObjectForComponent(pattern);
    }
}

void SWeatherWizard::repaintViews()
{
    QList<SHierarchyViews *> views;
    const auto add = [&views](SHierarchyViews *view) {
        // The current view may be the root's view as well; the test keeps it from being updated
        // twice.
        if (view && !views.contains(view))
            views.append(view);
    };
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (app->gui())
            add(app->gui()->currentSplitView());
    if (S3DVisualizerScenario *s = scenario())
        if (SHierarchy *root = s->rootHierarchy())
            add(dynamic_cast<SHierarchyViews *>(root->splitView()));
    for (SHierarchyViews *view : std::as_const(views))
        view->updateViews();
}

// ---- import -----------------------------------------------------------------------

void SWeatherWizard::slotOnBrowseButtonClicked()
{
    const QString file =
        BUFDialogSeam::openFile(this, QStringLiteral("Weather file"),
                                qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/scenarios/user"),
                                QStringLiteral("Weather File(*.weather)"));
    // An empty name means the file dialog was cancelled, and nothing has changed so far.
    if (file.isEmpty() || !scenario())
        return;
    // With no pattern listed there is nothing to overwrite, so the question is left out.
    if (m_rows.isEmpty()) {
        importWeatherFile(file);
    } else {
        SMessageBox box(QMessageBox::Question, QStringLiteral("Kelio"),
                        QStringLiteral("Do you want to import the file or overwrite the exisiting file?"),
                        QMessageBox::NoButton, this);
        QPushButton *importButton = box.addButton(QStringLiteral("Import"), QMessageBox::AcceptRole);
        QPushButton *overwriteButton = box.addButton(QStringLiteral("Overwrite"), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Cancel answers both Escape and Enter, so neither key can start an import or an overwrite
        // by accident.
        box.setEscapeButton(cancel);
        box.setDefaultButton(cancel);
        SMessageBox::run(box);
        if (box.clickedButton() == importButton)
            importWeatherFile(file);
        else if (box.clickedButton() == overwriteButton)
            replaceByWeatherFile(file);
        else
            return;
    }
    // Set after the import, because loadFromScenario has just filled this field with the path
    // derived from the scenario.
    m_ui->weatherFileLineEdit->setText(file);
    scenario()->setModified(true);
    repaintViews();
    // An import counts as a pending change: with Apply enabled, OK goes through
    // slotOnApplyClicked, which takes a new snapshot.
    setEnabledApply(true);
}

// Adds the file's patterns to those present. The rows that stay keep their pending property edits,
// since loadFromScenario carries them over.
void SWeatherWizard::importWeatherFile(const QString &fileName)
{
    S3DVisualizerScenario *s = scenario();
    m_patternsChanged = true;
    m_table->removeAllRows();
    // New patterns are expected at the end of the scenario's list. With three present and two
    // read, only indexes 3 and 4 are drawn, and the old ones are not drawn a second time.
    m_importStart = int(s->weatherPatterns().size());
    readWeatherFile(fileName);
    const QList<QPointer<SWeather3D>> patterns = s->weatherPatterns();
    for (qsizetype i = m_importStart; i < patterns.size(); ++i)
        drawPattern(patterns.at(i).data());
    loadFromScenario();
    // The last row is the newest imported pattern when the file gave one.
    if (!m_rows.isEmpty())
        showRow(int(m_rows.size()) - 1);
}

// Exchanges the scenario's patterns for those of the file. After two overwrites in a row, the
// patterns of the first file are gone, while those of the snapshot are still held and Cancel
// brings them back.
void SWeatherWizard::replaceByWeatherFile(const QString &fileName)
{
    S3DVisualizerScenario *s = scenario();
    m_patternsChanged = true;
    m_table->clearOwners();
    m_rows.clear();
    m_currentRow = -1;
    m_showing = true;
    m_ui->weatherListWidget->clear();
    m_showing = false;
    // The patterns of the snapshot are kept aside for Cancel; those of an
    // earlier import go.
    const QList<QPointer<SWeather3D>> present = s->weatherPatterns();
    for (const QPointer<SWeather3D> &pattern : present) {
        if (!pattern)
            continue;
        undrawPattern(pattern.data());
        if (m_snapshot.contains(pattern)) {
            // A pattern is held only if takeWeather reports success, so m_held lists just what the
            // dialog has to delete or give back.
            if (s->takeWeather(pattern.data()))
                m_held.append(pattern.data());
        } else {
            s->removeWeather(pattern.data());
        }
    }
    m_importStart = 0;
    readWeatherFile(fileName);
    for (const QPointer<SWeather3D> &pattern : s->weatherPatterns())
        drawPattern(pattern.data());
    // The rows and owners were emptied above, so no old edits are carried over and the rows are
    // built from the new patterns.
    loadFromScenario();
    if (!m_rows.isEmpty())
        showRow(0);
}

// Connects importWeatherBytes, which only collects messages, to the error log and the message box.
// A file that cannot be opened leaves created at 0 and so ends in the same message as one without
// a valid pattern.
int SWeatherWizard::readWeatherFile(const QString &fileName)
{
    S3DVisualizerScenario *s = scenario();
    S3DGui *gui = SVisualizerApp::existingInstance() ? SVisualizerApp::existingInstance()->gui() : nullptr;
    const auto log = [gui](const QString &text) {
        if (gui)
            gui->writeToErrorLog(text, true);
    };
    int created = 0;
    // A FIFO or a device would block the reading or never end it.
    QFile file(fileName);
    if (!s || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("ERROR: Not able to open weather file"));
    } else {
        const ImportResult result = importWeatherBytes(s, file.readAll(), fileName);
        for (const QString &line : result.log)
            log(line);
        created = result.created;
    }
    if (created == 0)
        SMessageBox::information(this, QStringLiteral("Kelio"), QStringLiteral("No valid weather exist in the weather file."));
    return created;
}

// Reads the text line by line into the scenario, without drawing or touching the dialog. A bad
// line is logged and skipped and the rest is still read. A pattern's line has to come before its
// waypoint lines, since waypoints are matched against the patterns made so far.
SWeatherWizard::ImportResult SWeatherWizard::importWeatherBytes(S3DVisualizerScenario *scenario,
                                                                const QByteArray &bytes, const QString &fileName)
{
    ImportResult result;
    if (!scenario)
        return result;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 have the whole file decoded again as Latin-1, which gives
    // every byte a character and therefore cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);

    // The shift is one above the highest number in use. If that is 4, the shift is 5 and the
    // file's patterns 0 and 1 become 5 and 6; in an empty scenario the shift is 1. At INT_MAX it
    // is not raised, which would overflow, and then only number 0 still fits.
    int shift = 0;
    for (const QPointer<SWeather3D> &pattern : scenario->weatherPatterns())
        if (pattern)
            shift = std::max(shift, pattern->patternNumber());
    if (shift < INT_MAX)
        ++shift;
    const SConfigGlobal *global = scenario->configGlobal();
    const SScenarioSettings settings = global ? *global->settings() : SScenarioSettings();
    // System 0 is bounded by 0 and the terrain dimensions, system 1 by the south-west and
    // north-east corners; in others nothing is outside. The borders count as inside: with a width
    // of 1500, x = 1500 passes and 1500.1 does not.
    const auto outside = [&settings](double x, double y) {
        if (settings.coordinateSystem == 0)
            return x < 0 || x > settings.terrainDimensions[0] || y < 0 || y > settings.terrainDimensions[1];
        if (settings.coordinateSystem == 1)
            return x < settings.southWestCorner[0] || x > settings.northEastCorner[0]
                || y < settings.southWestCorner[1] || y > settings.northEastCorner[1];
        return false;
    };
    // Group 1 is the number, group 2 the optional unit. "10", "10." and ".5ms" match; "-1S" and
    // "1.5.2" do not, because the pattern is anchored at both ends.
    static const QRegularExpression timePattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d+\\.?\\d*|\\.\\d+)(NS|US|MS|S|M|H|D)?")),
        QRegularExpression::CaseInsensitiveOption);

    // Waypoint lines can only name a pattern of this file: the shift puts
    // its numbers above every number the scenario held.
    QHash<int, SWeather3D *> made;
    int lineNumber = 0;
    for (QStringView rawLine : QStringView(text).split(QLatin1Char('\n'))) {
        // Blank and comment lines are counted too, so the logged number is the one a text editor
        // shows.
        ++lineNumber;
        // Trimming also removes the carriage return left over from Windows line ends.
        const QString trimmed = rawLine.trimmed().toString();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Only writes the log entries; the caller still has to continue with the next line itself.
        const auto skip = [&](const QString &reason = QString()) {
            if (!reason.isEmpty())
                result.log.append(reason);
            const QString shown = trimmed.size() > 200 ? trimmed.left(200) + QStringLiteral("...") : trimmed;
            // The two-argument arg() fills both places in one pass, so a "%3" inside the file name
            // is not replaced by the line's text.
            result.log.append(QStringLiteral("ERROR: Invalid line %1 in weather file \"%2\" skipped: %3")
                                  .arg(lineNumber)
                                  .arg(fileName, shown));
        };
        const QByteArray line = trimmed.toUtf8();
        if (line.contains("WEATHER-PATTERN")) {
            const qsizetype close = line.indexOf(')');
            if (close < 0) {
                skip(QStringLiteral("ERROR: Wrong Format of WEATHER-PATTERN line.  Missing \")\". "));
                continue;
            }
            const qsizetype bracket = line.indexOf('[');
            const QList<QByteArray> idTokens = bracket >= 0 ? weatherFileTokens(line.mid(bracket)) : QList<QByteArray>();
            int number = 0;
            // A number that would not fit once shifted is refused here, so number + shift below
            // cannot overflow.
            if (idTokens.isEmpty() || !weatherWizardPatternNumber(idTokens.first(), shift, number)) {
                skip();
                continue;
            }
            // bracket is not -1 at this point: without a '[' there are no id tokens and the line
            // has been skipped already.
            const qsizetype open = line.indexOf('(', bracket);
            if (open < 0 || open > close) {
                skip();
                continue;
            }
            const QList<QByteArray> polygon = weatherFileTokens(line.mid(open + 1, close - open - 1));
            QList<QPair<double, double>> vertices;
            // Coordinates come in pairs: six tokens give three vertices, while seven make the line
            // unreadable.
            bool readable = polygon.size() % 2 == 0;
            bool away = false;
            for (qsizetype t = 0; readable && t + 1 < polygon.size(); t += 2) {
                double x = 0;
                double y = 0;
                readable = weatherWizardNumber(polygon.at(t), x) && weatherWizardNumber(polygon.at(t + 1), y);
                // A coordinate that could not be read passes through here as well, without effect,
                // since an unreadable line is skipped before away is looked at.
                away = away || outside(x, y);
                vertices.append({x, y});
            }
            // After the ')' come height, intensity, polarization and hierarchy id, in that order;
            // further tokens are ignored.
            const QList<QByteArray> rest = weatherFileTokens(line.mid(close + 1));
            double height = 0;
            double intensity = 0;
            // The writer gives the hierarchy id in fixed point ("1.0000000"):
            // any whole number in range is taken.
            double hierarchyValue = 0;
            const bool hierarchyOk = rest.size() > 3 && weatherWizardNumber(rest.at(3), hierarchyValue)
                && hierarchyValue == std::floor(hierarchyValue) && hierarchyValue >= INT_MIN
                && hierarchyValue <= INT_MAX;
            const int hierarchyId = hierarchyOk ? int(hierarchyValue) : 0;
            if (!readable || rest.size() < 4 || !weatherWizardNumber(rest.at(0), height)
                || !weatherWizardNumber(rest.at(1), intensity) || !hierarchyOk) {
                skip();
                continue;
            }
            if (vertices.size() < 3) {
                skip(QStringLiteral("Invalid weather pattern found with less than 3 points"));
                continue;
            }
            if (away) {
                skip(QStringLiteral("ERROR: Weather node having id %1 in the File %2 is outside the Terrain.")
                         .arg(number)
                         .arg(fileName));
                continue;
            }
            // Created only after the checks above have passed, so a skipped line leaves no
            // half-built pattern behind. An unknown hierarchy id gives a null hierarchy, but the
            // id itself is still stored below.
            auto *pattern = new SWeather3D(weatherWizardHierarchy(scenario, hierarchyId));
            pattern->renumber(number + shift);
            pattern->setHeight(height);
            for (const QPair<double, double> &vertex : std::as_const(vertices))
                pattern->addPoint(vertex.first, vertex.second, height);
            pattern->convertPointsToScene();
            pattern->setPosition(vertices.first().first, vertices.first().second, height);
            pattern->setIntensity(intensity);
            pattern->setPolarization(QString::fromUtf8(rest.at(2)));
            pattern->setHierarchyId(hierarchyId);
            scenario->addWeather(pattern);
            // When a number occurs twice in the file, both patterns are added, but the first one
            // gets the waypoints.
            if (!made.contains(number + shift))
                made.insert(number + shift, pattern);
            ++result.created;
            continue;
        }
        const QList<QByteArray> tokens = weatherFileTokens(line);
        int number = 0;
        double x = 0;
        double y = 0;
        // The time token is matched before the token count is checked, hence the size test; an
        // empty match counts as no time.
        const QRegularExpressionMatch time =
            tokens.size() > 1 ? timePattern.match(QString::fromUtf8(tokens.at(1))) : QRegularExpressionMatch();
        if (tokens.size() < 4 || !weatherWizardPatternNumber(tokens.first(), shift, number) || !time.hasMatch()
            || !weatherWizardNumber(tokens.at(2), x) || !weatherWizardNumber(tokens.at(3), y)) {
            skip();
            continue;
        }
        SWeather3D *pattern = made.value(number + shift);
        // Happens when the pattern's line comes later in the file, was itself skipped, or does not
        // exist.
        if (!pattern) {
            skip(QStringLiteral("ERROR: Weather node having id %1 not found in the nodeList.")
                     .arg(QString::fromUtf8(tokens.first())));
            continue;
        }
        if (outside(x, y)) {
            skip();
            continue;
        }
        auto *waypoint = new SWayPoint;
        waypoint->setHierarchy(pattern->hierarchy());
        pattern->addWaypoint(waypoint);
        // "250ms" gives the number 250 and the unit MS; a bare "250" is taken as seconds.
        const QString unit = time.captured(2).toUpper();
        waypoint->setTimeText(time.captured(1));
        waypoint->setTimeUnit(unit.isEmpty() ? QStringLiteral("S") : unit);
        // The waypoint takes its height from its pattern, as its line gives only number, time, x
        // and y.
        waypoint->setPosition(x, y, pattern->height());
    }
    return result;
}
