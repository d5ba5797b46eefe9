#pragma once

#include "Visualizer/Scenario/SScenarioTreePanel.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class S3DVisualizerScenario;
class SAbstractComponent;
class SCustomTreeWidget;
class SDLevel;
class SNode3D;
class SQueue;
class SSubnet3D;

// The left dock: the scenario tree (devices, subnets, queues and the
// simulator's dynamic objects) above the run-time property table of the
// selected item. The scenario that builds the tree reaches it through the
// tree panel seam, which knows no widget class of the window.
class SLeftScenarioPropertyWidget : public QWidget, public SScenarioTreePanel
{
    Q_OBJECT
public:
    explicit SLeftScenarioPropertyWidget(QWidget *parent = nullptr);
    ~SLeftScenarioPropertyWidget() override;

    QTreeWidget *tree() const;
    QTableWidget *propertyTable() const { return m_table; }
    QMenu *contextMenu() const { return m_contextMenu; }
    QAction *dynamicStatisticsAction() const { return m_dynamicStatsAction; }
    QAction *locateOnCanvasAction() const { return m_locateAction; }
    QAction *goToReferenceAction() const { return m_referenceAction; }
    QPushButton *watchButton() const { return m_watchButton; }
    QPushButton *alertButton() const { return m_alertButton; }
    SAbstractComponent *shownElement() const;
    SDLevel *shownLevel() const;
    SDLevel *lastObjectShown() const;
    bool isTableFilled() const { return m_tableFilled; }

    // Tree panel seam.
    QTreeWidget *scenarioTree() const override;
    QTableWidget *scenarioPropertyTable() const override { return m_table; }
    void setCanvasSelection(bool on) override { m_canvasSelection = on; }
    bool isCanvasSelection() const { return m_canvasSelection; }
    void selectItemQuietly(QTreeWidgetItem *item) override;
    QString locateIconFile(const QString &name) const override;
    QString appResourceFile(const QString &name) const override;

    // Takes the level's item out of its parent item; the level deletes it.
    void removeLevelItem(SDLevel *level);
    // The queue's cells follow it while its table is shown.
    void refreshQueueProperties(SQueue *queue);
    // Ends the value updates of the object shown last, unless it is
    // watched.
    void stopShowingObject();

public slots:
    void nodeDynamicStatsClicked();
    void zoomIntoSelectedNodeClicked();
    void treeItemClicked();
    void treeItemExpanded(QTreeWidgetItem *item);
    void treeItemCollapsed(QTreeWidgetItem *item);
    void treeItemDoubleClicked();
    void preProcessNewTreeItemSelected(QTreeWidgetItem *item);
    void refreshTreeView();
    void newTreeItemSelected(QTreeWidgetItem *item);
    void slotAddToWatchClicked();
    void slotAddToAlertClicked();

private:
    void connectCurrentItem();
    void rememberExpanded(QTreeWidgetItem *item, bool expanded);
    S3DVisualizerScenario *scenario() const;
    void clearTable();
    void buildObjectRows(SDLevel *level, S3DVisualizerScenario *scenario);
    bool refreshObjectRows(SDLevel *level);
    bool buildNodeRows(QTreeWidgetItem *item, S3DVisualizerScenario *scenario, QString &key);
    bool buildSubnetRows(QTreeWidgetItem *item, S3DVisualizerScenario *scenario, QString &key);
    bool buildQueueRows(QTreeWidgetItem *item, S3DVisualizerScenario *scenario, QString &key);
    void clearElementRows();
    // Marks the table filled for an element and hands back its selection key.
    bool elementRowsBuilt(const QString &selectionKey, bool editable, QString &key);
    bool cellStillShown(const QTableWidgetItem *cell) const;
    void setTextRow(int row, const QString &name, const QString &value, bool enabled);
    void setSwitchRow(int row, const QString &name, bool on, QObject *receiver, void (SNode3D::*slot)(int));

    SCustomTreeWidget *m_tree;
    QTableWidget *m_table;
    QMenu *m_contextMenu;
    QAction *m_dynamicStatsAction;
    QAction *m_locateAction;
    QAction *m_referenceAction;
    QPushButton *m_watchButton;
    QPushButton *m_alertButton;
    bool m_canvasSelection = false;

    // What the table shows; the owners may delete either at any time.
    QPointer<SAbstractComponent> m_shownElement;
    QPointer<SDLevel> m_shownLevel;
    // The item the table was last built for; compared only, never read.
    const QTreeWidgetItem *m_tableItem = nullptr;
    bool m_tableFilled = false;
    // The object whose rows were built last and its scenario: its value
    // updates run until another object is shown.
    QPointer<SDLevel> m_lastObject;
    QPointer<S3DVisualizerScenario> m_lastObjectScenario;
    // Set while the table holds the last object's rows, so that a value
    // record refreshes them in place.
    bool m_objectRowsShown = false;
    // Compared only: a tree rebuild may have deleted them.
    const QTableWidgetItem *m_objectNameCell = nullptr;
    QTableWidgetItem *m_valueCell = nullptr;
    QPointer<QPlainTextEdit> m_resultBox;
    // The queue table's four value cells.
    QTableWidgetItem *m_queueCells[4] = {};
    QPointer<SQueue> m_shownQueue;
    bool m_queueShown = false;
};
