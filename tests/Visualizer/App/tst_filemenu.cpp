#include "support/TestSupport.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {
QString fixture(const QString &name)
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/filemenu/") + name;
}

// A loader that fails (or corrects the file) the way the row asks, so every
// outcome of a load can be produced on demand.
class ScriptedLoader : public SFileInputHandler
{
public:
    ScriptedLoader(const QString &path, const QString &mode)
        : SFileInputHandler(path)
        , m_mode(mode)
    {
    }
    bool loadConfigurationFiles(S3DVisualizerScenario *scenario) override
    {
        if (m_mode == QLatin1String("false"))
            return false;
        if (m_mode == QLatin1String("corrupt"))
            throw SFileIOException(QStringLiteral("Bad line"), SFileIOException::CorruptFile);
        if (m_mode == QLatin1String("foreign"))
            throw std::runtime_error("out of luck");
        if (m_mode == QLatin1String("int"))
            throw 42;
        const bool loaded = SFileInputHandler::loadConfigurationFiles(scenario);
        if (m_mode == QLatin1String("corrected")) {
            scenario->setCorrectedWhileLoading(true);
            scenario->setModified(true);
        }
        return loaded;
    }

private:
    QString m_mode;
};

// Installs the scripted loader for one scope ("" keeps the real one).
class LoaderScope
{
public:
    explicit LoaderScope(const QString &mode)
    {
        if (mode.isEmpty())
            return;
        m_previous = SFileIOHandler::setLoaderFactory(
            [mode](const QString &path) -> SFileInputHandler * { return new ScriptedLoader(path, mode); });
    }
    ~LoaderScope() { SFileIOHandler::setLoaderFactory(m_previous); }

private:
    SFileIOHandler::LoaderFactory m_previous;
};

QStringList recentLines()
{
    return SFileMenuEventHandler::readRecentFiles();
}

void writeRecentLines(const QByteArray &content)
{
    QFile file(SFileMenuEventHandler::recentFilesPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}
} // namespace

class TestFileMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void newScenariosAreNumbered();
    void loadedFileBecomesCurrent();
    void menuOpensLoadAfterTheirSlotReturns_data();
    void menuOpensLoadAfterTheirSlotReturns();
    void modifiedMarkAndTraceActions();
    void failedLoadRollsBack_data();
    void failedLoadRollsBack();
    void loaderCorrectionKeepsModified_data();
    void loaderCorrectionKeepsModified();
    void relativePathResolvedBeforeFolderMoves();
    void traceFilePath_data();
    void traceFilePath();
    void traceFileNameGoesToTheTracer();
    void recentListRules_data();
    void recentListRules();
    void recentFilesOnDisk();
    void missingRecentEntryIsDropped();
    void animationFiles();
    void profilesThatCannotBeWrittenAreReported();

private:
    QStringList tabTitles() const;
    void closeAllTabs();
    QString copyFixture(const QString &name);

    KelioTest::TemporaryHome m_home;
    QTemporaryDir m_work;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    SVisualizerApp *m_app = nullptr;
    S3DGui *m_gui = nullptr;
    SCentralTabWidget *m_tabs = nullptr;
    SFileMenuEventHandler *m_handler = nullptr;
};

void TestFileMenu::initTestCase()
{
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    m_gui = m_app->gui();
    m_tabs = m_gui->centralTabWidget();
    QVERIFY(m_tabs);
    m_handler = SFileMenuEventHandler::instance();
    QVERIFY(m_work.isValid());
}

void TestFileMenu::init()
{
    m_boxes->clear();
    QFile::remove(SFileMenuEventHandler::recentFilesPath());
}

void TestFileMenu::cleanupTestCase()
{
    closeAllTabs();
    m_boxes.reset();
}

QStringList TestFileMenu::tabTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_tabs->count(); ++i)
        titles << m_tabs->tabText(i);
    return titles;
}

void TestFileMenu::closeAllTabs()
{
    while (m_tabs->count() > 0) {
        if (S3DVisualizerScenario *scenario = m_app->currentScenario())
            scenario->setModified(false);
        if (!m_tabs->removeCurrentView(true))
            break;
    }
    KelioTest::closeAll();
}

QString TestFileMenu::copyFixture(const QString &name)
{
    const QString target = m_work.filePath(name);
    QFile::remove(target);
    if (!QFile::copy(fixture(name), target))
        return {};
    return target;
}

void TestFileMenu::newScenariosAreNumbered()
{
    closeAllTabs();
    for (int i = 0; i < 3; ++i)
        m_handler->newScenarioFile();
    QCOMPARE(tabTitles(), (QStringList{"untitled_1", "untitled_2", "untitled_3"}));
    S3DVisualizerScenario *current = m_app->currentScenario();
    QVERIFY(current);
    QCOMPARE(current, m_app->scenarios().last());
    QCOMPARE(m_tabs->currentIndex(), 2);
    QCOMPARE(current->fileName(), QStringLiteral("untitled_3"));
    QCOMPARE(current->guiStates()->runState(), 1);
    QVERIFY(!current->isModified());
    QString placement;
    QVERIFY(current->configGlobal()->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement));
    QCOMPARE(placement, QStringLiteral("FILE"));
    QCOMPARE(current->configGlobal()->settings()->coordinateSystem, 0);
}

void TestFileMenu::loadedFileBecomesCurrent()
{
    closeAllTabs();
    m_handler->newScenarioFile();
    const QString path = copyFixture(QStringLiteral("valid.config"));
    // The repeated view tool may put its hint over the status line later.
    QSignalSpy status(BUFMainWindow::instance()->statusBar(), &QStatusBar::messageChanged);
    m_handler->loadScenarioFile(path);
    QCOMPARE(m_boxes->boxes().size(), 0);
    QCOMPARE(tabTitles(), (QStringList{"untitled_1", "valid"}));
    S3DVisualizerScenario *loaded = m_app->currentScenario();
    QVERIFY(loaded);
    QCOMPARE(loaded->fileName(), path);
    QCOMPARE(m_tabs->currentIndex(), 1);
    QVERIFY(loaded->isLoadedFromFile());
    QVERIFY(!loaded->isModified());
    QCOMPARE(loaded->guiStates()->runState(), 1);
    QCOMPARE(loaded->traceFilePath(), m_work.filePath(QStringLiteral("valid.trc")));
    QCOMPARE(recentLines(), QStringList{path});
    bool fileLoadedShown = false;
    for (const QList<QVariant> &message : std::as_const(status))
        fileLoadedShown = fileLoadedShown || message.first().toString() == QLatin1String("File Loaded");
    QVERIFY(fileLoadedShown);
    QVERIFY(!m_gui->progressDialog()->isVisible());

    // A second open only brings the open tab forward.
    m_tabs->setCurrentIndex(0);
    m_handler->loadScenarioFile(path);
    QCOMPARE(m_tabs->count(), 2);
    QCOMPARE(m_tabs->currentIndex(), 1);
    QCOMPARE(m_app->currentScenario(), loaded);

    // Alone in its tab, the opened scenario can still be closed.
    m_tabs->setCurrentIndex(0);
    m_app->slotCloseCurrentFile();
    QCOMPARE(tabTitles(), QStringList{"valid"});
    QVERIFY(m_tabs->closeButton()->isEnabled());
    QVERIFY(m_tabs->tabsClosable());
    for (const char *name : {"V3D.MN.close", "V3D.MN.File.CloseAll"})
        QVERIFY2(m_app->guiLayout()->action(QLatin1String(name))->isEnabled(), name);
}

void TestFileMenu::menuOpensLoadAfterTheirSlotReturns_data()
{
    QTest::addColumn<bool>("recent");
    QTest::newRow("File > Open") << false;
    QTest::newRow("recent files entry") << true;
}

// The load runs pending events to keep its progress box painted; inside the
// menu's own slot that could delete the recent-files entry still on the stack.
void TestFileMenu::menuOpensLoadAfterTheirSlotReturns()
{
    QFETCH(bool, recent);
    closeAllTabs();
    m_handler->newScenarioFile();
    const QString path = copyFixture(QStringLiteral("valid.config"));
    SVisualizerApp::setFileDialogRunner([path](bool, const QString &, const QString &, const QString &) { return path; });
    if (recent)
        m_app->processDynamicMenuChoice(QStringLiteral("V3D.MN.recentFileMenu"), 0, path);
    else
        m_app->slotOpenScenarioFile();
    SVisualizerApp::setFileDialogRunner({});
    QCOMPARE(tabTitles(), QStringList{"untitled_1"});
    QTRY_COMPARE(tabTitles(), (QStringList{"untitled_1", "valid"}));
    QCOMPARE(m_app->currentScenario()->fileName(), path);
    QVERIFY(m_app->currentScenario()->isLoadedFromFile());
    QCOMPARE(m_boxes->boxes().size(), 0);
}

void TestFileMenu::modifiedMarkAndTraceActions()
{
    closeAllTabs();
    BUFGUILayout *layout = m_app->guiLayout();
    QAction *live = layout->action(QStringLiteral("V3D.TB.liveTrace"));
    QAction *record = layout->action(QStringLiteral("V3D.MN.Tools.RecordTrace"));
    QAction *save = layout->action(QStringLiteral("V3D.MN.File.Save"));
    QVERIFY(live && record && save);

    // An untitled scenario has something to trace only once it changed.
    m_handler->newScenarioFile();
    S3DVisualizerScenario *untitled = m_app->currentScenario();
    untitled->setModified(true);
    QCOMPARE(tabTitles(), QStringList{"untitled_1*"});
    QVERIFY(live->isEnabled() && record->isEnabled() && save->isEnabled());
    untitled->setModified(false);
    QCOMPARE(tabTitles(), QStringList{"untitled_1"});
    QVERIFY(!live->isEnabled() && !record->isEnabled() && !save->isEnabled());

    m_handler->loadScenarioFile(copyFixture(QStringLiteral("valid.config")));
    S3DVisualizerScenario *loaded = m_app->currentScenario();
    QVERIFY(loaded && loaded != untitled);
    loaded->setModified(true);
    QCOMPARE(tabTitles(), (QStringList{"untitled_1", "valid*"}));
    loaded->setModified(false);
    QCOMPARE(tabTitles(), (QStringList{"untitled_1", "valid"}));
    QVERIFY(live->isEnabled() && record->isEnabled() && !save->isEnabled());
}

void TestFileMenu::failedLoadRollsBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("loader");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("warning");

    const QString unknown = QStringLiteral("An unknown exception occured while loading \n %1. Rolling back file..");
    QTest::newRow("missing file") << "absent.config" << "" << false << "Config file not found.";
    QTest::newRow("loader says no") << "valid.config" << "false" << false << "";
    // The file layer reports a corrupt file itself and answers false.
    QTest::newRow("corrupt file") << "corrupt.config" << "" << false << "";
    QTest::newRow("file-layer exception") << "valid.config" << "corrupt" << false << unknown.arg("valid.config");
    QTest::newRow("standard exception") << "valid.config" << "foreign" << false << unknown.arg("valid.config");
    QTest::newRow("anything thrown") << "valid.config" << "int" << false << unknown.arg("valid.config");
    QTest::newRow("cancelled by the user") << "valid.config" << "" << true << "";
}

void TestFileMenu::failedLoadRollsBack()
{
    QFETCH(QString, file);
    QFETCH(QString, loader);
    QFETCH(bool, cancel);
    QFETCH(QString, warning);

    closeAllTabs();
    m_handler->newScenarioFile();
    const QString path = file == QLatin1String("absent.config") ? m_work.filePath(file) : copyFixture(file);
    QVERIFY(!path.isEmpty());
    LoaderScope scope(loader);
    if (cancel) // the cancel click arrives while the loader polls for events
        QMetaObject::invokeMethod(m_gui, &S3DGui::slotProgressBarCanceled, Qt::QueuedConnection);
    m_handler->loadScenarioFile(path);

    QCOMPARE(tabTitles(), (QStringList{"untitled_1", "untitled_2"}));
    QCOMPARE(m_app->scenarios().size(), 2);
    S3DVisualizerScenario *current = m_app->currentScenario();
    QVERIFY(current);
    QCOMPARE(current->fileName(), QStringLiteral("untitled_2"));
    QCOMPARE(m_tabs->currentIndex(), 1);
    QVERIFY(!current->isModified());
    QVERIFY(!m_gui->progressDialog()->isVisible());
    QVERIFY(recentLines().isEmpty());
    QVERIFY(!SFileIOHandler::instance()->isBusy());
    QVERIFY(!QGuiApplication::overrideCursor());

    QStringList texts;
    for (const KelioTest::ShownBox &box : m_boxes->boxes())
        texts << box.text;
    const QString shown = S3DGui::warningHtml(warning);
    QCOMPARE(texts.count(shown), warning.isEmpty() ? 0 : 1);
    if (cancel)
        QVERIFY(!texts.join(u'\n').contains(QLatin1String("unknown exception")));
}

void TestFileMenu::loaderCorrectionKeepsModified_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<bool>("modified");
    QTest::newRow("read without change") << "plain" << false;
    QTest::newRow("corrected while read") << "corrected" << true;
}

void TestFileMenu::loaderCorrectionKeepsModified()
{
    QFETCH(QString, loader);
    QFETCH(bool, modified);
    closeAllTabs();
    const QString path = copyFixture(QStringLiteral("valid.config"));
    LoaderScope scope(loader);
    m_handler->loadScenarioFile(path);
    S3DVisualizerScenario *loaded = m_app->currentScenario();
    QVERIFY(loaded);
    QCOMPARE(loaded->fileName(), path);
    QCOMPARE(loaded->isModified(), modified);
}

void TestFileMenu::relativePathResolvedBeforeFolderMoves()
{
    // The file is tested by its path, not by its bare name in whatever
    // folder happens to be current.
    closeAllTabs();
    QTemporaryDir other;
    QVERIFY(QFile::copy(fixture(QStringLiteral("valid.config")), other.filePath(QStringLiteral("valid.config"))));
    QDir::setCurrent(m_work.path());
    QFile::remove(m_work.filePath(QStringLiteral("valid.config")));
    const QString relative = QDir(m_work.path()).relativeFilePath(other.filePath(QStringLiteral("valid.config")));
    m_handler->loadScenarioFile(relative);
    S3DVisualizerScenario *loaded = m_app->currentScenario();
    QVERIFY(loaded);
    // Kept absolute: the current folder has moved, the path must not.
    const QString absolute = QDir::cleanPath(other.filePath(QStringLiteral("valid.config")));
    QCOMPARE(loaded->fileName(), absolute);
    QVERIFY(loaded->isLoadedFromFile());
    QCOMPARE(recentLines(), QStringList{absolute});

    // The same bare name beside the current folder does not count.
    closeAllTabs();
    const QString elsewhere = m_work.filePath(QStringLiteral("sub/valid.config"));
    QDir::setCurrent(other.path());
    m_handler->loadScenarioFile(elsewhere);
    QCOMPARE(m_app->currentScenario()->fileName(), QStringLiteral("untitled_1"));
}

void TestFileMenu::traceFilePath_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("trace");
    QTest::newRow("suffix replaced") << "/s/net.config" << "/s/net.trc";
    QTest::newRow("only the last suffix") << "/s/net.v2.config" << "/s/net.v2.trc";
    QTest::newRow("dot in a folder name") << "/s.d/net" << "/s.d/net.trc";
    QTest::newRow("trailing dot") << "/s/net." << "/s/net.trc";
}

void TestFileMenu::traceFilePath()
{
    QFETCH(QString, config);
    QFETCH(QString, trace);
    QCOMPARE(SFileMenuEventHandler::traceFilePathFor(config), trace);
}

void TestFileMenu::traceFileNameGoesToTheTracer()
{
    closeAllTabs();
    m_handler->sendTraceFileName(QStringLiteral("/s/net.config"));
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("Scenario file not specified."));
    QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Critical);

    m_handler->newScenarioFile();
    S3DVisualizerScenario *scenario = m_app->currentScenario();
    QList<QPair<int, QString>> sent;
    connect(scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToTracer, this,
            [&sent](SEventReceiver::SCommandType type, const QString &text) { sent.append({int(type), text}); });
    m_handler->sendTraceFileName(QStringLiteral("/s/net.config"));
    QCOMPARE(sent, (QList<QPair<int, QString>>{{26, QStringLiteral("/s/net.trc")}}));
    QCOMPARE(scenario->traceFilePath(), QStringLiteral("/s/net.trc"));
}

void TestFileMenu::recentListRules_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("into an empty list") << QStringList{} << "/a" << QStringList{"/a"};
    QTest::newRow("sixth entry pushes the oldest out")
        << QStringList{"/5", "/4", "/3", "/2", "/1"} << "/6" << QStringList{"/6", "/5", "/4", "/3", "/2"};
    QTest::newRow("listed entry moves to the top")
        << QStringList{"/1", "/2", "/3"} << "/3" << QStringList{"/3", "/1", "/2"};
    QTest::newRow("whole lines compare, not parts")
        << QStringList{"/s/a.config.bak", "/s/a.config"} << "/s/a.config" << QStringList{"/s/a.config", "/s/a.config.bak"};
    QTest::newRow("letter case matters") << QStringList{"/S/A.config"} << "/s/a.config"
                                         << QStringList{"/s/a.config", "/S/A.config"};
    QTest::newRow("duplicates of the entry all go") << QStringList{"/a", "/b", "/a"} << "/a" << QStringList{"/a", "/b"};
}

void TestFileMenu::recentListRules()
{
    QFETCH(QStringList, before);
    QFETCH(QString, added);
    QFETCH(QStringList, after);
    QCOMPARE(SFileMenuEventHandler::recentListWithAdded(before, added), after);
    QVERIFY(!SFileMenuEventHandler::recentListWithRemoved(after, added).contains(added));
}

void TestFileMenu::recentFilesOnDisk()
{
    QDir::setCurrent(m_work.path());
    m_handler->addRecentFile(QStringLiteral("rel/one.config"));
    m_handler->addRecentFile(QStringLiteral("C:\\K\\two.config"));
    const QString one = m_work.filePath(QStringLiteral("rel/one.config"));
    const QString two = m_work.filePath(QStringLiteral("C:/K/two.config"));
    QCOMPARE(recentLines(), (QStringList{two, one}));

    // A junk list never grows past five, and the new entry leads it.
    QFile junk(fixture(QStringLiteral("junk-recent.txt")));
    QVERIFY(junk.open(QIODevice::ReadOnly));
    writeRecentLines(junk.readAll());
    m_handler->addRecentFile(QStringLiteral("/tmp/a.config"));
    const QStringList lines = recentLines();
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.first(), QStringLiteral("/tmp/a.config"));
    QCOMPARE(lines.count(QStringLiteral("/tmp/a.config")), 1);
    QVERIFY(!QFileInfo::exists(QFileInfo(SFileMenuEventHandler::recentFilesPath()).absolutePath()
                               + QStringLiteral("/add3DRecentFiles.txt")));

    QMenu menu;
    menu.addAction(QStringLiteral("stale"));
    m_handler->fillRecentFileMenu(&menu);
    QStringList texts;
    for (QAction *action : menu.actions())
        texts << action->text();
    QCOMPARE(texts, lines);
}

void TestFileMenu::missingRecentEntryIsDropped()
{
    const QString gone = m_work.filePath(QStringLiteral("gone.config"));
    const QString kept = copyFixture(QStringLiteral("valid.config"));
    writeRecentLines((gone + u'\n' + kept + u'\n').toUtf8());
    m_handler->openRecentFile(gone);
    QCOMPARE(m_boxes->boxes().size(), 1);
    const KelioTest::ShownBox box = m_boxes->boxes().first();
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("Kelio"));
    QCOMPARE(box.text, QStringLiteral("File %1 does not exist").arg(gone));
    QCOMPARE(recentLines(), QStringList{kept});

    // A file of another kind is refused the same way, even though it exists.
    const QString other = m_work.filePath(QStringLiteral("notes.txt"));
    QFile(other).open(QIODevice::WriteOnly);
    writeRecentLines((other + u'\n').toUtf8());
    m_handler->openRecentFile(other);
    QCOMPARE(m_boxes->boxes().size(), 2);
    QVERIFY(recentLines().isEmpty());
}

void TestFileMenu::animationFiles()
{
    closeAllTabs();
    m_handler->newScenarioFile();
    const QString path = copyFixture(QStringLiteral("recording.ani"));
    m_handler->loadAnimationFile(path);
    QCOMPARE(tabTitles(), (QStringList{"untitled_1", "recording.ani"}));
    QCOMPARE(m_tabs->tabToolTip(1), path);
    S3DVisualizerScenario *animation = m_app->currentScenario();
    QVERIFY(animation);
    QCOMPARE(animation->guiStates()->runState(), 0);
    QCOMPARE(animation->guiStates()->playbackMode(), 1);
    QCOMPARE(animation->traceFilePath(), path);
    QCOMPARE(recentLines(), QStringList{path});

    // Opened again through the recent list: the open tab comes forward.
    m_tabs->setCurrentIndex(0);
    m_handler->openRecentFile(path);
    QCOMPARE(m_tabs->count(), 2);
    QCOMPARE(m_app->currentScenario(), animation);

    // A recording that cannot be opened leaves no tab, and says so.
    m_boxes->clear();
    const QString missing = m_work.filePath(QStringLiteral("missing.ani"));
    m_handler->loadAnimationFile(missing);
    QCOMPARE(m_tabs->count(), 2);
    QCOMPARE(m_app->scenarios().size(), 2);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(m_boxes->boxes().first().text.contains(missing));
}

void TestFileMenu::profilesThatCannotBeWrittenAreReported()
{
    m_app->resetFunctionProfiles();
    const QString good = m_work.filePath(QStringLiteral("profiles.csv"));
    QVERIFY(m_app->writeFunctionProfiles(good));
    QFile written(good);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("Function,Times called,Average duration(ms),Total duration(ms)\n"));
    QCOMPARE(m_boxes->boxes().size(), 0);

    QVERIFY(!m_app->writeFunctionProfiles(m_work.filePath(QStringLiteral("no/such/folder/profiles.csv"))));
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(m_boxes->boxes().first().text.contains(QLatin1String("profiles.csv")));
}

QTEST_MAIN(TestFileMenu)
#include "tst_filemenu.moc"
