#pragma once

#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QDomElement;
class QDomNode;
class QLineEdit;
class QTreeWidgetItem;
class SAbstractComponent;
class SModVariableEntry;
struct SSDPendingList;
class SSubnetAddress;
class SSDCustomGroupBox;
class SSDCustomScrollArea;
class SSDCustomTabWidget;
class SSDCustomTableWidgetPropEditor;
class SSDCustomTreeWidgetPropEditor;
class SSDPropertyDialogWidgetPrivate;
class SVariable;
class SVariableOption;
struct SSDDeferredTable;

// One hit of the page search: the tab, the category tree item (null on a
// tab without a tree), whether the item's own text matched, and otherwise
// the parameter that matched.
struct SSDSearchHit
{
    int tabIndex = -1;
    QTreeWidgetItem *treeItem = nullptr;
    bool itemMatch = false;
    SVariable *variable = nullptr;
};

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

    // Records an edit as pending for the variable's element and applies the
    // keyword rules; the entry is taken over.
    void valueChanged(SVariable *variable, SModVariableEntry *entry) override;
    SVariable *createVariable(const QDomNode &node, SSDCustomTableWidgetPropEditor *table, QList<SVariable *> *list,
                              SAbstractComponent *context, int arrayIndex, bool dependent) override;
    void registerVariable(SVariable *variable) override;
    void removeVariable(SVariable *variable) override;
    SAbstractComponent *currentComponent() const override;
    SSDChangedValue *findChangedValue(SVariable *variable) override;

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
    // Forgets the bound element and its pending edits, so that nothing of
    // the page refers to it once it is gone.
    void releaseComponent();
    // Binds the page to a group; the first element stands for the group.
    void setComponents(const QList<SAbstractComponent *> &components);

    // The value a variable shows for an element: its own stored value, an
    // interface's subnet's and node's, the scenario level's, the default.
    QString effectiveValue(SVariable *variable, SAbstractComponent *component);

    // ---- pending edits ----
    // The pending entries of an element, or null.
    const QList<SModVariableEntry *> *pendingEntries(SAbstractComponent *component) const;
    // The elements with pending entries, in the order of their first edit.
    QList<SAbstractComponent *> pendingComponents() const;
    QString pendingValue(SAbstractComponent *component, const QString &keyword, int index) const override;
    bool isParameterSet(SVariable *variable, SAbstractComponent *component) const;
    static SSubnetAddress *networkAddressOf(SAbstractComponent *component);
    QHash<SAbstractComponent *, KeyTable> componentKeyHash() const;
    const QList<SVariable *> *subComponentVariablesOfKey(const QString &key) const;
    void distinctTables(QList<SSDCustomTableWidgetPropEditor *> &out) const;
    SAbstractComponent *elementBeingApplied() const;
    void dropPendingEntries(SAbstractComponent *component);
    void discardPendingValues(const QList<SVariable *> *variables);
    void pruneTableWidgetList();
    void deleteBindingTables();
    void revertPendingEdits();
    void resetVariablesToDefaults();
    // Shows the effective value again in the variables of the entry's
    // keyword; the entry is deleted.
    void revertChange(SModVariableEntry *entry);
    void revertArrayElement(SModVariableEntry *entry);
    // Takes a refused entry out of the list a rule walks (which need not be
    // a pending list of the page) and back from the page; it is deleted.
    void takeBack(QList<SModVariableEntry *> &entries, SModVariableEntry *entry);

    // ---- checks run by Apply ----
    bool checkChangedConditions(const QList<SModVariableEntry *> &entries);
    bool checkRequiredFields(const QList<SModVariableEntry *> &entries);
    bool checkApplicationConditions(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    // A fault that ends before it starts is refused.
    bool checkFaultTimes(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    // The label of the keyword's field on the component's page; the keyword
    // itself when the page shows none.
    QString fieldName(SAbstractComponent *component, const QString &keyword) const;
    bool removeEndSystemLinks(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    bool checkComponentRules(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    // Called for every entry once an element has stored it (a group member's
    // copy included), so that what follows from a value happens only when
    // the value is really applied.
    void entryWritten(SAbstractComponent *element, const SModVariableEntry &entry);

    // ---- address rules ----
    bool checkIpv6Subnets(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    bool checkIpv4Addresses(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    bool checkIpv6Addresses(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    bool checkInterfaceAddress(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    bool checkIpv4Membership(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    bool checkIpv6Membership(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    bool checkDuplicateIpv4(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    bool checkDuplicateIpv6(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    void addressEntryWritten(SAbstractComponent *element, const SModVariableEntry &entry);

    // ---- AS ids and server lists ----
    bool correctAsIds(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    // Takes back an AS entry that is no number; Apply goes on.
    void checkAsValues(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    // Takes the element's pending AS entry out and gives its id back to the
    // scenario: an AS-SYSTEM choice other than YES needs none.
    void releasePendingAsId(SAbstractComponent *component, int index);
    // What a written AS-SYSTEM choice does to the element's AS: YES gives an
    // element without one the next free id, any other value removes it and
    // gives its id back.
    void asSystemEntryWritten(SAbstractComponent *element, const SModVariableEntry &entry);
    bool checkServerLists(SAbstractComponent *component, QList<SModVariableEntry *> &entries);
    void correctNodeList(SAbstractComponent *component, SVariable *variable, QString &value, bool toLog);
    void ensureServerApplications(const QString &list);
    void serverEntryWritten(SAbstractComponent *element, const SModVariableEntry &entry);

    // ---- terrain checks ----
    void checkTerrainOnApply(SAbstractComponent *element, QList<SModVariableEntry *> &entries);
    bool checkCartesianFiles(SAbstractComponent *element, QList<SModVariableEntry *> &entries, int count);
    bool checkDtedFiles(SAbstractComponent *element, QList<SModVariableEntry *> &entries, int count);
    bool checkDemFiles(SAbstractComponent *element, QList<SModVariableEntry *> &entries, int count);
    bool fitCanvasToTerrain(SAbstractComponent *element, QList<SModVariableEntry *> &entries, int count, double south,
                            double north, double west, double east);
    // The shared body of the three file checks (kind: an STerrainResource
    // data type).
    bool checkTerrainFiles(SAbstractComponent *element, QList<SModVariableEntry *> &entries, int count, int kind);
    // Checks every pending entry of every element, then writes them; false
    // stops Apply and OK with nothing written.
    bool validateForApply();
    // The scenario level's corner and channel-name checks; false stops Apply.
    bool checkScenarioLevel(SAbstractComponent *element, QList<SModVariableEntry *> &entries, bool &cornersValid);
    // The checks that take one entry back: Time range, masks, corners.
    bool entryPassesChecks(SAbstractComponent *element, SModVariableEntry *entry, bool cornersValid);
    // A node that asks for an antenna model while none is chosen.
    bool antennaModelMissing() const;

    // Forgets the group of the last group binding.
    void releaseGroupComponents();
    void clearComponentKeyHash();

    // ---- frame ----
    static void appendComponentLabel(SAbstractComponent *component, QString &text);
    void setInterfacesEnabled(bool enabled);
    QWidget *searchWidget() const;
    QLineEdit *searchLineEdit() const;
    const QList<SSDSearchHit> &searchHits() const;
    // Runs the search for a name, filling the hit list, and shows nothing.
    void findParameterName(const QString &name);
    // Shows the search bar with the text and searches.
    void searchParameter(const QString &text);

    // ---- array selection ----
    void setArraySelectionMode(int mode);
    int arraySelectionMode() const;
    void setCurrentArrayIndex(int index);
    void setArrayIndexChanged(bool changed);
    bool arrayIndexChanged() const;
    void clearArrayValues();
    const QList<SSDChangedValue> &stagedArrayValues() const;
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
    // Changes whenever the set of keywords of variablesByKey changes.
    quint64 keySetGeneration() const;
    // The variables of one keyword, or null.
    const QList<SVariable *> *variablesOfKey(const QString &key) const;
    // The variables made for a sub-component of the bound element, by key;
    // null when none were made for it.
    const KeyTable *subComponentVariables(SAbstractComponent *component) const;
    // Every table of the page, each made by now.
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> &tableWidgetList() const;
    // Makes the tables of every page not shown or asked for yet.
    void ensureAllTables() const;
    const QList<SVariable *> &hostVariables() const;
    const QList<SVariable *> &faultsVariableList() const;
    const QList<SVariable *> &switchPortVariableList() const;

    // The page's state record, for the parts of the dialog that share it.
    SSDPropertyDialogWidgetPrivate *privateData() const { return d; }

    // ---- fault and background-traffic entries ----
    // Build the entry lists of the bound element and take the baselines
    // that Cancel rolls back to.
    void loadFaultPages();
    void loadBackgroundTrafficPages();
    // Build the variables of an entry the list has just added.
    void addFaultPage(SSDCustomTableWidgetPropEditor *table, SAbstractComponent *entry, const QString &typeKey);
    void addBackgroundTrafficPage(SSDCustomTableWidgetPropEditor *table, SAbstractComponent *entry);
    const QList<SVariable *> &bgTrafficVariableList() const;

public slots:
    // Apply commits, OK drops the baselines, Cancel rolls back.
    void updateTempFaultList();
    void clearTempFaultList();
    void clearFaultList();
    void updateTempBackgroundTrafficList();
    void clearTempBackgroundTrafficList();
    void clearBackgroundTrafficList();

public:

signals:
    void valueModified(bool modified);

public slots:
    void slotRefreshCurrentTable();
    void slotToResetColor();
    void initializeSearchWidget();
    void slotOpenSearchWidget();
    void slotSearchWidgetButtonClicked();
    void slotSearchText();
    void slotFindNext();
    void slotFindPrevious();
    void slotHighLightParameter(const QString &name);
    void slotHelpButtonClicked();

private:
    void buildFrame();
    void runSearch(const QString &text);
    void matchTreeItem(const QString &text, int flags, int tab, QTreeWidgetItem *item);
    void showSearchHit(int index);
    void applySearchResult();
    bool switchPortRule(SVariable *variable, SModVariableEntry *entry, SAbstractComponent *port);
    // The element's pending list, made on first use.
    SSDPendingList &pendingListOf(SAbstractComponent *component);
    void clearPending();
    void renewWindowTitle();
    void enableApply();
    void init(QWidget *owner, const QString &componentKey);
    static quint64 nextKeySetGeneration();
    // Files a variable under its keyword, noting a keyword new to the page.
    void fileUnderKey(const QString &key, SVariable *variable);
    SSDCustomTableWidgetPropEditor *newTable(const QString &title, const QDomNode &description);
    // A table of the catalogue's pages, made when its page is first shown
    // or asked for.
    SSDDeferredTable *deferTable(SSDCustomScrollArea *page, const QString &title, const QDomNode &description);
    void adoptTable(SSDCustomTableWidgetPropEditor *table);
    SSDCustomTreeWidgetPropEditor *newTree(SSDCustomGroupBox *box);
    bool isHiddenHere(const QDomElement &element) const;
    void fileUnder(SAbstractComponent *subComponent, SVariable *variable);
    void dropSubComponentVariables();
    void dropNetworkAddressRows();
    void reportWarning(const QString &message) const;
    // Whether another element pending on this page takes the same address
    // (or network) in the same Apply.
    bool isAddressPendingElsewhere(SAbstractComponent *component, const SModVariableEntry &entry, bool ipv6) const;
    bool checkDuplicateAddresses(SAbstractComponent *component, QList<SModVariableEntry *> &entries, bool ipv6);

    SSDPropertyDialogWidgetPrivate *d = nullptr;
};
