#pragma once

#include "Framework/BUFAppService.h"

#include <QObject>

// Base of every mode of the main window.
class BUFApplication : public QObject, public BUFAppService
{
    Q_OBJECT
public:
    explicit BUFApplication(bool isMain);
    ~BUFApplication() override;

    virtual QString loadGuiDescription();
    virtual QString fetchXMLFile() const;
    virtual bool isClosed() const;
    // Asks the mode's questions for a close of the whole program before any
    // mode closes; false when the user cancelled. The answers are kept for
    // the close that follows, or dropped by closeCancelled().
    virtual bool confirmClose();
    virtual void closeCancelled();

    // Stores the mode's title text and refreshes the main window title.
    void setTitleText(const QString &text);

signals:
    void error(QString message);
    void loadProgressMessage(QString message);
    void loadProgressPercentage(int percentage);

public slots:
    void registerApp();
    void slotInit();
    void slotClose();
    void slotActivate();
    void slotDeactivate();
    void slotUpdateDynamicMenu(QString menuName, QMenu *menu);
    void slotProcessDynamicMenuChoice(QString menuName, int id, QString text);

protected:
    QString readGuiDescription() override;
};
