#pragma once

#include "Framework/BUFApplication.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>

#include <memory>

class SAboutDetailsDialog;
class QActionGroup;
class QLineEdit;
class QMenu;
class QPushButton;
class QUrl;
class SAnalyzerApp;
class SCustomDirectoryView;
class SCodeViewApp;
class SPacketTracerApp;
class SVisualizerApp;

// The main mode: start page, file browser, help search, and the launchers of
// the other modes.
class BorvaleManagerApp : public BUFApplication
{
    Q_OBJECT
public:
    BorvaleManagerApp();
    ~BorvaleManagerApp() override;

    // The manager created at start-up; null before it exists.
    static BorvaleManagerApp *instance();

    // Full path of a file in the per-user folder ("~/.kelioUserDir/kelio_5_1"),
    // creating the folder and an empty file when they are missing. Every
    // per-user file of the program is reached through this one function. A
    // name that would lead out of the folder, or that holds a NUL, gets an
    // empty path, and nothing is created for it.
    static QString userFilePath(const QString &fileName);
    // The user's own scenario folder in the per-user folder, made when
    // missing: where file choosers start before the user has picked a
    // folder, so nothing is written into the installation by default.
    static QString userScenarioFolder();

    // Whether the installation holds the help database (at least one plain,
    // not hidden file in "/documentation/HelpResource/Database").
    static bool isHelpDatabasePresent();

    QString appResourceDirectory() const override;
    bool init() override;
    bool close() override;
    bool activate() override;
    bool deactivate() override;
    QWidget *fetchWidget(const QString &name, QWidget *parent) override;
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override;
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override;
    QString errMsg() const override;
    QString fetchXMLFile() const override;

    // Opens a file as text: in the external editor when the preferences ask
    // for one and it starts, else in the code viewer.
    void openInTextEditor(const QString &path);
    // Starts a program of the installation (path relative to it) detached,
    // in the program's own folder; a missing or unstartable program gets a
    // critical box.
    void launchInstalledTool(const QString &relativePath, const QStringList &arguments);

    // The file browser of the start page; null until the page exists.
    SCustomDirectoryView *directoryView() const;
    // Refills the file browser after files were written or runs ended;
    // nothing without one.
    void refreshFileBrowser();

    // The scenario or animation file the command line left to open.
    bool hasPendingScenario() const;
    QString pendingScenarioPath() const;
    // Test seam: sees each command-line file with the mode it goes to
    // ("visualizer", "tracer", "analyzer", "text"); returning true means it
    // was handled and the mode is not opened.
    using FileRouter = std::function<bool(const QString &mode, const QString &path)>;
    static void setFileRouter(FileRouter router);

public slots:
    void slotAboutBorvaleIDE();
    void slotOpenHelp();
    void slotQuitApplication();
    void slotOpenPacketTracer();
    void slotOpenScenarioApp();
    void slotOpen3DVisualizer();
    void slotOpenAnalyzer();
    void slotOpenCodeView();
    void slotOpenAnimationPlayer();
    // Makes the manager the active mode: its start page fills the centre.
    void slotOpenStartPage();
    void slotProcessCommandLineArguments(int argc, char **argv);
    // Opens the scenario or animation the command line named, once both the
    // catalogue and the command line are ready.
    void slotCheckForAnyConfigFile();
    // Starts the installed Vek tool on the newest database beside the
    // current scenario.
    void slotLaunchVek();
    void setTRDMode(bool on);
    bool isTRDMode() const;
    // About: the details dialog, one at a time.
    void slotAbout();

    // Help search and documentation links (BorvaleManagerAppHelp.cpp).
    void slotShowAdvancedHelp(QString text, QWidget *widget);
    void slotSearchTextInManual();
    void slotSearchFilterChanged();
    void slotSetSearchCompleter();
    void slotKeyboardShortcuts();
    void slotBorvaleUserGuide();
    void slotTRDUserGuide();
    void slotPortfolio();
    void slotReleaseNotes();
    void slotLaunchWebHelp();
    void slotDocumentationFolder();
    void slotFAQ();
    void slotVisitProductPage();
    void slotVisitModelLibraryPage();

public:
    // The open details dialog, null when none is open.
    SAboutDetailsDialog *aboutDialog() const;
    // The documentation map from "helpmenu.ini" under the installation:
    // fixed documents under "_usersguide", "_trd_usersguide", "_portfolio"
    // and "_release_notes", protocol model libraries under their names; only
    // files that exist inside the documentation folder enter it.
    static QMap<QString, QString> readHelpMenuSettings(const QString &installation);
    void loadHelpMenuSettings();
    const QMap<QString, QString> &helpDocuments() const { return m_helpDocuments; }
    QWidget *searchStrip() const { return m_searchStrip; }
    QLineEdit *searchField() const { return m_searchField; }
    QMenu *searchFilterMenu() const { return m_searchFilterMenu; }
    QDialog *keyHelpDialog() const { return m_keyHelpDialog; }

private:
    void buildSearchStrip();
    void openFixedDocument(const QString &key, bool reload);
    // Hands a document or page to the desktop under the wait cursor; a
    // failure shows the warning with the given text.
    void openWithDesktop(const QUrl &url, const QString &failure);

    QMap<QString, QString> m_helpDocuments;
    QPointer<QWidget> m_searchStrip;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_searchFilterButton = nullptr;
    QMenu *m_searchFilterMenu = nullptr;
    QPointer<QDialog> m_keyHelpDialog;

private:
    template<typename Mode>
    void openMode(QPointer<Mode> &slot, const char *actionName);

    struct State;
    std::unique_ptr<State> d;
};
