/*
 * Offers Rename in a list's context menu and reports typing in the in-place editor that it opens.
 * The list's constructor gives its delegate a key filter, the delegate installs that filter on
 * each editor, and the filter's signal is passed on as the list's own. Keys the delegate keeps for
 * itself are handed to the filter directly, so they are reported too. The function that can stand
 * in for QMenu::exec is shared by the lists of the whole process.
 */
#include "Wizards/SListWidgetForCustomisedEvents.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

SListWidgetForCustomisedEvents::MenuRunner &renameListMenuRunner()
{
    static SListWidgetForCustomisedEvents::MenuRunner runner;
    return runner;
}

} // namespace

bool SKeyPressFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt gives key code 0 to events that are not tied to a known key; those are not reported.
        if (key->key() != 0) {
            emit sigItemTextModified(key->text());
            // The key still reaches the editor.
            return false;
        }
    }
    return QObject::eventFilter(watched, event);
}

QWidget *SListWidgetItemDelegateWithEventFilter::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                              const QModelIndex &index) const
{
    QWidget *editor = QItemDelegate::createEditor(parent, option, index);
    if (editor && m_filter)
        editor->installEventFilter(m_filter);
    return editor;
}

bool SListWidgetItemDelegateWithEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    const bool kept = QItemDelegate::eventFilter(watched, event);
    // A kept key stops here and would not reach the held filter. One that is not kept goes on to
    // it through Qt, so calling it then as well would report the key twice.
    if (kept && event->type() == QEvent::KeyPress)
        if (auto *keys = qobject_cast<SKeyPressFilter *>(m_filter.data()))
            keys->eventFilter(watched, event);
    return kept;
}

SListWidgetForCustomisedEvents::SListWidgetForCustomisedEvents(QWidget *parent)
    : QListWidget(parent),
      m_delegate(new SListWidgetItemDelegateWithEventFilter(this)),
      m_keyFilter(new SKeyPressFilter(this))
{
    connect(m_keyFilter, &SKeyPressFilter::sigItemTextModified, this, &SListWidgetForCustomisedEvents::sigItemTextModified);
    m_delegate->setEventFilter(m_keyFilter);
    setItemDelegate(m_delegate);
}

SListWidgetForCustomisedEvents::~SListWidgetForCustomisedEvents() = default;

void SListWidgetForCustomisedEvents::setMenuRunner(MenuRunner runner)
{
    renameListMenuRunner() = std::move(runner);
}

void SListWidgetForCustomisedEvents::contextMenuEvent(QContextMenuEvent *event)
{
    if (QListWidgetItem *item = itemAt(event->pos())) {
        // The rename slot edits currentItem(), so the clicked item must be current before the menu
        // runs.
        setCurrentItem(item);
        item->setSelected(true);
        QMenu menu(this);
        QAction *rename = menu.addAction(QStringLiteral("Rename"));
        connect(rename, &QAction::triggered, this, &SListWidgetForCustomisedEvents::slotOnRenameItemMenuActionClicked);
        if (renameListMenuRunner())
            renameListMenuRunner()(menu, event->globalPos());
        else
            menu.exec(event->globalPos());
    }
    QListWidget::contextMenuEvent(event);
}

void SListWidgetForCustomisedEvents::slotOnRenameItemMenuActionClicked()
{
    if (QListWidgetItem *item = currentItem())
        editItem(item);
}
