#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "Wizards/AbstractErrorMarkingWizard.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QListWidgetItem;
class QModelIndex;
class QPushButton;
class S3DVisualizerScenario;
namespace Ui {
class MulticastEditor;
}

// One multicast group membership of a node or of one of its interfaces.
struct SMulticastMembership
{
    SMulticastMembership() = default;
    SMulticastMembership(double join, double leave, const QString &node, const QString &address,
                         const QString &joinUnitName, const QString &leaveUnitName, const QString &version,
                         const QString &filter, const QString &sourceList)
        : joinTime(join), leaveTime(leave), nodeId(node), interfaceAddress(address), joinUnit(joinUnitName),
          leaveUnit(leaveUnitName), igmpVersion(version), filterMode(filter), sources(sourceList)
    {
    }

    double joinTime = 0.0;
    double leaveTime = 0.0;
    QString nodeId;
    QString interfaceAddress;
    QString joinUnit;
    QString leaveUnit;
    QString igmpVersion;
    QString filterMode;
    QString sources;
};

// Group address -> memberships, in the order the groups were first
// inserted: the ".member" file and every listing follow that order.
class SMulticastGroupTable
{
public:
    // Replaces a group's list in its place, or appends the group.
    void insert(const QString &address, const QList<SMulticastMembership> &memberships);
    QList<SMulticastMembership> value(const QString &address) const { return m_lists.value(address); }
    // The group's list to change in place; null when the group is absent.
    QList<SMulticastMembership> *find(const QString &address);
    bool contains(const QString &address) const { return m_lists.contains(address); }
    void remove(const QString &address);
    const QStringList &keys() const { return m_keys; }
    qsizetype size() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    void clear();

    // Walks the lists in group order.
    class const_iterator
    {
    public:
        const_iterator(const SMulticastGroupTable *table, qsizetype at) : m_table(table), m_at(at) {}
        const QList<SMulticastMembership> &operator*() const
        {
            return m_table->m_lists.constFind(m_table->m_keys.at(m_at)).value();
        }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }

    private:
        const SMulticastGroupTable *m_table;
        qsizetype m_at;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_keys.size()); }

private:
    QStringList m_keys;
    QHash<QString, QList<SMulticastMembership>> m_lists;
};

class SInterface;
class SNode3D;

// One group of the editor's working copy.
struct SMulticastGroup
{
    QString address;
    int addressKind = 0;
    QList<SMulticastMembership> memberships;
};

// The source list cell of a member row: a line edit and a button that
// opens the list editor.
class SMulticastSourceRangeEditor : public QWidget
{
    Q_OBJECT
public:
    explicit SMulticastSourceRangeEditor(QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *button() const { return m_button; }

private:
    void openSourceEditor();

    QLineEdit *m_lineEdit = nullptr;
    QPushButton *m_button = nullptr;
};

// The Multicast Group Editor: the dialog in which the user edits the
// groups and member rows of one scenario, its working copy of the
// scenario's memberships, the catalogue of the scenario's nodes and
// interfaces it checks members against, and the ".member" reader and
// writer. It always works on its own scenario, never on whichever is
// current.
class SMulticast : public QDialog, public AbstractErrorMarkingWizard
{
    Q_OBJECT
public:
    // Member table columns.
    enum Column { NodeColumn = 0, InterfaceColumn, VersionColumn, JoinColumn, LeaveColumn, FilterColumn, SourceColumn };

    explicit SMulticast(QWidget *parent = nullptr);
    ~SMulticast() override;

    Ui::MulticastEditor *form() const { return m_ui.get(); }

    // Reads a ".member" file into the scenario's table (merged with the
    // working groups); false at the first problem, which is reported.
    bool readMemberFile(const QString &path);
    // Rebuilds the node catalogue from the scenario.
    void loadScenarioNodes();
    // The IGMP version of a node's interface address (or "All
    // Interfaces"); the IPv6 map answers first; empty when unknown.
    QString interfaceIgmpVersion(const QString &nodeId, const QString &address) const;

    const QList<SMulticastGroup> &groups() const { return m_groups; }
    const QList<SMulticastGroup> &savedGroups() const { return m_savedGroups; }
    int shownGroup() const { return m_shownGroup; }
    const QStringList &ipv4NodeIds() const { return m_ipv4NodeIds; }
    const QStringList &ipv6NodeIds() const { return m_ipv6NodeIds; }
    const QMultiMap<QString, QMap<QString, QString>> &nodeInterfaceVersions() const
    {
        return m_nodeInterfaceVersions;
    }
    QLineEdit *fileLineEdit() const { return m_fileLineEdit; }

    // The addresses (and "All Interfaces") of the node's map of the group's
    // family: IPv6 when the group text holds "ff", else IPv4 when it holds
    // "."; nothing when the node has no map of that family.
    void nodeInterfaceAddresses(const QString &nodeId, const QString &groupText, QStringList &out) const;

    // Group address rules.
    static bool isValidMulticastAddress(const QString &text);
    static int groupAddressKind(const QString &text);
    static void padIpv4Address(QString &text);
    static void expandIPv6Address(QString &text);
    // The first free address at or above text (the default start when
    // empty) among the listed groups, in the shown form. False, with the
    // "No more ..." message and text unchanged, when none is left.
    bool nextIpv4GroupAddress(QString &text);
    bool nextIpv6GroupAddress(QString &text);
    // The group list the proposals avoid besides the editor's groups.
    void setGroupAddresses(const QStringList &addresses) { m_groupAddresses = addresses; }

    // Upkeep of the scenario's table.
    static void removeNode(SMulticastGroupTable *table, SNode3D *node);
    // Judged on the node's interfaces other than the one going.
    static void removeInterface(SMulticastGroupTable *table, SInterface *interface);

    // ".member" writing. The text of the scenario's table, checked against
    // the catalogue of this editor's scenario: each membership the reader
    // would not give back is left out with an "Error: " line in errors;
    // changed line forms give a "Warning: " line in warnings.
    QString memberFileText(QStringList &errors, QStringList &warnings);
    // Refreshes and applies, then writes base + ".member" atomically (no
    // file without content, an old one removed); false when it could not
    // be written or a membership was left out.
    bool writeMemberFile(const QString &basePath, QStringList *errors = nullptr);
    static void removeMemberFile(const QString &basePath);
    // The shortest time text the reader gives back as the same value.
    static QString memberTimeText(double value);

    // The scenario this editor belongs to.
    void setScenario(S3DVisualizerScenario *scenario);

    // ---- the dialog ----
    bool isCellValid(int row, int column) const override;
    // Loads the editor from the scenario and shows it (modal, without a
    // nested event loop).
    void showEditor();
    // Reloads the editor from the scenario and applies it, unshown.
    void refreshAndApply();
    void loadScenarioMemberships();
    void loadSavedGroups();
    void clearTable();
    void clearGroups();
    void fillGroupList();
    void removeGroupAt(int index);
    static QString homeFolder();

    // Table checks; each reports its first finding and answers true / false.
    bool checkDuplicateEntries();
    bool checkOverlappingEntries();
    bool validateMemberships();
    // Duplicate, overlap and whole-table checks in order.
    bool tableChecksPass();
    static bool timesEqual(const QString &a, const QString &b);
    // A time text (value, blanks, unit name) in nanoseconds, saturated.
    static qint64 timeTextToNanoseconds(const QString &text);

    // The scenario's simulation time as a number and unit name.
    void simulationTime(double &value, QString &unit);

    // Guards of the Add group action (keypad Enter).
    bool addAllowed() const { return m_addAllowed; }
    bool eventFilter(QObject *watched, QEvent *event) override;

    QComboBox *interfaceBox(int row) const;
    SMulticastSourceRangeEditor *sourceEditor(int row) const;

public slots:
    void slotOnGroupAdd();
    void slotOnGroupDelete();
    void slotOnTableAdd();
    void slotOnTableDelete();
    void slotOnOkClicked();
    bool slotOnApplyClicked();
    void slotOnListItemChanged(QListWidgetItem *item);
    void slotOnListItemSelected(QListWidgetItem *item);
    void slotOnClearAll();
    void slotMultiCastAddLineEdit();
    void slotOpenFileDialogButton();
    void slotSourceRangeChanged(const QString &text);
    void slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void slotCellEntered(int row, int column);
    void slotCellClicked(int row, int column);
    void slotCancelButtonClicked();
    void slotRejected();
    void SetErrorMessage(const QString &text);
    void slotInterfaceAddrChanged(const QString &text);

private:
    S3DVisualizerScenario *targetScenario() const;
    void refuse(const QString &text);
    void warn(const QString &text);
    static void logError(const QString &text);

    void setupForm();
    void showGroup(int index);
    void setFamilyWidgets(int kind);
    void fillMemberRow(int row, const SMulticastMembership &membership);
    void applyVersionRule(int row, const QString &version);
    void setCellEnabled(int row, int column, bool enabled);
    void setCellText(int row, int column, const QString &text);
    QString cellText(int row, int column) const;
    void renumberRows();
    void interfaceChanged(QObject *box, const QString &text);
    void onNodeChanged(int row, const QString &text);
    void onIgmpVersionChanged(int row, const QString &version);
    void onJoinTimeChanged(int row, const QString &text);
    void onLeaveTimeChanged(int row, const QString &text);
    void onFilterModeChanged(int row, const QString &text);
    void refreshErrorLabel(int row, int column);
    void enableForErrors();
    // The group list back on the shown group, after a refused switch.
    void restoreShownGroup();
    void selectTableRow(int row);
    bool currentGroupValid() const;
    SMulticastMembership *shownMembership(int row);
    void setMembershipTime(int row, bool join, const QString &text);
    static QList<SMulticastGroup> groupsOfTable(const SMulticastGroupTable &table);
    SMulticastGroupTable tableOfGroups(const QList<SMulticastGroup> &list) const;

    std::unique_ptr<Ui::MulticastEditor> m_ui;
    QList<SMulticastGroup> m_groups;
    QList<SMulticastGroup> m_savedGroups;
    int m_shownGroup = -1;
    QStringList m_ipv4NodeIds;
    QStringList m_ipv6NodeIds;
    QMultiMap<QString, QMap<QString, QString>> m_nodeInterfaceVersions;
    QStringList m_groupAddresses;
    QLineEdit *m_fileLineEdit = nullptr;
    QPointer<S3DVisualizerScenario> m_scenario;
    bool m_hasScenario = false;
    ComboBoxDelegate *m_nodeDelegate = nullptr;
    ComboBoxDelegate *m_filterDelegate = nullptr;
    TimeWidgetDelegate *m_timeDelegate = nullptr;
    bool m_addAllowed = true;
    bool m_filling = false;
    bool m_addressBoxOpen = false;
    int m_lastErrorRow = -1;
    int m_lastErrorColumn = -1;
};
