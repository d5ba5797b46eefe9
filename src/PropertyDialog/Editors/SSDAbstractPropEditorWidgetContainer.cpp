/*
 * Gives a holder of value editors its fallback behaviour: creation and lookups answer null or an
 * empty string, and filing and removing do nothing. Callers therefore have to test what they get
 * back. The one body with an effect is valueChanged, which frees the entry because its ownership
 * came with the call.
 */
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"

#include "Visualizer/Elements/SModVariableEntry.h"

#include <QDomNode>

void SSDAbstractPropEditorWidgetContainer::valueChanged(SVariable *, SModVariableEntry *entry)
{
    // The entry was handed over; a holder that keeps nothing frees it.
    delete entry;
}

SVariable *SSDAbstractPropEditorWidgetContainer::createVariable(const QDomNode &, SSDCustomTableWidgetPropEditor *,
                                                                QList<SVariable *> *, SAbstractComponent *, int, bool)
{
    return nullptr;
}

void SSDAbstractPropEditorWidgetContainer::registerVariable(SVariable *)
{
}

void SSDAbstractPropEditorWidgetContainer::removeVariable(SVariable *)
{
}

SAbstractComponent *SSDAbstractPropEditorWidgetContainer::currentComponent() const
{
    return nullptr;
}

SSDChangedValue *SSDAbstractPropEditorWidgetContainer::findChangedValue(SVariable *)
{
    return nullptr;
}

QString SSDAbstractPropEditorWidgetContainer::pendingValue(SAbstractComponent *, const QString &, int) const
{
    return {};
}
