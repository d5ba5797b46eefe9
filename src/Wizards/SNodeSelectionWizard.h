#pragma once

#include "ui_SNodeSelectionWizard.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The "Select Node" dialog: one row per device of the open scenario with a
// tick box; the result is the ticked ids joined by blanks, in table order,
// followed by the addresses and host names the value held.
class SNodeSelectionWizard : public QDialog, public Ui_nodeSelection
{
    Q_OBJECT
public:
    explicit SNodeSelectionWizard(QWidget *parent = nullptr);
    ~SNodeSelectionWizard() override;

    // Ticks the rows the value names and runs the dialog modally; its
    // result code.
    int selectNodes(const QString &text);
    // Ticks the rows as selectNodes does, without running the dialog.
    void loadSelection(const QString &text);
    QString selectedNodes() const { return m_result; }

    QTableWidget *table() const { return tableWidget; }
    QPushButton *applyButton() const { return Ui_nodeSelection::applyButton; }
    QPushButton *okButton() const { return Ui_nodeSelection::okButton; }
    QPushButton *cancelButton() const { return Ui_nodeSelection::cancelButton; }

public slots:
    void slotOnStateChanged(int state);
    void slotOnApplyClicked();
    void slotOnOkClicked();
    void slotOnCancelClicked();
    void slotEnableApplyButton();

private:
    void fillTable();
    void rebuildTicked();
    void takeResult();
    void slotOnItemChanged(QTableWidgetItem *item);

    QString m_result;
    QStringList m_ticked;
    // Addresses and host names of the value: no row shows them, yet they
    // belong to the list the user edits.
    QStringList m_kept;
    // The device id of each row, as the rows were filled.
    QList<int> m_rowIds;
    // Whether a value was loaded: the table may then hold ticks of its own.
    bool m_loaded = false;
    bool m_applied = false;
};
