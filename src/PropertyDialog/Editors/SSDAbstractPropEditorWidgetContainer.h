#pragma once

#include <QString>

class QDomNode;
class SAbstractComponent;
class SModVariableEntry;
class SSDCustomTableWidgetPropEditor;
class SVariable;

// An edited value of one element of an array parameter, kept by the page
// until the array editor applies it.
struct SSDChangedValue
{
    SSDChangedValue() = default;
    SSDChangedValue(int index, const QString &key, const QString &value)
        : index(index), key(key), value(value)
    {
    }
    int index = 0;
    QString key;
    QString value;
};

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
    // Files a variable made elsewhere under its key, when the key is known.
    virtual void registerVariable(SVariable *variable);
    virtual void removeVariable(SVariable *variable);
    virtual SAbstractComponent *currentComponent() const;
    // The staged value of the variable's key and array index, or null.
    virtual SSDChangedValue *findChangedValue(SVariable *variable);
    // The edited, not yet applied value of an element's keyword and index;
    // empty when there is none.
    virtual QString pendingValue(SAbstractComponent *component, const QString &keyword, int index) const;
};
