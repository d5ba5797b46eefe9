#pragma once

#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"

#include <QDialog>

class QAction;
class QPushButton;
class QToolButton;
class SSDPropertyDialogButtons;

// The window in which the parameters of one element type are edited: one
// per element type key, built once and bound to an element before each use.
// Apply commits and stays, OK commits and closes, Cancel and closing the
// window discard and close.
class SSDPropertyDialog : public QDialog, public SSDAbstractPropEditorWidgetContainer
{
    Q_OBJECT

public:
    SSDPropertyDialog(const QDomNode &description, const QString &componentKey, QWidget *parent = nullptr);
    ~SSDPropertyDialog() override;

    SSDPropertyDialogWidget *page() const { return m_page; }
    QString componentKey() const { return m_componentKey; }

    void valueChanged(SVariable *variable, SModVariableEntry *entry) override;

    void setComponent(SAbstractComponent *component);
    // Lends the page to another window, which shows it in its own layout;
    // edits on it still reach this dialog. takeBackPage puts it back above
    // the buttons, bound to nothing, its search bar hidden: call it before
    // the borrower or the element bound meanwhile goes away.
    SSDPropertyDialogWidget *lendPage(QWidget *borrower);
    void takeBackPage();
    void setComponents(const QList<SAbstractComponent *> &components);

    const QList<QPointer<SSDCustomTableWidgetPropEditor>> &tableWidgetList() const;
    const SSDPropertyDialogWidget::KeyTable &variablesByKey() const;
    const QList<SVariable *> *variablesOfKey(const QString &key) const;
    void parameterKeys(QStringList &out) const;

    QPushButton *applyButton() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;
    QPushButton *addToBatchButton() const;
    QToolButton *findButton() const;
    QAction *findAction() const;

public slots:
    void slotSetApplyButtonEnabled(bool enabled);
    void slotApplyButtonClicked();
    void slotOkButtonClicked();
    void slotCancelButtonClicked();
    void slotSearchButtonClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildButtonBar();
    // What OK and Cancel share once the page has been dealt with.
    void releaseBinding();

    QString m_componentKey;
    SSDPropertyDialogWidget *m_page = nullptr;
    SSDPropertyDialogButtons *m_buttons = nullptr;
    QAction *m_findAction = nullptr;

    // ---- template variables for the scenario loader ----
public:
    // Appends the switch-port template variables the page filled, in order.
    void switchPortVariables(QList<SVariable *> &out) const
    {
        if (m_page)
            out.append(m_page->switchPortVariableList());
    }
    // The fault and background-traffic template variables of the entry
    // table built last of each kind, in order.
    void faultVariables(QList<SVariable *> &out) const
    {
        if (m_page)
            out.append(m_page->faultsVariableList());
    }
    void backgroundTrafficVariables(QList<SVariable *> &out) const
    {
        if (m_page)
            out.append(m_page->bgTrafficVariableList());
    }
};
