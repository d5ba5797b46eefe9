#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"
#include "ui_SDeviceModelWizardCls.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QDomElement;
class SSDPropertyDialog;
class SSDPropertyDialogWidget;
class SVariable;

// One device model as the Device Model Editor holds it; its parameters are
// the model's lines other than the name, type and belongs-to lines.
class SDeviceModel : public SAbstractComponent
{
    Q_OBJECT
public:
    SDeviceModel();
    ~SDeviceModel() override;

    // Sets the name and the host name (index 0) to the same text.
    void setName(const QString &name);
    QString modelName() const { return m_modelName; }

    QString type;         // "#%TYPE" as files hold it: "DEVICE", "SWITCH", ...
    QString iconFile;     // file name of the icon found at opening
    QString belongsTo;    // "#%BELONGS-TO"
    QString modelFile;    // the ".device-models" file it is written to

public slots:
    void setVariable(SModVariableEntry *entry) override;

protected:
    // A model is no scenario element: editing it marks nothing modified.
    S3DVisualizerScenario *scenarioToMarkModified() const override { return nullptr; }

private:
    QString m_modelName;
};

// What the parameter look-up tells of one keyword.
struct SDeviceModelLookup
{
    bool found = false;
    QString name;
    QString category;
    bool icon = false;
    bool arrayMember = false;
};

// The Device Model Editor: creates, copies, renames, retypes, deletes and
// edits the device models of the current scenario's library; Apply writes
// the changed model files and reloads the palette. The constructor runs
// the dialog.
class SDeviceModelWizardCls : public QDialog, public Ui::NewDeviceModelWizard
{
    Q_OBJECT
public:
    explicit SDeviceModelWizardCls(QWidget *parent = nullptr);
    ~SDeviceModelWizardCls() override;

    // Test seam: replaces the modal run inside the constructor.
    using Runner = std::function<void(SDeviceModelWizardCls &dialog)>;
    static void setRunner(Runner runner);

    // The six types: file form, type name, default icon; others map to
    // themselves ("Default.png" for the icon).
    static QString typeNameOfFileType(const QString &fileType);
    static QString typeName(const QString &text);
    static QString canonicalTypeName(const QString &text);
    static QString fileTypeOfTypeName(const QString &text);
    static QString defaultIconOfType(const QString &typeName);

    const QList<SDeviceModel *> &models() const { return m_models; }
    SDeviceModel *currentModel() const { return m_current; }
    SSDPropertyDialogWidget *modelPropertyWidget() const;
    int findModelIndex(const QString &name) const;
    void loadModels();

    void prepareModelDialog(const QString &typeName);
    SDeviceModelLookup findParameterInPages(const QString &keyword) const;
    static bool findParameterInVariables(const QList<SVariable *> &variables, const QString &keyword,
                                         SDeviceModelLookup &result);
    static bool findParameterInCatalogue(const QDomElement &start, const QString &keyword,
                                         SDeviceModelLookup &result);
    static QString catalogueCategoryOf(const QDomElement &element);

public slots:
    void slotOnExistingModelSelected(int row, int column);
    void slotShowSelctedItemInPropertyWidget(int row, int column);
    void clearTable();
    void clearRowFromParametersTable();
    void setSelectdModelType(int index);
    void showPropertyDlg();
    void slotOnAddNewModel();
    void slotdeleteSelectedModel();
    void updateDeviceType(int index);
    bool onApplyClicked();
    void onOkClicked();
    void onCancelClicked();
    void slotCreateCopyOfExistingModel();
    void setEnableDisableApply(bool enabled);
    void setEnableRemovePropertyBtn();
    void slotModelNameModifiedInTextBox(const QString &text);
    void slotSetNewModelState();
    bool slotSetNewModelName();
    bool deleteParameterFromSelectedModel();
    QString createUniqueModelName();

private:
    static bool isValidName(const QString &name);
    void showCurrentRow();
    void setIconCell(int row, const QString &iconText);
    QString selectedRowName() const;
    // Gives the pages of the dialogs this editor bound back unbound, every
    // one or those showing the model, before models they may show go.
    void releaseModelDialog(const SDeviceModel *model = nullptr);
    void runPropertyDialog(const QString &highlight);
    void reloadOtherScenarioLibraries();

    QPointer<SSDPropertyDialog> m_modelDialog;
    QList<QPointer<SSDPropertyDialog>> m_boundDialogs;
    SDeviceModel *m_current = nullptr;
    QList<SDeviceModel *> m_models;
    QSet<QString> m_modelFiles;
    bool m_busy = false;
    bool m_newModel = false;
    bool m_nameValid = true;
};
