#pragma once

#include <QItemDelegate>
#include <QListWidget>
#include <QPointer>

#include <functional>

// Reports each key typed in an in-place editor, so the dialog holding the
// list can mark itself changed while the user is still typing.
class SKeyPressFilter : public QObject
{
    Q_OBJECT
public:
    explicit SKeyPressFilter(QObject *parent = nullptr) : QObject(parent) {}

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The key's own text (empty for keys such as the arrows), never the
    // editor's content: receivers take it only as a notice.
    void sigItemTextModified(const QString &text);
};

// Installs the held filter on every editor it makes.
class SListWidgetItemDelegateWithEventFilter : public QItemDelegate
{
    Q_OBJECT
public:
    explicit SListWidgetItemDelegateWithEventFilter(QObject *parent = nullptr) : QItemDelegate(parent) {}

    void setEventFilter(QObject *filter) { m_filter = filter; }
    QObject *eventFilterObject() const { return m_filter; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // The view installs the delegate on each editor after the held filter,
    // so the delegate sees keys first; those it keeps (Escape, Tab) are
    // still passed on as notices.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> m_filter;
};

// A list whose items are renamed in place from a context menu.
class SListWidgetForCustomisedEvents : public QListWidget
{
    Q_OBJECT
public:
    explicit SListWidgetForCustomisedEvents(QWidget *parent = nullptr);
    ~SListWidgetForCustomisedEvents() override;

    // Test seam: runs the context menu instead of QMenu::exec; gets the
    // built menu and the position it would be shown at.
    using MenuRunner = std::function<void(QMenu &menu, const QPoint &globalPosition)>;
    static void setMenuRunner(MenuRunner runner);

signals:
    void sigItemTextModified(const QString &text);

public slots:
    void slotOnRenameItemMenuActionClicked();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    SListWidgetItemDelegateWithEventFilter *m_delegate;
    SKeyPressFilter *m_keyFilter;
};
