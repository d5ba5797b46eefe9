#include "PropertyDialog/Pages/SSDCustomScrollArea.h"

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomListWidget.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

SSDCustomScrollArea::SSDCustomScrollArea(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_layout(new QVBoxLayout(m_content))
{
    setWidgetResizable(true);
    setWidget(m_content);
}

SSDCustomScrollArea::~SSDCustomScrollArea() = default;

void SSDCustomScrollArea::setDomNode(const QDomNode &node)
{
    m_element = node.toElement();
}

void SSDCustomScrollArea::addTable(SSDCustomTableWidgetPropEditor *table)
{
    auto *title = new QLabel(QStringLiteral("<center><b>%1</b></center>").arg(table->title().toHtmlEscaped()), m_content);
    title->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    title->setMaximumHeight(18);
    m_layout->addWidget(title);
    m_layout->addWidget(table);
    table->setTitleLabel(title);
    // One header per page: the tables below the first line up under it.
    m_tables.removeAll(QPointer<SSDCustomTableWidgetPropEditor>());
    if (m_tables.isEmpty()) {
        table->setHorizontalHeaderLabels({tr("Property"), tr("Value")});
        table->horizontalHeader()->show();
    } else {
        table->horizontalHeader()->hide();
    }
    m_tables.append(table);
    // A page already on screen would show them only after the next pass of
    // the event loop.
    if (m_content->isVisible()) {
        title->show();
        table->show();
    }
}

SSDDeferredTable *SSDCustomScrollArea::deferTable(const QString &title, const QDomNode &description, QWidget *owner,
                                                  int buildOrder)
{
    auto deferred = std::make_unique<SSDDeferredTable>();
    deferred->title = title;
    deferred->description = description;
    deferred->owner = owner;
    deferred->buildOrder = buildOrder;
    m_deferred.push_back(std::move(deferred));
    return m_deferred.back().get();
}

void SSDCustomScrollArea::ensureTables()
{
    if (m_deferred.empty())
        return;
    // Taken first: whatever making a table sets off finds nothing left to
    // make here.
    std::vector<std::unique_ptr<SSDDeferredTable>> pending;
    pending.swap(m_deferred);
    for (const auto &entry : pending) {
        auto *table = new SSDCustomTableWidgetPropEditor;
        table->setTitle(entry->title);
        table->setOwnerDialog(entry->owner.data());
        table->setDomNode(entry->description);
        table->setBuildOrder(entry->buildOrder);
        for (SVariable *variable : std::as_const(entry->variables))
            table->addVariable(variable);
        addTable(table);
        if (m_tableMade)
            m_tableMade(table);
    }
}

void SSDCustomScrollArea::showEvent(QShowEvent *event)
{
    ensureTables();
    QScrollArea::showEvent(event);
}

QList<SSDCustomTableWidgetPropEditor *> SSDCustomScrollArea::tables() const
{
    const_cast<SSDCustomScrollArea *>(this)->ensureTables();
    QList<SSDCustomTableWidgetPropEditor *> out;
    for (const auto &table : m_tables)
        if (table)
            out.append(table.data());
    return out;
}

SSDCustomTableWidgetPropEditor *SSDCustomScrollArea::firstTable() const
{
    const QList<SSDCustomTableWidgetPropEditor *> all = tables();
    return all.isEmpty() ? nullptr : all.first();
}

QWidget *SSDCustomScrollArea::firstWidget() const
{
    const_cast<SSDCustomScrollArea *>(this)->ensureTables();
    QLayoutItem *item = m_layout->itemAt(0);
    return item ? item->widget() : nullptr;
}

void SSDCustomScrollArea::refreshTables()
{
    ensureTables();
    for (const auto &table : std::as_const(m_tables))
        if (table) {
            table->refresh();
            table->show();
        }
}

bool SSDCustomScrollArea::matches(const QString &label, const QString &text, int flags)
{
    const Qt::CaseSensitivity sensitivity = (flags & Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Only the fixed-string bit changes the comparison: the pattern and
    // wildcard kinds would make a typed "*" or "(" mean something.
    if ((flags & 0x0F) == Qt::MatchFixedString)
        return label.compare(text, sensitivity) == 0;
    return label.contains(text, sensitivity);
}

QString SSDCustomScrollArea::shownValue(const SVariable *variable)
{
    const QString value = variable->value();
    if (const QList<SVariableOption *> *options = variable->options())
        for (const SVariableOption *option : *options)
            if (option->value.compare(value, Qt::CaseInsensitive) == 0)
                return option->name;
    return value;
}

namespace {
// Selection editors fold the rows of their chosen option's parameters
// away; a search unfolds them so that each hit has a row to show. Only an
// editor that is there and can unfold is asked.
void SSDScrollAreaUnfold(SVariable *variable)
{
    QObject *editor = variable->editor();
    if (editor && editor->metaObject()->indexOfMethod("slotExpandItem()") >= 0)
        QMetaObject::invokeMethod(editor, "slotExpandItem", Qt::DirectConnection);
}

// Depth bounds a catalogue whose options lead back to their own selection;
// seen keeps a parameter the table also lists from giving a second hit.
// With unfold, each selection is unfolded before its chosen option's
// parameters are visited: those get their editors from the unfolding, so a
// selection nested in them is unfolded in turn, down the whole chain.
void SSDScrollAreaMatchVariable(SVariable *variable, const QString &text, int flags, int tab, QTreeWidgetItem *item,
                                QList<SSDSearchHit> &hits, QSet<const SVariable *> &seen, int depth, bool unfold)
{
    if (!variable || depth > 32 || seen.contains(variable))
        return;
    seen.insert(variable);
    if (unfold)
        SSDScrollAreaUnfold(variable);
    // A parameter whose condition fails has no row to show.
    if (!variable->checkRequires())
        return;
    if (SSDCustomScrollArea::matches(variable->name().trimmed(), text, flags)
        || SSDCustomScrollArea::matches(SSDCustomScrollArea::shownValue(variable), text, flags))
        hits.append(SSDSearchHit{tab, item, false, variable});
    if (const QList<SVariableOption *> *options = variable->options())
        for (SVariableOption *option : *options)
            if (option->dependents && option->value.compare(variable->value(), Qt::CaseInsensitive) == 0)
                for (SVariable *dependent : *option->dependents)
                    SSDScrollAreaMatchVariable(dependent, text, flags, tab, item, hits, seen, depth + 1, unfold);
    if (const QList<SVariable *> *elements = variable->arrayElements())
        for (SVariable *element : *elements)
            SSDScrollAreaMatchVariable(element, text, flags, tab, item, hits, seen, depth + 1, unfold);
}
} // namespace

void SSDCustomScrollArea::matchVariable(const QString &text, int flags, int tab, QTreeWidgetItem *item,
                                        QList<SSDSearchHit> &hits, SVariable *variable)
{
    QSet<const SVariable *> seen;
    SSDScrollAreaMatchVariable(variable, text, flags, tab, item, hits, seen, 0, false);
}

void SSDCustomScrollArea::findParameters(const QString &text, int flags, int tab, QTreeWidgetItem *item,
                                         QList<SSDSearchHit> &hits)
{
    ensureTables();
    QSet<const SVariable *> seen;
    // Copies: unfolding an editor may add rows, and so parameters, to its
    // table while it is walked.
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> tables = m_tables;
    for (const auto &table : tables) {
        if (!table || !table->variables())
            continue;
        const QList<SVariable *> variables = *table->variables();
        for (SVariable *variable : variables) {
            if (!variable)
                continue;
            SSDScrollAreaMatchVariable(variable, text, flags, tab, item, hits, seen, 0, true);
        }
    }
}

void SSDCustomScrollArea::highlightVariable(SVariable *variable)
{
    ensureTables();
    for (const auto &table : std::as_const(m_tables))
        if (table)
            table->clearSelection();
    for (const auto &table : std::as_const(m_tables)) {
        if (!table)
            continue;
        const int row = table->rowOf(variable);
        if (row < 0)
            continue;
        table->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, 1), true);
        QWidget *target = table->cellWidget(row, 1);
        if (!target)
            target = table;
        // The row's place in the page is known only once the page is laid
        // out.
        if (m_content->layout())
            m_content->layout()->activate();
        if (target == table) {
            const QRect cell = table->visualRect(table->model()->index(row, 0));
            const QPoint at = table->viewport()->mapTo(m_content, cell.center());
            ensureVisible(at.x(), at.y(), 50, 50);
        } else {
            ensureWidgetVisible(target, 50, 50);
        }
        return;
    }
}

// ---- entry-list pages ----
// The layout of such a page: the entry list, then the selected entry's
// title label and table.

void SSDCustomScrollArea::removeShownTable()
{
    if (m_layout->count() < 3)
        return;
    QWidget *table = m_layout->itemAt(2)->widget();
    delete m_layout->itemAt(1)->widget();
    if (!table)
        return;
    m_layout->removeWidget(table);
    table->hide();
    for (qsizetype i = 0; i < m_tables.size(); ++i)
        if (m_tables.at(i).data() == table) {
            m_tables.removeAt(i);
            break;
        }
}

SSDCustomTableWidgetPropEditor *SSDCustomScrollArea::shownTable() const
{
    if (m_layout->count() < 3)
        return nullptr;
    return qobject_cast<SSDCustomTableWidgetPropEditor *>(m_layout->itemAt(2)->widget());
}

SSDCustomListWidget *SSDCustomScrollArea::listWidget() const
{
    QLayoutItem *item = m_layout->count() > 0 ? m_layout->itemAt(0) : nullptr;
    return item ? qobject_cast<SSDCustomListWidget *>(item->widget()) : nullptr;
}

void SSDCustomScrollArea::clearListPage()
{
    if (SSDCustomListWidget *list = listWidget()) {
        // Each entry takes its table with it.
        while (list->count() > 0)
            delete list->item(list->count() - 1);
        delete list;
    }
    // Title labels of tables a rebinding deleted stay behind otherwise.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            if (qobject_cast<SSDCustomTableWidgetPropEditor *>(widget))
                widget->hide();
            else
                delete widget;
        }
        delete item;
    }
    m_tables.clear();
}
