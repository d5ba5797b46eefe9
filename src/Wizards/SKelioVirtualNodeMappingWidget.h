#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>

#include <memory>

#include "Wizards/AbstractErrorMarkingWizard.h"

class QAbstractItemModel;
class QItemDelegate;
class QTableWidget;
class QTextStream;
class S3DVisualizerScenario;
struct NodeInput;

namespace Ui {
class VirtualNode;
}

// The virtual node mapping dialog: pairs interface addresses of simulated
// nodes with the addresses of operational hosts, stores them with the
// scenario and brings them to a live emulation run. Its checks undo a bad
// edit at once, so it records no cell errors and every cell paints plain.
class SKelioVirtualNodeMappingWidget : public QDialog, public AbstractErrorMarkingWizard
{
    Q_OBJECT
public:
    explicit SKelioVirtualNodeMappingWidget(QWidget *parent = nullptr);
    ~SKelioVirtualNodeMappingWidget() override;

    bool isCellValid(int row, int column) const override;

    // Reads every KELIO-EXTERNAL-NODE line of a cached configuration into the
    // scenario's working mappings (pairs of one address family only) and
    // commits them.
    // laterLinesFirst: the store holds each name's lines latest first (as
    // the loader groups them), so it is read backwards to meet the lines in
    // file order.
    void readConfig(S3DVisualizerScenario *scenario, const NodeInput *store, bool laterLinesFirst = false);

    QTableWidget *mappingTable() const { return m_table; }
    Ui::VirtualNode *form() const { return m_ui; }
    // The interface column's editor; its currentIndexChanged(QString)
    // reports each choice while the editor is open.
    ComboBoxDelegate *interfaceDelegate() const { return m_interfaceDelegate.get(); }
    // The texts the interface cells offer ("Select Interface" first).
    QStringList interfaceEntries() const { return m_entries; }
    static const QString &selectInterfaceText();
    // The address part of an interface entry ("3 --> 192.0.2.1").
    static QString interfaceAddressOf(const QString &entry);

    // Fills the table from the scenario and runs the dialog modally; refuses
    // while legacy IPNE is enabled.
    void openDialog(S3DVisualizerScenario *scenario);
    // The filling of openDialog without showing the dialog; false when it
    // refused.
    bool loadDialog(S3DVisualizerScenario *scenario);
    // Checks the table and stores it (sending the differences to a live
    // run); false, with the offending row selected, when a row is wrong.
    bool applyMappings();
    // All working mappings at the start of a live run, else what the table
    // changes; only while a live run is animated.
    void sendMappings(S3DVisualizerScenario *scenario, bool start);

    // ---- writing (scenario writer) ----
    // Commits the working mappings and writes the section header and one
    // "[emulated] KELIO-EXTERNAL-NODE host" line per mapping.
    void writeConfig(S3DVisualizerScenario *scenario, QTextStream &out);

public slots:
    void slotOkClicked();
    void slotCancelClicked();
    void slotApplyClicked();
    void slotAddButtonClicked();
    void slotRemoveButtonClicked();
    void slotResizeColumns();
    void slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void slotEnableDisableRemoveButton();

private:
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);
    void checkInterfaceCell(int row, const QString &text);
    void checkHostAddressCell(int row, const QString &text);
    void warn(const QString &text);

    QPointer<S3DVisualizerScenario> m_scenario;
    Ui::VirtualNode *m_ui;
    QTableWidget *m_table = nullptr;
    // Kept without a parent object: the dialog holds it for its own life.
    std::unique_ptr<ComboBoxDelegate> m_interfaceDelegate;
    QItemDelegate *m_hostDelegate = nullptr;
    QStringList m_entries;
    bool m_dataChangedSuspended = false;
};
