#pragma once

#include "ui_SAntennaModelWizard.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QHBoxLayout;
class QListWidgetItem;
class SAntennaModel;
class SAntennaModelHandler;
class SSDPropertyDialog;
class SSDPropertyDialogWidget;

// The Antenna Model Editor: takes antenna models from model files into the
// current scenario's list and back, creates, renames, removes and edits
// them; Apply gives the scenario copies of the list.
class SAntennaModelWizard : public QDialog, public Ui::antennaModel
{
    Q_OBJECT
public:
    explicit SAntennaModelWizard(QWidget *parent = nullptr);
    ~SAntennaModelWizard() override;

    // Loads the file when it is an antenna model file, runs the dialog and
    // returns the file last loaded when the dialog was accepted, the path
    // it was given otherwise; a null text without a property dialog.
    QString execWithFile(const QString &path);

    QString currentFile() const { return m_currentFile; }
    const QList<SAntennaModel *> &scenarioModels() const { return m_scenarioModels; }
    SAntennaModelHandler *availableHandler() const { return m_available.get(); }
    SSDPropertyDialogWidget *propertyWidget() const;
    // Loads an antenna model file into the available list.
    void loadFile(const QString &path);
    void updateMoveButtons();

public slots:
    void slotOnOkClicked();
    bool slotOnApplyClicked();
    void slotOnBrowseClicked();
    void slotOnAddNewClicked();
    void slotOnRemoveClicked();
    void slotPropertiesTabClicked(int index);
    void slotOnMoveRight();
    void slotOnMoveAllRight();
    void slotOnMoveLeft();
    void slotOnMoveAllLeft();
    void slotOnCurrentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void slotOnListItemSelectionChanged();
    void slotOnLineEditreturned();
    void setEnableDisableApply(bool enabled);

private:
    static SAntennaModel *copyOf(const SAntennaModel *model);
    bool validateBound();
    void bind(SAntennaModel *model);
    void showProperties(bool on);
    int rowOfName(const QListWidget *list, const QString &name) const;
    QString nextNewModelName() const;
    void takeIntoScenario(const QString &availableName, const QString &targetName);
    void takeIntoScenario(const SAntennaModel *source, const QString &targetName);
    void dropScenarioModelAt(int position);
    // Unbinds the page from a model that leaves the editor's list.
    void forgetIfBound(const SAntennaModel *model);

    QString m_newModelName;
    QString m_currentFile;
    QString m_givenFile;
    QHBoxLayout *m_propertyLayout = nullptr;
    QPointer<SSDPropertyDialog> m_dialog;
    QPointer<SSDPropertyDialogWidget> m_widget;
    SAntennaModel *m_lastNewModel = nullptr;
    QListWidgetItem *m_previousItem = nullptr;
    bool m_moveAll = false;
    // Owned: the editor's working models, in the order of the lists.
    QList<SAntennaModel *> m_scenarioModels;
    std::unique_ptr<SAntennaModelHandler> m_available;
    bool m_importing = false;
    bool m_modelBound = false;
    bool m_tabSwitching = false;
};
