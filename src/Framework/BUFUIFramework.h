#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>

class BUFAboutBox;
class BUFApplication;
class BUFMainWindow;
class QMenu;
class QSize;
class QProgressDialog;
class QSplashScreen;
class QWidget;

// Owns the program's modes and switches the one main window between them.
class BUFUIFramework : public QObject
{
    Q_OBJECT
public:
    // Creates the framework on first use and checks the installation's icon
    // folders; a missing folder ends the process with status 1.
    static BUFUIFramework *instance();
    // True once instance() has created the framework.
    static bool exists();
    // Destroys the framework and its windows; widgets must go while the
    // application object is still whole.
    static void shutdown();

    void setSplashPixmap(const QPixmap &pixmap);
    void setIconPixmap(const QPixmap &pixmap);

    void registerApp(BUFApplication *app, bool isMain);
    void activateApp(BUFApplication *app);
    BUFApplication *activeApp() const { return m_active; }
    BUFApplication *previousApp() const { return m_previous; }
    BUFApplication *mainApp() const { return m_main; }
    QList<BUFApplication *> registeredApps() const { return m_apps; }
    bool isStarted() const { return m_started; }
    bool allAppsClosed() const;

    // Installation folder + "/" + the mode's resource folder + "/" + name.
    QString appResourcePath(const BUFApplication *app, const QString &fileName);

    void updateDynamicMenu(BUFApplication *app, const QString &menuName, QMenu *menu);
    void processDynamicMenuChoice(BUFApplication *app, const QString &menuName, int id,
                                  const QString &text);

    BUFMainWindow *mainWindow() const;
    QProgressDialog *progressDialog() const;
    int loadPhase() const { return m_loadPhase; }
    void setLoadPhase(int phase) { m_loadPhase = phase; }

    // Warns when a screen of this size is below 1024 x 768.
    void checkScreenResolution(const QSize &screenSize);

    // Pane services the modes reach through BUFAppService.
    void raisePage(QWidget *page);
    void startBlinkingPage(QWidget *page, const QString &colorName);

    // The framework, then every registered mode in registration order.
    void fillAboutBox(BUFAboutBox &box) const;

public slots:
    void init();
    void checkScreenResolution();
    void startup();
    void cleanup();
    void updateMainWindowTitle();
    void aboutBox();
    void showLoadProgressMessage(QString message);
    QSplashScreen *splashScreen();
    void colRegionPageRaised(QWidget *page);
    void colRegionCollapseStatusChanged();
    void updateProgress(int percentage);

private:
    BUFUIFramework();
    ~BUFUIFramework() override;

    void checkInstallationFolders();
    void applyActiveApp();
    void switchApp(BUFApplication *app, bool on);
    void recordRegionState(QObject *region, bool pageRaised, QWidget *page);

    int m_loadPhase = -1;
    QList<BUFApplication *> m_apps;
    BUFApplication *m_active = nullptr;
    BUFApplication *m_previous = nullptr;
    BUFApplication *m_main = nullptr;
    bool m_started = false;
    QPixmap m_icon;
    QPixmap m_splashPixmap;
    QSplashScreen *m_splash = nullptr;
    QPointer<QProgressDialog> m_progress;
    bool m_switching = false;
    QPointer<BUFMainWindow> m_mainWindow;
    QString m_home;
    bool m_homeRead = false;
};
