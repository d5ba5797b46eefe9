#pragma once

#include "ui_aleWizard.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

class QListWidgetItem;
class S3DVisualizerScenario;

// The ALE Group Editor: names groups of the scenario's devices as ALE
// networks. It edits a copy of the scenario's networks; Apply and OK hand the
// copy back. The constructor runs the dialog itself.
class SAleWizard : public QDialog, public Ui::aleWizard
{
    Q_OBJECT
public:
    explicit SAleWizard(QWidget *parent = nullptr);
    ~SAleWizard() override;

    // The installation folder the button icons are found under; empty, after
    // a message, when KELIO_HOME is not set.
    static QString installFolder();
    // Why a network name cannot be stored (it would not read back from the
    // ".config"), or an empty text for a good name. The name is taken trimmed.
    static QString nameProblem(const QString &name);

    QHash<QString, QStringList> networks() const { return m_networks; }

public slots:
    void slotOnMoveAllToRightClicked();
    void slotOnMoveOneToRightClicked();
    void slotOnMoveAllToLeftClicked();
    void slotOnMoveOneToLeftClicked();
    void slotOnAvailableListItemClicked();
    void slotOnAssignedListItemClicked();
    void slotOnTableItemClicked(int row, int column);
    void slotOnNetworkNameEntered();
    void slotOnAddClicked();
    void slotOnDeleteClicked();
    void slotOnOkClicked();
    void slotOnApplyClicked();
    void updateAleList();

private:
    S3DVisualizerScenario *scenario() const;
    void loadNetworks();
    QStringList collectStations() const;
    void fillAvailableList(const QStringList &ids, bool sorted);
    void fillAssignedList();
    void refillTable();
    void updateMoveButtons();
    // Stores the edited list under the name field's text; false, after a
    // message, when that name cannot be stored.
    bool storeEdited();
    void finishMove();
    void setEditingEnabled(bool on);

    int m_proposal = 1;
    QStringList m_stations;
    QStringList m_edited;
    QString m_lastSelection;
    QHash<QString, QStringList> m_networks;
};
