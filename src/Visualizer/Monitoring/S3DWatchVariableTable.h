#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QTableWidgetItem;
class S3DVisualizerScenario;
class SCommonCustomTableWidget;
class SDLevel;

// The watch pane: one row per dynamic object the user watches in the
// current scenario, with its path, name and last value. The scenario owns
// the watch entries; the pane shows those of the scenario whose tab is
// current and rebuilds itself when the tab changes.
class S3DWatchVariableTable : public QWidget
{
    Q_OBJECT
public:
    explicit S3DWatchVariableTable(QWidget *parent = nullptr);
    ~S3DWatchVariableTable() override;

    SCommonCustomTableWidget *table() const { return m_table; }

    void addWatchedLevel(SDLevel *level);
    void removeWatchedLevel(SDLevel *level);
    // The value cell that shows the level in the current rows, or null.
    QTableWidgetItem *valueCellOf(const SDLevel *level) const;

public slots:
    // Shows the sending level's value when it has a row; the pane's own rows
    // are connected per level instead.
    void slotUpdateWatchVariableValue();
    void slotRemoveSelectedRows();
    void slotRemoveAllRows();
    void slotReCreateTable();

private slots:
    void slotLevelDestroyed(QObject *level);

private:
    void resetHeaders();
    void appendRow(SDLevel *level, QTableWidgetItem *&valueCell);
    void watchLevel(SDLevel *level, QTableWidgetItem *cell);
    void unwatchLevel(const SDLevel *level);
    void showValue(const SDLevel *level);
    // Drops the entry that owns the cell of that row and the row itself.
    void removeRowOfCell(int row);
    S3DVisualizerScenario *shownScenario() const;

    SCommonCustomTableWidget *m_table;
    // The scenario the rows belong to. Value records of any other one are
    // ignored, so a tab switch that has not rebuilt the rows yet cannot
    // write into them.
    QPointer<S3DVisualizerScenario> m_scenario;
    // Each value record finds its row here instead of walking the entries:
    // a run with many watches sends many records.
    // Keyed as objects: a level reports its end from QObject's destructor,
    // when it is no longer an SDLevel.
    QHash<const QObject *, QTableWidgetItem *> m_cellOf;
    QHash<const QTableWidgetItem *, SDLevel *> m_levelOf;
    // Each row's level reaches its cell without sender(), whose cost grows
    // with the number of objects connected to the pane.
    QHash<const QObject *, QMetaObject::Connection> m_valueConnections;
};
