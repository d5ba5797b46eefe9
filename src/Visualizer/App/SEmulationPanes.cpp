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

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

SSDBatchExperimentPropertyTableContainer::SSDBatchExperimentPropertyTableContainer(QWidget *parent)
    : QWidget(parent)
    , m_table(new QTableWidget(0, 3, this))
{
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    showPlaceholder();
}

QString SSDBatchExperimentPropertyTableContainer::componentLabel(const SAbstractComponent *component)
{
    if (!component)
        return {};
    switch (component->type()) {
    case SComponentKind::Device: case SComponentKind::Switch: case SComponentKind::AtmDevice:
    case SComponentKind::Satellite: case SComponentKind::Hierarchy: case SComponentKind::AtmLink:
        return component->name();
    case SComponentKind::WiredSubnet: case SComponentKind::WirelessSubnet:
        return QStringLiteral("Subnet %1").arg(static_cast<const SSubnet3D *>(component)->subnetAddressText());
    case SComponentKind::Link:
        return QStringLiteral("Link %1").arg(static_cast<const SLink3D *>(component)->linkAddressText());
    case SComponentKind::Application: {
        const auto *application = static_cast<const SAbstractLink *>(component);
        const QString destination = application->destinationText();
        if (destination == QLatin1String("N/A"))
            return QStringLiteral("%1 (%2)").arg(application->propertyType(), application->sourceText());
        return QStringLiteral("%1 (%2 -> %3)").arg(application->propertyType(), application->sourceText(), destination);
    }
    case SComponentKind::ScenarioLevel:
        return QStringLiteral("Scenario");
    case SComponentKind::Interface: {
        auto *interface = const_cast<SInterface *>(static_cast<const SInterface *>(component));
        SAbstractPoint *node = interface->node();
        return node ? QStringLiteral("Interface %1 (%2)").arg(interface->addressText(), node->name()) : QString();
    }
    default:
        return {};
    }
}

void SSDBatchExperimentPropertyTableContainer::showPlaceholder()
{
    if (m_table->rowCount() > 0 && m_table->columnCount() > 1)
        return;
    m_table->setColumnCount(1);
    m_table->setRowCount(1);
    auto *item = new QTableWidgetItem(QStringLiteral(
        "To configure a property for the  batch experiment, select the property in the Properties Editor and click "
        "the Add to Batch button. After adding a property, set its values in the Batch Experiments panel."));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setForeground(QColor(0, 0, 0, 255));
    m_table->setItem(0, 0, item);
    m_table->setHorizontalHeaderLabels({QString()});
    m_table->setColumnWidth(0, 1);
}

void SSDBatchExperimentPropertyTableContainer::slotReCreateTable()
{
    m_table->setRowCount(0);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario) {
        showPlaceholder();
        return;
    }
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Component"), QStringLiteral("Property"), QStringLiteral("Values")});
    const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (SBatchExperimentRow *row : scenario->batchExperiments()) {
        if (!row || !row->component)
            continue;
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        auto *component = new QTableWidgetItem(componentLabel(row->component.data()));
        component->setFlags(fixed);
        component->setForeground(QColor(0, 0, 0, 255));
        auto *property = new QTableWidgetItem(row->variable ? row->variable->name() : QString());
        property->setFlags(fixed);
        property->setForeground(QColor(0, 0, 0, 255));
        m_table->setItem(r, 0, component);
        m_table->setItem(r, 1, property);
        m_table->setItem(r, 2, new QTableWidgetItem(row->values));
        row->componentItem = component;
    }
    if (m_table->rowCount() == 0) {
        showPlaceholder();
        m_table->setEnabled(!app->isBatchExperimentRunning());
        return;
    }
    m_table->setEnabled(!app->isBatchExperimentRunning());
}

// The pane belongs to the window; the scenario side only knows its rows.
void S3DVisualizerScenario::rebuildBatchTable()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (SSDBatchExperimentPropertyTableContainer *pane = gui ? gui->batchExperimentWidget() : nullptr)
        pane->slotReCreateTable();
}

SKelioPASWidget::SKelioPASWidget(QToolBar *parent)
    : QWidget(parent)
    , m_nodes(new QComboBox(this))
{
    auto *label = new QLabel(QStringLiteral("Packet Sniffer:"), this);
    m_nodes->setToolTip(QStringLiteral("Node whose packets are captured"));
    m_nodes->setMinimumContentsLength(12);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(label);
    layout->addWidget(m_nodes);
}

void SKelioPASWidget::updateNodeList(const QString &setting, S3DVisualizerScenario *scenario)
{
    const QSignalBlocker blocker(m_nodes);
    m_nodes->clear();
    m_nodes->addItem(QStringLiteral("None"), -1);
    if (!scenario)
        return;
    for (const SNode3D *device : scenario->nodes())
        m_nodes->addItem(QString::number(device->id()), device->id());
    bool ok = false;
    const int wanted = setting.section(u' ', 0, 0, QString::SectionSkipEmpty).toInt(&ok);
    const int position = ok ? m_nodes->findData(wanted) : -1;
    m_nodes->setCurrentIndex(position > 0 ? position : 0);
}
