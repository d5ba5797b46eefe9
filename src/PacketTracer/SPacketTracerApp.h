#pragma once

#include "Framework/BUFApplication.h"

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QProgressDialog;
class SDataInstanceView;
class SFilterRecordPane;
class SFindRecordPane;
class SProtocolExplorer;
class STraceFilePropertiesWidget;
class STabWidgetTracer;

// The packet tracer mode: opens ".trace" files into tabs, keeps "tracer.rc"
// and decides which of its actions and pane buttons are enabled.
class SPacketTracerApp : public BUFApplication
{
    Q_OBJECT
public:
    // The single mode object, created on first use.
    static SPacketTracerApp *instance();
    // The mode object if it exists, without creating it.
    static SPacketTracerApp *existingInstance();
    ~SPacketTracerApp() override;

    QString appResourceDirectory() const override;
    QString fetchXMLFile() const override;
    bool init() override;
    bool close() override;
    bool activate() override;
    bool deactivate() override;
    QWidget *fetchWidget(const QString &name, QWidget *parent) override;
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override;
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override;
    QString errMsg() const override;

    // The action names of the mode, in the order of its action table, and
    // those the enabling operations switch (group A) and the record moves (N).
    static QStringList actionNames();
    static QStringList groupAActionNames();

    QString openFolder() const;
    // The tab count of the workspace (0 before it exists).
    int tabCount() const;
    // The fourteen rule buttons of the find and filter panes, seven each, in
    // pane order; missing ones (panes not built) are skipped.
    void setRuleButtons(const QList<QAbstractButton *> &findButtons, const QList<QAbstractButton *> &filterButtons);

    // Seam for the open dialog: (parent, caption, folder, filter) -> path.
    using OpenDialog = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    static void setOpenDialog(OpenDialog dialog);
    // Seam for the precision dialog: (parent, title, label, value, min, max, ok) -> value.
    using PrecisionDialog = std::function<int(QWidget *, const QString &, const QString &, int, int, int, bool *)>;
    static void setPrecisionDialog(PrecisionDialog dialog);

    void onCurrentTabChanged();

    // The file flows: open one file into a new tab, check its records.
    void openTraceFile(const QString &path);
    bool validateRecords(QProgressDialog *progress);
    // The open dialog's label for a path: long paths break at a blank.
    static QString openLabelText(const QString &path);
    STabWidgetTracer *tabWidget() const;
    SDataInstanceView *detailView() const;
    QStringList openPaths() const;

    // Seam for tests: called at each step of an open where the modal progress
    // dialog would let a Cancel click through.
    enum LoadStep { Reading, Validating, BuildingTable, TableBuilt };
    static void setLoadStepHook(std::function<void(LoadStep)> hook);

signals:
    void sigFileLoadAborted(bool aborted);

public slots:
    void slotFileOpen();
    void slotFileOpen(const QString &path);
    void slotFileReload();
    void slotFileClose();
    void slotAbortFileLoad();
    void slotFileSave();
    void slotFileExit();
    void slotConfirmAppQuit();
    void slotGraphsGroupBars();
    void slotGraphsMarked();
    void slotGraphsRelated();
    void slotGraphsVisible();
    void slotEditFilterQueue();
    void slotSettingsTimePrecision();
    void slotSettingsShowErrorLog(bool on);
    void slotSettingsShowRelaventProtocols(bool on);
    void slotSettingsAndSearch(bool on);
    void slotRecordSelected(uint record);
    void slotFilterHide();
    void slotFilterToggleMark();
    void slotFilterShowAll();
    void slotFilterShowMarked();
    void slotFilterHideMarked();
    void slotFilterMarkAll();
    void slotFilterUnmarkAll();
    void slotFilterMarkRelated();
    void slotFilterUnmarkRelated();
    void slotFilterRequest();
    void slotNavigationGoto();
    void slotNavigationFindRecord();
    void slotNavigationFindNext();
    void slotNavigationFirstRecord();
    void slotNavigationLastRecord();
    void slotNavigationPreviousRecord();
    void slotNavigationNextRecord();
    void slotNavigationPageUp();
    void slotNavigationPageDown();
    void slotNavigationPreviousMarked();
    void slotNavigationNextMarked();
    void slotNavigationFirstMarked();
    void slotNavigationLastMarked();
    void slotNavigationPreviousRelated();
    void slotNavigationNextRelated();
    void slotNavigationFirstRelated();
    void slotNavigationLastRelated();

    void enableMenuItems();
    void disableMenuItems();
    void enableToolButton();
    void disableToolButton();
    void enableSearchButton();
    void disableSearchButton();
    void modifyButton();
    void enableOrDisablemoveUpDown();
    // After a file was opened from the menu, a reload or the recent list.
    void applyFileOpenedEnabling();

    // The rule panes, the type explorer and the properties pane (null until
    // the framework asks for them).
    SFindRecordPane *findPane() const;
    SFilterRecordPane *filterPane() const;
    SProtocolExplorer *protocolExplorer() const;
    STraceFilePropertiesWidget *propertiesWidget() const;

private:
    SPacketTracerApp();
    // Takes the fourteen rule buttons from the panes that exist.
    void lookUpRuleButtons();
    // The panes that follow the current file: rules, explorer, properties.
    void showCurrentFileInPanes();
    QAction *action(const QString &name) const;
    void lookUpActions();
    void openPath(const QString &path);

    struct Private;
    std::unique_ptr<Private> d;
};
