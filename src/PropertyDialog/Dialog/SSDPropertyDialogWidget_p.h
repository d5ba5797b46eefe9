#pragma once

#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"

#include <QDomNode>
#include <QHash>
#include <QPointer>
#include <QSet>

class QCheckBox;
class QLineEdit;
class QToolButton;
class SSDCustomGroupBox;
class SSDCustomListWidget;
class SSDCustomScrollArea;
class SSDCustomTreeWidgetPropEditor;
class SModVariableEntry;

// The pending entries of one element, in the order of its first edit, at
// most one per keyword and array index.
struct SSDPendingList
{
    QPointer<SAbstractComponent> component;
    SAbstractComponent *key = nullptr;
    QList<SModVariableEntry *> entries;

    // The entry of a keyword and array index, or null.
    SModVariableEntry *find(const QString &keyword, int index) const;
    // Adds the entry of a keyword and index that has none yet.
    void append(SModVariableEntry *entry);
    // For code that puts entries into the list itself.
    void forgetPositions() const { m_indexedLength = -1; }

private:
    void indexPositions() const;

    // Where each keyword and index sits in `entries`. Rules take entries
    // out of the list directly, so a position counts only while the entry
    // there still carries its key, and an absence only while the list has
    // the length it was indexed at; otherwise the table is built again.
    mutable QHash<std::pair<QString, int>, qsizetype> m_positions;
    mutable qsizetype m_indexedLength = -1;
};

// A walk over a snapshot of pending entries, for rules that take entries
// back while they walk: a taken entry is deleted and must not be read.
class SSDPendingWalk
{
public:
    explicit SSDPendingWalk(const QList<SModVariableEntry *> &entries);
    const QList<SModVariableEntry *> &snapshot() const { return m_snapshot; }
    // Whether the entry is still in the list. Rules only ever take entries
    // out while they walk, so a list of unchanged length is unchanged.
    bool pending(SModVariableEntry *entry);

private:
    const QList<SModVariableEntry *> &m_entries;
    const QList<SModVariableEntry *> m_snapshot;
    QSet<SModVariableEntry *> m_pending;
    qsizetype m_seenLength = -1;
};

// Values edited in array elements not shown, by array index and key, in
// the order first staged.
class SSDStagedValues
{
public:
    SSDChangedValue *find(int index, const QString &key);
    const SSDChangedValue *find(int index, const QString &key) const;
    void stage(int index, const QString &key, const QString &value);
    void clear();
    const QList<SSDChangedValue> &values() const { return m_values; }

private:
    QList<SSDChangedValue> m_values;
    QHash<std::pair<int, QString>, qsizetype> m_positions;
};

// The addresses an interface held when Apply accepted a new one for it:
// the element has forgotten them by the time the write is reported.
struct SSDAddressBefore
{
    QPointer<SAbstractComponent> interface;
    QString ipv4;
    QString ipv6;
};

// The state record of a property page.
class SSDPropertyDialogWidgetPrivate
{
public:
    ~SSDPropertyDialogWidgetPrivate();

    QPointer<QWidget> owner;

    bool groupEditor = false;
    bool hostCategory = false;
    bool singleHost = false;
    bool loopbackEnabled = false;
    bool hasInterfaceTemplate = false;
    bool hasAtmInterfaceTemplate = false;
    bool hasFaultTemplate = false;
    bool hasInterfaceFaultPage = false;
    bool hasBgTrafficTemplate = false;
    bool hasNeighbourTemplate = false;
    bool hasNetworkAddressTemplate = false;
    bool buildingInterface = false;
    bool buildingFault = false;
    bool buildingBgTraffic = false;
    bool buildingNeighbour = false;
    bool buildingPort = false;
    bool hasPortTemplate = false;
    bool arrayIndexChanged = false;
    int interfaceTemplateLevel = 0;
    int atmInterfaceTemplateLevel = 0;
    int neighbourTemplateLevel = 0;
    int currentSearchHit = 0;
    int portTemplateLevel = 0;
    QString componentKey;
    QString categoryName;
    QString interfaceTitle;
    QString neighbourTitle;
    QString portTitle;
    QString helpTopic = QStringLiteral("General Description of Properties Editors");
    QPointer<SAbstractComponent> currentPort;
    QPointer<SAbstractComponent> currentInterface;
    QPointer<SAbstractComponent> currentFault;
    QPointer<SAbstractComponent> currentBgTraffic;
    QPointer<SAbstractComponent> currentNeighbour;
    QDomNode networkAddressTemplate;
    QDomNode interfaceTemplate;
    QDomNode faultTemplate;
    QDomNode interfaceFaultTemplate;
    QDomNode bgTrafficTemplate;
    QDomNode neighbourTemplate;
    QDomNode atmInterfaceTemplate;
    QDomNode portTemplate;
    SSDCustomTabWidget *tabWidget = nullptr;
    QPointer<SSDCustomGroupBox> currentGroupBox;
    QPointer<SSDCustomGroupBox> interfaceBox;
    QPointer<SSDCustomGroupBox> atmInterfaceBox;
    QPointer<SSDCustomGroupBox> neighbourBox;
    QPointer<SSDCustomGroupBox> portBox;
    // Items recorded with templates are null for templates at the top of a
    // tab; the neighbour and network items are fixed items of their tree.
    QTreeWidgetItem *interfaceItem = nullptr;
    QTreeWidgetItem *neighbourItem = nullptr;
    QTreeWidgetItem *networkAddressItem = nullptr;
    QTreeWidgetItem *portItem = nullptr;
    QPointer<SSDCustomTreeWidgetPropEditor> faultTree;
    QPointer<SSDCustomScrollArea> faultPage;
    QPointer<SSDCustomScrollArea> interfaceFaultPage;
    QPointer<SSDCustomScrollArea> bgTrafficPage;
    QList<SVariable *> hostVariableList;
    QList<SVariable *> faultsVariableList;
    QList<SVariable *> bgTrafficVariableList;
    QList<SVariable *> switchPortVariableList;
    // Every table made so far: those built from the catalogue in their
    // build order, then those of the current binding.
    QList<QPointer<SSDCustomTableWidgetPropEditor>> tableWidgetList;
    // Pages holding tables not made yet, in the order they were recorded.
    QList<QPointer<SSDCustomScrollArea>> deferredPages;
    int nextBuildOrder = 0;
    QList<QPointer<SSDCustomTableWidgetPropEditor>> bindingTables;
    QList<SAbstractComponent *> *groupCompList = nullptr;
    QList<SSDPendingList> pendingChanges;
    // Values of array elements edited while the array editor switches the
    // shown element.
    SSDStagedValues stagedValues;
    bool dependentsRegistered = false;
    // The search bar.
    QWidget *searchWidget = nullptr;
    QLineEdit *searchLineEdit = nullptr;
    QToolButton *previousButton = nullptr;
    QToolButton *nextButton = nullptr;
    QCheckBox *caseSensitiveBox = nullptr;
    QCheckBox *wholeWordsBox = nullptr;
    QToolButton *helpButton = nullptr;
    QList<SSDSearchHit> searchHits;
    SSDPropertyDialogWidget::KeyTable variablesByKey;
    // Sub-components keyed by their own pointer; the order of this table is
    // never walked where it shows.
    QHash<SAbstractComponent *, SSDPropertyDialogWidget::KeyTable> componentKeyHash;
    // Variables made for sub-components of the current binding, in creation
    // order; they go when the next binding starts.
    QList<QPointer<SVariable>> subComponentVariables;
    // The advertised-network rows of the current binding.
    QList<QPointer<SVariable>> networkAddressVariables;
    QPointer<SSDCustomScrollArea> networkAddressPage;
    QPointer<SAbstractComponent> boundComponent;
    QPointer<SAbstractComponent> applyingComponent;
    int selectionMode = 0;
    int currentArrayIndex = 0;
    QString displayName;
    // Elements whose content is being walked, so that a reference chain
    // leading back into itself is noticed.
    QList<QDomNode> expanding;
    // Changes whenever a keyword enters or leaves variablesByKey; values
    // are never reused, so a look-up kept against it is never taken for
    // another page's.
    quint64 keySetGeneration = 0;
    // Keyed by element, looked up only; never walked.
    QHash<SAbstractComponent *, SSDAddressBefore> addressesBefore;
    // The element whose fault and traffic baselines were taken at binding;
    // cleared once OK or Cancel has dealt with them, so that a second
    // Cancel (closing a hidden dialog) cannot empty the live lists.
    QPointer<SAbstractComponent> faultBaselineOwner;
    QPointer<SAbstractComponent> trafficBaselineOwner;
    // The interfaces of the bound element whose fault baselines were taken.
    QList<QPointer<SAbstractComponent>> interfaceFaultBaselines;
};
