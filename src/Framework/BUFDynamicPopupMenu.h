#pragma once

#include <QMenu>
#include <QPointer>

class BUFApplication;

// A menu the owning mode fills each time it opens; the chosen entry goes back
// to the mode by menu name, entry index and entry text.
class BUFDynamicPopupMenu : public QMenu
{
    Q_OBJECT
public:
    BUFDynamicPopupMenu(QWidget *parent, bool clearBeforeUpdate);
    ~BUFDynamicPopupMenu() override;

    void setApplication(BUFApplication *app);
    BUFApplication *application() const { return m_app; }
    bool clearsBeforeUpdate() const { return m_clearBeforeUpdate; }

public slots:
    void updateMenuItems();
    void dynamicMenuChoice(int id);

private:
    bool m_clearBeforeUpdate;
    QPointer<BUFApplication> m_app;
};
