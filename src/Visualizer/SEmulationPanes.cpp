/*
 * Builds two small emulation widgets: a three-column table that starts without rows, and a
 * labelled node box for a toolbar. Child widgets are parented to their container, so Qt deletes
 * them with it.
 */
#include "Visualizer/SEmulationPanes.h"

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
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Parameter"), QStringLiteral("Element"), QStringLiteral("Values")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Giving the layout this widget as parent also installs it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
}

SKelioPASWidget::SKelioPASWidget(QToolBar *parent)
    : QWidget(parent)
    , m_nodes(new QComboBox(this))
{
    auto *label = new QLabel(QStringLiteral("Packet Sniffer:"), this);
    m_nodes->setToolTip(QStringLiteral("Node whose packets are captured"));
    // Keeps the box readable before it has any entries.
    m_nodes->setMinimumContentsLength(12);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(label);
    layout->addWidget(m_nodes);
}
