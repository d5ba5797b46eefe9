#pragma once

#include "Visualizer/Monitoring/S3DSimulationAlertTable.h"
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

// The animation filter pane. While it builds the run toolbar's displays and
// its own command frame it registers them in the visualizer's GUI object.
class SRightAnimationFilterWidget : public QWidget
{
    Q_OBJECT
public:
    static const char *const kInitialSimulationTime;
    static const char *const kInitialRealTime;
    static constexpr int kProgressMaximum = 30;

    explicit SRightAnimationFilterWidget(QWidget *parent = nullptr);
    ~SRightAnimationFilterWidget() override;

    // Enables the frame holding the command line and its send button.
    void setRunTimeFrameEnabled(bool enabled);
    // Whether objects carrying this filter reference may be drawn. Until
    // the panel holds simulator-defined filters only the "never" forms are
    // switched off.
    bool isFilterEnabled(const QString &reference) const;
    // A filter the simulator defines: its text names a page, a button on it
    // and an item of the button's menu, split at "|"; the tool tip and the
    // initial state go with what the record creates. The panel builds its
    // pages in a tool box; without one there is nothing to add to.
    void addDynamicFilter(const QString &text, const QString &toolTip, bool state);

private:
    QLabel *m_simulationTime;
    QLabel *m_realTime;
    QSlider *m_speedSlider;
    QProgressBar *m_progressBar;
    QFrame *m_commandFrame;
    QLineEdit *m_commandLine;
    QPushButton *m_sendButton;
};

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
