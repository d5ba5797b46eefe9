#include "Visualizer/App/SMonitoringPanes.h"

#include "Framework/BUFGUILayout.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Framework/BUFUIFramework.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/SimLink/SEventHandlers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

S3DSimulationAlertTable::S3DSimulationAlertTable(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Alert Name"), QStringLiteral("Current Value")});
    horizontalHeader()->setStretchLastSection(true);
}

void S3DSimulationAlertTable::addAlertRow(SSimulationAlert *alert)
{
    if (!alert)
        return;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    auto *name = new QTableWidgetItem(alert->name);
    name->setFlags(flags);
    auto *value = new QTableWidgetItem(QStringLiteral("0"));
    value->setFlags(flags);
    SStatsAlertEventHandler::setAlertLevelIcon(value, QStringLiteral("0"));
    const int row = rowCount();
    insertRow(row);
    setItem(row, 0, name);
    setItem(row, 1, value);
    alert->valueCell = value;
}
