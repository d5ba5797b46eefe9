/*
 * Saves small scenarios through SFileOutputHandler and compares the side files left beside the
 * .config with expected text, together with the log, the state of the scenario and the stale files
 * that remain or go. initTestCase first builds a private installation and loads the catalogue from
 * it. A test then opens a scenario, fills it through the free helpers, saves it into m_dir and
 * reads the results back with readAll. Log checks count from the last markLog, which init calls
 * before a test starts. cleanup closes the scenarios and drops m_dir, so file names can be reused
 * from test to test.
 */
#include "support/TestSupport.h"

#include "ConfigFileParser/ConfigLog.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Rules/SNodeAddressListValidation.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QDir>
#include <QDirIterator>
#include <QHostAddress>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A file that cannot be opened gives a null string, which compares equal to an empty one. A
// missing file and an empty file therefore look alike here; where the difference matters, ask
// QFile::exists as well.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The QFile is closed when the function returns, so the text is on disk before a following save
// looks at the folder.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // write() gives the number of bytes taken, or -1 on an error, so this one comparison catches
    // both a failed and a partial write.
    return file.write(text) == text.size();
}

// Makes a the source end and b the destination end, which the tests rely on when they ask for the
// address of one side. The address is assigned before the link joins the scenario, so the link is
// never in the scenario without that step done. The returned pointer is for further set-up; the
// helper and its callers do not delete it.
SLink3D *linkDevices(S3DVisualizerScenario *scenario, SAbstractPoint *a, SAbstractPoint *b)
{
    auto *link = new SLink3D(a, b, SComponentKind::Link);
    scenario->subnetAddressManager()->assignLinkAddress(link);
    scenario->addLink(link);
    return link;
}

// The property type names a catalogue kind, and values holds just what a test wants to set. Fields
// that appear in an expected record without being listed, such as the 100 in applicationRecords,
// are not set by the test. The application is returned so that a test can still alter it after it
// has joined the scenario, as applicationRecords does to take SOURCE out again.
SApplicationLink *addApplication(S3DVisualizerScenario *scenario, SNode3D *source, SNode3D *destination,
                                 const QString &kind, const QList<QPair<QString, QString>> &values)
{
    auto *application = new SApplicationLink(source, destination, QString());
    application->setPropertyType(kind);
    for (const auto &value : values)
        application->addVariable(value.first, value.second, 0);
    scenario->addApplicationLink(application);
    return application;
}

// An empty list is a valid input and gives a fault with no variables of its own. Such a fault is
// still written, as START-TIME 10S END-TIME 20S in faultLines. The caller hands the new object on
// to a link, an interface or a node.
SFaults *makeFault(const QList<QPair<QString, QString>> &values)
{
    auto *fault = new SFaults;
    for (const auto &value : values)
        fault->addVariable(value.first, value.second, 0);
    return fault;
}

// The first address of the interface at a link end.
QString endAddress(SInterface *interface)
{
    // The address text may be a comma-separated list, so "x, y" gives "x". A null interface gives
    // a null string, and a test whose expectation would become meaningless with an empty address
    // checks for that first.
    return interface ? interface->addressText().section(QLatin1Char(','), 0, 0).trimmed() : QString();
}

} // namespace

// Qt Test runs the private slots in turn, with init before and cleanup after each test function
// and each data row, while a slot ending in _data supplies the rows of the function it is named
// after. The members carry the shared surroundings: the home, box recorder and installation last
// for the whole run, the output folder for one test.
class TestWriterSideFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nodeAddressListValidation_data();
    void nodeAddressListValidation();
    void applicationRecords();
    void applicationNodeLists();
    void applicationsWrittenOnce_data();
    void applicationsWrittenOnce();
    void faultLines();
    void backgroundTrafficIndices();
    void nodePositionRows();
    void weatherPatterns();
    void annotationEscapes_data();
    void annotationEscapes();
    void annotationFile();
    void displaySettingsKeys();
    void bgpBlocks();
    void gsmSections();
    void keyLinesAndStaleFiles();
    void recordedSuffixNamesTheFile();
    void failedSideFileKeepsEverything();
    void sameFilesUnderAnyHashSeed();
    // Doubles as the child process of sameFilesUnderAnyHashSeed, which starts it by this name
    // given as a string. A new name here has to be repeated there, and it must stay a slot that
    // runs without data.
    void writeForSeed();

private:
    // A save of scenario into m_dir/name; the writer's messages land in m_log.
    bool save(S3DVisualizerScenario *scenario, const QString &name);
    // Dereferences m_dir without a check, so a folder has to exist. save creates it before it
    // calls this; a test that plants files before its first save creates the folder itself.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The error log since the last mark (the pane's messages, and what the
    // parsing core's sink received without one).
    QStringList log() const;
    // Begins a new stretch of log. Call it between two steps of one test when the second must not
    // count the messages of the first.
    void markLog();

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // KELIO_HOME points into this folder, and QTemporaryDir deletes the folder when it is
    // destroyed, so it is kept as a member until the run ends.
    std::unique_ptr<QTemporaryDir> m_install;
    // Null between tests. It stays the same over several saves within one test, which is what lets
    // a later save meet the files of an earlier one.
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_log;
    // How many messages the pane held at the last mark. Messages before this position belong to
    // earlier steps and are skipped by log().
    qsizetype m_logStart = 0;
};

// Joins two sources: what the sink collected, then what the pane gained since the mark. With 5
// pane messages at the mark and 7 now, the last two are added. The order between the two sources
// is not the order in time, so callers filter and count, or expect an empty list.
QStringList TestWriterSideFiles::log() const
{
    QStringList messages = m_log;
    if (SVisualizerApp *app = SVisualizerApp::existingInstance(); app && app->gui())
        messages += app->gui()->errorLogMessages().mid(m_logStart);
    return messages;
}

// The sink's list is emptied, but the pane's list is left alone and just its length is noted.
// Without an application or a window the start is 0, so that a pane which comes up later is
// counted from its first message.
void TestWriterSideFiles::markLog()
{
    m_log.clear();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    m_logStart = app && app->gui() ? app->gui()->errorLogMessages().size() : 0;
}

// The order matters: the folder is filled, KELIO_HOME is pointed at it, the home, the recorder and
// the sinks are put up, and the catalogue is loaded last. Loading before the environment is set
// would leave out the kinds this test depends on, such as WSF-PLAIN.
void TestWriterSideFiles::initTestCase()
{
    // The staged installation with this test's catalogue kinds beside (and
    // over) the shipped ones.
    m_install = std::make_unique<QTemporaryDir>();
    // A failed QVERIFY leaves this function, and Qt Test then runs none of the test functions, so
    // no test works on a half-built installation.
    QVERIFY(m_install->isValid());
    const QString stage = KelioTest::stageDir();
    const QString fixtures = QStringLiteral(KELIO_TEST_DATA_DIR) + QStringLiteral("/ScenarioIO/data/writersidefiles");
    QDirIterator it(stage + QStringLiteral("/gui/settings"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path found begins with the stage folder, so cutting that many characters leaves the
        // part to hang below the new root: /s/gui/settings/a.xml with stage /s becomes
        // /gui/settings/a.xml under the install folder.
        const QString target = m_install->path() + file.mid(stage.size());
        // QFile::copy does not create folders, so the target's folder has to be there first. For a
        // folder that already exists mkpath simply succeeds.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QVERIFY(QFile::copy(file, target));
    }
    const QDir components(fixtures + QStringLiteral("/components"));
    for (const QString &name : components.entryList(QDir::Files)) {
        const QString target = m_install->path() + QStringLiteral("/gui/settings/components/") + name;
        // QFile::copy refuses to overwrite, so a shipped component with the same name has to go
        // first. The result is ignored because for a new kind there is nothing to remove.
        QFile::remove(target);
        QVERIFY(QFile::copy(components.filePath(name), target));
    }
    qputenv("KELIO_HOME", QFile::encodeName(m_install->path()));
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    // Swallows the progress texts. keyLinesAndStaleFiles puts a recording sink in its place for
    // one save and then sets this empty one again.
    SFileIOHandler::setStatusSink([](const QString &) {});
    // The sink stays set for the whole run and writes into this object, which outlives the tests.
    // The flag that comes with the text is ignored, so messages of both sorts land in m_log.
    ConfigLog::setSink([this](const QString &text, bool) { m_log.append(text); });
    SDomDocumentHolder::instance()->loadAllXmlFiles();
}

void TestWriterSideFiles::init()
{
    // Messages from loading the catalogue or from an earlier test do not count towards the next
    // one.
    markLog();
}

void TestWriterSideFiles::cleanup()
{
    // Scenarios are closed while their folder still exists; resetting m_dir then deletes the
    // folder with its contents, and the next save starts in a new one.
    KelioTest::closeAll();
    m_dir.reset();
}

// Passes the same name as target and as previous name, which makes it a plain save; tests of save
// as build the writer themselves. False does not mean that nothing was written: applicationRecords
// gets false with its files in place, failedSideFileKeepsEverything gets false with the old files
// untouched. A test therefore has to check the files as well.
bool TestWriterSideFiles::save(S3DVisualizerScenario *scenario, const QString &name)
{
    if (!m_dir)
        m_dir = std::make_unique<QTemporaryDir>();
    SFileOutputHandler writer(path(name), path(name), scenario);
    const bool saved = writer.writeConfigurationFile();
    // Printed for failures that a test expects too; its use is to show the reason when a save
    // fails unexpectedly.
    if (!saved)
        qDebug() << "save messages:" << writer.messages();
    return saved;
}

// ---- node and address lists ----

void TestWriterSideFiles::nodeAddressListValidation_data()
{
    // In list and expected the mark %A stands for an address that is known only once the link has
    // been made, so the test replaces it in both at run time.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("missing"); // the notice's bracket, null for none
    // Nodes 1, 5, 6, 7 and 12 exist; %A is the address of an interface of 1.
    QTest::newRow("range and text order") << "1, 5 thru 7, %A" << "1 %A 5 6 7" << QString();
    // Ids are ordered as strings, and "12" comes before "5" because 1 sorts before 5.
    QTest::newRow("ids sort as text") << "12 5" << "12 5" << QString();
    // A range that runs downwards is not turned round: its two ends are kept, and 6 is left out
    // although node 6 exists.
    QTest::newRow("backward range") << "7 THRU 5" << "5 7" << QString();
    QTest::newRow("mixed-case thru") << "5 ThRu 7" << "5 6 7" << QString();
    // A thru with nothing before it is remembered and joins the next two ids, so 5 and 7 bring in
    // 6.
    QTest::newRow("leading thru stays pending") << "thru 5 7" << "5 6 7" << QString();
    // a.b is set aside as a host name while the range stays open. The 7 after it still closes the
    // range, and the name goes to the end of the result.
    QTest::newRow("a host name does not break a range") << "5 thru a.b 7" << "5 6 7 a.b" << QString();
    // Both spellings are read as the number zero. Unlike a missing id, zero causes no notice,
    // hence the null third column.
    QTest::newRow("zero dropped silently") << "0 +0 5" << "5" << QString();
    QTest::newRow("host names kept last, in input order") << "z.b 5 a.b" << "5 z.b a.b" << QString();
    // The third column holds the text between the brackets down to its spaces: one in front, one
    // between the values and two at the end.
    QTest::newRow("missing ids reported") << "1 2 9" << "1" << " 2 9  ";
    // -3 is no node id here, and it is reported in the same bracket as a missing id.
    QTest::newRow("negative is an unknown address") << "-3 1" << "1" << " -3  ";
    QTest::newRow("unknown address") << "10.77.77.77 %A" << "%A" << " 10.77.77.77  ";
    // The value is beyond 2147483647, the largest int, so it is dropped, and without a notice.
    QTest::newRow("overflowing int is no id") << "99999999999 5" << "5" << QString();
    // The third 5 also opens the range to 6, and the result still holds 5 once.
    QTest::newRow("duplicates once") << "5 5 5 thru 6" << "5 6" << QString();
    // Of 5 to 12 the nodes 5, 6, 7 and 12 exist. The other four are named in text order too, which
    // puts 10 and 11 before 8 and 9.
    QTest::newRow("gaps named one by one") << "5 thru 12" << "12 5 6 7" << " 10 11 8 9  ";
    QTest::newRow("empty") << "" << "" << QString();
    // Ids above the highest in use are named as one range, not listed.
    QTest::newRow("huge range") << "1 thru 2147483647" << "1 12 5 6 7"
                                << " 10 11 13 thru 2147483647 2 3 4 8 9  ";
    // The highest id in use is 12, so the range stays in one piece in the notice and contributes
    // nothing to the result.
    QTest::newRow("range wholly above") << "100 thru 200 5" << "5" << " 100 thru 200  ";
}

// Puts one row through the same function in several ways: with the notice logged, with the notice
// as a box, with its own result as input, with an index of the right scenario and with one of
// another scenario. The result has to be the same text each time.
void TestWriterSideFiles::nodeAddressListValidation()
{
    QFETCH(QString, list);
    QFETCH(QString, expected);
    QFETCH(QString, missing);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QList<SNode3D *> nodes;
    // The rows name these ids literally, so the nodes are built with fixed numbers instead of
    // through addDevice. The gaps at 2 to 4 and 8 to 11 are what the rows on missing ids use.
    for (int id : {1, 5, 6, 7, 12}) {
        auto *device = new SNode3D(id, scenario->rootHierarchy());
        scenario->addNode(device);
        nodes << device;
    }
    // Gives node 1 an interface, whose address takes the place of %A. Nodes 6, 7 and 12 stay
    // without a link.
    SLink3D *link = linkDevices(scenario, nodes.at(0), nodes.at(1));
    const QString address = endAddress(link->sourceInterface());
    // With an empty address %A would vanish from both columns, and the rows would no longer test
    // an address at all.
    QVERIFY(!address.isEmpty());
    list.replace(QLatin1String("%A"), address);
    expected.replace(QLatin1String("%A"), address);
    // Compared as a whole, so the wording and the spaces have to match to the letter. For a row
    // with a null bracket the text is built but not used.
    const QString notice = QStringLiteral("Node/Address with Ids [%1] does not exists in current scenario, "
                                          "removing these values from scenario configuration.")
                               .arg(missing);

    markLog();
    const QString result = validateNodeAddressList(list, true, scenario);
    QCOMPARE(result, expected);
    // The logged form carries a bold prefix which the box does not have. A row without missing
    // values expects no such message at all, not an empty one.
    QCOMPARE(log().filter(QStringLiteral("Node/Address with Ids")),
             missing.isNull() ? QStringList{} : QStringList{QStringLiteral("<b>Information:</b> ") + notice});

    // Without the log flag the same notice comes as a box.
    m_boxes->clear();
    QCOMPARE(validateNodeAddressList(list, false, scenario), expected);
    QCOMPARE(m_boxes->boxes().size(), missing.isNull() ? 0 : 1);
    if (!missing.isNull()) {
        QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(m_boxes->boxes().first().text, notice);
    }

    // A result is its own result, silently.
    markLog();
    m_boxes->clear();
    // The log flag is off, so a notice would have to appear as a box, and an empty recorder shows
    // that nothing more was dropped. The comparison also proves that the order is stable.
    QCOMPARE(validateNodeAddressList(result, false, scenario), result);
    QVERIFY(m_boxes->boxes().isEmpty());

    // The writer's index of the scenario answers as the scenario does; an
    // index of another scenario is not taken for it.
    const SNodeAddressListIndex index(scenario);
    QCOMPARE(validateNodeAddressList(list, true, scenario, &index), expected);
    // No device is added to this scenario. If its index were believed, ids such as 5 would count
    // as missing and the result would differ from expected.
    S3DVisualizerScenario *other = KelioTest::openScenario();
    const SNodeAddressListIndex otherIndex(other);
    QCOMPARE(validateNodeAddressList(list, true, scenario, &otherIndex), expected);

    // No scenario, no list.
    KelioTest::closeAll();
    // The scenario pointers are no longer usable after closeAll, so the call passes none.
    QCOMPARE(validateNodeAddressList(list, true), QString());
}

// ---- application file ----

void TestWriterSideFiles::applicationRecords()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QList<SNode3D *> nodes;
    for (int i = 0; i < 3; ++i)
        nodes << KelioTest::addDevice(scenario);
    // Only the first two nodes get interfaces; the third takes part in applications without having
    // one.
    linkDevices(scenario, nodes.at(0), nodes.at(1));
    const QString a = QString::number(nodes.at(0)->id());
    const QString b = QString::number(nodes.at(1)->id());
    const QString c = QString::number(nodes.at(2)->id());

    // Option sub-parameter, unit formatting, placeholder and optional value
    // left out, no-default never written, a second table on its own line.
    addApplication(scenario, nodes.at(0), nodes.at(1), QStringLiteral("WSF-PLAIN"),
                   {{QStringLiteral("SOURCE"), a},
                    {QStringLiteral("DESTINATION"), b},
                    {QStringLiteral("RATE"), QStringLiteral("2 Mbps")},
                    {QStringLiteral("NO-DEFAULT"), QStringLiteral("9")}});
    // A required value left open: this one is left out, the others stay.
    addApplication(scenario, nodes.at(0), nodes.at(2), QStringLiteral("WSF-PLAIN"),
                   {{QStringLiteral("SOURCE"), a},
                    {QStringLiteral("DESTINATION"), c},
                    {QStringLiteral("NEEDED"), QStringLiteral("[Required]")}});
    // Variant suffix removed; an address nobody has becomes the node id;
    // 127. and any form of ::1 as destination pass.
    addApplication(scenario, nodes.at(1), nodes.at(2), QStringLiteral("WSF-PLAIN-SINGLEHOST"),
                   {{QStringLiteral("SOURCE"), QStringLiteral("10.9.9.9")},
                    {QStringLiteral("DESTINATION"), QStringLiteral("0:0:0:0:0:0:0:1")}});
    // Both loopback addresses are written as they stand instead of being replaced by a node id.
    // COUNT 4 takes the place of the 2 that ends the record before it, where the field is not set.
    addApplication(scenario, nodes.at(2), nodes.at(0), QStringLiteral("WSF-PLAIN-SINGLEHOST"),
                   {{QStringLiteral("SOURCE"), QStringLiteral("127.0.0.1")},
                    {QStringLiteral("DESTINATION"), QStringLiteral("::1")},
                    {QStringLiteral("COUNT"), QStringLiteral("4")}});
    // MGEN without a destination field; an empty file value is a placeholder.
    addApplication(scenario, nodes.at(0), nodes.at(1), QStringLiteral("MGEN"),
                   {{QStringLiteral("SOURCE"), a}, {QStringLiteral("DESTINATION"), b}});
    // No source at all: the reader would take the destination for it.
    addApplication(scenario, nodes.at(0), nodes.at(1), QStringLiteral("WSF-PLAIN-SINGLEHOST"),
                   {{QStringLiteral("DESTINATION"), b}})
        ->removeVariable(QStringLiteral("SOURCE"));

    // The result is false because of what had to be left out, yet the file with the remaining
    // records is written and is compared below.
    QVERIFY(!save(scenario, QStringLiteral("apps.config")));
    const QString expected = QStringLiteral("WSF-PLAIN %1 %2 100 RATE 2000000 MODE BURST BURST-SIZE 5 ok \n"
                                            "TOS 3 \n"
                                            "WSF-PLAIN %2 0:0:0:0:0:0:0:1 2 \n"
                                            "WSF-PLAIN 127.0.0.1 ::1 4 \n"
                                            "mgen %1 \n")
                                 .arg(a, b);
    QCOMPARE(readAll(path(QStringLiteral("apps.app"))), expected);
    QVERIFY(scenario->isIncompleteSave());
    QCOMPARE(log().filter(QStringLiteral("Error: Value of parameter Needed is missing for application WSF-PLAIN."))
                 .size(),
             1);
    QCOMPARE(log().filter(QStringLiteral("Interface 10.9.9.9 is not existing.Settting node ID")).size(), 1);
    QCOMPARE(log().filter(QStringLiteral("has no source")).size(), 1);
    const QString config = readAll(path(QStringLiteral("apps.config")));
    QVERIFY(config.contains(QLatin1String("\nAPP-CONFIG-FILE apps.app\n")));
    // The .config names the file without a folder, while the scenario itself keeps the full path.
    // Both forms are checked because they differ.
    QString recorded;
    QVERIFY(scenario->configGlobal()->getVariable(QStringLiteral("APP-CONFIG-FILE"), 0, recorded));
    QCOMPARE(recorded, path(QStringLiteral("apps.app")));
}

void TestWriterSideFiles::applicationsWrittenOnce_data()
{
    // The names each save writes to, in order; the first save starts from
    // an untitled scenario, each later one from the name before.
    QTest::addColumn<QStringList>("names");
    // With equal names the second save replaces its own files; with different names the second
    // save is a save as, which leaves the first set where it is.
    QTest::newRow("save as, then save") << QStringList{"a.config", "a.config"};
    QTest::newRow("save as twice") << QStringList{"a.config", "b.config"};
    QTest::newRow("save, save as, save") << QStringList{"a.config", "a.config", "b.config", "b.config"};
}

// A save names the application file it wrote; the applications it was
// written from are not read back in beside themselves.
void TestWriterSideFiles::applicationsWrittenOnce()
{
    QFETCH(QStringList, names);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *a = KelioTest::addDevice(scenario);
    SNode3D *b = KelioTest::addDevice(scenario);
    addApplication(scenario, a, b, QStringLiteral("WSF-PLAIN"),
                   {{QStringLiteral("SOURCE"), QString::number(a->id())},
                    {QStringLiteral("DESTINATION"), QString::number(b->id())}});
    // path() is used before anything else could have created the folder, since this test does not
    // go through save.
    m_dir = std::make_unique<QTemporaryDir>();
    // The name of an unsaved scenario, with no folder. After the first round it is replaced by the
    // full path just written, so later rounds look like saves of a file that exists.
    QString previous = QStringLiteral("untitled_1");
    QString first;
    for (const QString &name : std::as_const(names)) {
        {
            // The writer lives in a block of its own and is gone before the checks, so they see
            // the state it leaves behind for good.
            SFileOutputHandler writer(path(name), previous, scenario);
            QVERIFY(writer.writeConfigurationFile());
        }
        previous = path(name);
        // If the application file named by the previous save were read back in, the link would be
        // there twice.
        QCOMPARE(scenario->applicationLinks().size(), 1);
        const QString app = readAll(path(QFileInfo(name).completeBaseName() + QStringLiteral(".app")));
        if (first.isEmpty())
            first = app;
        QVERIFY(app.startsWith(QLatin1String("WSF-PLAIN ")));
        // The first text is the reference for later rounds. The devices added between saves have
        // no application and must not change it.
        QCOMPARE(app, first);
        // A later save is no new scenario: one more device changes nothing.
        KelioTest::addDevice(scenario);
    }
    QCOMPARE(log(), QStringList());
}

void TestWriterSideFiles::applicationNodeLists()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QList<SNode3D *> nodes;
    for (int i = 0; i < 3; ++i)
        nodes << KelioTest::addDevice(scenario);
    SLink3D *link = linkDevices(scenario, nodes.at(0), nodes.at(1));
    const QString a = QString::number(nodes.at(0)->id());
    const QString b = QString::number(nodes.at(1)->id());
    const QString c = QString::number(nodes.at(2)->id());
    // The address belongs to the second node, so listing it beside that node's id names the same
    // node twice.
    const QString bAddress = endAddress(link->destinationInterface());
    QVERIFY(!bAddress.isEmpty());

    // A node and its own interface's address count once; an unknown id is
    // dropped (and logged); the count is that of what is written.
    addApplication(scenario, nodes.at(0), nodes.at(1), QStringLiteral("WSF-LIST"),
                   {{QStringLiteral("SOURCE"), a},
                    {QStringLiteral("DESTINATION"), b},
                    {QStringLiteral("LIST-OF-SERVERS"), b + QLatin1Char(' ') + bAddress + QStringLiteral(" 999")},
                    {QStringLiteral("PEERS"), a + QStringLiteral(" ") + c}});
    QVERIFY(save(scenario, QStringLiteral("lists.config")));
    // LIST-OF-SERVERS gets the id of the second node, its address and 999. The address falls
    // together with the id and 999 is unknown, so the count is 1, not 3. PEERS keeps two different
    // nodes and is written as 2, the keyword and the ids.
    const QString expected = QStringLiteral("WSF-LIST %1 %2 1 %2 2 PEERS %1 %3 \n").arg(a, b, c);
    QCOMPARE(readAll(path(QStringLiteral("lists.app"))), expected);
    QCOMPARE(log().filter(QStringLiteral("<b>Information:</b> Node/Address with Ids [ 999  ]")).size(), 1);
}

// ---- faults and background traffic ----

void TestWriterSideFiles::faultLines()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QList<SNode3D *> nodes;
    for (int i = 0; i < 3; ++i)
        nodes << KelioTest::addDevice(scenario);
    // The middle node has an interface on both links: d1 on the first and s2 on the second. The
    // last node has one interface, d2.
    SLink3D *first = linkDevices(scenario, nodes.at(0), nodes.at(1));
    SLink3D *second = linkDevices(scenario, nodes.at(1), nodes.at(2));
    const QString s1 = endAddress(first->sourceInterface());
    const QString d1 = endAddress(first->destinationInterface());
    const QString s2 = endAddress(second->sourceInterface());
    const QString d2 = endAddress(second->destinationInterface());

    // A link fault: source end first, then destination.
    first->faults().append(makeFault({{QStringLiteral("FAULT-TYPE"), QStringLiteral("RANDOM")}}));
    // An interface fault: written once, not again for the device pass.
    first->destinationInterface()->faults().append(
        makeFault({{QStringLiteral("FAULT-TYPE"), QStringLiteral("STATIC")}, {QStringLiteral("START-TIME"), QStringLiteral("5S")}}));
    // A node fault: one line per interface of the node.
    nodes.at(2)->addFault(makeFault({}));

    QVERIFY(save(scenario, QStringLiteral("faults.config")));
    // The RANDOM fault of the link gives the first two lines, one for each end. The STATIC fault
    // of the interface follows once, with its own start of 5S, although its link and its node are
    // both visited. The fault of the last node, made without values, gives one line because that
    // node has one interface.
    const QString expected = QStringLiteral("INTERFACE-FAULT %1 MTBF 100S \n"
                                            "INTERFACE-FAULT %2 MTBF 100S \n"
                                            "INTERFACE-FAULT %2 START-TIME 5S END-TIME 20S \n"
                                            "INTERFACE-FAULT %3 START-TIME 10S END-TIME 20S \n")
                                 .arg(s1, d1, d2);
    // No line is expected for s2, since neither the second link nor the middle node nor this
    // interface has a fault.
    Q_UNUSED(s2);
    QCOMPARE(readAll(path(QStringLiteral("faults.fault"))), expected);
    QVERIFY(readAll(path(QStringLiteral("faults.config"))).contains(QLatin1String("\nFAULT-CONFIG-FILE faults.fault\n")));

    // A fault on an interface without an address would read back as nothing.
    first->sourceInterface()->setAddress(QStringLiteral("INVALID"));
    // With the link's own fault gone, the single message below can be put down to the fault of the
    // interface.
    first->faults().clear();
    first->sourceInterface()->faults().append(makeFault({}));
    markLog();
    QVERIFY(!save(scenario, QStringLiteral("faults.config")));
    QCOMPARE(log().filter(QStringLiteral("has faults but no address")).size(), 1);
}

void TestWriterSideFiles::backgroundTrafficIndices()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QList<SNode3D *> nodes;
    for (int i = 0; i < 3; ++i)
        nodes << KelioTest::addDevice(scenario);
    SLink3D *first = linkDevices(scenario, nodes.at(0), nodes.at(1));
    SLink3D *second = linkDevices(scenario, nodes.at(1), nodes.at(2));
    // An empty utilization leaves the variable out instead of storing an empty value; such entries
    // are written with 0.5.
    auto traffic = [](SLink3D *link, const QString &address, const QString &utilization) {
        auto *entry = new SBackgroundTraffic;
        entry->addVariable(QStringLiteral("INTERFACE-ADDRESS"), address, 0);
        if (!utilization.isEmpty())
            entry->addVariable(QStringLiteral("UTILIZATION"), utilization, 0);
        link->backgroundTraffic().append(entry);
    };
    traffic(first, QStringLiteral("10.0.0.1"), QStringLiteral("0.2"));
    traffic(first, QStringLiteral("10.0.0.1"), QString());
    traffic(first, QStringLiteral("10.0.0.2"), QString());
    traffic(second, QStringLiteral("10.0.0.1"), QString());

    QVERIFY(save(scenario, QStringLiteral("traffic.config")));
    QCOMPARE(readAll(path(QStringLiteral("traffic.bgtraffic"))),
             QStringLiteral("[10.0.0.1] LINK-BACKGROUND-TRAFFIC[0] 0S 0S 0.2 \n"
                            "[10.0.0.1] LINK-BACKGROUND-TRAFFIC[1] 0S 0S 0.5 \n"
                            "[10.0.0.2] LINK-BACKGROUND-TRAFFIC[0] 0S 0S 0.5 \n"
                            "[10.0.0.1] LINK-BACKGROUND-TRAFFIC[0] 0S 0S 0.5 \n"));
    QVERIFY(readAll(path(QStringLiteral("traffic.config")))
                .contains(QLatin1String("\nBACKGROUND-TRAFFIC-CONFIG-FILE traffic.bgtraffic\n")));
}

// ---- node positions and weather ----

void TestWriterSideFiles::nodePositionRows()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *a = KelioTest::addDevice(scenario);
    SNode3D *b = KelioTest::addDevice(scenario);
    SNode3D *c = KelioTest::addDevice(scenario);
    // Lower-case file counts as FILE, and GROUP places a node from the file as well. RANDOM does
    // not: the third node gets no row, not even for its waypoint at 1S.
    a->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("file"), 0);
    a->addVariable(QStringLiteral("AZIMUTH"), QStringLiteral("45"), 0);
    b->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("GROUP"), 0);
    c->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("RANDOM"), 0);
    a->setPosition(100.0, 250.5, 0.0);
    b->setPosition(1.0, 2.0, 3.0);
    // Hands the new waypoint back, so that a caller can add an azimuth in the same statement.
    auto waypoint = [](SNode3D *node, const QString &time, const QString &unit, double x) {
        auto *w = new SWayPoint(0, 0, 0, 0, 0, 0, time, unit);
        w->setTimeText(time);
        w->setTimeUnit(unit);
        node->addWaypoint(w);
        w->setPosition(x, 0.0, 0.0);
        return w;
    };
    // 2M sorts after 90S although it is smaller as text.
    waypoint(a, QStringLiteral("2"), QStringLiteral("M"), 5.0)->setAzimuth(12.5);
    waypoint(b, QStringLiteral("90"), QStringLiteral("S"), 6.0);
    waypoint(c, QStringLiteral("1"), QStringLiteral("S"), 7.0);

    QVERIFY(save(scenario, QStringLiteral("pos.config")));
    const QString ida = QString::number(a->id());
    const QString idb = QString::number(b->id());
    const QStringList lines = readAll(path(QStringLiteral("pos.nodes"))).split(QLatin1Char('\n'));
    // Four rows and the empty piece after the last line break.
    QCOMPARE(lines.size(), 5);
    // The starting position is a row at time 0. Coordinates carry 14 decimals, while the azimuth
    // of 45 keeps the text it was set with.
    QCOMPARE(lines.at(0), ida + QStringLiteral(" 0 (100.00000000000000, 250.50000000000000, 0.00000000000000) 45 0"));
    QVERIFY(lines.at(1).startsWith(idb + QStringLiteral(" 0 (")));
    QCOMPARE(lines.at(2), idb + QStringLiteral(" 90S (6.00000000000000, 0.00000000000000, 0.00000000000000) 0 0"));
    // 2M is 120 seconds and so comes after 90S. Times are compared as durations but written with
    // the unit they were given in.
    QCOMPARE(lines.at(3), ida + QStringLiteral(" 2M (5.00000000000000, 0.00000000000000, 0.00000000000000) 12.5 0"));
    QCOMPARE(lines.at(4), QString());
    QVERIFY(readAll(path(QStringLiteral("pos.config"))).contains(QLatin1String("\nNODE-POSITION-FILE pos.nodes\n")));

    // Nothing placed from a file any more: the file goes, and so does the
    // scenario-level key, once the save has succeeded.
    a->removeVariable(QStringLiteral("NODE-PLACEMENT"));
    b->removeVariable(QStringLiteral("NODE-PLACEMENT"));
    // Put in by hand so that there is surely a key to take away, in the short form in which a
    // .config names it.
    scenario->configGlobal()->addVariable(QStringLiteral("NODE-POSITION-FILE"), QStringLiteral("pos.nodes"), 0);
    QVERIFY(save(scenario, QStringLiteral("pos.config")));
    QVERIFY(!QFile::exists(path(QStringLiteral("pos.nodes"))));
    QVERIFY(!scenario->configGlobal()->hasVariable(QStringLiteral("NODE-POSITION-FILE")));

    // A non-finite position is never written raw.
    a->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0);
    waypoint(a, QStringLiteral("3"), QStringLiteral("S"), qQNaN());
    markLog();
    QVERIFY(!save(scenario, QStringLiteral("pos.config")));
    QCOMPARE(log().filter(QStringLiteral("not a finite number")).size(), 1);
    // readAll gives an empty text for a missing file, so this holds whether the failed save left a
    // file or not.
    QVERIFY(!readAll(path(QStringLiteral("pos.nodes"))).contains(QLatin1String("nan")));
}

void TestWriterSideFiles::weatherPatterns()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    auto *pattern = new SWeather3D;
    pattern->setIntensity(2.5);
    pattern->addPoint(0, 0, 0);
    pattern->addPoint(100, 0, 0);
    pattern->addPoint(100, 50, 0);
    // The unit comes from the constructor; only the time text is set again below.
    auto *waypoint = new SWayPoint(0, 0, 0, 0, 0, 0, QStringLiteral("10"), QStringLiteral("S"));
    waypoint->setTimeText(QStringLiteral("10"));
    pattern->addWaypoint(waypoint);
    waypoint->setPosition(20, 30, 0);
    scenario->addWeatherPattern(pattern);
    // A pattern without a single point is still written, with empty brackets and with intensity 0
    // because none was set.
    auto *empty = new SWeather3D;
    empty->setPolarization(QStringLiteral("VERTICAL"));
    empty->setHierarchyId(3);
    scenario->addWeatherPattern(empty);

    QVERIFY(save(scenario, QStringLiteral("wx.config")));
    // Numbers have seven decimals, even the hierarchy id, so 3 becomes 3.0000000. The waypoint
    // line follows its pattern, and an empty line closes each pattern, also one without waypoints.
    QCOMPARE(readAll(path(QStringLiteral("wx.weather"))),
             QStringLiteral("WEATHER-PATTERN[0] (0.0000000,0.0000000;100.0000000,0.0000000;100.0000000,50.0000000) "
                            "1000.0000000 2.5000000 HORIZONTAL 0.0000000\n"
                            "0 10S (20.0000000,30.0000000)\n"
                            "\n"
                            "WEATHER-PATTERN[1] () 1000.0000000 0.0000000 VERTICAL 3.0000000\n"
                            "\n"));
    QVERIFY(readAll(path(QStringLiteral("wx.config"))).contains(QLatin1String("\nWEATHER-CONFIG-FILE wx.weather\n")));

    scenario->removeWeather(pattern);
    scenario->removeWeather(empty);
    QVERIFY(save(scenario, QStringLiteral("wx.config")));
    // The previous save left a file here. With no pattern remaining, both the file and its key in
    // the .config have to go.
    QVERIFY(!QFile::exists(path(QStringLiteral("wx.weather"))));
    QVERIFY(!readAll(path(QStringLiteral("wx.config"))).contains(QLatin1String("WEATHER-CONFIG-FILE")));
}

// ---- annotations and display settings ----

void TestWriterSideFiles::annotationEscapes_data()
{
    // The second column includes the surrounding quotes, which the function adds itself.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Note" << "\"Note\"";
    QTest::newRow("quotes and line break") << "Note\n\"x\"" << "\"Note\\n\\\"x\\\"\"";
    // The input is three characters: a, a backslash and n. Doubling the backslash keeps it apart
    // from the backslash and n that stand for a line break.
    QTest::newRow("backslash before n stays a backslash") << "a\\n" << "\"a\\\\n\"";
    // A carriage return with its line feed is one break, not two, and a carriage return alone is a
    // break as well.
    QTest::newRow("carriage returns") << "a\r\nb\rc" << "\"a\\nb\\nc\"";
    QTest::newRow("hash kept") << "#1" << "\"#1\"";
}

void TestWriterSideFiles::annotationEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(SFileOutputHandler::escapeAnnotationText(text), escaped);
}

void TestWriterSideFiles::annotationFile()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    auto *note = new SAnnotation(scenario->rootHierarchy());
    note->setText(QStringLiteral("Note\n\"x\""));
    note->setPosition(1.5, 2.0, 0.0);
    scenario->addAnnotation(note);
    QVERIFY(save(scenario, QStringLiteral("ann.config")));
    QCOMPARE(readAll(path(QStringLiteral("ann.ann"))),
             QStringLiteral("0 1.50000000000000 2.00000000000000 0.00000000000000 \"Note\\n\\\"x\\\"\"\n"));
    QVERIFY(readAll(path(QStringLiteral("ann.config"))).contains(QLatin1String("\nGUI-ANNOTATION-CONFIG-FILE ann.ann\n")));

    scenario->removeAnnotation(note);
    QVERIFY(save(scenario, QStringLiteral("ann.config")));
    QVERIFY(!QFile::exists(path(QStringLiteral("ann.ann"))));
    QVERIFY(!readAll(path(QStringLiteral("ann.config"))).contains(QLatin1String("GUI-ANNOTATION-CONFIG-FILE")));
}

void TestWriterSideFiles::displaySettingsKeys()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->guiStates()->setShowGrid(false);
    // Three values of which just the middle one has text. The position becomes the key, so the
    // file is expected to hold 1 and neither 0 nor 2.
    scenario->guiStates()->setDisplayValues({QString(), QStringLiteral("/tmp/texture.png"), QString()});
    m_dir = std::make_unique<QTemporaryDir>();
    // An old key of an earlier file does not come back.
    QVERIFY(writeText(path(QStringLiteral("d.display")), "[General]\nstaleKey=1\n0=/old.png\n"));
    QVERIFY(save(scenario, QStringLiteral("d.config")));
    QSettings settings(path(QStringLiteral("d.display")), QSettings::IniFormat);
    QStringList expected = SGuiStates::displayKeys();
    expected << QStringLiteral("1");
    QStringList keys = settings.allKeys();
    keys.sort();
    expected.sort();
    // The whole list is compared, so staleKey and the old 0 from the planted file would both show
    // up as extra keys. Sorting both sides takes the order out of the comparison.
    QCOMPARE(keys, expected);
    QCOMPARE(settings.value(QStringLiteral("showGrid")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("showLegend")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("1")).toString(), QStringLiteral("/tmp/texture.png"));
    QVERIFY(readAll(path(QStringLiteral("d.config"))).contains(QLatin1String("\nGUI-DISPLAY-SETTINGS-FILE d.display\n")));
}

// ---- BGP and GSM ----

void TestWriterSideFiles::bgpBlocks()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // Set once on the root hierarchy, this number supplies both the router's own AS and the
    // REMOTE-AS of the neighbour that can be resolved.
    scenario->rootHierarchy()->addVariable(QStringLiteral("AS"), QStringLiteral("65001"), 0);
    SNode3D *a = KelioTest::addDevice(scenario);
    SNode3D *b = KelioTest::addDevice(scenario);
    SLink3D *link = linkDevices(scenario, a, b);
    const QString peer = endAddress(link->destinationInterface());
    auto *resolved = new SBgpNeighbor;
    resolved->setNeighbor(peer);
    resolved->addVariable(QStringLiteral("WEIGHT"), QStringLiteral("10"), 0);
    // The leading space does not stop the value from counting as yes. The option is then written
    // without a value, just with a space after it.
    resolved->addVariable(QStringLiteral("ROUTE-REFLECTOR-CLIENT"), QStringLiteral(" yes"), 0);
    a->addBgpNeighbor(resolved);
    auto *unresolved = new SBgpNeighbor;
    // No interface has this address, so the block holds no REMOTE-AS line for it and the log names
    // the router. Its WEIGHT is written all the same, while DEFAULT-METRIC leaves no line.
    unresolved->setNeighbor(QStringLiteral("10.200.0.1"));
    unresolved->addVariable(QStringLiteral("WEIGHT"), QStringLiteral("5"), 0);
    unresolved->addVariable(QStringLiteral("DEFAULT-METRIC"), QStringLiteral("5"), 0);
    a->addBgpNeighbor(unresolved);
    // This value of no produces the bare NO SYNCHRONIZATION line, whereas the NO of the next
    // variable produces nothing.
    a->addVariable(QStringLiteral("NO SYNCHRONIZATION"), QStringLiteral("no"), 0);
    a->addVariable(QStringLiteral("NO-ADVERTISEMENT-FROM-IGP"), QStringLiteral("NO"), 0);
    a->addVariable(QStringLiteral("DEFAULT-LOCAL-PREFERENCE"), QStringLiteral("200"), 0);
    QStringList networks;
    a->advertisedNetworks(networks);
    QCOMPARE(networks.size(), 1);
    const QString network = QStringLiteral("NETWORK N%1-%2\n")
                                .arg(32 - QString::number(QHostAddress(link->linkAddress()->mask()).toIPv4Address(), 2)
                                              .count(QLatin1Char('1')))
                                .arg(networks.first());

    QVERIFY(save(scenario, QStringLiteral("bgp.config")));
    const QString id = QString::number(a->id());
    // There is one block, for the first device. The second has no neighbour set up and does not
    // appear, although it sits on the same link.
    QCOMPARE(readAll(path(QStringLiteral("bgp.bgp"))),
             QStringLiteral("ROUTER %1 BGP 65001\n%3"
                            "NEIGHBOR %2 REMOTE-AS 65001\n"
                            "NEIGHBOR %2 WEIGHT 10\n"
                            "NEIGHBOR %2 ROUTE-REFLECTOR-CLIENT \n"
                            "NEIGHBOR 10.200.0.1 WEIGHT 5\n"
                            "NO SYNCHRONIZATION\n"
                            "DEFAULT-LOCAL-PREFERENCE 200\n"
                            "\n\n")
                 .arg(id, peer, network));
    QCOMPARE(log().filter(QStringLiteral("Improper Interface Address in BGP configuration for Router:") + id).size(), 1);
    const QString config = readAll(path(QStringLiteral("bgp.config")));
    QVERIFY(config.contains(QLatin1String("\nBGP-CONFIG-FILE bgp.bgp\nEXTERIOR-GATEWAY-PROTOCOL \t BGPv4 \n")));

    // Without a usable AS the block is left out, with an error.
    scenario->rootHierarchy()->removeVariable(QStringLiteral("AS"));
    markLog();
    QVERIFY(!save(scenario, QStringLiteral("bgp.config")));
    QCOMPARE(log().filter(QStringLiteral("no usable AS number")).size(), 1);
    // The file of the save before is removed, so a .config without the key does not lie beside an
    // old block.
    QVERIFY(!QFile::exists(path(QStringLiteral("bgp.bgp"))));
    // No gateway line of its own; the scenario level keeps the protocol the
    // previous save stated with its BGP file.
    const QString without = readAll(path(QStringLiteral("bgp.config")));
    // The writer's own line has a tab between spaces, which tells it apart from the one kept at
    // scenario level. The count below then makes sure the protocol is stated exactly once.
    QVERIFY(!without.contains(QLatin1String("EXTERIOR-GATEWAY-PROTOCOL \t BGPv4")));
    QCOMPARE(without.count(QLatin1String("EXTERIOR-GATEWAY-PROTOCOL")), 1);
}

void TestWriterSideFiles::gsmSections()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *mobile = KelioTest::addDevice(scenario);
    SNode3D *layer3 = KelioTest::addDevice(scenario);
    SNode3D *station = KelioTest::addDevice(scenario);
    SNode3D *lonely = KelioTest::addDevice(scenario);
    SNode3D *centre = KelioTest::addDevice(scenario);
    // The type is matched without regard to case. The next node has no type at all and counts as a
    // mobile station through its network protocol.
    mobile->addVariable(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("gsm-ms"), 0);
    layer3->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("GSM-LAYER3"), 0);
    station->addVariable(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"), 0);
    lonely->addVariable(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"), 0);
    lonely->addVariable(QStringLiteral("DUMMY-GSM-CELL-ID"), QStringLiteral("44"), 0);
    centre->addVariable(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-MSC"), 0);
    SLink3D *link = linkDevices(scenario, centre, station);
    // The station is the destination end of the link, so this is its interface, and the cell data
    // set on it describe the station.
    SInterface *cell = link->destinationInterface();
    cell->addVariable(QStringLiteral("DUMMY-GSM-LAC"), QStringLiteral("3"), 0);
    cell->addVariable(QStringLiteral("DUMMY-GSM-CELL-ID"), QStringLiteral("31"), 0);
    cell->addVariable(QStringLiteral("DUMMY-GSM-NEIGHBOUR-BS"), QStringLiteral("8 9"), 0);

    QVERIFY(save(scenario, QStringLiteral("gsm.config")));
    const auto id = [](SNode3D *node) { return QString::number(node->id()); };
    // The station takes area 3, cell 31 and neighbours 8 9 from its interface, and the centre from
    // the link. The lonely one takes cell 44 from the node itself and has 0 for the centre because
    // it is linked to none; its area 7 is not set in this test. The centre lists its station as
    // node, area and cell joined by dashes.
    QCOMPARE(readAll(path(QStringLiteral("gsm.gsm"))),
             QStringLiteral("\n\n# GSM-MS [NodeId]\nGSM-MS %1\nGSM-MS %2\n"
                            "\n\n# GSM-BS [NodeId] [LAC] [CellId] [ChannelRange] [MSC NodeId] [Neigh.BS Info]\n"
                            "GSM-BS %3 3 31 0-3 %5 8 9\n"
                            "GSM-BS %4 7 44 0-3 0\n"
                            "\n\n# GSM-MSC [NodeId] [Linked BSInfo]\nGSM-MSC %5 %3-3-31\n")
                 .arg(id(mobile), id(layer3), id(station), id(lonely), id(centre)));
    QVERIFY(readAll(path(QStringLiteral("gsm.config"))).contains(QLatin1String("\nGSM-NODE-CONFIG-FILE gsm.gsm\n")));
}

// ---- names, stale files and failures ----

void TestWriterSideFiles::keyLinesAndStaleFiles()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // One bare device gives none of the files in the stale list any content.
    KelioTest::addDevice(scenario);
    m_dir = std::make_unique<QTemporaryDir>();
    const QStringList stale = {QStringLiteral("s.app"), QStringLiteral("s.fault"), QStringLiteral("s.bgtraffic"),
                               QStringLiteral("s.nodes"), QStringLiteral("s.weather"), QStringLiteral("s.ann"),
                               QStringLiteral("s.bgp"), QStringLiteral("s.gsm")};
    for (const QString &name : stale)
        QVERIFY(writeText(path(name), "old\n"));
    // The sink refers to this local list, so the empty sink is set again as soon as the save is
    // over.
    QStringList statuses;
    SFileIOHandler::setStatusSink([&statuses](const QString &text) { statuses.append(text); });
    // The previous folder is never touched.
    QTemporaryDir previous;
    QVERIFY(writeText(previous.filePath(QStringLiteral("s.app")), "old\n"));
    {
        // The previous name lies in another folder, which makes this a save as. Stale files are to
        // be cleared beside the new .config and left alone beside the old one.
        SFileOutputHandler writer(path(QStringLiteral("s.config")), previous.filePath(QStringLiteral("s.config")),
                                  scenario);
        QVERIFY(writer.writeConfigurationFile());
    }
    SFileIOHandler::setStatusSink([](const QString &) {});
    // Faults, traffic and positions always say so; the others only with content.
    for (const char *text : {"Saving: \t Fault Information.", "Saving: \t Background traffic information.",
                             "Saving: \t Device position information."})
        QVERIFY2(statuses.contains(QLatin1String(text)), text);
    for (const char *text : {"Saving: \t Application Information.", "Saving: \t Weather information.",
                             "Saving: \t Annotation information."})
        QVERIFY2(!statuses.contains(QLatin1String(text)), text);
    for (const QString &name : stale)
        QVERIFY2(!QFile::exists(path(name)), qPrintable(name));
    QVERIFY(QFile::exists(previous.filePath(QStringLiteral("s.app"))));
    const QString config = readAll(path(QStringLiteral("s.config")));
    for (const char *key : {"APP-CONFIG-FILE", "FAULT-CONFIG-FILE", "BACKGROUND-TRAFFIC-CONFIG-FILE",
                            "NODE-POSITION-FILE", "WEATHER-CONFIG-FILE", "GUI-ANNOTATION-CONFIG-FILE",
                            "BGP-CONFIG-FILE", "GSM-NODE-CONFIG-FILE"})
        QVERIFY2(!config.contains(QLatin1String(key)), key);
    // The display settings are written even for a scenario with next to nothing in it, so this key
    // is the one that has to be there.
    QVERIFY(config.contains(QLatin1String("GUI-DISPLAY-SETTINGS-FILE s.display\n")));

    // A stale file that cannot be removed is a warning naming it.
    SNode3D *device = scenario->nodes().first();
    Q_UNUSED(device);
    // A folder that contains another folder cannot be removed as a file. The save still succeeds,
    // since a leftover does not spoil what was written.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("s.app/inside")));
    markLog();
    QVERIFY(save(scenario, QStringLiteral("s.config")));
    QCOMPARE(log().filter(QStringLiteral("Warning: ") + path(QStringLiteral("s.app"))).size(), 1);
}

void TestWriterSideFiles::recordedSuffixNamesTheFile()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    auto *pattern = new SWeather3D;
    pattern->addPoint(1, 2, 0);
    scenario->addWeatherPattern(pattern);
    // From the recorded name just the suffix is taken over. The folder and the base name come from
    // the .config being saved, which gives r.wx.
    scenario->configGlobal()->addVariable(QStringLiteral("WEATHER-CONFIG-FILE"), QStringLiteral("/elsewhere/other.wx"),
                                          0);
    QVERIFY(save(scenario, QStringLiteral("r.config")));
    QVERIFY(QFile::exists(path(QStringLiteral("r.wx"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("r.weather"))));
    QVERIFY(readAll(path(QStringLiteral("r.config"))).contains(QLatin1String("\nWEATHER-CONFIG-FILE r.wx\n")));
    QVERIFY(!readAll(path(QStringLiteral("r.config"))).contains(QLatin1String("r.weather")));
}

// Several side files have new content and one of them cannot be put in place. The save has to be
// all or nothing: no old file replaced, no new file added, no stale file removed and no key
// recorded.
void TestWriterSideFiles::failedSideFileKeepsEverything()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QList<SNode3D *> nodes;
    for (int i = 0; i < 2; ++i)
        nodes << KelioTest::addDevice(scenario);
    SLink3D *link = linkDevices(scenario, nodes.at(0), nodes.at(1));
    nodes.at(0)->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0);
    link->faults().append(makeFault({}));
    addApplication(scenario, nodes.at(0), nodes.at(1), QStringLiteral("WSF-PLAIN-SINGLEHOST"),
                   {{QStringLiteral("SOURCE"), QString::number(nodes.at(0)->id())},
                    {QStringLiteral("DESTINATION"), QString::number(nodes.at(1)->id())}});
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(writeText(path(QStringLiteral("f.config")), "old config\n"));
    QVERIFY(writeText(path(QStringLiteral("f.nodes")), "old nodes\n"));
    // The scenario has no weather, so a successful save would delete this file. That it survives
    // shows that clearing waits for the writing to succeed.
    QVERIFY(writeText(path(QStringLiteral("f.weather")), "old weather\n"));
    // A directory where the fault file belongs cannot be replaced.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("f.fault")));
    scenario->setModified(true);

    QVERIFY(!save(scenario, QStringLiteral("f.config")));
    QCOMPARE(readAll(path(QStringLiteral("f.config"))), QStringLiteral("old config\n"));
    QCOMPARE(readAll(path(QStringLiteral("f.nodes"))), QStringLiteral("old nodes\n"));
    QCOMPARE(readAll(path(QStringLiteral("f.weather"))), QStringLiteral("old weather\n"));
    // There was no such file before, so the application text prepared for this save must not
    // appear either.
    QVERIFY(!QFile::exists(path(QStringLiteral("f.app"))));
    QVERIFY(!log().filter(QStringLiteral("Error: ") + path(QStringLiteral("f.fault"))).isEmpty());
    QVERIFY(!scenario->configGlobal()->hasVariable(QStringLiteral("APP-CONFIG-FILE")));
    QVERIFY(scenario->isIncompleteSave());
    // No temporary is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// The hash seed belongs to a process, so each save runs in a child process of its own. Output that
// followed the iteration order of a hash could then differ between the two.
void TestWriterSideFiles::sameFilesUnderAnyHashSeed()
{
    QTemporaryDir dir;
    QList<QStringList> results;
    for (const char *seed : {"1", "987654"}) {
        const QString folder = dir.filePath(QLatin1String(seed));
        QVERIFY(QDir().mkpath(folder));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_HASH_SEED"), QLatin1String(seed));
        env.insert(QStringLiteral("KELIO_SIDEFILES_SEED_OUT"), folder + QStringLiteral("/seed.config"));
        // Lets the child run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // Starts this same program and names the one test function it is to run; initTestCase runs
        // in the child as well and builds its own installation.
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("writeForSeed")});
        QVERIFY(process.waitForFinished(120000));
        // A Qt Test program returns the number of failed tests, so 0 means that the child's own
        // checks passed too.
        QCOMPARE(process.exitCode(), 0);
        QStringList texts;
        // Names and contents are stored in turn, sorted by name, so a file present in one run and
        // absent in the other also shows as a difference. Both children use the base name seed, so
        // file names inside the texts agree.
        for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
            texts << name << readAll(folder + QLatin1Char('/') + name);
        results << texts;
    }
    // A file gives two entries, so more than 8 means at least five files. Without this, two runs
    // that wrote nothing would compare equal.
    QVERIFY(results.at(0).size() > 8);
    QCOMPARE(results.at(0), results.at(1));
}

// Fills the kinds of content that have side files several times over, because an unstable order
// can show only where there is more than one entry to order.
void TestWriterSideFiles::writeForSeed()
{
    // sameFilesUnderAnyHashSeed names the file; run on its own, the test
    // writes to a folder of its own.
    QTemporaryDir own;
    QString out = qEnvironmentVariable("KELIO_SIDEFILES_SEED_OUT");
    if (out.isEmpty())
        out = own.filePath(QStringLiteral("seed.config"));
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->rootHierarchy()->addVariable(QStringLiteral("AS"), QStringLiteral("7"), 0);
    QList<SNode3D *> nodes;
    for (int i = 0; i < 6; ++i)
        nodes << KelioTest::addDevice(scenario);
    QList<SLink3D *> links;
    for (int i = 0; i + 1 < nodes.size(); ++i)
        links << linkDevices(scenario, nodes.at(i), nodes.at(i + 1));
    for (int i = 0; i < nodes.size(); ++i) {
        SNode3D *node = nodes.at(i);
        node->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0);
        // Even positions become centres and odd ones stations, so each link of the chain joins one
        // of either kind.
        node->addVariable(QStringLiteral("GSM-NODE-TYPE"), i % 2 ? QStringLiteral("GSM-BS") : QStringLiteral("GSM-MSC"), 0);
        auto *w = new SWayPoint(0, 0, 0, 0, 0, 0, QStringLiteral("5"), QStringLiteral("S"));
        // The times run from 5 down to 0 while the nodes count up, so rows in order of time are
        // not in the order in which the nodes were added.
        w->setTimeText(QString::number(5 - i));
        node->addWaypoint(w);
        w->setPosition(i, i, 0);
        // Six nodes share five links, so the remainder sends the last node back to link 0, which
        // ends up with two traffic entries and two faults.
        links.at(i % links.size())->backgroundTraffic().append(new SBackgroundTraffic);
        links.at(i % links.size())->faults().append(makeFault({}));
        auto *neighbour = new SBgpNeighbor;
        neighbour->setNeighbor(endAddress(links.at(i % links.size())->destinationInterface()));
        node->addBgpNeighbor(neighbour);
        // The applications form a ring: the remainder makes the last node send to the first.
        addApplication(scenario, node, nodes.at((i + 1) % nodes.size()), QStringLiteral("WSF-PLAIN"),
                       {{QStringLiteral("SOURCE"), QString::number(node->id())},
                        {QStringLiteral("DESTINATION"), QString::number(nodes.at((i + 1) % nodes.size())->id())}});
        auto *note = new SAnnotation(scenario->rootHierarchy());
        note->setText(QStringLiteral("note %1").arg(i));
        scenario->addAnnotation(note);
    }
    auto *pattern = new SWeather3D;
    pattern->addPoint(1, 2, 0);
    scenario->addWeatherPattern(pattern);
    // Uses a writer directly because the target may lie in the folder the parent process chose,
    // outside m_dir. A failure here makes the child's exit code differ from 0, which the parent
    // checks.
    SFileOutputHandler writer(out, out, scenario);
    QVERIFY(writer.writeConfigurationFile());
}

// Supplies a main that accepts test function names as arguments, on which
// sameFilesUnderAnyHashSeed depends. The moc output is included after it because the class with
// Q_OBJECT is declared in a source file.
QTEST_MAIN(TestWriterSideFiles)
#include "tst_writersidefiles.moc"
