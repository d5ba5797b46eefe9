#pragma once

#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
#include "Visualizer/Scenario/SScenarioTreePanel.h"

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

// The property list pane: the scenario and dynamic object tree above a
// property table. The scenario that builds the tree reaches it through
// the tree panel seam, which knows no widget class of the window.
class SLeftScenarioPropertyWidget : public QWidget, public SScenarioTreePanel
{
    Q_OBJECT
public:
    explicit SLeftScenarioPropertyWidget(QWidget *parent = nullptr);
    ~SLeftScenarioPropertyWidget() override;

    QTreeWidget *tree() const { return m_tree; }
    QTableWidget *propertyTable() const { return m_table; }

    // Tree panel seam.
    QTreeWidget *scenarioTree() const override { return m_tree; }
    QTableWidget *scenarioPropertyTable() const override { return m_table; }
    void setCanvasSelection(bool on) override { m_canvasSelection = on; }
    bool isCanvasSelection() const { return m_canvasSelection; }
    void selectItemQuietly(QTreeWidgetItem *item) override;
    QString locateIconFile(const QString &name) const override;
    QString appResourceFile(const QString &name) const override;
    void refreshQueueProperties(SQueue *queue);

public slots:
    void treeItemExpanded(QTreeWidgetItem *item);
    void treeItemCollapsed(QTreeWidgetItem *item);
    void preProcessNewTreeItemSelected(QTreeWidgetItem *item);
    void refreshTreeView();
    void newTreeItemSelected(QTreeWidgetItem *item);

private:
    void connectCurrentItem();
    void rememberExpanded(QTreeWidgetItem *item, bool expanded);

    QTreeWidget *m_tree;
    QTableWidget *m_table;
    bool m_canvasSelection = false;
};

// The watch-variables pane.
class S3DWatchVariableTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit S3DWatchVariableTable(QWidget *parent = nullptr);
};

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
