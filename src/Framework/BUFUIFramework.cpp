/*
 * Manages the modes that share the main window: it registers them, builds their GUI, switches
 * between them and closes them. init() prepares the window and splash, registerApp() loads each
 * mode, and startup() puts everything on screen; until then applyActiveApp() does nothing. After
 * that a switch hides what belongs to the previous mode and shows what belongs to the active one.
 * Region signals are recorded in the active mode's own state, from which its panes are restored on
 * its next turn. cleanup() first asks every mode but the main one, then closes them.
 */
#include "Framework/BUFUIFramework.h"

#include "Framework/BUFAboutBox.h"
#include "Framework/BUFApplication.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFGUILoader.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Manager/StartUp.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScreen>
#include <QSplashScreen>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>

namespace {
// Cleared by the destructor, so exists() stays right whether the framework goes through shutdown()
// or together with the application object.
BUFUIFramework *s_instance = nullptr;

// quit() alone only asks the event loop to end and then returns; callers rely on control not
// coming back, which std::exit() ensures.
[[noreturn]] void endProcess(int status)
{
    QCoreApplication::quit();
    std::exit(status);
}
} // namespace

// The pointer is set before the folder check, so a call to instance() made while the check shows a
// message finds this object instead of creating another.
BUFUIFramework *BUFUIFramework::instance()
{
    if (!s_instance) {
        s_instance = new BUFUIFramework;
        s_instance->checkInstallationFolders();
    }
    return s_instance;
}

// Falls back to a window that exists but was not taken over by init(); it never creates one.
BUFMainWindow *BUFUIFramework::mainWindow() const
{
    return m_mainWindow ? m_mainWindow.data() : BUFMainWindow::existingInstance();
}

bool BUFUIFramework::exists()
{
    return s_instance != nullptr;
}

void BUFUIFramework::shutdown()
{
    delete s_instance;
}

BUFUIFramework::BUFUIFramework()
    : QObject(QCoreApplication::instance())
{
    setObjectName(QStringLiteral("UI Framework"));
}

BUFUIFramework::~BUFUIFramework()
{
    if (s_instance == this)
        s_instance = nullptr;
    // The framework is a child of the application object, so it usually goes
    // while that object is being torn down; widgets cannot be deleted safely
    // any more then, and the process ends anyway.
    if (QCoreApplication::closingDown())
        return;
    delete m_splash;
    delete m_progress.data();
    delete m_mainWindow.data();
}

// Stops at the first missing folder, names it to the user and ends the process with status 1. A
// plain file of that name counts as missing too.
void BUFUIFramework::checkInstallationFolders()
{
    const QString home = kelioHome();
    if (home.isNull()) {
        SMessageBox::information(nullptr, QStringLiteral("Kelio"),
                                 tr("%1 environment path was not set").arg(QStringLiteral("KELIO_HOME")),
                                 QMessageBox::Ok);
        endProcess(1);
    }
    for (const char *sub : {"/gui/icons/", "/gui/icons/3Dvisualizer/", "/gui/icons/3Dmodels/"}) {
        const QString path = home + QLatin1String(sub);
        if (!QFileInfo(path).isDir()) {
            SMessageBox::information(nullptr, QStringLiteral("Kelio"), path + QLatin1String(" does not exist"),
                                     QMessageBox::Ok);
            endProcess(1);
        }
    }
}

void BUFUIFramework::setSplashPixmap(const QPixmap &pixmap)
{
    m_splashPixmap = pixmap;
}

void BUFUIFramework::setIconPixmap(const QPixmap &pixmap)
{
    m_icon = pixmap;
}

// The icon and splash pictures are read here, so they have to be set beforehand. The window is
// hidden again at the end and stays so until startup() shows it.
void BUFUIFramework::init()
{
    checkScreenResolution();
    if (!m_mainWindow)
        m_mainWindow = BUFMainWindow::instance();
    if (!m_icon.isNull())
        m_mainWindow->setWindowIcon(QIcon(m_icon));
    if (!m_splashPixmap.isNull()) {
        m_splash = new QSplashScreen(m_splashPixmap, Qt::WindowStaysOnTopHint);
        if (!m_icon.isNull())
            m_splash->setWindowIcon(QIcon(m_icon));
        m_splash->show();
    }
    m_mainWindow->showMaximized();
    m_mainWindow->hide();
}

void BUFUIFramework::checkScreenResolution()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        checkScreenResolution(screen->geometry().size());
}

// Either dimension is enough to warn: 1280 x 720 does, because 720 is below 768. It is only a
// notice, and start-up goes on.
void BUFUIFramework::checkScreenResolution(const QSize &screenSize)
{
    if (screenSize.width() < 1024 || screenSize.height() < 768) {
        const QString text =
            tr("%1 GUI is designed to work best with a screen resolution of 1024 x 768 or higher.\n")
                .arg(QStringLiteral("Kelio"))
            + tr(" At lower resolutions some windows or toolbars may not be completely visible.");
        SMessageBox::warning(nullptr, QStringLiteral("Kelio"), text, QMessageBox::Ok);
    }
}

// May delete the app: one without a GUI description is discarded, and if it is the main one the
// process ends. Callers must not use the pointer afterwards without knowing that it was accepted.
void BUFUIFramework::registerApp(BUFApplication *app, bool isMain)
{
    Q_UNUSED(isMain)
    if (!app)
        return;
    const QDomDocument document = app->guiDocument();
    if (document.isNull() || !document.hasChildNodes()) {
        // Read before the delete, since the app cannot be asked afterwards.
        const bool main = app->isMain();
        if (main) {
            delete m_splash;
            m_splash = nullptr;
        }
        delete app;
        if (main)
            endProcess(1);
        return;
    }

    // The dialog stands in for the splash once that is gone. A null cancel button leaves no way to
    // interrupt loading, and a minimum duration of 0 makes the dialog appear without the usual
    // delay.
    if (!m_splash) {
        delete m_progress.data();
        m_progress = new QProgressDialog;
        m_progress->setWindowTitle(QStringLiteral("Loading"));
        m_progress->setMaximum(100);
        m_progress->setValue(0);
        m_progress->setCancelButton(nullptr);
        m_progress->setMinimumDuration(0);
        m_progress->resize(250, 40);
        m_progress->show();
    }

    // Connected before the GUI is built, so that messages sent during building and slotInit() are
    // already displayed.
    connect(app, &BUFApplication::loadProgressMessage, this, &BUFUIFramework::showLoadProgressMessage);
    connect(app, &BUFApplication::loadProgressPercentage, this, &BUFUIFramework::updateProgress);
    m_apps.append(app);

    // The first main app is kept in m_main without becoming active; any other app takes over as
    // the active one, and the one before it is remembered for deactivation.
    if (!app->isMain() || m_main) {
        m_previous = m_active;
        m_active = app;
    } else {
        m_main = app;
    }

    // The phase tells updateProgress() which part of the bar the coming reports belong to, so it
    // has to be set before the work starts.
    m_loadPhase = 0;
    // The GUI description loader builds the mode's objects into its registry.
    buildGuiFromDescription(app, document.cloneNode(true).toDocument());
    updateProgress(100);

    m_loadPhase = 1;
    // An app that is already initialised at this point must not be initialised a second time.
    if (!app->isInitialized())
        app->slotInit();
    updateProgress(100);
    m_loadPhase = -1;

    if (m_previous) {
        m_previous->slotDeactivate();
        m_loadPhase = 2;
        updateProgress(100);
        m_loadPhase = -1;
    }

    delete m_progress.data();

    // The widgets are switched before slotActivate(), so after startup() the mode is told of its
    // activation with its own pages in place.
    applyActiveApp();
    if (m_active)
        m_active->slotActivate();
}

// Activating the current mode again is ignored, which spares it a needless deactivation. Otherwise
// the old mode is deactivated first, then the window is switched, and the new mode is notified
// last.
void BUFUIFramework::activateApp(BUFApplication *app)
{
    if (!app || app == m_active)
        return;
    m_previous = m_active;
    m_active = app;
    if (m_previous)
        m_previous->slotDeactivate();
    applyActiveApp();
    m_active->slotActivate();
}

void BUFUIFramework::applyActiveApp()
{
    if (!m_started)
        return;
    // Raising and collapsing regions below sends the same signals as the user does. m_active
    // already names the incoming mode, so without this flag they would overwrite its stored state.
    m_switching = true;
    // The main mode's menus, tool bars and pages stay in whatever mode is
    // active; leaving its start page only takes its workspace away.
    if (m_previous == m_main && m_previous != m_active) {
        if (QWidget *workspace = m_main->guiLayout()->workspace())
            workspace->hide();
    } else if (m_previous) {
        switchApp(m_previous, false);
    }
    if (m_active)
        switchApp(m_active, true);
    updateMainWindowTitle();
    m_switching = false;
}

// Turns everything a mode owns on or off. Switching off ends with hiding the workspace and leaves
// the regions' collapse state alone; switching on also raises the workspace and restores the
// regions.
void BUFUIFramework::switchApp(BUFApplication *app, bool on)
{
    if (!app || !m_mainWindow)
        return;
    BUFGUILayout *layout = app->guiLayout();
    for (QAction *action : layout->actions())
        action->setEnabled(on);
    for (QActionGroup *group : layout->actionGroups())
        group->setEnabled(on);
    for (QToolBar *toolBar : layout->toolBars())
        toolBar->setVisible(on);
    for (QAction *entry : layout->menuBarEntries())
        entry->setVisible(on);

    // The recorded page of each region is passed along because only that one is to be made visible
    // directly.
    BUFCollapsibleState *state = layout->collapsibleState();
    for (int region : {BUFRegion::Left, BUFRegion::Bottom, BUFRegion::Right})
        m_mainWindow->setPagesShown(layout->collapsiblePages(region), region, on, state->currentPage(region));

    // Both directions use the workspace below, so a mode without one gets a default before either.
    if (!layout->workspace())
        layout->createDefaultWorkspace();
    QWidget *workspace = layout->workspace();
    if (!on) {
        workspace->hide();
        return;
    }
    m_mainWindow->raiseWorkspace(workspace);
    workspace->show();
    // Comes last, when the pages are back in their regions and the recorded one can be raised.
    for (int region : {BUFRegion::Left, BUFRegion::Right, BUFRegion::Top, BUFRegion::Bottom})
        m_mainWindow->restoreRegion(region, state->currentPage(region), state->isCollapsed(region));
}

// The region is known only through sender(), so this works as a slot; in a direct call sender() is
// null and nothing is recorded.
void BUFUIFramework::colRegionPageRaised(QWidget *page)
{
    recordRegionState(sender(), true, page);
}

void BUFUIFramework::colRegionCollapseStatusChanged()
{
    recordRegionState(sender(), false, nullptr);
}

// Ignores signals during a switch, with no active mode, or from an object that is not one of the
// window's regions. Expanding and collapsing share one slot, so the new state is read back from
// the window.
void BUFUIFramework::recordRegionState(QObject *region, bool pageRaised, QWidget *page)
{
    if (m_switching || !m_active || !region || !m_mainWindow)
        return;
    const int index = m_mainWindow->regionIndexOf(region);
    if (index < 0)
        return;
    BUFCollapsibleState *state = m_active->guiLayout()->collapsibleState();
    if (pageRaised)
        state->setCurrentPage(index, page);
    else
        state->setCollapsed(index, m_mainWindow->isRegionCollapsed(index));
}

// Runs once. init() has to come first, because switchApp() returns at once without a main window.
void BUFUIFramework::startup()
{
    if (m_started)
        return;
    // Set before the calls below, since applyActiveApp() returns while it is false.
    m_started = true;
    switchApp(m_main, true);
    applyActiveApp();
    if (auto *manager = qobject_cast<BorvaleManagerApp *>(m_main))
        manager->slotOpenScenarioApp();
    if (!m_mainWindow)
        m_mainWindow = BUFMainWindow::instance();
    m_mainWindow->showMaximized();
    m_mainWindow->updateLayout();
    // The splash stays up until the main window has been shown.
    delete m_splash;
    m_splash = nullptr;
}

// Works on a copy of the list, without the main mode, in reverse order of registration. The first
// pass only asks; a refusal sends closeCancelled() to every mode in the copy, including those not
// asked yet. The second pass closes, and a mode that stays open stops it before the application
// quits.
void BUFUIFramework::cleanup()
{
    QList<BUFApplication *> apps = m_apps;
    apps.removeAll(m_main);
    // Every mode's questions come first: a Cancel in the last one must find
    // the others' work still open.
    for (auto it = apps.crbegin(); it != apps.crend(); ++it) {
        if (!(*it)->confirmClose()) {
            for (BUFApplication *app : std::as_const(apps))
                app->closeCancelled();
            return;
        }
    }
    for (auto it = apps.crbegin(); it != apps.crend(); ++it) {
        BUFApplication *app = *it;
        // The copy may still hold a mode that has left m_apps in the meantime; its pointer must
        // not be used.
        if (!m_apps.contains(app))
            continue;
        app->slotClose();
        if (!app->isClosed())
            return;
    }
    QCoreApplication::quit();
    QCoreApplication::exit(0);
}

// The main mode never counts as open, so the result is also true when it is the only one
// registered. The window's close event relies on this after cleanup().
bool BUFUIFramework::allAppsClosed() const
{
    return std::all_of(m_apps.cbegin(), m_apps.cend(),
                       [this](const BUFApplication *app) { return app == m_main || app->isClosed(); });
}

void BUFUIFramework::updateMainWindowTitle()
{
    if (m_mainWindow)
        m_mainWindow->setWindowTitle(m_active ? m_active->title() : QString());
}

void BUFUIFramework::aboutBox()
{
    BUFAboutBox box;
    fillAboutBox(box);
    box.exec();
}

void BUFUIFramework::fillAboutBox(BUFAboutBox &box) const
{
    // The three numbers fill the pattern in turn, giving 1.0.20.
    box.addApplication(QStringLiteral("Borvale UI Framework"), QStringLiteral("%1.%2.%3").arg(1).arg(0).arg(20));
    // Every mode answers title() with the product name; the list tells the
    // modes apart by their own names.
    for (const BUFApplication *app : std::as_const(m_apps))
        box.addApplication(app->displayName(), app->version());
}

void BUFUIFramework::showLoadProgressMessage(QString message)
{
    if (m_progress) {
        // Painted at once: registration runs inside the Mode menu's action,
        // where running the event loop could delete what called it.
        m_progress->setLabelText(message);
        m_progress->repaint();
    }
    if (m_splash) {
        m_splash->showMessage(message, Qt::AlignBottom | Qt::AlignLeft, Qt::white);
        // Delivers only what is already queued for the splash, so it can update without the event
        // loop running.
        QCoreApplication::sendPostedEvents(m_splash);
    }
}

QSplashScreen *BUFUIFramework::splashScreen()
{
    return m_splash;
}

// Maps a step's own 0 to 100 onto its part of the whole bar. A report of 50 sets 20 in phase 0, 45
// in phase 1 and 85 in phase 2; in phase -1 the bar stays put. Values outside the range are
// clamped first, so 150 counts as 100.
void BUFUIFramework::updateProgress(int percentage)
{
    const int p = std::clamp(percentage, 0, 100);
    if (!m_progress)
        return;
    switch (m_loadPhase) {
    case 0:
        m_progress->setValue(int(p * 0.4));
        break;
    case 1:
        m_progress->setValue(30 + int(p * 0.3));
        break;
    case 2:
        m_progress->setValue(70 + int(p * 0.3));
        break;
    default:
        break;
    }
}

// The home folder is read on the first call and kept, so a later change to it is not noticed. The
// app must not be null.
QString BUFUIFramework::appResourcePath(const BUFApplication *app, const QString &fileName)
{
    if (!m_homeRead) {
        m_home = kelioHome();
        m_homeRead = true;
    }
    return m_home + u'/' + app->appResourceDirectory() + u'/' + fileName;
}

void BUFUIFramework::updateDynamicMenu(BUFApplication *app, const QString &menuName, QMenu *menu)
{
    if (app)
        app->slotUpdateDynamicMenu(menuName, menu);
}

void BUFUIFramework::processDynamicMenuChoice(BUFApplication *app, const QString &menuName, int id,
                                              const QString &text)
{
    if (app)
        app->slotProcessDynamicMenuChoice(menuName, id, text);
}

// Without a main window the request is dropped; the same goes for startBlinkingPage().
void BUFUIFramework::raisePage(QWidget *page)
{
    if (m_mainWindow)
        m_mainWindow->raisePage(page);
}

void BUFUIFramework::startBlinkingPage(QWidget *page, const QString &colorName)
{
    if (m_mainWindow)
        m_mainWindow->startBlinkingPage(page, colorName);
}

QProgressDialog *BUFUIFramework::progressDialog() const
{
    return m_progress;
}
