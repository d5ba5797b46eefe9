/*
 * Shows a packet-sniffer button with a node list beside it, and turns what is chosen there into a
 * text command. The list model stores just a row count and reads the node texts live from the
 * current scenario, so it has to be refreshed when the scenario's nodes change. A choice in the
 * list is stored in the scenario as its sniffer command and sent on to a running simulator. In the
 * other direction, a stored command is turned back into button and list state with the list's
 * signals blocked, so that restoring does not count as a user's choice.
 */
#include "Visualizer/App/SEmulationPanes.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SNode3D.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/SBatchExperimentRow.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QToolButton>
#include <optional>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

// ---- node list model ----

SKelioCustomNodeListModel::SKelioCustomNodeListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// The list is flat: a valid parent is a row, and rows have no children.
int SKelioCustomNodeListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

// Maps a row to a component by walking the lists of m_types in order. With two leading rows and
// lists of 3 and 2 components, row 5 gives index 3, which is past the first list; less 3 it is 0,
// the first entry of the second. Leading rows and rows past the last list give null.
SAbstractComponent *SKelioCustomNodeListModel::componentAt(int row) const
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    const int leading = m_headerRows ? 2 : 0;
    if (!scenario || row < leading)
        return nullptr;
    int index = row - leading;
    for (int type : m_types) {
        const QList<SAbstractComponent *> &list = scenario->componentsOfType(SComponentKind(type));
        if (index < list.size())
            return list.at(index);
        index -= int(list.size());
    }
    return nullptr;
}

QString SKelioCustomNodeListModel::rowText(int row) const
{
    if (m_headerRows && row == 0)
        return QStringLiteral("Sniff Packets On");
    if (m_headerRows && row == 1)
        return QStringLiteral("All Nodes");
    const SAbstractComponent *component = componentAt(row);
    return component ? QStringLiteral("%1 [%2]").arg(component->id()).arg(component->name()) : QString();
}

QVariant SKelioCustomNodeListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rowCount)
        return {};
    const QString text = rowText(index.row());
    if (text.isEmpty())
        return {};
    return text;
}

// Rows are added or removed at the end, whatever node came or went, because just the count is
// stored. Going from 7 rows to 5 removes rows 5 and 6.
void SKelioCustomNodeListModel::refresh()
{
    int count = m_headerRows ? 2 : 0;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr) {
        for (int type : m_types)
            count += int(scenario->componentsOfType(SComponentKind(type)).size());
    }
    if (count > m_rowCount) {
        beginInsertRows(QModelIndex(), m_rowCount, count - 1);
        // The count has to change between the begin and end calls, since attached views ask
        // rowCount() again once the end call is made.
        m_rowCount = count;
        endInsertRows();
    } else if (count < m_rowCount) {
        beginRemoveRows(QModelIndex(), count, m_rowCount - 1);
        m_rowCount = count;
        endRemoveRows();
    }
    m_rowCount = count;
    // The texts are read live and may have moved to other rows even when the count is unchanged,
    // so the whole range is reported.
    if (count > 0)
        emit dataChanged(index(0), index(count - 1));
}

// Gives the first row whose text starts with the given one, or -1. The row numbering must match
// componentAt(): leading rows first, then the lists in m_types order.
int SKelioCustomNodeListModel::findRow(const QString &text) const
{
    // One walk over the scenario's lists, not a look-up from the start for
    // every row.
    const int leading = m_headerRows ? 2 : 0;
    for (int row = 0; row < leading && row < m_rowCount; ++row) {
        if (rowText(row).startsWith(text))
            return row;
    }
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    int row = leading;
    if (scenario) {
        for (int type : m_types) {
            for (const SAbstractComponent *component : scenario->componentsOfType(SComponentKind(type))) {
                // The scenario may have gained nodes since the last refresh(); rows the views do
                // not know of yet must not be returned.
                if (row >= m_rowCount)
                    return -1;
                if (QStringLiteral("%1 [%2]").arg(component->id()).arg(component->name()).startsWith(text))
                    return row;
                ++row;
            }
        }
    }
    // Rows past the scenario's nodes show an empty text.
    return row < m_rowCount && text.isEmpty() ? row : -1;
}

// ---- packet-sniffer widget ----

SKelioPASWidget::SKelioPASWidget(QToolBar *parent)
    : QWidget(parent)
    , m_offIcon(SVisualizerApp::locateResourceFile(QStringLiteral("packSniffOff.png")))
    , m_onIcon(SVisualizerApp::locateResourceFile(QStringLiteral("packSniff01.png")))
    , m_button(new QToolButton(this))
    , m_nodes(new QComboBox(this))
    , m_model(new SKelioCustomNodeListModel(this))
{
    m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_button->setAutoRaise(true);
    m_button->setToolTip(QStringLiteral("Packet Sniffer Interface"));
    m_button->setWhatsThis(QStringLiteral("Dadorirov Toolbars"));
    m_button->setIcon(m_offIcon);
    m_nodes->setMinimumWidth(100);
    m_nodes->view()->setTextElideMode(Qt::ElideRight);
    m_nodes->setModel(m_model);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_button);
    layout->addWidget(m_nodes);
    connect(m_nodes, &QComboBox::currentIndexChanged, this, &SKelioPASWidget::slotPASComboBoxValueChanged);
    connect(m_button, &QToolButton::clicked, this, &SKelioPASWidget::slotPASButtonClicked);
}

namespace {

S3DVisualizerScenario *kelioPASCurrentScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// Outside run mode 3 nothing is sent; the command stored in the scenario is then the sole record
// of the choice.
void kelioPASSend(S3DVisualizerScenario *scenario, const QString &command)
{
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    if (processor && processor->runMode() == 3)
        processor->eventReceiver()->slotCommandForSimulator(SEventReceiver::FreeCommand, command);
}

} // namespace

void SKelioPASWidget::slotPASComboBoxValueChanged(int row)
{
    QString id;
    if (row == 0) {
        id = QStringLiteral("-1");
    } else if (row == 1) {
        id = QStringLiteral("0");
    } else {
        // "12 [Router]" gives "12". Row -1, when nothing is selected, has an empty text and ends
        // at the number check below.
        id = m_nodes->currentText().section(QLatin1Char('['), 0, 0).trimmed();
        // A row past the real nodes names no node: choosing it must not
        // turn into "all nodes".
        bool ok = false;
        id.toInt(&ok);
        if (!ok)
            return;
    }
    S3DVisualizerScenario *scenario = kelioPASCurrentScenario();
    if (!scenario)
        return;
    const QString command = QStringLiteral("PACKET-SNIFFER-NODE %1").arg(id.toInt());
    scenario->setPacketSnifferCommand(command);
    scenario->setModified(true);
    kelioPASSend(scenario, command);
}

// A given scenario means its state is being shown: signals are blocked and its stored command
// stays as it is. Null means a user's action on the current scenario, where moving the list to row
// 0 may reach slotPASComboBoxValueChanged() and store -1.
void SKelioPASWidget::setSnifferOn(bool on, S3DVisualizerScenario *scenario)
{
    std::optional<QSignalBlocker> blocker;
    if (scenario) {
        blocker.emplace(m_nodes);
    } else {
        scenario = kelioPASCurrentScenario();
        if (!scenario)
            return;
        // Hiding the list changes no index, so its slot will not store the off command; it is done
        // here.
        if (!on)
            scenario->setPacketSnifferCommand(QStringLiteral("PACKET-SNIFFER-NODE -1"));
    }
    m_on = on;
    if (on) {
        m_button->setIcon(m_onIcon);
        m_nodes->show();
        m_nodes->setCurrentIndex(0);
    } else {
        m_button->setIcon(m_offIcon);
        m_nodes->hide();
    }
}

void SKelioPASWidget::slotPASButtonClicked()
{
    S3DVisualizerScenario *scenario = kelioPASCurrentScenario();
    m_on = !m_on;
    if (scenario)
        setSnifferOn(m_on, nullptr);
    if (m_on)
        m_nodes->showPopup();
    if (!scenario)
        return;
    scenario->setModified(true);
    // setSnifferOn() has just stored the -1 command, so this tells a running simulator to stop.
    // Switching on sends nothing from here; the choice in the list does.
    if (!m_on)
        kelioPASSend(scenario, scenario->packetSnifferCommand());
}

// Starts from the off state, so each early return below leaves the sniffer shown as off.
void SKelioPASWidget::updateNodeList(const QString &command, S3DVisualizerScenario *scenario)
{
    setSnifferOn(false, scenario);
    if (!scenario || command.isEmpty())
        return;
    const QStringList parts = command.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return;
    const int id = parts.at(1).toInt();
    if (id == -1)
        return;
    if (id == 0) {
        setSnifferOn(true, scenario);
        const QSignalBlocker blocker(m_nodes);
        m_nodes->setCurrentIndex(1);
        return;
    }
    if (!scenario->getNodeById(id))
        return;
    setSnifferOn(true, scenario);
    // The blocker inside setSnifferOn() ended with that call, so a new one is needed before the
    // row is set.
    const QSignalBlocker blocker(m_nodes);
    // The blank and bracket end the number, so id 1 does not match "12 [Router]".
    const int row = m_model->findRow(QStringLiteral("%1 [").arg(id));
    if (row >= 0)
        m_nodes->setCurrentIndex(row);
}

void SKelioPASWidget::slotRefreshPASNodeList()
{
    // Changing rows can move the list's current index; unblocked, that would store a new command
    // and mark the scenario as modified.
    const QSignalBlocker blocker(m_nodes);
    m_model->refresh();
}
