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

const char *const SRightAnimationFilterWidget::kInitialSimulationTime = "<center>000s:000ms:000us</center>";
const char *const SRightAnimationFilterWidget::kInitialRealTime = "<center>00hr:00m:00s</center>";

SRightAnimationFilterWidget::SRightAnimationFilterWidget(QWidget *parent)
    : QWidget(parent)
    , m_simulationTime(new QLabel(QString::fromLatin1(kInitialSimulationTime)))
    , m_realTime(new QLabel(QString::fromLatin1(kInitialRealTime)))
    , m_speedSlider(new QSlider(Qt::Horizontal))
    , m_progressBar(new QProgressBar)
    , m_commandFrame(new QFrame(this))
    , m_commandLine(new QLineEdit(m_commandFrame))
    , m_sendButton(new QPushButton(QStringLiteral("Send"), m_commandFrame))
{
    m_simulationTime->setToolTip(QStringLiteral("Simulation time"));
    m_realTime->setToolTip(QStringLiteral("Elapsed real time"));
    m_speedSlider->setToolTip(QStringLiteral("Animation speed"));
    m_progressBar->setRange(0, kProgressMaximum);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);

    auto *commandLayout = new QHBoxLayout(m_commandFrame);
    commandLayout->setContentsMargins(2, 2, 2, 2);
    commandLayout->addWidget(m_commandLine, 1);
    commandLayout->addWidget(m_sendButton);
    m_commandFrame->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addStretch(1);
    layout->addWidget(m_commandFrame);

    // The displays live on the run toolbar when the description has one,
    // otherwise at the top of the pane.
    QToolBar *runToolBar = nullptr;
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        runToolBar = app->guiLayout()->toolBar(QStringLiteral("V3D.TB.runToolBar"));
    if (runToolBar && !runToolBar->objectName().isEmpty() && runToolBar->parent()) {
        runToolBar->addWidget(m_speedSlider);
        runToolBar->addWidget(m_progressBar);
        runToolBar->addWidget(m_simulationTime);
        runToolBar->addWidget(m_realTime);
    } else {
        layout->insertWidget(0, m_realTime);
        layout->insertWidget(0, m_simulationTime);
        layout->insertWidget(0, m_progressBar);
        layout->insertWidget(0, m_speedSlider);
    }

    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        S3DGui *gui = app->gui();
        gui->setSimulationTimeLabel(m_simulationTime);
        gui->setRealTimeLabel(m_realTime);
        gui->setSpeedSlider(m_speedSlider);
        gui->setProgressBar(m_progressBar);
        gui->setSendCommandButton(m_sendButton);
        gui->setCommandLineEdit(m_commandLine);
    }
}

// The displays belong to the run toolbar or to the pane, whichever holds them.
SRightAnimationFilterWidget::~SRightAnimationFilterWidget() = default;

void SRightAnimationFilterWidget::setRunTimeFrameEnabled(bool enabled)
{
    m_commandFrame->setEnabled(enabled);
}

bool SRightAnimationFilterWidget::isFilterEnabled(const QString &reference) const
{
    // The fixed forms compare case-sensitively, as the simulator writes them.
    return !(reference == QLatin1String("never") || reference.startsWith(QLatin1String("never|")));
}

void SRightAnimationFilterWidget::addDynamicFilter(const QString &text, const QString &toolTip, bool state)
{
    // The panel has no tool box of filter pages yet, and a definition
    // without one is dropped.
    Q_UNUSED(text);
    Q_UNUSED(toolTip);
    Q_UNUSED(state);
}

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
