#pragma once

#include "ui_SHierarchyModelWizard.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

class QListWidgetItem;
class SPlatform;

// The Hierarchy Model Editor: creates, renames, edits and deletes the
// hierarchy models (platforms) on copies of the platform library, which
// Apply writes back. A model never contains itself, directly or through
// other models. The constructor runs the dialog.
class SHierarchyModelWizard : public QDialog, public Ui::hierarchyModel
{
    Q_OBJECT
public:
    explicit SHierarchyModelWizard(QWidget *parent = nullptr);
    ~SHierarchyModelWizard() override;

    // Test seam: replaces the modal run inside the constructor.
    using Runner = std::function<void(SHierarchyModelWizard &dialog)>;
    static void setRunner(Runner runner);

    const QList<SPlatform *> &workingList() const { return m_working; }
    SPlatform *currentModel() const { return m_current; }
    const QStringList &deviceModelNames() const { return m_deviceModelNames; }
    const QStringList &nestedModelChoices() const { return m_nestedChoices; }
    int defaultNameCounter() const { return m_nameCounter; }
    // The unit each table row shows, by row.
    const QList<int> &rowUnits() const { return m_rowUnits; }

    // The models that contain the model, directly or through others.
    QSet<SPlatform *> usersClosure(SPlatform *model);

public slots:
    void slotOnOkClicked();
    bool slotOnApplyClicked();
    void slotOnAddRowClicked();
    void slotOnDeleteHierarchy();
    void slotOnGetIconFile();
    void slotOnAddHierarchy();
    void slotOnDeleteRowClicked();
    void slotOnGetBackGroundFile();
    void slotOnDistComboChanged(QPoint &position, int index);
    void slotOnUnitComboChanged(QPoint &position, int index);
    void slotOnSpinValueChanged(QPoint &position, int value);
    void slotOnHierarchyNameChanged(QListWidgetItem *item);
    void slotOnChoosingHierarchy(QListWidgetItem *item);
    void slotReAdjustColumnWidth();
    void slotOnClearTableButton();
    void slotOnCancelClicked();
    void slotConstrainedHierarchyCheckBoxChanged(int state);
    void slotOnLineEditChanged();
    void slotOnItemSelectionChanged();
    void slotOnBGLineEditChanged();
    void slotOnIconLineEditChanged();

private:
    QString home() const;
    QString defaultIconPath() const;
    static bool isValidImage(const QString &path);
    SPlatform *modelNamed(const QString &name) const;
    bool isDeviceModelName(const QString &name) const;
    bool isOtherItemName(const QString &name, int exceptRow) const;
    void rebuildLinks();
    void link(SPlatform *used, SPlatform *user);
    void unlink(SPlatform *used, SPlatform *user);
    void computeNestedChoices();
    void clearTableWidgets();
    void addUnitRow(int unitIndex);
    void deleteRow(int row);
    // Takes the model out of the units of its users, under its old name.
    void detachFromUsers(SPlatform *model);
    void setListItemsSilently(const std::function<void()> &change);
    void refreshRowButtons();

    bool m_addArmed = true;
    int m_nameCounter = 0;
    QString m_lastIconText;
    QString m_lastBackgroundText;
    QStringList m_deviceModelNames;
    QStringList m_placementChoices;
    QStringList m_nestedChoices;
    SPlatform *m_current = nullptr;
    QList<SPlatform *> m_working;
    // Row -> index of the current model's unit it shows: a unit of an
    // unknown type has no row but keeps its place.
    QList<int> m_rowUnits;
};
