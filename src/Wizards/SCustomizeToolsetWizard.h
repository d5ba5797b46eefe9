#pragma once

#include "Wizards/SToolsetInfo.h"
#include "ui_SCustomizeToolsetWizard.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QStringList>

#include <functional>

class QListWidgetItem;
class SListWidgetForCustomisedEvents;
class SSDToolSetWidget;

// The Toolset Editor: the user's toolsets, their toolbars and their tools,
// written to the user's toolset folder at Apply. The model editors also use
// it unseen, for its Apply alone.
class SCustomizeToolsetWizard : public QDialog, public Ui::customizeToolset
{
    Q_OBJECT
public:
    // Runs modally before returning unless withoutShowing.
    explicit SCustomizeToolsetWizard(QWidget *parent = nullptr, bool withoutShowing = false);
    ~SCustomizeToolsetWizard() override;

    // Test seam: replaces the modal run inside the constructor.
    using Runner = std::function<void(SCustomizeToolsetWizard &dialog)>;
    static void setRunner(Runner runner);

    const QList<SToolsetInfo *> &toolsets() const { return m_toolsets; }
    const SToolsetInfo &referenceToolset() const { return m_reference; }
    SToolsetInfo *currentToolset() const { return m_currentToolset; }
    SToolbarInfo *currentToolbar() const { return m_currentToolbar; }
    const QStringList &addedToolsetNames() const { return m_addedToolsetNames; }
    SListWidgetForCustomisedEvents *toolsetList() const { return m_toolsetList; }
    SListWidgetForCustomisedEvents *toolbarList() const { return m_toolbarList; }

    // Reads the record's file; a failure is named (at once when shown,
    // at Apply when unseen) and the record keeps what it had.
    bool readToolsetFile(SToolsetInfo &toolset);
    void loadToolsets();
    void addDeviceModelTools(SToolsetInfo &reference);
    void addPlatformTools(SToolsetInfo &reference);
    void copyStandardToolbars(SToolsetInfo &toolset);
    QString installationFolder();
    QString validateToolsetName(QListWidgetItem *item);
    QString validateToolbarName(QListWidgetItem *item);
    void showToolbarsOf(SToolsetInfo *toolset);
    void fillToolCategoryCombo();
    void showToolsOfToolbar(const QString &name);

public slots:
    void slotOnApplyClicked();
    void slotOnOkClicked();
    void slotOnAddToolset();
    void slotOnRemoveToolset();
    void slotOnToolsetItemSelectionChanged();
    void slotOnToolsetNameChanged(QListWidgetItem *item);
    void slotOnListItemClicked(QListWidgetItem *item);
    void slotOnAddToolbar();
    void slotOnRemoveToolbar();
    void slotOnToolbarItemSelectionChanged();
    void slotOnToolbarListItemClicked(QListWidgetItem *item);
    void slotOnToolbarNameChanged(QListWidgetItem *item);
    void slotOnToolsetNameComboChanged(const QString &text);
    void slotOnAvailableComboChanged(const QString &text);
    void slotOnSelectedComboChanged(const QString &text);
    void slotOnMoveAllRight();
    void slotOnMoveOneRight();
    void slotOnOneLeftButton();
    void slotOnMoveAllLeft();
    void slotItemTextModified(const QString &text);

private:
    // Where a record loaded from the palette came from: a file that could
    // not be read stays in place under that name.
    struct SToolsetOrigin
    {
        QString name;
        QString path;
    };

    SSDToolSetWidget *palette() const;
    void connectToolsetNameSlot(bool on);
    SToolsetInfo *toolsetNamed(const QString &name) const;
    SToolbarInfo *sourceToolbar() const;
    SToolbarInfo *targetToolbar() const;
    void setCopyButtonsEnabled(bool on);
    void setRemoveToolButtonsEnabled(bool on);
    // Asks one of the Overwrite questions; true when overwriting was chosen.
    bool askOverwrite(const QString &text, const QString &acceptText);
    void showAfterRemovingTools();

    SListWidgetForCustomisedEvents *m_toolsetList = nullptr;
    SListWidgetForCustomisedEvents *m_toolbarList = nullptr;
    QList<SToolsetInfo *> m_toolsets;
    SToolsetInfo m_reference;
    SToolsetInfo *m_currentToolset = nullptr;
    SToolbarInfo *m_currentToolbar = nullptr;
    QString m_rememberedToolsetName;
    QString m_rememberedToolbarName;
    bool m_nameAccepted = false;
    QStringList m_addedToolsetNames;
    quint16 m_toolsetCounter = 0;
    quint16 m_toolbarCounter = 0;
    QMap<QString, QString> m_paletteTable;
    QHash<const SToolsetInfo *, SToolsetOrigin> m_origins;
    SToolsetModelFilter m_filter;
    bool m_withoutShowing = false;
    // Read failures of an unseen dialog, named once at its Apply.
    QStringList m_unnamedReadFailures;
    QMetaObject::Connection m_toolsetNameConnection;
};
