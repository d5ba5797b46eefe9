#pragma once

#include "PropertyDialog/SSDAbstractPropEditorWidgetContainer.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QDomElement;
class QDomNode;
class QTreeWidgetItem;
class SAbstractComponent;
class SSDCustomGroupBox;
class SSDCustomTabWidget;
class SSDCustomTableWidgetPropEditor;
class SSDCustomTreeWidgetPropEditor;
class SSDPropertyDialogWidgetPrivate;
class SVariable;
class SVariableOption;

// The editing page of one element type's property dialog: built once from
// the type's catalogue description, then bound to one element (or a group)
// at a time.
class SSDPropertyDialogWidget : public QWidget, public SSDAbstractPropEditorWidgetContainer
{
    Q_OBJECT

public:
    using KeyTable = QMap<QString, QList<SVariable *>>;

    SSDPropertyDialogWidget(const QDomNode &description, const QString &componentKey, QWidget *parent,
                            QWidget *owner);
    // Without a build; the caller fills the page with buildCategory.
    SSDPropertyDialogWidget(QWidget *parent, QWidget *owner, const QString &componentKey);
    ~SSDPropertyDialogWidget() override;

    // Whether the values of a key differ between array elements selected
    // together; a plain page has no array selection.
    virtual bool differsAcrossArraySelection(const QString &key, const QString &defaultValue,
                                             SAbstractComponent *component);

    void valueChanged(SVariable *variable, SModVariableEntry *entry) override;
    SVariable *createVariable(const QDomNode &node, SSDCustomTableWidgetPropEditor *table, QList<SVariable *> *list,
                              SAbstractComponent *context, int arrayIndex, bool dependent) override;
    void removeVariable(SVariable *variable) override;
    SAbstractComponent *currentComponent() const override;
    QString stagedArrayValue(SVariable *variable) const override;

    void buildFromDescription(const QDomNode &description);
    void buildCategory(const QDomNode &category);
    void createOption(const QDomNode &option, SVariable *owner, SSDCustomTableWidgetPropEditor *table,
                      QList<SVariable *> *list, SAbstractComponent *context, int arrayIndex);
    void buildSubcategoryTree(const QDomNode &element, SSDCustomGroupBox *box, QTreeWidgetItem *parentItem, int level);
    void buildInterfacePages();
    void buildNeighbourPages();
    void buildSwitchPortPages();
    // One "Network Address" row per network, valued with " True" or " False"
    // by whether the node advertises it.
    void buildNetworkAddressRows(const QStringList &networks, const QStringList &notAdvertised);

    // Binds the page to one element: builds its sub-component pages and
    // forgets those of the previous binding.
    void setComponent(SAbstractComponent *component);
    // Binds the page to a group; the first element stands for the group.
    void setComponents(const QList<SAbstractComponent *> &components);

    // The value a variable shows for an element: its own stored value, an
    // interface's subnet's and node's, the scenario level's, the default.
    QString effectiveValue(SVariable *variable, SAbstractComponent *component);
    // Among the option's earlier variables, the "SelectionDynamic" one named
    // by the new variable's "dependson" records it.
    void linkSelectionDependent(SVariable *variable, SVariableOption *option);
    // Files every variable and option with a "requires" condition as a
    // dependent of the parameters its condition names.
    void registerDependents();

    QWidget *owner() const;
    QString componentKey() const;
    QString categoryName() const;
    QString displayName() const;
    QString helpTopic() const;
    bool isHostCategory() const;
    bool isSingleHost() const;
    bool isLoopbackEnabled() const;
    bool groupEditor() const;
    const QList<SAbstractComponent *> *groupCompList() const;
    SAbstractComponent *boundComponent() const;
    SSDCustomTabWidget *tabWidget() const;
    const KeyTable &variablesByKey() const;
    // The variables of one keyword, or null.
    const QList<SVariable *> *variablesOfKey(const QString &key) const;
    // The variables made for a sub-component of the bound element, by key;
    // null when none were made for it.
    const KeyTable *subComponentVariables(SAbstractComponent *component) const;
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> &tableWidgetList() const;
    const QList<SVariable *> &hostVariables() const;
    const QList<SVariable *> &faultsVariableList() const;
    const QList<SVariable *> &switchPortVariableList() const;

    // The page's state record, for the parts of the dialog that share it.
    SSDPropertyDialogWidgetPrivate *privateData() const { return d; }

private:
    void init(QWidget *owner, const QString &componentKey);
    SSDCustomTableWidgetPropEditor *newTable(const QString &title, const QDomNode &description);
    SSDCustomTreeWidgetPropEditor *newTree(SSDCustomGroupBox *box);
    bool isHiddenHere(const QDomElement &element) const;
    void fileUnder(SAbstractComponent *subComponent, SVariable *variable);
    void deleteBindingTables();
    void dropSubComponentVariables();
    void dropNetworkAddressRows();
    void reportWarning(const QString &message) const;

    SSDPropertyDialogWidgetPrivate *d = nullptr;
};
