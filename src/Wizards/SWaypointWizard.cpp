/*
 * Runs a modal editor for the waypoints of a scenario's devices and weather patterns. Construction
 * fills the list, selects an entry and then blocks until the dialog ends, so callers get back a
 * finished dialog. List rows, element pointers and the table's owner entries are appended
 * together, and one row number indexes all three. Picking a row makes the table show that owner,
 * and the table's signals in turn switch Apply, OK, the list and the error label. Edits stay in
 * the table's copies until Apply or OK writes them back.
 */
#include "Wizards/SWaypointWizard.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Wizards/SWaypointTableWidget.h"

#include "ui_waypointWiz.h"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

SWaypointWizard::Runner &waypointWizardRunner()
{
    // Built on first use, so a runner can be installed before any wizard exists.
    static SWaypointWizard::Runner r;
    return r;
}

// The scenario whose elements are listed: the one of the element the editor
// was opened on, the visualizer's current one without an element.
S3DVisualizerScenario *waypointWizardScenario(SAbstractComponent *element)
{
    // An element without an owning scenario falls through to the application's current one. The
    // result is null when there is no application instance either, and the list then stays empty.
    if (element)
        if (S3DVisualizerScenario *own = element->owningScenario())
            return own;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

} // namespace

SWaypointWizard::SWaypointWizard(SAbstractComponent *element, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::waypointWiz>())
{
    m_ui->setupUi(this);
    const QString icon =
        qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png");
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    auto *tableLayout = new QVBoxLayout(m_ui->tableFrame);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new SWaypointTableWidget(m_ui->tableFrame);
    tableLayout->addWidget(m_table);
    m_ui->errorLabel->clear();

    // Connected before the list is filled, because showing the first owner may already make the
    // table emit these signals.
    connect(m_table, &SWaypointTableWidget::applyButtonEnabled, this, &SWaypointWizard::slotOnApplyToggled);
    connect(m_table, &SWaypointTableWidget::okButtonEnabled, this, &SWaypointWizard::slotOnOkToggled);
    connect(m_table, &SWaypointTableWidget::errorMsgChanged, this, &SWaypointWizard::slotSetErrorMessage);
    connect(m_table, &SWaypointTableWidget::listWidgetEnabled, this, &SWaypointWizard::slotListWidgetEnabled);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &SWaypointWizard::slotOnApplyClicked);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SWaypointWizard::slotOnOkClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->listWidget, &QListWidget::itemClicked, this, &SWaypointWizard::slotOnListItemSelected);

    fillList(element);
    m_ui->applyButton->setEnabled(false);
    // An installed runner replaces the blocking event loop and receives the fully set up dialog.
    // With none set, exec() returns only when the user closes it.
    if (waypointWizardRunner())
        waypointWizardRunner()(this);
    else
        exec();
    m_ui->applyButton->setEnabled(false);
}

SWaypointWizard::~SWaypointWizard() = default;

void SWaypointWizard::setRunner(Runner runner)
{
    // Holds for every wizard constructed afterwards; passing an empty runner brings exec() back.
    waypointWizardRunner() = std::move(runner);
}

SWaypointTableWidget *SWaypointWizard::waypointTable() const
{
    return m_table.data();
}

QListWidget *SWaypointWizard::listWidget() const
{
    return m_ui->listWidget;
}

QPushButton *SWaypointWizard::applyButton() const
{
    return m_ui->applyButton;
}

QPushButton *SWaypointWizard::okButton() const
{
    return m_ui->okButton;
}

QPushButton *SWaypointWizard::cancelButton() const
{
    return m_ui->cancelButton;
}

QLabel *SWaypointWizard::errorLabel() const
{
    return m_ui->errorLabel;
}

SAbstractComponent *SWaypointWizard::currentElement() const
{
    // The current row is -1 while nothing is selected, hence the lower bound check.
    const int row = m_ui->listWidget->currentRow();
    return row >= 0 && row < m_elements.size() ? m_elements.at(row).data() : nullptr;
}

void SWaypointWizard::fillList(SAbstractComponent *element)
{
    // A waypoint stands for the element that moves along it.
    if (auto *waypoint = qobject_cast<SWayPoint *>(element))
        element = waypoint->owner();
    m_openedOn = element;
    // Counts only the patterns that get listed: with ids 4, -1 and 7 the names are Weather0 and
    // Weather1, without a gap.
    int patterns = 0;
    QListWidget *list = m_ui->listWidget;
    // The three appends must stay together, since a row skipped in one of them would pair later
    // rows with the wrong owner. The list widget owns the item through its constructor argument.
    const auto listOne = [&](SAbstractPoint *candidate, const QString &text) {
        m_elements.append(candidate);
        m_table->appendOwner(candidate);
        auto *item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    };
    if (S3DVisualizerScenario *scenario = waypointWizardScenario(element)) {
        // Devices first, then weather patterns, each in the scenario's order.
        for (SAbstractComponent *candidate : scenario->componentsOfType(SComponentKind::Device))
            if (auto *device = qobject_cast<SNode3D *>(candidate); device && device->id() >= 0)
                listOne(device, device->name());
        for (const QPointer<SWeather3D> &pattern : scenario->weatherPatterns())
            if (pattern && pattern->id() >= 0)
                listOne(pattern.data(), QStringLiteral("Weather%1").arg(patterns++));
    }
    int row = -1;
    // An element that is not listed leaves row at -1, so nothing is selected. Only a call without
    // an element falls back to the first row.
    if (element) {
        for (int i = 0; i < m_elements.size() && row < 0; ++i)
            if (m_elements.at(i) == element)
                row = i;
    } else if (!m_elements.isEmpty()) {
        row = 0;
    }
    if (row >= 0) {
        list->setCurrentRow(row);
        // Setting the current row in code does not emit itemClicked, so the slot is called
        // directly to fill the table.
        slotOnListItemSelected(list->item(row));
    }
}

void SWaypointWizard::slotReAdjustColumnWidth()
{
    if (m_table)
        m_table->slotReAdjustColumnWidth();
}

void SWaypointWizard::slotOnListItemSelected(QListWidgetItem *item)
{
    if (!item || !m_table)
        return;
    const int row = m_ui->listWidget->row(item);
    m_table->setCurrentOwnerIndex(row);
    // Refilling the table may toggle Apply through its signal. The earlier state is put back at
    // the end, so edits pending on another owner can still be applied after switching.
    const bool applyWasEnabled = m_ui->applyButton->isEnabled();
    SAbstractComponent *shown = row >= 0 && row < m_elements.size() ? m_elements.at(row).data() : nullptr;
    const bool pattern = qobject_cast<SWeather3D *>(shown) != nullptr;
    // A pattern's waypoints lie at its height and do not turn.
    for (int c = 4; c <= 6; ++c)
        m_table->tableWidget()->setColumnHidden(c, pattern);
    slotReAdjustColumnWidth();
    // The label text is rich text, so the name is escaped; otherwise a name containing < could be
    // read as a tag.
    m_table->idLabel()->setText(shown ? QStringLiteral("<b>") + shown->name().toHtmlEscaped() + QStringLiteral("</b>")
                                      : QString());
    m_table->showOwner(row);
    m_ui->applyButton->setEnabled(applyWasEnabled);
}

void SWaypointWizard::slotOnApplyToggled(bool on)
{
    m_ui->applyButton->setEnabled(on);
}

void SWaypointWizard::slotOnOkToggled(bool on)
{
    m_ui->okButton->setEnabled(on);
}

void SWaypointWizard::slotSetErrorMessage(const QString &message)
{
    QLabel *label = m_ui->errorLabel;
    label->setText(message);
    // An empty message means no error, and clearing the style sheet takes the red on yellow away.
    if (message.isEmpty()) {
        label->setStyleSheet(QString());
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("QLabel\n{\ncolor: #f00;\nbackground-color:#ff0\n}"));
}

void SWaypointWizard::slotListWidgetEnabled(bool on)
{
    m_ui->listWidget->setEnabled(on);
}

void SWaypointWizard::slotOnApplyClicked()
{
    if (m_table)
        m_table->applyWaypoints();
    m_ui->applyButton->setEnabled(false);
}

void SWaypointWizard::slotOnOkClicked()
{
    // A standing cell error keeps OK disabled; applying nothing then is
    // what the table does on its own.
    slotOnApplyClicked();
    // Closes with the accepted result after the edits are written; Cancel goes straight to
    // reject() and leaves unapplied edits unwritten.
    accept();
}
