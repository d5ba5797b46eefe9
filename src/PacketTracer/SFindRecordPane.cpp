/*
 * Shows the current trace file's search or filter rules as a list and turns clicks on buttons and
 * rows into changes of the rule queue. The rules themselves live in the engine that finder()
 * returns; after a change the pane calls triggerUpdate(), which reads them back into the delegate
 * and gives the model one blank row per rule. The row number is thus the link between engine,
 * delegate and model, and the three must be refreshed together. The filter pane reuses this code
 * and differs by its own finder() and itemClicked(). Button enabling goes through the application
 * object, when one exists.
 */
#include "PacketTracer/SFindRecordPane.h"

#include "Manager/SMessageBox.h"
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "PacketTracer/SSearchSpecEditor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the find and filter panes and kept until replaced; while it is empty, runEditor()
// opens the real modal dialog.
SFindRecordPane::EditorRunner s_editorRunner;

// The mode's enabling operations, when the mode exists.
template <typename Operation>
void tellMode(Operation operation)
{
    // Asks for the existing instance because instance() would create the whole mode as a side
    // effect of using a pane on its own.
    if (SPacketTracerApp *app = SPacketTracerApp::existingInstance())
        (app->*operation)();
}

// A bound of a range as a number of the field's kind; ok false when the text
// is no such number.
long double rangeBound(const QString &text, const SDataType *type, bool *ok)
{
    // A null type falls through to the integer reading below.
    if (type && type->typeName() == QLatin1String("Float"))
        return text.toDouble(ok);
    // Signed comes first so that negative bounds are read; 18446744073709551615 does not fit there
    // and succeeds in the unsigned attempt. The second attempt overwrites ok, so "1.5" for a type
    // other than Float fails twice and leaves it false.
    const qlonglong s = text.toLongLong(ok, 10);
    if (*ok)
        return s;
    return static_cast<long double>(text.toULongLong(ok, 10));
}

} // namespace

// ---- SListViewModel

SListViewModel::SListViewModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SListViewModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SListViewModel::data(const QModelIndex &index, int role) const
{
    // The other roles get an invalid value, as do rows out of range; the visible text is painted
    // by the delegate from its own list.
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    return m_rows.at(index.row());
}

bool SListViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.row() < 0 || index.row() >= m_rows.size())
        return false;
    m_rows[index.row()] = value.toString();
    emit dataChanged(index, index);
    return true;
}

bool SListViewModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // A row equal to the current size is accepted and appends.
    if (count <= 0 || row < 0 || row > m_rows.size())
        return false;
    // Qt expects the last row inclusive, so row 0 with count 3 announces rows 0 to 2. The
    // announcement must come before m_rows changes, and endInsertRows() after it, or attached
    // views lose track of the rows.
    beginInsertRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_rows.insert(row, QString());
    endInsertRows();
    return true;
}

bool SListViewModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // The whole span must exist: with 3 rows, removing 2 from row 2 is refused rather than cut
    // short.
    if (count <= 0 || row < 0 || row + count > m_rows.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_rows.remove(row, count);
    endRemoveRows();
    return true;
}

// ---- SListViewDelegate

SListViewDelegate::SListViewDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

QSize SListViewDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The height of 50 holds the offsets used in paint(), whose lowest text baseline lies at 46.
    return {100, 50};
}

void SListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    // A row without a text yet is left unpainted, as the model and the texts are filled one after
    // the other.
    if (row < 0 || row >= texts.size())
        return;
    // Empty lines are dropped, so the lines after them move up and at most three non-empty ones
    // are drawn.
    const QStringList lines = texts.at(row).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRect r = option.rect;
    painter->save();
    if (option.state & QStyle::State_Selected) {
        // A disabled view uses the Disabled colours; an enabled one uses Active or Inactive,
        // depending on whether its window is active.
        const QPalette::ColorGroup group = option.state & QStyle::State_Enabled
                                               ? (option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive)
                                               : QPalette::Disabled;
        painter->fillRect(r, option.palette.brush(group, QPalette::Highlight));
        painter->setPen(QColor(QStringLiteral("white")));
    } else {
        painter->setPen(QColor(QStringLiteral("black")));
    }
    // Baselines fall at 10, 22 and 34 in a filter row, which leaves room for the strategy line at
    // 46; a find row spreads them to 10, 24 and 38.
    const int step = filterFlag ? 12 : 14;
    for (int i = 0; i < 3 && i < lines.size(); ++i)
        painter->drawText(r.left() + 2, r.top() + 10 + i * step, lines.at(i));
    if (filterFlag) {
        // A row without a stored strategy counts as SHOW.
        const bool show = strategies.value(row, true);
        painter->drawText(r.left() + 18, r.top() + 46,
                          show ? QStringLiteral("Filter Strategy: SHOW") : QStringLiteral("Filter Strategy: HIDE"));
        QStyleOptionViewItem check = option;
        // SListView::mousePressEvent() tests clicks against the same offset of 36 and height of
        // 10, so a change here must be made there too.
        check.rect = QRect(r.left() + 2, r.top() + 36, 10, 10);
        check.state |= show ? QStyle::State_On : QStyle::State_Off;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }
    painter->restore();
}

// ---- SListView

SListView::SListView(SFindRecordPane *pane)
    : QListView(pane)
    , m_pane(pane)
{
}

// Handles the press without passing it to QListView, so the current row changes through
// setCurrentIndex() here and not through the base class.
void SListView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) {
        tellMode(&SPacketTracerApp::disableToolButton);
        clearSelection();
        // Without a current row, Edit, Delete and the moves do nothing.
        setCurrentIndex(QModelIndex());
        return;
    }
    tellMode(&SPacketTracerApp::enableToolButton);
    // A single rule has nowhere to move. This must follow enableToolButton(), which has just
    // switched the move buttons on.
    if (ruleCount == 1)
        tellMode(&SPacketTracerApp::enableOrDisablemoveUpDown);
    const QRect r = visualRect(index);
    // Filter rows only: a press on the painted check box flips the rule's strategy. The vertical
    // test is relative to the row, the horizontal one to the view.
    if (filterFlag == 1 && at.x() >= 3 && at.x() <= 13 && at.y() > r.top() + 36 && at.y() < r.top() + 46)
        m_pane->itemClicked(index);
    // itemClicked() may have rebuilt the rows, so the index is made anew from the row number
    // instead of reusing the old one.
    setCurrentIndex(model()->index(index.row(), 0));
}

// ---- SFindRecordPane

struct SFindRecordPane::Private
{
    QLabel *title = nullptr;
    SListView *list = nullptr;
    SListViewModel *model = nullptr;
    SListViewDelegate *delegate = nullptr;
    QToolButton *buttons[7] = {};
};

namespace {

// These values index both the buttons array and kPaneButtons, so the three orders must agree.
enum PaneButton { UpButton, DownButton, AddButton, EditButton, DeleteButton, RemoveAllButton, FindRunButton };

struct PaneButtonText
{
    // Only the base name: "up" becomes ":/tracer/panes/up.png" in the constructor.
    const char *icon;
    const char *toolTip;
    const char *statusTip;
};

const PaneButtonText kPaneButtons[7] = {
    {"up", "Move Rule Up", "Click to move selected rule up in queue."},
    {"down", "Move Rule Down", "Click to move selected rule down in queue."},
    {"add", "Add New Rule", "Click to add new rule in queue."},
    {"edit", "Edit Rule", "Click to edit selected rule in queue."},
    {"delete", "Delete Rule", "Click to delete selected rule in queue."},
    {"removeall", "Remove All", "Click to remove all rules in queue."},
    {"run", "Find Next Record", "Click to find next record in current tab."},
};

} // namespace

// Outside any namespace, as the resource's initialiser is.
static void initPaneIcons()
{
    Q_INIT_RESOURCE(paneicons);
}

SFindRecordPane::SFindRecordPane(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(6);
    d->title = new QLabel(tr("Search Queue Editor"), this);
    main->addWidget(d->title);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    main->addLayout(row);
    d->list = new SListView(this);
    row->addWidget(d->list);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    row->addLayout(column);
    // The icons live in the core library; a static link keeps them only
    // when something asks for them by name.
    initPaneIcons();
    for (int i = 0; i < 7; ++i) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setMinimumSize(30, 30);
        button->setMaximumSize(30, 30);
        button->setIcon(QIcon(QStringLiteral(":/tracer/panes/%1.png").arg(QLatin1String(kPaneButtons[i].icon))));
        button->setText(QString());
        button->setToolTip(tr(kPaneButtons[i].toolTip));
        button->setStatusTip(QString::fromLatin1(kPaneButtons[i].statusTip));
        column->addWidget(button);
        d->buttons[i] = button;
    }
    column->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Created without a parent, as the list's model and delegate; the pane
    // frees them.
    d->model = new SListViewModel;
    d->delegate = new SListViewDelegate;
    d->list->setModel(d->model);
    d->list->setItemDelegate(d->delegate);

    // The lambdas call virtual slots at click time, so a subclass's overrides are reached although
    // the connections are made in the base constructor.
    connect(d->buttons[UpButton], &QToolButton::clicked, this, [this] { moveUpSpec(); });
    connect(d->buttons[DownButton], &QToolButton::clicked, this, [this] { moveDownSpec(); });
    connect(d->buttons[AddButton], &QToolButton::clicked, this, [this] { newSpec(); });
    connect(d->buttons[EditButton], &QToolButton::clicked, this, [this] { editSpec(); });
    connect(d->buttons[DeleteButton], &QToolButton::clicked, this, [this] { removeSpec(); });
    connect(d->buttons[RemoveAllButton], &QToolButton::clicked, this, [this] { clearSpecs(); });
    // Both signals go out whichever pane this is. The application connects findRequest of the find
    // pane and filterRequest of the filter pane, so one click starts one action.
    connect(d->buttons[FindRunButton], &QToolButton::clicked, this, [this] {
        emit findRequest();
        emit filterRequest();
    });
    connect(d->list, &QListView::doubleClicked, this, [this] { editSpec(); });
}

SFindRecordPane::~SFindRecordPane()
{
    // The view is a child widget and outlives this destructor's body, so it must let go of the
    // model and the delegate before they are deleted.
    d->list->setModel(nullptr);
    d->list->setItemDelegate(nullptr);
    delete d->model;
    delete d->delegate;
}

// Passing an empty function brings the modal dialog back.
void SFindRecordPane::setEditorRunner(EditorRunner runner)
{
    s_editorRunner = std::move(runner);
}

QSize SFindRecordPane::sizeHint() const { return {0, 210}; }
void SFindRecordPane::setTitle(const QString &text) { d->title->setText(text); }
QString SFindRecordPane::title() const { return d->title->text(); }
SListView *SFindRecordPane::ruleList() const { return d->list; }
SListViewDelegate *SFindRecordPane::delegate() const { return d->delegate; }
QToolButton *SFindRecordPane::moveUpButton() const { return d->buttons[UpButton]; }
QToolButton *SFindRecordPane::moveDownButton() const { return d->buttons[DownButton]; }
QToolButton *SFindRecordPane::addButton() const { return d->buttons[AddButton]; }
QToolButton *SFindRecordPane::editButton() const { return d->buttons[EditButton]; }
QToolButton *SFindRecordPane::deleteButton() const { return d->buttons[DeleteButton]; }
QToolButton *SFindRecordPane::removeAllButton() const { return d->buttons[RemoveAllButton]; }
QToolButton *SFindRecordPane::runButton() const { return d->buttons[FindRunButton]; }

// Besides returning the engine, this sets m_filterFlag, which refreshRuleList() reads afterwards.
// The result is null while no file is open. The local STraceFile is a handle on shared state, so
// the engine can be used after the handle is gone.
STraceFileRecordFinder *SFindRecordPane::finder()
{
    m_filterFlag = 0;
    STraceFile file;
    return file.fileCount() > 0 ? file.currentFinder() : nullptr;
}

void SFindRecordPane::refreshRuleList()
{
    // Start with Remove All and Run disabled; the loop below enables them as soon as one rule is
    // found, so an empty queue leaves them off.
    tellMode(&SPacketTracerApp::disableSearchButton);
    // finder() must run before m_filterFlag is read, because it sets the flag.
    STraceFileRecordFinder *engine = finder();
    auto *filter = m_filterFlag ? qobject_cast<STraceFileRecordFilter *>(engine) : nullptr;
    d->delegate->filterFlag = m_filterFlag;
    d->delegate->texts.clear();
    d->delegate->strategies.clear();
    const int count = engine ? engine->ruleCount() : 0;
    for (int i = 0; i < count; ++i) {
        d->delegate->texts.append(engine->describeRule(i).join(QLatin1Char('\n')));
        // The find pane has no filter engine, so its rows are given the SHOW default.
        d->delegate->strategies.append(filter ? filter->strategy(i) : true);
        tellMode(&SPacketTracerApp::enableSearchButton);
    }
    // The rows are replaced only after the delegate's lists are complete, so a repaint of the new
    // rows finds their texts. Removing the rows also loses the current row, which callers restore
    // if they need it.
    clearRuleList();
    d->list->ruleCount = count;
    d->list->filterFlag = m_filterFlag;
    if (count != 0)
        d->model->insertRows(0, count);
}

// Empties the view only; the engine keeps its rules and a later refresh brings them back.
void SFindRecordPane::clearRuleList()
{
    while (d->model->rowCount() > 0)
        d->model->removeRows(0, 1);
}

void SFindRecordPane::triggerUpdate()
{
    refreshRuleList();
}

void SFindRecordPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    STraceFile file;
    // Without records the list stays as it was. After a refresh no row is current, so the buttons
    // that act on a row are disabled.
    if (file.fileCount() > 0 && file.hasRecords() && file.recordCount() > 0) {
        refreshRuleList();
        tellMode(&SPacketTracerApp::disableToolButton);
    }
}

bool SFindRecordPane::runEditor(SSearchSpecEditor &editor)
{
    if (s_editorRunner)
        return s_editorRunner(editor);
    return editor.exec() == QDialog::Accepted;
}

// Compares as numbers, so "9" to "10" is in order although the texts sort the other way. Equal
// bounds such as "5" and "5" are refused, and fewer than two bounds pass.
bool searchRangeInOrder(const QStringList &bounds, const SDataType *type)
{
    if (bounds.size() < 2)
        return true;
    bool minOk = false;
    bool maxOk = false;
    const long double low = rangeBound(bounds.at(0), type, &minOk);
    const long double high = rangeBound(bounds.at(1), type, &maxOk);
    return !(minOk && maxOk) || low < high;
}

// Only the "Range" condition, in whatever letter case, is checked; other conditions, or none,
// count as in order.
bool SFindRecordPane::rangeInOrder(const SSearchSpecEditor &editor)
{
    const SSearchCondition *condition = editor.condition();
    if (!condition || condition->text().compare(QLatin1String("Range"), Qt::CaseInsensitive) != 0)
        return true;
    return searchRangeInOrder(editor.valueList(), editor.fieldType());
}

// A negative replaceRow appends a rule; zero or more replaces the rule at that row.
void SFindRecordPane::storeRule(SSearchSpecEditor &editor, int replaceRow)
{
    STraceFileRecordFinder *engine = finder();
    // An accepted editor without a condition stores nothing.
    if (!engine || !editor.condition())
        return;
    // The editor is a local object of the caller and goes away soon, so the engine is handed a
    // clone.
    SSearchCondition *copy = editor.condition()->clone();
    if (replaceRow < 0) {
        if (editor.isValueList())
            engine->addRule(editor.searchKey(), copy, editor.valueList());
        else
            engine->addRule(editor.searchKey(), copy, editor.value());
    } else if (editor.isValueList()) {
        engine->setRule(replaceRow, editor.searchKey(), copy, editor.valueList());
    } else {
        engine->setRule(replaceRow, editor.searchKey(), copy, editor.value());
    }
}

void SFindRecordPane::newSpec()
{
    // A refused range opens a fresh editor; a loop rather than recursion.
    for (;;) {
        // Asked again on each round, as files can change while a dialog is open.
        if (!finder())
            return;
        SSearchSpecEditor editor(this);
        if (!runEditor(editor))
            return;
        if (!rangeInOrder(editor)) {
            SMessageBox::information(this, QStringLiteral("Kelio"),
                                     tr("Minimum Value is greater than or Equal to Maximum Value"));
            continue;
        }
        storeRule(editor, -1);
        break;
    }
    triggerUpdate();
    // The refresh left no current row, so the buttons that need one go off.
    tellMode(&SPacketTracerApp::disableToolButton);
}

void SFindRecordPane::editSpec()
{
    for (;;) {
        // Read afresh on each round, so a refused range continues with the row that is current
        // then.
        const QModelIndex current = d->list->currentIndex();
        if (!current.isValid())
            return;
        const int row = current.row();
        STraceFileRecordFinder *engine = finder();
        if (!engine)
            return;
        SSearchSpecEditor editor(this);
        if (!runEditor(editor)) {
            // On cancel the row stays current, so its buttons come back on, except the two moves
            // when there is only one rule.
            tellMode(&SPacketTracerApp::enableToolButton);
            if (engine->ruleCount() == 1) {
                moveUpButton()->setEnabled(false);
                moveDownButton()->setEnabled(false);
            }
            return;
        }
        if (!rangeInOrder(editor)) {
            SMessageBox::information(this, QStringLiteral("Kelio"),
                                     tr("Minimum Value is greater than or Equal to Maximum Value"));
            continue;
        }
        storeRule(editor, row);
        triggerUpdate();
        // The refresh rebuilt the rows; selecting the same number keeps the edited rule current.
        d->list->setCurrentIndex(d->model->index(row, 0));
        return;
    }
}

void SFindRecordPane::removeSpec()
{
    const QModelIndex current = d->list->currentIndex();
    STraceFileRecordFinder *engine = finder();
    if (!current.isValid() || !engine)
        return;
    // After the removal no row is current until the user picks one.
    tellMode(&SPacketTracerApp::disableToolButton);
    engine->removeRule(current.row());
    triggerUpdate();
}

void SFindRecordPane::clearSpecs()
{
    STraceFileRecordFinder *engine = finder();
    if (!engine)
        return;
    engine->clear();
    tellMode(&SPacketTracerApp::disableToolButton);
    triggerUpdate();
}

// Moves the current rule by one place; step is -1 for up and 1 for down.
void SFindRecordPane::moveSpec(int step)
{
    const QModelIndex current = d->list->currentIndex();
    STraceFileRecordFinder *engine = finder();
    if (!current.isValid() || !engine)
        return;
    const int row = current.row();
    if (step < 0)
        engine->moveUp(row);
    else
        engine->moveDown(row);
    triggerUpdate();
    const int target = row + step;
    // The selection follows the rule: row 2 moved up selects row 1. At the ends it stays put: row
    // 0 moved up gives -1, which is out of range, so row 0 is selected again.
    d->list->setCurrentIndex(d->model->index(target >= 0 && target < d->model->rowCount() ? target : row, 0));
}

void SFindRecordPane::moveUpSpec()
{
    moveSpec(-1);
}

void SFindRecordPane::moveDownSpec()
{
    moveSpec(1);
}

// Rules of the find pane have no strategy to flip; SFilterRecordPane overrides this.
void SFindRecordPane::itemClicked(const QModelIndex &)
{
}

// ---- SFilterRecordPane

SFilterRecordPane::SFilterRecordPane(QWidget *parent)
    : SFindRecordPane(parent)
{
    setTitle(QStringLiteral("Filter Queue Editor"));
    runButton()->setToolTip(tr("Filter Records Now"));
    runButton()->setStatusTip(QStringLiteral("Click to filter records in current tab."));
    // Set here as well, so the flag is right before the first call of finder().
    m_filterFlag = 1;
}

STraceFileRecordFinder *SFilterRecordPane::finder()
{
    m_filterFlag = 1;
    STraceFile file;
    return file.fileCount() > 0 ? file.currentFilter() : nullptr;
}

void SFilterRecordPane::itemClicked(const QModelIndex &index)
{
    // The cast gives null when no file is open, and the row is checked against the engine because
    // the list may be older than the queue.
    auto *filter = qobject_cast<STraceFileRecordFilter *>(finder());
    if (!filter || !index.isValid() || index.row() >= filter->ruleCount())
        return;
    // SHOW becomes HIDE and the reverse; the update then repaints the list from the engine.
    filter->setStrategy(index.row(), !filter->strategy(index.row()));
    triggerUpdate();
}
