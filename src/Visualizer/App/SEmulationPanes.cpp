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
