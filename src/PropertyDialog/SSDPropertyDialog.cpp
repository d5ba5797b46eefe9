/*
 * Wraps one SSDPropertyDialogWidget in a dialog window and forwards each call to it, so the dialog
 * keeps no editing state beyond its key. The constructor builds the page, and the forwarding
 * methods use it without a null check.
 */
#include "PropertyDialog/SSDPropertyDialog.h"

#include "PropertyDialog/SModVariableEntry.h"

#include <QDomNode>
#include <QVBoxLayout>

SSDPropertyDialog::SSDPropertyDialog(const QDomNode &description, const QString &componentKey, QWidget *parent)
    : QDialog(parent)
    , m_componentKey(componentKey)
{
    // The first "this" is the Qt parent, which deletes the page with the dialog; the second is the
    // owner handed to the page.
    m_page = new SSDPropertyDialogWidget(description, componentKey, this, this);
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(m_page);
}

SSDPropertyDialog::~SSDPropertyDialog() = default;

void SSDPropertyDialog::valueChanged(SVariable *variable, SModVariableEntry *entry)
{
    m_page->valueChanged(variable, entry);
}

void SSDPropertyDialog::setComponent(SAbstractComponent *component)
{
    m_page->setComponent(component);
}

void SSDPropertyDialog::setComponents(const QList<SAbstractComponent *> &components)
{
    m_page->setComponents(components);
}

const QList<QPointer<SSDCustomTableWidgetPropEditor>> &SSDPropertyDialog::tableWidgetList() const
{
    return m_page->tableWidgetList();
}

const SSDPropertyDialogWidget::KeyTable &SSDPropertyDialog::variablesByKey() const
{
    return m_page->variablesByKey();
}
