/*
 * Refills the menu from aboutToShow, so its entries are in place before it appears, and passes a
 * chosen entry on through BUFUIFramework. Both directions identify the menu by its objectName and
 * do nothing once the application is unset or deleted.
 */
#include "Framework/BUFDynamicPopupMenu.h"

#include "Framework/BUFApplication.h"
#include "Framework/BUFUIFramework.h"

#include <QAction>

BUFDynamicPopupMenu::BUFDynamicPopupMenu(QWidget *parent, bool clearBeforeUpdate)
    : QMenu(parent)
    , m_clearBeforeUpdate(clearBeforeUpdate)
{
    connect(this, &QMenu::aboutToShow, this, &BUFDynamicPopupMenu::updateMenuItems);
    connect(this, &QMenu::triggered, this, [this](QAction *action) {
        // Entries of submenus report through their own menu.
        const int id = int(actions().indexOf(action));
        if (id >= 0)
            dynamicMenuChoice(id);
    });
}

BUFDynamicPopupMenu::~BUFDynamicPopupMenu() = default;

void BUFDynamicPopupMenu::setApplication(BUFApplication *app)
{
    m_app = app;
}

void BUFDynamicPopupMenu::updateMenuItems()
{
    if (!m_app)
        return;
    if (m_clearBeforeUpdate)
        clear();
    BUFUIFramework::instance()->updateDynamicMenu(m_app, objectName(), this);
}

void BUFDynamicPopupMenu::dynamicMenuChoice(int id)
{
    if (!m_app)
        return;
    // The id is a position in actions(), so separators count too; an id out of range is still
    // forwarded, with an empty text.
    const QList<QAction *> entries = actions();
    const QString text = id >= 0 && id < entries.size() ? entries.at(id)->text() : QString();
    BUFUIFramework::instance()->processDynamicMenuChoice(m_app, objectName(), id, text);
}
