#pragma once

#include <QString>

class QDomNode;
class SAbstractComponent;
class SModVariableEntry;
class SSDCustomTableWidgetPropEditor;
class SVariable;

// What a value editor reports to the page or dialog that holds it. The
// bodies here do nothing and answer none; holders override what they serve.
class SSDAbstractPropEditorWidgetContainer
{
public:
    virtual ~SSDAbstractPropEditorWidgetContainer() = default;

    // The entry's ownership passes to the container.
    virtual void valueChanged(SVariable *variable, SModVariableEntry *entry);
    virtual SVariable *createVariable(const QDomNode &node, SSDCustomTableWidgetPropEditor *table,
                                      QList<SVariable *> *list, SAbstractComponent *context, int arrayIndex,
                                      bool dependent);
    virtual void removeVariable(SVariable *variable);
    virtual SAbstractComponent *currentComponent() const;
    virtual QString stagedArrayValue(SVariable *variable) const;
};
