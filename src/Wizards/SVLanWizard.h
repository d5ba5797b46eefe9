#pragma once

#include "ui_vlanEditor.h"

#include "Visualizer/Elements/SVLanInfo.h"

#include <QButtonGroup>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>

class QCheckBox;
class QListWidgetItem;
class SSwitch3D;

// The VLAN Editor: the VLAN ids of one switch, and for the shown VLAN a
// table of the switch's ports with a member and an untagged box each. Edits
// live in the dialog's own copies until Apply or OK hands them to the
// switch, which happens only when every port belongs to some VLAN.
class SVLanWizard : public QDialog, public Ui_vlanEditor
{
    Q_OBJECT
public:
    explicit SVLanWizard(QWidget *parent = nullptr);
    ~SVLanWizard() override;

    // Binds the dialog to the switch; with one, loads it and runs modally.
    void editSwitch(SSwitch3D *sw);
    // Only the binding, for a caller that loads and shows the dialog itself.
    void bindSwitch(SSwitch3D *sw);
    void loadSwitch();
    // Shows the record (the working map's own) as the VLAN of the id.
    void showVlan(int id, SVLanInfo &record);
    // Whether every port of the switch is a member of some listed VLAN.
    bool checkPortCoverage();

    const QMap<int, SVLanInfo> &workingVlans() const { return m_vlans; }
    int shownId() const { return m_shownId; }
    bool applyPassed() const { return m_applyPassed; }

public slots:
    void slotOnAddVLan();
    void slotOnRemoveVLan();
    void slotOnListItemSelected(QListWidgetItem *item);
    void slotOnListItemChanged(QListWidgetItem *item);
    void slotOnMemberSetChanged(QPoint &position, int state);
    void slotOnUntaggedSetChanged(QPoint &position, int state);
    void slotOnApplyClicked();
    void slotOnOkClicked();
    void slotOnCancelClicked();

private:
    struct PortRow
    {
        int port = 0;
        QCheckBox *member = nullptr;
        QCheckBox *untagged = nullptr;
    };

    QListWidgetItem *appendItem(int id);
    // The id an item stood for before an edit of its text.
    static int itemId(const QListWidgetItem *item);
    // Puts the text (and the id it stands for) into the item unreported.
    static void setItemId(QListWidgetItem *item, int id);
    void clearPortTable();
    // Whether the port rows shown are those of the bound switch, in order.
    bool portTableIsCurrent() const;
    void fillPortTable();
    void setLabels(const QString &id, const QString &member, const QString &untagged);
    void rebuildSets();
    void rebuildUntaggedSet();
    void showCurrentItem(QListWidgetItem *item);

    QPointer<SSwitch3D> m_switch;
    // The switch the port rows were made for.
    const SSwitch3D *m_rowsSwitch = nullptr;
    QMap<int, SVLanInfo> m_vlans;
    QList<PortRow> m_rows;
    // Non-exclusive groups of each column's boxes. A box outside a group
    // asks all its siblings which one is checked whenever it is unchecked,
    // so clearing a table of n ports took n^2 steps.
    QButtonGroup m_memberBoxes;
    QButtonGroup m_untaggedBoxes;
    int m_shownId = 0;
    bool m_applyPassed = false;
    // While a VLAN is shown its boxes are ticked one by one; the sets are
    // rebuilt once afterwards instead of once per box.
    bool m_filling = false;
};
