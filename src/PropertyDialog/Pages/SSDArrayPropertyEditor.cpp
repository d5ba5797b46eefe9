/*
 * Edits an array parameter in a modal dialog, with a list of indices on the left and a page of the
 * selected index's parameters on the right. Opening an array picks or builds its page, fills the
 * list and then binds the page to the last index; from there each selection change binds it anew.
 * Edits in the page stay pending until Apply, whereas duplicating or removing an index changes the
 * component at once and is noted in a record for undoing. Apply clears that record and takes over
 * the new size, while Cancel and closing the window drop the edits and play the record backwards.
 */
#include "PropertyDialog/Pages/SSDArrayPropertyEditor.h"

#include "PropertyDialog/Pages/SSDArrayPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SModVariableEntry.h"

#include <QCloseEvent>
#include <QDomElement>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QSet>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// There is one editor at a time. The guarded pointer turns null when the editor is destroyed, for
// instance along with its parent, and instance() then builds a new one.
QPointer<SSDArrayPropertyEditor> s_arrayEditor;

// An array of this name gets extra steps: default names for its channels, a frequency check on
// Apply and questions before a removal.
const QString arrayEditorChannels = QStringLiteral("Number of Channels");
const QString arrayEditorChannelName = QStringLiteral("PROPAGATION-CHANNEL-NAME");

QToolButton *arrayEditorIconButton(QWidget *parent, const char *name, const char *icon, const char *tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setToolTip(QLatin1String(tip));
    button->setAutoRaise(true);
    button->setMinimumSize(16, 16);
    button->setMaximumSize(18, 18);
    return button;
}
} // namespace

SSDArrayPropertyEditor::SSDArrayPropertyEditor(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SSDArrayPropertyForm"));
    setWindowTitle(QStringLiteral("Array Editor"));
    buildForm();
}

SSDArrayPropertyEditor::~SSDArrayPropertyEditor() = default;

void SSDArrayPropertyEditor::buildForm()
{
    resize(548, 504);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 2, 2, 2);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));

    auto *left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("layoutWidget"));
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    m_indexLabel = new QLabel(QStringLiteral("Number of channels:"), left);
    m_indexLabel->setObjectName(QStringLiteral("indexLabel"));
    leftColumn->addWidget(m_indexLabel);
    auto *listRow = new QHBoxLayout;
    listRow->setSpacing(2);
    listRow->setContentsMargins(2, 2, 2, 2);
    auto *buttons = new QVBoxLayout;
    m_addIndexButton = arrayEditorIconButton(left, "addIndexButton", ":/addButton.png", "Add Index");
    m_deleteIndexButton =
        arrayEditorIconButton(left, "deleteIndexButton", ":/removeButton.png", "Delete Selected Index");
    m_duplicateIndexButton =
        arrayEditorIconButton(left, "duplicateIndexButton", ":/duplicate.png", "Duplicate Selected Index");
    buttons->addWidget(m_addIndexButton);
    buttons->addWidget(m_deleteIndexButton);
    buttons->addWidget(m_duplicateIndexButton);
    buttons->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    listRow->addLayout(buttons);
    m_indexList = new QListWidget(left);
    m_indexList->setObjectName(QStringLiteral("indexListWidget"));
    // Several rows may be selected so that a run of last indices can be deleted in one go.
    m_indexList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listRow->addWidget(m_indexList);
    leftColumn->addLayout(listRow);

    auto *right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("layoutWidget1"));
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    auto *titleRow = new QHBoxLayout;
    titleRow->addStretch();
    auto *propertyLabel = new QLabel(QStringLiteral("Properties"), right);
    propertyLabel->setObjectName(QStringLiteral("propertyLabel"));
    titleRow->addWidget(propertyLabel);
    titleRow->addStretch();
    rightColumn->addLayout(titleRow);
    m_propertyFrame = new QFrame(right);
    m_propertyFrame->setObjectName(QStringLiteral("propertyFrame"));
    m_propertyFrame->setFrameShape(QFrame::StyledPanel);
    m_propertyFrame->setFrameShadow(QFrame::Raised);
    // Pages of different arrays take turns in this layout, with one of them in it at a time.
    m_pageLayout = new QHBoxLayout(m_propertyFrame);
    rightColumn->addWidget(m_propertyFrame, 1);
    splitter->setSizes({100, 500});
    grid->addWidget(splitter, 0, 0);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 1, 0);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto button = [this, buttonRow](const char *name, const char *text) {
        auto *b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default, so without this the Enter key could press one
        // of them while a field is being edited.
        b->setAutoDefault(false);
        buttonRow->addWidget(b);
        return b;
    };
    m_applyButton = button("applyButton", "Apply");
    m_okButton = button("okButton", "OK");
    m_cancelButton = button("cancelButton", "Cancel");
    m_addToBatchButton = button("addToBatchButton", "Add To Batch");
    grid->addLayout(buttonRow, 2, 0);

    connect(m_okButton, &QPushButton::clicked, this, &SSDArrayPropertyEditor::slotOkClicked);
    connect(m_applyButton, &QPushButton::clicked, this, &SSDArrayPropertyEditor::slotApplyClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &SSDArrayPropertyEditor::slotCancelClicked);
    // Code that fills the list blocks this signal and then calls slotIndexChanged itself, so that
    // the page is bound once to the finished list.
    connect(m_indexList, &QListWidget::itemSelectionChanged, this, &SSDArrayPropertyEditor::slotIndexChanged);
    connect(m_addIndexButton, &QToolButton::clicked, this, &SSDArrayPropertyEditor::slotAddIndexClicked);
    connect(m_deleteIndexButton, &QToolButton::clicked, this, &SSDArrayPropertyEditor::slotRemoveIndexClicked);
    connect(m_duplicateIndexButton, &QToolButton::clicked, this, &SSDArrayPropertyEditor::slotDuplicateIndexClicked);
    connect(m_addToBatchButton, &QPushButton::clicked, this, &SSDArrayPropertyEditor::slotAddToBatchClicked);
}

// A null parent leaves an existing editor where it is, while a different parent takes it over. The
// dialog flag has to be given again, since setParent would otherwise turn the window into a plain
// child widget.
SSDArrayPropertyEditor *SSDArrayPropertyEditor::instance(QWidget *parent)
{
    if (!s_arrayEditor)
        s_arrayEditor = new SSDArrayPropertyEditor(parent);
    else if (parent && s_arrayEditor->parentWidget() != parent)
        s_arrayEditor->setParent(parent, Qt::Dialog);
    return s_arrayEditor.data();
}

// Unlike instance(), this never creates the editor and may return null.
SSDArrayPropertyEditor *SSDArrayPropertyEditor::existingInstance()
{
    return s_arrayEditor.data();
}

// Rows that are missing are appended first: with two rows, row 4 adds the indices 2, 3 and 4. This
// touches only the list, not the component or the record for undoing, and a negative row is
// ignored.
void SSDArrayPropertyEditor::setCurrentIndexRow(int row)
{
    if (row < 0)
        return;
    while (m_indexList->count() <= row)
        m_indexList->addItem(itemText(m_indexList->count()));
    m_indexList->setCurrentRow(row);
}

// Switching off disables the buttons directly. Switching on goes through slotIndexChanged, because
// whether Delete and Duplicate are allowed depends on the selection.
void SSDArrayPropertyEditor::setEditingEnabled(bool enabled)
{
    m_editingEnabled = enabled;
    updateAddButton();
    if (!enabled) {
        m_deleteIndexButton->setEnabled(false);
        m_duplicateIndexButton->setEnabled(false);
    } else if (!m_indexList->selectedItems().isEmpty()) {
        slotIndexChanged();
    }
}

// A maximum of "10" gives 10. An empty, unreadable or negative text, or a number at or above the
// limit set by the largest index an entry can hold, gives that limit.
int SSDArrayPropertyEditor::maximumSize() const
{
    constexpr int indexLimit = SModVariableEntry::MaxIndex + 1;
    bool ok = false;
    const int maximum = QLocale::c().toInt(m_maximum.trimmed(), &ok);
    return ok && maximum >= 0 && maximum < indexLimit ? maximum : indexLimit;
}

// Keywords of other arrays on the same component are not on the page, which is how duplicating and
// removing leave those arrays alone.
bool SSDArrayPropertyEditor::isPageKeyword(const QString &keyword) const
{
    const QList<SVariable *> *variables = m_currentPage ? m_currentPage->variablesOfKey(keyword) : nullptr;
    return variables && !variables->isEmpty();
}

void SSDArrayPropertyEditor::updateAddButton()
{
    m_addIndexButton->setEnabled(m_editingEnabled && m_indexList->count() < maximumSize());
}

// Only the number changes: "Number of Channels: 4" becomes "Number of Channels: 5", since the text
// before the first colon is kept.
void SSDArrayPropertyEditor::setIndexCountLabel(int count)
{
    const QString text = m_indexLabel->text();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    m_indexLabel->setText(QStringLiteral("%1: %2").arg(colon < 0 ? text : text.left(colon), QString::number(count)));
}

// Runs from the body of the page's constructor, where the cast already sees the page's full type.
// The unique connection makes repeated calls for one page harmless.
void SSDArrayPropertyEditor::connectApplyButton(QObject *page)
{
    if (auto *arrayPage = qobject_cast<SSDArrayPropertyDialogWidget *>(page))
        connect(arrayPage, &SSDArrayPropertyDialogWidget::signalArrayPropertiesChanged, m_applyButton,
                &QPushButton::setEnabled, Qt::UniqueConnection);
}

SSDArrayPropertyDialogWidget *SSDArrayPropertyEditor::cachedPage(const QString &arrayName) const
{
    return m_pageCache.value(arrayName, nullptr);
}

// The index is the second word of the row's text: "Index 3 : channel3" gives 3. Whatever rewrites
// a row's text must keep that shape, as an unreadable number gives 0, which is also a real index.
int SSDArrayPropertyEditor::indexOfItem(const QListWidgetItem *item)
{
    if (!item)
        return 0;
    return item->text().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1).toInt();
}

// The indices are distinct and below the count, so only the last ones can reach the largest
// possible sum. With five rows, selecting 3 and 4 gives 7, equal to 4 + 3, while 2 and 4 give 6
// and fail.
bool SSDArrayPropertyEditor::isTailSelection(int indexSum, int selectedCount) const
{
    const int count = m_indexList->count();
    int tail = 0;
    for (int k = 1; k <= selectedCount; ++k)
        tail += count - k;
    return indexSum == tail;
}

// With the index name "channel", index 2 reads "Index 2 : channel2"; without one it reads "Index
// 2".
QString SSDArrayPropertyEditor::itemText(int index) const
{
    if (m_indexName.isEmpty())
        return QStringLiteral("Index %1").arg(index);
    return QStringLiteral("Index %1 : %2%3").arg(QString::number(index), m_indexName, QString::number(index));
}

void SSDArrayPropertyEditor::rebuildIndexList(int size)
{
    // Blocked so that the page is not bound to a half-filled list. Callers must run
    // slotIndexChanged afterwards.
    const QSignalBlocker blocker(m_indexList);
    m_indexList->clear();
    if (size < 0)
        return;
    // An array of size 0 still shows index 0, so that there is something to edit. A negative size
    // leaves the list empty.
    const int count = size == 0 ? 1 : size;
    for (int i = 0; i < count; ++i)
        m_indexList->addItem(itemText(i));
    m_indexList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_indexList->setCurrentRow(count - 1);
    m_indexList->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Replaces the generated part of a row's text with the stored value of the array's first
// parameter: "Index 2 : channel2" becomes "Index 2 : uplink" when "uplink" is stored there.
void SSDArrayPropertyEditor::refreshIndexLabels()
{
    if (!m_component || m_labelNode.isNull())
        return;
    const QString keyword = m_labelNode.toElement().attribute(QStringLiteral("key"));
    // Rows above the applied size keep their generated text until Apply raises that size.
    for (int i = 0; i < m_appliedSize && i < m_indexList->count(); ++i) {
        QString value;
        if (!m_component->getVariable(keyword, i, value) || value.isEmpty())
            continue;
        QListWidgetItem *item = m_indexList->item(i);
        const QStringList parts = item->text().split(QLatin1Char(':'));
        // The part before the colon is kept because indexOfItem reads the index from it.
        if (parts.size() > 1)
            item->setText(parts.first().trimmed() + QStringLiteral(" : ") + value);
    }
}

// Returns false for an element that is not a variable, before any page is built or shown.
// Otherwise the page must be current and the list filled before slotIndexChanged runs, since it
// works on both.
bool SSDArrayPropertyEditor::prepareArray(int size, const QDomNode &arrayElement, SVariable *sizeVariable)
{
    QString pageKey;
    if (sizeVariable) {
        m_minimum = sizeVariable->attribute(QStringLiteral("min"));
        m_maximum = sizeVariable->attribute(QStringLiteral("max"));
        m_component = sizeVariable->component();
    }
    if (m_component)
        pageKey = m_component->propertyType();
    const QDomElement element = arrayElement.toElement();
    m_indexName = element.attribute(QStringLiteral("indexname"));
    if (!m_indexName.isEmpty())
        m_labelNode = element.firstChildElement();
    if (element.tagName().compare(QLatin1String("variable"), Qt::CaseInsensitive) != 0)
        return false;

    m_arrayName = element.attribute(QStringLiteral("name"));
    // Pages are kept by array name and used again at the next opening, so an array's page is built
    // once.
    SSDArrayPropertyDialogWidget *page = m_pageCache.value(m_arrayName, nullptr);
    if (!page) {
        // Without an owner the page keeps its edits to itself and leaves the
        // editor's title alone; the owning dialog hears of them after Apply.
        page = new SSDArrayPropertyDialogWidget(sizeVariable, m_propertyFrame, nullptr, element, pageKey);
        m_pageCache.insert(m_arrayName, page);
    }
    if (auto *dialog = qobject_cast<SSDPropertyDialog *>(parentWidget()))
        connect(this, &SSDArrayPropertyEditor::signalSetApplyButton, dialog,
                &SSDPropertyDialog::slotSetApplyButtonEnabled, Qt::UniqueConnection);
    // The other array's page is only taken out of the layout and hidden, and stays in the cache.
    if (m_currentPage && m_currentPage != page) {
        m_pageLayout->removeWidget(m_currentPage);
        m_currentPage->hide();
    }
    page->show();
    if (m_pageLayout->indexOf(page) < 0)
        m_pageLayout->addWidget(page);
    m_currentPage = page;

    m_indexLabel->setText(QStringLiteral("%1: %2").arg(m_arrayName, QString::number(size)));
    rebuildIndexList(size);
    resize(700, 500);
    m_applyButton->setEnabled(false);
    updateAddButton();
    // The record for undoing starts empty, so that Cancel reaches back to this opening and no
    // further.
    m_indexChanges.clear();
    m_appliedSize = size;
    if (!m_indexName.isEmpty())
        refreshIndexLabels();
    // The list was filled with its signals blocked: show the last index now.
    slotIndexChanged();
    // Disabled once more, because binding the last index can give a channel its default name, and
    // that edit enables the button through the page's signal.
    m_applyButton->setEnabled(false);
    return true;
}

// The result is the size last applied, not the number of rows shown. Opened with 3, adding an
// index and cancelling returns 3, while applying first returns 4. An element that cannot be edited
// gives back the size passed in.
int SSDArrayPropertyEditor::editArray(int size, const QDomNode &arrayElement, SVariable *sizeVariable)
{
    if (!prepareArray(size, arrayElement, sizeVariable))
        return size;
    exec();
    return m_appliedSize;
}

// When the owning dialog edits a group, the page is bound to all components of that group, and
// otherwise to the array's single component.
void SSDArrayPropertyEditor::bindPage()
{
    SSDArrayPropertyDialogWidget *page = m_currentPage.data();
    auto *dialog = qobject_cast<SSDPropertyDialog *>(parentWidget());
    SSDPropertyDialogWidget *owning = dialog ? dialog->page() : nullptr;
    if (owning && owning->groupEditor() && owning->groupCompList())
        page->setComponents(*owning->groupCompList());
    else
        page->setComponent(m_component.data());
}

// Tells the page which indices are selected, sets the buttons to match and then binds the page.
// The indices must be in place before the binding, because they decide which values are shown and
// where edits go.
void SSDArrayPropertyEditor::slotIndexChanged()
{
    SSDArrayPropertyDialogWidget *page = m_currentPage.data();
    if (!page)
        return;
    const QList<QListWidgetItem *> selected = m_indexList->selectedItems();
    page->clearSelectedArrayIndices();
    const int count = m_indexList->count();
    if (selected.size() == 1) {
        page->setArraySelectionMode(1);
        const int index = indexOfItem(selected.first());
        // Only the last index may go, and never the only one: of four rows, just index 3 can be
        // deleted.
        m_deleteIndexButton->setEnabled(m_editingEnabled && count > 1 && index == count - 1);
        page->setCurrentArrayIndex(index);
        page->addSelectedArrayIndex(index);
        m_duplicateIndexButton->setEnabled(m_editingEnabled);
    } else if (selected.isEmpty()) {
        page->setArraySelectionMode(0);
    } else {
        // The modes are 0 for no index, 1 for a single one and 2 for several.
        page->setArraySelectionMode(2);
        int sum = 0;
        bool withFirst = false;
        for (const QListWidgetItem *item : selected) {
            const int index = indexOfItem(item);
            page->addSelectedArrayIndex(index);
            sum += index;
            withFirst = withFirst || index == 0;
        }
        m_deleteIndexButton->setEnabled(m_editingEnabled && !withFirst
                                        && isTailSelection(sum, int(selected.size())));
        // The first selected item supplies the index the page stands on. Duplicating is off
        // because it needs a single source.
        page->setCurrentArrayIndex(indexOfItem(selected.first()));
        m_duplicateIndexButton->setEnabled(false);
    }

    // Edits made for the indices selected before survive the rebinding.
    page->setArrayIndexChanged(true);
    bindPage();
    // A channel without a name gets one from its index, such as "channel2". It goes through
    // valueChanged like a typed edit, so it stays pending and enables Apply instead of being
    // written at once.
    if (m_arrayName == arrayEditorChannels && selected.size() == 1) {
        const int index = indexOfItem(selected.first());
        if (const QList<SVariable *> *names = page->variablesOfKey(arrayEditorChannelName)) {
            // A copy is walked, because valueChanged runs inside the loop and must not be able to
            // disturb the list.
            const QList<SVariable *> variables = *names;
            for (SVariable *variable : variables)
                if (variable && page->effectiveValue(variable, page->currentComponent()).isEmpty())
                    page->valueChanged(variable, new SModVariableEntry(arrayEditorChannelName,
                                                                       QStringLiteral("channel%1").arg(index), index));
        }
    }
    page->slotRefreshCurrentTable();
    // The flag covers both the binding and the refresh, so it is cleared last.
    page->setArrayIndexChanged(false);
}

// False means that there is no page or that the edits were refused. In that case the size and the
// record for undoing stay as they were.
bool SSDArrayPropertyEditor::slotApplyClicked()
{
    SSDArrayPropertyDialogWidget *page = m_currentPage.data();
    if (!page)
        return false;
    // This must come before applying: the check also reads the pending entries, and those are gone
    // after a successful apply.
    if (m_arrayName == arrayEditorChannels)
        page->checkChannelFrequencies();
    // applyArrayEdits runs the page's validation; it must run only once.
    if (!page->applyArrayEdits())
        return false;
    page->slotRefreshCurrentTable();
    // An enabled button means that something was changed, so the owning dialog is told that it now
    // has something to apply as well.
    if (m_applyButton->isEnabled()) {
        m_applyButton->setEnabled(false);
        emit signalSetApplyButton(true);
    }
    m_appliedSize = m_indexList->count();
    // The index changes are final from here on, and a later Cancel must not take them back.
    m_indexChanges.clear();
    if (!m_indexName.isEmpty())
        refreshIndexLabels();
    return true;
}

void SSDArrayPropertyEditor::slotOkClicked()
{
    // With nothing to apply the dialog just closes. A failed apply keeps it open with the edits
    // still pending.
    if (!m_applyButton->isEnabled() || slotApplyClicked())
        accept();
}

void SSDArrayPropertyEditor::slotCancelClicked()
{
    reject();
}

// Closing the window counts as Cancel, so the edits and index changes are taken back here too.
void SSDArrayPropertyEditor::closeEvent(QCloseEvent *event)
{
    reject();
    event->accept();
}

// Two kinds of change are taken back: edits still held by the page, and index changes already made
// to the component.
void SSDArrayPropertyEditor::reject()
{
    if (m_currentPage)
        m_currentPage->discardArrayEdits();
    undoIndexChanges();
    QDialog::reject();
}

void SSDArrayPropertyEditor::undoIndexChanges()
{
    SAbstractComponent *component = m_component.data();
    if (component) {
        // The order must be backwards for a keyword and index changed twice. If "a" was removed at
        // index 3 and a duplicate then wrote "b" there, undoing first removes "b" and then
        // restores "a"; forwards, "a" would be restored and removed again.
        for (qsizetype i = m_indexChanges.size() - 1; i >= 0; --i) {
            const IndexChange &change = m_indexChanges.at(i);
            // An entry that did not exist before is removed instead of being set to an empty text.
            if (change.hadValue)
                component->setVariable(new SModVariableEntry(change.keyword, change.previous, change.index));
            else
                component->removeVariable(change.keyword, change.index);
        }
    }
    m_indexChanges.clear();
}

// The new index equals the row count, so three rows get index 3. The applied size does not change
// until Apply.
void SSDArrayPropertyEditor::slotAddIndexClicked()
{
    const int index = m_indexList->count();
    if (index >= maximumSize() || !m_editingEnabled)
        return;
    {
        const QSignalBlocker blocker(m_indexList);
        m_indexList->addItem(itemText(index));
        // Single selection for a moment makes the new row the only one selected, whatever was
        // selected before.
        m_indexList->setSelectionMode(QAbstractItemView::SingleSelection);
        m_indexList->setCurrentRow(index);
        m_indexList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    slotIndexChanged();
    setIndexCountLabel(m_indexList->count());
    m_applyButton->setEnabled(true);
    updateAddButton();
}

// The copies are written to the component straight away and noted for Cancel. They are taken from
// the component's stored variables, so edits still pending in the page are not copied.
void SSDArrayPropertyEditor::slotDuplicateIndexClicked()
{
    const int maximum = maximumSize();
    if (m_indexList->count() >= maximum) {
        SSDPropertyMessage::warning(this, QStringLiteral("Kelio"),
                                    tr("Array size cannot be greater than %1.").arg(maximum));
        return;
    }
    QListWidgetItem *current = m_indexList->currentItem();
    SAbstractComponent *component = m_component.data();
    if (!current || !component || !m_currentPage || !m_editingEnabled)
        return;
    const int source = indexOfItem(current);
    // This is the index that slotAddIndexClicked will give the new row, so no row may be added in
    // between.
    const int target = m_indexList->count();
    // Taken before the copies are written: a copy never has the source index.
    QList<SModVariableEntry> copies;
    for (const SModVariableEntry *entry : component->variables())
        if (entry->index == source && isPageKeyword(entry->keyword))
            copies.append(*entry);
    for (SModVariableEntry &copy : copies) {
        // A channel named "uplink" is copied as "uplink-copy", which keeps the two names apart.
        if (copy.keyword == arrayEditorChannelName)
            copy.value += QStringLiteral("-copy");
        IndexChange change{copy.keyword, target, QString(), false};
        // The old value has to be read before the copy overwrites it, as undoing depends on it.
        change.hadValue = component->getVariable(copy.keyword, target, change.previous);
        m_indexChanges.append(change);
        component->setVariable(new SModVariableEntry(copy.keyword, copy.value, target));
    }
    // The row is added after the values are stored, so that the page already finds them when it is
    // bound to the new index.
    slotAddIndexClicked();
    m_applyButton->setEnabled(true);
}

// Removes the selected indices from the component at once and notes the old values for Cancel. The
// checks on the selection are made here again, apart from the state of the button.
void SSDArrayPropertyEditor::slotRemoveIndexClicked()
{
    SSDArrayPropertyDialogWidget *page = m_currentPage.data();
    const QList<QListWidgetItem *> selected = m_indexList->selectedItems();
    const int countBefore = m_indexList->count();
    if (!page || selected.isEmpty() || !m_editingEnabled)
        return;
    // Only the last indices go, never index 0, so that no index is renumbered.
    int sum = 0;
    QList<int> indices;
    for (const QListWidgetItem *item : selected) {
        const int index = indexOfItem(item);
        if (index == 0)
            return;
        indices.append(index);
        sum += index;
    }
    if (!isTailSelection(sum, int(indices.size())))
        return;

    SAbstractComponent *component = m_component.data();
    if (component) {
        // Every removal is agreed to before the first one is made, so that a
        // Cancel leaves all indices in place.
        if (m_arrayName == arrayEditorChannels) {
            // Shared by all the questions, so that one warning covering several indices is asked
            // once.
            QSet<QString> asked;
            for (int index : std::as_const(indices))
                if (!page->confirmRemoveArrayIndex(index, asked))
                    return;
        }
        const QSet<int> removed(indices.cbegin(), indices.cend());
        // Entries are copied first and removed in a second loop, because removing while walking
        // the component's own list would change it underfoot.
        QList<SModVariableEntry> doomed;
        // Only the array's own keywords: other arrays of the element share
        // its indices.
        for (const SModVariableEntry *entry : component->variables())
            if (removed.contains(entry->index) && isPageKeyword(entry->keyword))
                doomed.append(*entry);
        for (const SModVariableEntry &entry : std::as_const(doomed)) {
            m_indexChanges.append({entry.keyword, entry.index, entry.value, true});
            component->removeVariable(entry.keyword, entry.index);
        }
        // Without this, edits still pending for the removed indices would write them back at
        // Apply.
        page->forgetArrayIndices(removed);
    }

    const int count = countBefore - int(indices.size());
    // Removing two of five rows leaves three, with index 2 selected. The rebuilding is silent,
    // hence the call that follows.
    rebuildIndexList(count);
    slotIndexChanged();
    setIndexCountLabel(m_indexList->count());
    m_applyButton->setEnabled(true);
    updateAddButton();
    // The rebuilt rows carry generated texts again, so the stored names have to be put back.
    if (!m_indexName.isEmpty())
        refreshIndexLabels();
}

// Does nothing without a parent, a page with tabs or at least one table; otherwise the page's tab
// widget does the moving.
void SSDArrayPropertyEditor::slotAddToBatchClicked()
{
    SSDArrayPropertyDialogWidget *page = m_currentPage.data();
    if (!parentWidget() || !page || !page->tabWidget())
        return;
    QList<SSDCustomTableWidgetPropEditor *> tables;
    page->distinctTables(tables);
    if (tables.isEmpty())
        return;
    page->tabWidget()->slotMovePropertyButtonClicked();
}
