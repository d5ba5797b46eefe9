#pragma once

#include <QList>
#include <QTabWidget>

class QProgressDialog;
class SRecordTableWidget;

// The packet tracer's workspace: one tab per open trace file. Tab i, entry i
// of tables() and entry i of the open-file registry are the same file.
class STabWidgetTracer : public QTabWidget
{
    Q_OBJECT
public:
    explicit STabWidgetTracer(QWidget *parent = nullptr);
    ~STabWidgetTracer() override;

    // Process-wide: the table building of a cancelled load stops at this.
    static bool abortFileLoad;

    const QList<SRecordTableWidget *> &tables() const { return m_tables; }
    SRecordTableWidget *currentTable() const;
    // Makes the table of the registry's current file and its tab; -1 when
    // the load was cancelled meanwhile.
    int addRecordTable(const QString &path, QProgressDialog *progress);

public slots:
    void moveFirst();
    void moveLast();
    void setTimePrecision();
    // The record commands, each passed to the current tab's table only.
    void moveNext();
    void movePrevious();
    void moveNextPage();
    void movePreviousPage();
    void moveFirstMarked();
    void moveLastMarked();
    void moveNextMarked();
    void movePreviousMarked();
    void moveFirstRelated();
    void moveLastRelated();
    void moveNextRelated();
    void movePreviousRelated();
    void moveFindFirst();
    void moveFindNext();
    void toggleMark();
    void markAll();
    void unmarkAll();
    void markRelated();
    void unmarkRelated();
    // Hides the selected records of the current table, never the tab widget.
    void hideRecords();
    void showAll();
    void showMarked();
    void hideMarked();
    void filter();
    // Asks for a record number and selects that record's row.
    void gotoRecord();
    void removeRecordTable(int index);
    int currentRecord() const;
    void setCurrentTab(const QString &path);
    void slotSetAbortFileLoad(bool abort);
    void slotSetAbortFileLoad();
    void currentTabChanged(int index);
    void slotRecordSelected(uint record);

private:
    void forward(void (SRecordTableWidget::*command)());

    QList<SRecordTableWidget *> m_tables;
};
