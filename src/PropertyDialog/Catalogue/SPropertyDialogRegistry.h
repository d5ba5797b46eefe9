#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QDomDocument;
class SAbstractComponent;
class SSDCustomTableWidgetPropEditor;
class SSDPropertyDialog;
class SVariable;

// The single place where property dialogs are made and found: one cached
// dialog per element type key, built from the catalogue on first use, and
// every live parameter object by its serial number.
class SPropertyDialogRegistry
{
public:
    static SPropertyDialogRegistry *instance();
    static SPropertyDialogRegistry *existingInstance();
    ~SPropertyDialogRegistry();

    // Builds the dialog of a key from its description and files it,
    // replacing an earlier one; a null document does nothing.
    void createPropertyDialog(const QString &componentKey, QDomDocument *description);
    // The cached dialog of a type key, built from the catalogue when absent;
    // null when the catalogue does not describe the key. Reports nothing.
    SSDPropertyDialog *getPropertyDialog(const QString &componentKey);
    // The dialog of the element's type, bound to it; without one, the
    // critical box that points to the error log, and null.
    SSDPropertyDialog *getPropertyDialogForComponent(SAbstractComponent *component);
    // The dialog of the first element's type, bound to the whole group.
    SSDPropertyDialog *getPropertyDialogForComponents(const QList<SAbstractComponent *> &components);
    // Whether a dialog for the key has been built.
    bool hasPropertyDialog(const QString &componentKey) const { return m_dialogs.contains(componentKey); }
    // The dialogs built so far, in key order.
    QList<SSDPropertyDialog *> dialogs() const;

    // The catalogue variables of a keyword in the cached dialog of a
    // property-type key; null while no dialog for the key has been built or
    // when it has no such keyword. Never builds a dialog.
    const QList<SVariable *> *getVariables(const QString &componentKey, const QString &keyword) const;
    // The property tables of a cached dialog in build order, or null.
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> *getTableWidgetList(const QString &componentKey) const;
    // Appends the keywords of a cached dialog, in key order.
    void getParameterKeys(QStringList &out, const QString &componentKey) const;
    // The first parameter of every keyword of every cached dialog, dialogs
    // in key order.
    void firstVariablePerKey(QList<SVariable *> &out) const;

    // Every parameter registers at construction and leaves at destruction.
    void registerVariable(SVariable *variable);
    void unregisterVariable(SVariable *variable);
    SVariable *findVariableById(int serial) const { return m_variables.value(serial, nullptr); }
    int variableCount() const { return int(m_variables.size()); }

private:
    SPropertyDialogRegistry();
    SPropertyDialogRegistry(const SPropertyDialogRegistry &) = delete;
    SPropertyDialogRegistry &operator=(const SPropertyDialogRegistry &) = delete;

    SSDPropertyDialog *dialogOrCritical(const QString &componentKey);

    QHash<QString, SSDPropertyDialog *> m_dialogs;
    QHash<int, SVariable *> m_variables;
};
