#include "PacketTracer/STabWidgetTracer.h"

#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "PacketTracer/SRecordTableWidget.h"

#include <QFileInfo>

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
    return index >= 0 && index < m_tables.size() ? m_tables.at(index) : nullptr;
}

void STabWidgetTracer::moveFirst()
{
    if (SRecordTableWidget *t = currentTable())
        t->moveFirst();
}

void STabWidgetTracer::moveLast()
{
    if (SRecordTableWidget *t = currentTable())
        t->moveLast();
}

void STabWidgetTracer::setTimePrecision()
{
    if (SRecordTableWidget *t = currentTable())
        t->setTimePrecision();
}

int STabWidgetTracer::addRecordTable(const QString &path, QProgressDialog *progress)
{
    auto *table = new SRecordTableWidget(this);
    table->setProgressDialog(progress);
    QMetaObject::Connection c = connect(table, &SRecordTableWidget::selected, this, &STabWidgetTracer::slotRecordSelected);
    if (abortFileLoad) {
        disconnect(c);
        delete table;
        abortFileLoad = false;
        return -1;
    }
    m_tables.append(table);
    const int index = insertTab(count(), table, QFileInfo(path).fileName());
    setTabToolTip(index, path);
    setCurrentWidget(table);
    return index;
}

void STabWidgetTracer::removeRecordTable(int index)
{
    if (index < 0 || index >= m_tables.size() || !m_tables.at(index))
        return;
    delete m_tables.takeAt(index);
}

int STabWidgetTracer::currentRecord() const
{
    SRecordTableWidget *t = currentTable();
    return t ? t->currentRow() : -1;
}

void STabWidgetTracer::setCurrentTab(const QString &path)
{
    const int index = STraceFile().indexOfFile(path);
    if (index >= 0 && index < m_tables.size())
        setCurrentWidget(m_tables.at(index));
}

void STabWidgetTracer::slotSetAbortFileLoad(bool abort)
{
    abortFileLoad = abort;
}

void STabWidgetTracer::slotSetAbortFileLoad()
{
    abortFileLoad = false;
}

void STabWidgetTracer::currentTabChanged(int index)
{
    if (index < 0)
        return;
    STraceFile().setCurrentIndex(index);
    SPacketTracerApp *app = SPacketTracerApp::existingInstance();
    if (app) {
        app->onCurrentTabChanged();
        app->disableToolButton();
    }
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
    if (row == 0)
        app->slotNavigationFirstRecord();
    else if (row == t->rowCount() - 1)
        app->slotNavigationLastRecord();
    else
        app->modifyButton();
}
