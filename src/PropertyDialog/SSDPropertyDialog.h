#pragma once

#include "PropertyDialog/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/SSDPropertyDialogWidget.h"

#include <QDialog>

class QVBoxLayout;

// The window in which the parameters of one element type are edited: one
// per element type key, built once and bound to an element before each use.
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
    void setComponents(const QList<SAbstractComponent *> &components);

    const QList<QPointer<SSDCustomTableWidgetPropEditor>> &tableWidgetList() const;
    const SSDPropertyDialogWidget::KeyTable &variablesByKey() const;

private:
    QString m_componentKey;
    SSDPropertyDialogWidget *m_page = nullptr;
    QVBoxLayout *m_layout = nullptr;
};
