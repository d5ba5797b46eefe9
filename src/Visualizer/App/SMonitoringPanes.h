#pragma once

#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
#include "Visualizer/Scenario/SScenarioTreePanel.h"
#include "Visualizer/Monitoring/SLeftScenarioPropertyWidget.h"
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"

#include <QTableWidget>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTreeWidget;
class SQueue;
class SSimulationAlert;

// The simulation alerts pane.
class S3DSimulationAlertTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit S3DSimulationAlertTable(QWidget *parent = nullptr);
    // Appends the alert's row, its value "0" at level 0, and makes the
    // value item the alert's value cell; a null alert adds nothing.
    void addAlertRow(SSimulationAlert *alert);
};
