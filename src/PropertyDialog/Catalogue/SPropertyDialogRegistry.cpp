/*
 * Makes and finds property dialogs, one per element type key, and indexes the live variables by
 * serial number. A dialog lookup that misses builds the dialog from the document
 * SDomDocumentHolder stores, so the catalogue has to be loaded first; the query methods read only
 * what is already cached. Variables enter and leave the index from their own constructor and
 * destructor.
 */
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SAbstractComponent.h"

#include <QDomDocument>
#include <QStringList>

namespace {
SPropertyDialogRegistry *s_instance = nullptr;
}

SPropertyDialogRegistry *SPropertyDialogRegistry::instance()
{
    if (!s_instance)
        s_instance = new SPropertyDialogRegistry;
    return s_instance;
}

// Never creates the registry, so a variable destroyed late can leave the index without bringing a
// new registry to life.
SPropertyDialogRegistry *SPropertyDialogRegistry::existingInstance()
{
    return s_instance;
}

SPropertyDialogRegistry::SPropertyDialogRegistry() = default;

SPropertyDialogRegistry::~SPropertyDialogRegistry()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void SPropertyDialogRegistry::createPropertyDialog(const QString &componentKey, QDomDocument *description)
{
    if (!description)
        return;
    // The dialog is filed only after its constructor returns. Code running inside that constructor
    // must not call getPropertyDialog for the same key, because it would find nothing cached and
    // start a second build.
    auto *dialog = new SSDPropertyDialog(*description, componentKey, BUFMainWindow::existingInstance());
    m_dialogs.insert(componentKey, dialog);
}

SSDPropertyDialog *SPropertyDialogRegistry::getPropertyDialog(const QString &componentKey)
{
    if (SSDPropertyDialog *dialog = m_dialogs.value(componentKey, nullptr))
        return dialog;
    // An undescribed key gives a null document, so nothing is filed and the second lookup answers
    // null. The miss is not remembered: a later call asks the catalogue again.
    createPropertyDialog(componentKey, SDomDocumentHolder::instance()->getComponentDocument(componentKey));
    return m_dialogs.value(componentKey, nullptr);
}

SSDPropertyDialog *SPropertyDialogRegistry::dialogOrCritical(const QString &componentKey)
{
    SSDPropertyDialog *dialog = getPropertyDialog(componentKey);
    if (!dialog)
        SMessageBox::critical(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                              QStringLiteral("Incorrect/Corrupted settings file, please check error log for more "
                                             "information"));
    return dialog;
}

SSDPropertyDialog *SPropertyDialogRegistry::getPropertyDialogForComponent(SAbstractComponent *component)
{
    if (!component)
        return nullptr;
    SSDPropertyDialog *dialog = dialogOrCritical(component->propertyType());
    // One cached dialog serves all elements of a type, so it is handed the element anew on each
    // call.
    if (dialog)
        dialog->setComponent(component);
    return dialog;
}

SSDPropertyDialog *SPropertyDialogRegistry::getPropertyDialogForComponents(const QList<SAbstractComponent *> &components)
{
    if (components.isEmpty() || !components.first())
        return nullptr;
    // The first element alone picks the dialog; the others are passed on without a check of their
    // type or for null.
    SSDPropertyDialog *dialog = dialogOrCritical(components.first()->propertyType());
    if (dialog)
        dialog->setComponents(components);
    return dialog;
}

const QList<SVariable *> *SPropertyDialogRegistry::getVariables(const QString &componentKey,
                                                                const QString &keyword) const
{
    const SSDPropertyDialog *dialog = m_dialogs.value(componentKey, nullptr);
    return dialog ? dialog->page()->variablesOfKey(keyword) : nullptr;
}

const QList<QPointer<SSDCustomTableWidgetPropEditor>> *
SPropertyDialogRegistry::getTableWidgetList(const QString &componentKey) const
{
    const SSDPropertyDialog *dialog = m_dialogs.value(componentKey, nullptr);
    // Points at the dialog's own list, not a copy, so it must not be used after the dialog is
    // gone.
    return dialog ? &dialog->tableWidgetList() : nullptr;
}

void SPropertyDialogRegistry::getParameterKeys(QStringList &out, const QString &componentKey) const
{
    if (const SSDPropertyDialog *dialog = m_dialogs.value(componentKey, nullptr))
        out.append(dialog->variablesByKey().keys());
}

void SPropertyDialogRegistry::firstVariablePerKey(QList<SVariable *> &out) const
{
    // A hash has no fixed order, so the keys are sorted to give the same output on every run.
    QStringList keys = m_dialogs.keys();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        const auto &table = m_dialogs.value(key)->variablesByKey();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            if (!it.value().isEmpty())
                out.append(it.value().first());
    }
}

void SPropertyDialogRegistry::registerVariable(SVariable *variable)
{
    m_variables.insert(variable->serial(), variable);
}

void SPropertyDialogRegistry::unregisterVariable(SVariable *variable)
{
    m_variables.remove(variable->serial());
}

QList<SSDPropertyDialog *> SPropertyDialogRegistry::dialogs() const
{
    QStringList keys = m_dialogs.keys();
    keys.sort();
    QList<SSDPropertyDialog *> out;
    for (const QString &key : std::as_const(keys))
        out.append(m_dialogs.value(key));
    return out;
}
