/*
 * Keeps one record table per open trace file in a tab widget and routes the record commands to the
 * table of the current tab. Most commands go straight through forward(). Single steps, tab changes
 * and row selections also tell the SPacketTracerApp, if there is one, where the row stands, so
 * that its navigation actions can follow. Tabs, m_tables and the file list behind STraceFile are
 * matched by index alone, so whatever adds or removes an entry has to keep all three in the same
 * order.
 */
#include "PacketTracer/STabWidgetTracer.h"

#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "PacketTracer/SRecordTableWidget.h"

#include "Framework/BUFDialogSeam.h"
#include "PacketTracer/SRecordTableData.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

// A cancel lasts for one table: addRecordTable() resets the flag when it acts on it, so the next
// load isn't cancelled too.
bool STabWidgetTracer::abortFileLoad = false;

STabWidgetTracer::STabWidgetTracer(QWidget *parent)
    : QTabWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(this, &QTabWidget::currentChanged, this, &STabWidgetTracer::currentTabChanged);
}

STabWidgetTracer::~STabWidgetTracer() = default;

SRecordTableWidget *STabWidgetTracer::currentTable() const
{
    const int index = currentIndex();
    // currentIndex() is -1 without tabs, and the upper bound covers a tab that has no list entry.
    // Callers have to expect null.
    return index >= 0 && index < m_tables.size() ? m_tables.at(index) : nullptr;
}

// Takes a member function pointer, so a command passed here must have no parameters and return
// nothing. With no table open the command is dropped.
void STabWidgetTracer::forward(void (SRecordTableWidget::*command)())
{
    if (SRecordTableWidget *t = currentTable())
        (t->*command)();
}

void STabWidgetTracer::moveFirst() { forward(&SRecordTableWidget::moveFirst); }
void STabWidgetTracer::moveLast() { forward(&SRecordTableWidget::moveLast); }
void STabWidgetTracer::setTimePrecision() { forward(&SRecordTableWidget::setTimePrecision); }
void STabWidgetTracer::moveNextPage() { forward(&SRecordTableWidget::moveNextPage); }
void STabWidgetTracer::movePreviousPage() { forward(&SRecordTableWidget::movePreviousPage); }
void STabWidgetTracer::moveFirstMarked() { forward(&SRecordTableWidget::moveFirstMarked); }
void STabWidgetTracer::moveLastMarked() { forward(&SRecordTableWidget::moveLastMarked); }
void STabWidgetTracer::moveNextMarked() { forward(&SRecordTableWidget::moveNextMarked); }
void STabWidgetTracer::movePreviousMarked() { forward(&SRecordTableWidget::movePreviousMarked); }
void STabWidgetTracer::moveFirstRelated() { forward(&SRecordTableWidget::moveFirstRelated); }
void STabWidgetTracer::moveLastRelated() { forward(&SRecordTableWidget::moveLastRelated); }
void STabWidgetTracer::moveNextRelated() { forward(&SRecordTableWidget::moveNextRelated); }
void STabWidgetTracer::movePreviousRelated() { forward(&SRecordTableWidget::movePreviousRelated); }
void STabWidgetTracer::moveFindFirst() { forward(&SRecordTableWidget::moveFindFirst); }
void STabWidgetTracer::moveFindNext() { forward(&SRecordTableWidget::moveFindNext); }
void STabWidgetTracer::toggleMark() { forward(&SRecordTableWidget::toggleMark); }
void STabWidgetTracer::markAll() { forward(&SRecordTableWidget::markAll); }
void STabWidgetTracer::unmarkAll() { forward(&SRecordTableWidget::unmarkAll); }
void STabWidgetTracer::markRelated() { forward(&SRecordTableWidget::markRelated); }
void STabWidgetTracer::unmarkRelated() { forward(&SRecordTableWidget::unmarkRelated); }
void STabWidgetTracer::hideRecords() { forward(&SRecordTableWidget::hideRecords); }
void STabWidgetTracer::showAll() { forward(&SRecordTableWidget::showAll); }
void STabWidgetTracer::showMarked() { forward(&SRecordTableWidget::showMarked); }
void STabWidgetTracer::hideMarked() { forward(&SRecordTableWidget::hideMarked); }
void STabWidgetTracer::filter() { forward(&SRecordTableWidget::filter); }

// The two single steps also set the mode's four record actions, by the row
// from before the step.
void STabWidgetTracer::moveNext()
{
    SRecordTableWidget *t = currentTable();
    if (!t)
        return;
    const int r = t->currentRow();
    t->moveNext();
    if (SPacketTracerApp *app = SPacketTracerApp::existingInstance()) {
        // With 10 rows, a step from row 8 lands on row 9, the last one: 8 + 2 == 10.
        if (r + 2 == t->rowCount())
            app->slotNavigationLastRecord();
        else
            app->modifyButton();
    }
}

void STabWidgetTracer::movePrevious()
{
    SRecordTableWidget *t = currentTable();
    if (!t)
        return;
    const int r = t->currentRow();
    t->movePrevious();
    if (SPacketTracerApp *app = SPacketTracerApp::existingInstance()) {
        // A step back from row 1 lands on row 0, the first.
        if (r == 1)
            app->slotNavigationFirstRecord();
        else
            app->modifyButton();
    }
}

void STabWidgetTracer::gotoRecord()
{
    STraceFile file;
    SRecordTableWidget *t = currentTable();
    if (!file.hasRecords() || !t)
        return;
    const quint64 count = file.recordCount();
    // The dialog works with int while the count has 64 bits, so the highest number on offer is
    // capped at 2147483647.
    const int maximum = int(std::min<quint64>(count, quint64(std::numeric_limits<int>::max())));
    // Numbers are records, not rows: rows differ from records once some
    // are hidden or the table is sorted.
    const int row = t->currentRow();
    // Users count records from 1, the code from 0: if the current row shows record 11, the dialog
    // starts at 12. Without a current row it starts at 1.
    int value = row >= 0 ? int(t->tableData()->recordForRow(quint64(row))) + 1 : 1;
    if (!BUFDialogSeam::integer(t, QStringLiteral("Kelio"), QStringLiteral("Record Number: "), &value, 1, maximum))
        return;
    // Back to counting from 0, so an entry of 12 becomes record 11. The clamp keeps the
    // subtraction from going below 0 whatever the dialog returned.
    const quint64 record = quint64(std::clamp(value, 1, maximum) - 1);
    // A hidden record has no row to go to, so the selection then stays where it is.
    if (file.isRecordVisible(record))
        t->gotoRow(uint(t->tableData()->rowForRecord(record)));
}

int STabWidgetTracer::addRecordTable(const QString &path, QProgressDialog *progress)
{
    auto *table = new SRecordTableWidget(this);
    table->setProgressDialog(progress);
    QMetaObject::Connection c = connect(table, &SRecordTableWidget::selected, this, &STabWidgetTracer::slotRecordSelected);
    // Tested before the table joins the list or gets a tab, so a cancelled load leaves no entry
    // behind and the indexes stay aligned.
    if (abortFileLoad) {
        disconnect(c);
        delete table;
        abortFileLoad = false;
        return -1;
    }
    // Appended before the tab is inserted: the first tab of a QTabWidget becomes current at once,
    // and currentTabChanged() then looks the table up in this list.
    m_tables.append(table);
    const int index = insertTab(count(), table, QFileInfo(path).fileName());
    setTabToolTip(index, path);
    // Makes the new tab current, which runs currentTabChanged() unless it already was.
    setCurrentWidget(table);
    return index;
}

void STabWidgetTracer::removeRecordTable(int index)
{
    if (index < 0 || index >= m_tables.size() || !m_tables.at(index))
        return;
    // The entry leaves the list before the table is destroyed. Deleting the page also removes its
    // tab, and a currentChanged signal sent meanwhile must not find the dying table or shifted
    // indexes.
    delete m_tables.takeAt(index);
}

// Yields a row of the current table, not a record number; the two differ once rows are hidden or
// sorted. It is -1 when no table is open.
int STabWidgetTracer::currentRecord() const
{
    SRecordTableWidget *t = currentTable();
    return t ? t->currentRow() : -1;
}

void STabWidgetTracer::setCurrentTab(const QString &path)
{
    // The file's place in the registry serves directly as the index into m_tables. An index
    // outside the list leaves the current tab alone.
    const int index = STraceFile().indexOfFile(path);
    if (index >= 0 && index < m_tables.size())
        setCurrentWidget(m_tables.at(index));
}

void STabWidgetTracer::slotSetAbortFileLoad(bool abort)
{
    abortFileLoad = abort;
}

// Without an argument the flag is always cleared, so this overload withdraws a cancel and can't
// request one.
void STabWidgetTracer::slotSetAbortFileLoad()
{
    abortFileLoad = false;
}

void STabWidgetTracer::currentTabChanged(int index)
{
    // QTabWidget reports -1 once the last tab is gone; there is no file to switch to then.
    if (index < 0)
        return;
    // The registry switches first, so that the app and the table refresh below work with the file
    // now shown and not with the previous one.
    STraceFile().setCurrentIndex(index);
    SPacketTracerApp *app = SPacketTracerApp::existingInstance();
    if (app) {
        app->onCurrentTabChanged();
        app->disableToolButton();
    }
    // The refresh doesn't depend on the app, so it comes before the early return for a missing
    // one.
    if (index < m_tables.size() && m_tables.at(index))
        m_tables.at(index)->refresh();
    SRecordTableWidget *t = currentTable();
    if (!t || !app)
        return;
    const int r = t->currentRow();
    if (r <= 1)
        app->slotNavigationFirstRecord();
    else if (r + 1 == t->rowCount())
        app->slotNavigationLastRecord();
    else
        app->modifyButton();
}

// Slot for the tables' selected signal. The record number goes to the app as it came, while the
// navigation state is taken from the current tab's table.
void STabWidgetTracer::slotRecordSelected(uint record)
{
    SRecordTableWidget *t = currentTable();
    SPacketTracerApp *app = SPacketTracerApp::existingInstance();
    if (!t || !app)
        return;
    app->slotRecordSelected(record);
    // The row decides, not the record number: they differ once rows are
    // hidden or sorted, and the first/last commands move by rows.
    const int row = t->currentRow();
    // In a table with a single row, row 0 is both first and last, and this test wins.
    if (row == 0)
        app->slotNavigationFirstRecord();
    else if (row == t->rowCount() - 1)
        app->slotNavigationLastRecord();
    else
        app->modifyButton();
}
