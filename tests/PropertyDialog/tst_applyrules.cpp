// What Apply makes of pending values: the check pass and its take-backs,
// the address rules, multicast groups, AS ids and server lists, over a
// small catalogue written by the test.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/SDomDocumentHolder.h"
#include "PropertyDialog/SPropertyDialogRegistry.h"
#include "PropertyDialog/SSDPropertyDialog.h"
#include "PropertyDialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/SVariable.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "support/TestSupport.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SSwitch3D.h"

#include <QSet>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

const char *kRulesMaster = "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>";

[[maybe_unused]] QStringList boxTexts(const KelioTest::BoxRecorder &boxes)
{
    QStringList out;
    for (const auto &box : boxes.boxes())
        out.append(box.text);
    return out;
}

[[maybe_unused]] SVariable *variableOf(SSDPropertyDialog *dialog, const char *key, int index = -1)
{
    const QList<SVariable *> *list = dialog->page()->variablesOfKey(QLatin1String(key));
    if (!list)
        return nullptr;
    for (SVariable *variable : *list)
        if (index < 0 || variable->arrayIndex() == index)
            return variable;
    return nullptr;
}

// Records a pending edit as an editor would.
[[maybe_unused]] void edit(SSDPropertyDialog *dialog, const char *key, const QString &value, int index = 0)
{
    SVariable *variable = variableOf(dialog, key, index);
    QVERIFY2(variable, key);
    dialog->valueChanged(variable, new SModVariableEntry(QLatin1String(key), value, index));
}

// ---- core catalogue ----
void writeCoreCatalogue(const QString &)
{
}

// ---- address catalogue ----
void writeAddressCatalogue(const QString &)
{
}

// ---- server catalogue ----
// A hierarchy with its AS id; an application with a server list, a
// condition that can refuse Apply and a selection; the HTTP server the
// list sets up; a device and a switch.
const char *kServerHierarchy = "<root><category name=\"Srv Hierarchy\" propertytype=\"SrvHierarchy\">"
                               "<variable key=\"AS\" name=\"AS Number\" type=\"Text\" default=\"0\"/>"
                               "</category></root>";
const char *kServerApplication =
    "<root><category name=\"Srv Application\" propertytype=\"SrvApp\">"
    "<variable key=\"LIST-OF-SERVERS\" name=\"Servers\" type=\"Text\" default=\"[Required]\"/>"
    "<variable key=\"CONDITIONS\" name=\"Conditions\" type=\"Text\" default=\"[Optional]\"/>"
    "<variable key=\"SRV-MODE\" name=\"Mode\" type=\"Selection\" default=\"FAST\">"
    "<option name=\"Fast\" value=\"FAST\"/><option name=\"Slow\" value=\"SLOW\"/></variable>"
    "</category></root>";
const char *kServerHttpd = "<root><category name=\"HTTP Server\" propertytype=\"HTTPD-SINGLEHOST\">"
                           "<variable key=\"SOURCE\" name=\"Source\" type=\"Text\" default=\"\"/>"
                           "</category></root>";
const char *kServerDevice = "<root><category name=\"Srv Device\" propertytype=\"SrvDevice\">"
                            "<variable key=\"HOSTNAME\" name=\"Hostname\" type=\"Text\" default=\"host\"/>"
                            "</category></root>";
const char *kServerSwitch = "<root><category name=\"Srv Switch\" propertytype=\"SrvSwitch\">"
                            "<variable key=\"HOSTNAME\" name=\"Hostname\" type=\"Text\" default=\"switch\"/>"
                            "</category></root>";

void writeServerCatalogue(const QString &settings)
{
    writeFile(settings + QStringLiteral("components/srv_hierarchy.cmp"), kServerHierarchy);
    writeFile(settings + QStringLiteral("components/srv_application.cmp"), kServerApplication);
    writeFile(settings + QStringLiteral("components/srv_httpd.cmp"), kServerHttpd);
    writeFile(settings + QStringLiteral("components/srv_device.cmp"), kServerDevice);
    writeFile(settings + QStringLiteral("components/srv_switch.cmp"), kServerSwitch);
}

// Devices 1 to 9, switch 20, ATM device 30 and ATM end system 31, and an
// application of device 1 whose own id is 9.
SApplicationLink *serverScenario(S3DVisualizerScenario *scenario)
{
    SHierarchy *root = scenario->rootHierarchy();
    // Servers are drawn by the scene of the hierarchy shown.
    root->createScene();
    QList<SNode3D *> devices;
    for (int id = 1; id <= 9; ++id) {
        auto *device = new SNode3D(id, root);
        device->setPropertyType(QStringLiteral("SrvDevice"));
        scenario->addNode(device);
        devices.append(device);
    }
    auto *sw = new SSwitch3D(20, root);
    sw->setPropertyType(QStringLiteral("SrvSwitch"));
    scenario->addSwitch(sw);
    auto *atm = new SATM(30, root);
    scenario->addNode(atm);
    auto *endSystem = new SATM(31, root);
    endSystem->addVariable(QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("YES"));
    scenario->addNode(endSystem);
    auto *application = new SApplicationLink(devices.first(), devices.at(1), QString());
    application->setPropertyType(QStringLiteral("SrvApp"));
    application->setId(9);
    scenario->addApplicationLink(application);
    return application;
}

SSDPropertyDialog *serverDialog(const char *key)
{
    return SPropertyDialogRegistry::instance()->getPropertyDialog(QLatin1String(key));
}

// The ids of the nodes that run an HTTP server, ascending.
QList<int> httpServerNodes(S3DVisualizerScenario *scenario)
{
    QList<int> out;
    for (const QPointer<SAbstractLink> &application : scenario->applicationLinks())
        if (application && application->propertyType() == QLatin1String("HTTPD-SINGLEHOST") && application->source())
            out.append(application->source()->id());
    std::sort(out.begin(), out.end());
    return out;
}

QString storedValue(SAbstractComponent *component, const char *key)
{
    QString value;
    component->getVariable(QLatin1String(key), 0, value);
    return value;
}

SHierarchy *hierarchyWithAs(S3DVisualizerScenario *scenario, int as)
{
    auto *hierarchy = new SHierarchy(-1, scenario, scenario->rootHierarchy());
    scenario->addHierarchy(hierarchy);
    hierarchy->setPropertyType(QStringLiteral("SrvHierarchy"));
    hierarchy->setAsNumber(uint(as));
    return hierarchy;
}

} // namespace

class TestApplyRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // ---- core slots ----

    // ---- address slots ----

    // ---- server slots ----
    void serverListApply_data();
    void serverListApply();
    void serverListEmptiedIsTakenBack_data();
    void serverListEmptiedIsTakenBack();
    void serverListShownIsCorrected_data();
    void serverListShownIsCorrected();
    void serversOnlyWhenWritten();
    void serverRangeTooWide();
    void asCorrections_data();
    void asCorrections();
    void asGroupEditCorrectsEach();
    void asNonNumberRefused();

private:
    QTemporaryDir m_home;
    // A headless view: only a shown scenario takes the modified mark.
    QWidget m_view;
    S3DVisualizerScenario *m_scenario = nullptr;
    QList<QObject *> m_owned;
};

void TestApplyRules::initTestCase()
{
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kRulesMaster);
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeCoreCatalogue(settings);
    writeAddressCatalogue(settings);
    writeServerCatalogue(settings);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
}

void TestApplyRules::init()
{
    m_scenario = KelioTest::openScenario();
    m_scenario->rootHierarchy()->setSplitView(&m_view);
}

void TestApplyRules::cleanup()
{
    // The cached dialogs forget the elements before these go.
    for (SSDPropertyDialog *dialog : SPropertyDialogRegistry::instance()->dialogs())
        if (dialog)
            dialog->setComponent(nullptr);
    qDeleteAll(m_owned);
    m_owned.clear();
    KelioTest::closeAll();
    SMessageBox::setUnattended(false);
}

// ---- core tests ----

// ---- address tests ----

// ---- server tests ----

void TestApplyRules::serverListApply_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QList<int>>("servers");

    const QString report = QStringLiteral("SrvApp Application %1 in scenario configuration for 'Servers' parameter. "
                                          "This has been auto corrected with value [%2].");
    QTest::newRow("range and single") << "1 thru 4, 7" << "1 2 3 4 7" << QStringList() << QList<int>{1, 2, 3, 4, 7};
    QTest::newRow("reversed range is its ends") << "4 thru 1" << "1 4" << QStringList() << QList<int>{1, 4};
    QTest::newRow("a node twice is one server") << "3, 3" << "3" << QStringList() << QList<int>{3};
    QTest::newRow("switch") << "2, 20" << "2"
                            << QStringList{report.arg(QStringLiteral(",contains switches [ 20 ]"), QStringLiteral("2"))}
                            << QList<int>{2};
    QTest::newRow("ATM device that is no end system")
        << "30 31" << "31" << QStringList{report.arg(QStringLiteral(",contains ATM devices [ 30 ]"), QStringLiteral("31"))}
        << QList<int>{31};
    QTest::newRow("self reference") << "9 1" << "1"
                                    << QStringList{report.arg(QStringLiteral(",contains self reference"), QStringLiteral("1"))}
                                    << QList<int>{1};
    QTest::newRow("missing id is dropped by the list check")
        << "2 50" << "2"
        << QStringList{QStringLiteral("Node/Address with Ids [ 50  ] does not exists in current scenario, removing these "
                                      "values from scenario configuration.")}
        << QList<int>{2};
}

void TestApplyRules::serverListApply()
{
    QFETCH(QString, list);
    QFETCH(QString, stored);
    QFETCH(QStringList, boxes);
    QFETCH(QList<int>, servers);

    SApplicationLink *application = serverScenario(m_scenario);
    SSDPropertyDialog *dialog = serverDialog("SrvApp");
    QVERIFY(dialog);
    dialog->setComponent(application);
    KelioTest::BoxRecorder recorder;
    edit(dialog, "LIST-OF-SERVERS", list);
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(boxTexts(recorder), boxes);
    QCOMPARE(storedValue(application, "LIST-OF-SERVERS"), stored);
    QCOMPARE(variableOf(dialog, "LIST-OF-SERVERS")->value(), stored);
    QCOMPARE(httpServerNodes(m_scenario), servers);
}

void TestApplyRules::serverListEmptiedIsTakenBack_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("empty") << "" << QStringList{QStringLiteral("[Required] field cannot be empty.")};
    // Correction leaves nothing: no "auto corrected" sentence, then the
    // same refusal as an empty list.
    QTest::newRow("switches only")
        << "20" << QStringList{QStringLiteral("SrvApp Application ,contains switches [ 20 ] in scenario configuration "
                                              "for 'Servers' parameter."),
                               QStringLiteral("[Required] field cannot be empty.")};
}

void TestApplyRules::serverListEmptiedIsTakenBack()
{
    QFETCH(QString, list);
    QFETCH(QStringList, boxes);

    SApplicationLink *application = serverScenario(m_scenario);
    application->addVariable(QStringLiteral("LIST-OF-SERVERS"), QStringLiteral("3"));
    SSDPropertyDialog *dialog = serverDialog("SrvApp");
    dialog->setComponent(application);
    KelioTest::BoxRecorder recorder;
    edit(dialog, "LIST-OF-SERVERS", list);
    edit(dialog, "CONDITIONS", QStringLiteral("[Optional]"));
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(boxTexts(recorder), boxes);
    // Taken back: the element keeps its list, the page shows it again, and
    // the other change is still written.
    QCOMPARE(storedValue(application, "LIST-OF-SERVERS"), QStringLiteral("3"));
    QCOMPARE(variableOf(dialog, "LIST-OF-SERVERS")->value(), QStringLiteral("3"));
    QCOMPARE(storedValue(application, "CONDITIONS"), QStringLiteral("[Optional]"));
    QVERIFY(httpServerNodes(m_scenario).isEmpty());
}

void TestApplyRules::serverListShownIsCorrected_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");

    QTest::newRow("missing, switch and self")
        << "2 50, 20 9" << "2"
        << "<b>Error:</b> SrvApp Application Servers [ 50  ] that does not exists,contains switches [ 20 ],contains "
           "self reference in scenario configuration for 'Servers' parameter. This has been auto corrected with value [2].";
    // Ranges, addresses and host names are not node ids and stay as written,
    // a range with a missing end too.
    QTest::newRow("ranges and names stay") << "1 thru 60, 192.0.2.1 web-host 7" << "1 thru 60, 192.0.2.1 web-host 7"
                                           << QString();
    QTest::newRow("only a switch") << "20" << ""
                                   << "<b>Error:</b> SrvApp Application ,contains switches [ 20 ] in scenario "
                                      "configuration for 'Servers' parameter.";
}

void TestApplyRules::serverListShownIsCorrected()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, logged);

    SApplicationLink *application = serverScenario(m_scenario);
    application->addVariable(QStringLiteral("LIST-OF-SERVERS"), stored);
    application->addVariable(QStringLiteral("SRV-MODE"), QStringLiteral("MEDIUM"));
    S3DGui *gui = SVisualizerApp::instance()->gui();
    QVERIFY(gui);
    const qsizetype before = gui->errorLogMessages().size();
    KelioTest::BoxRecorder recorder;
    SSDPropertyDialog *dialog = serverDialog("SrvApp");
    dialog->setComponent(application);
    QVERIFY(recorder.boxes().isEmpty());
    QCOMPARE(variableOf(dialog, "LIST-OF-SERVERS")->value(), shown);
    const QStringList messages = gui->errorLogMessages().mid(before);
    QCOMPARE(messages, logged.isEmpty() ? QStringList() : QStringList{logged});
    // A selection outside its options shows the default; nothing is stored.
    QCOMPARE(variableOf(dialog, "SRV-MODE")->value(), QStringLiteral("FAST"));
    QCOMPARE(storedValue(application, "LIST-OF-SERVERS"), stored);
}

void TestApplyRules::serversOnlyWhenWritten()
{
    SApplicationLink *application = serverScenario(m_scenario);
    SSDPropertyDialog *dialog = serverDialog("SrvApp");
    KelioTest::BoxRecorder recorder;

    // Refused Apply: another check fails after the list was checked.
    dialog->setComponent(application);
    edit(dialog, "LIST-OF-SERVERS", QStringLiteral("2 3"));
    edit(dialog, "CONDITIONS", QString());
    QVERIFY(!dialog->page()->validateForApply());
    QVERIFY(httpServerNodes(m_scenario).isEmpty());
    QVERIFY(storedValue(application, "LIST-OF-SERVERS").isEmpty());

    // Cancel.
    dialog->setComponent(application);
    edit(dialog, "LIST-OF-SERVERS", QStringLiteral("2 3"));
    dialog->slotCancelButtonClicked();
    QVERIFY(httpServerNodes(m_scenario).isEmpty());

    // Apply: one server per node, also when applied twice; a server that
    // exists already is named by its node again.
    for (int round = 0; round < 2; ++round) {
        dialog->setComponent(application);
        edit(dialog, "LIST-OF-SERVERS", QStringLiteral("2 3"));
        QVERIFY(dialog->page()->validateForApply());
        QCOMPARE(httpServerNodes(m_scenario), (QList<int>{2, 3}));
    }
    for (const QPointer<SAbstractLink> &server : m_scenario->applicationLinks())
        if (server && server->propertyType() == QLatin1String("HTTPD-SINGLEHOST"))
            QCOMPARE(storedValue(server.data(), "SOURCE"), QString::number(server->source()->id()));
}

void TestApplyRules::serverRangeTooWide()
{
    serverScenario(m_scenario);
    SSDPropertyDialogWidget *page = serverDialog("SrvApp")->page();
    S3DGui *gui = SVisualizerApp::instance()->gui();
    const qsizetype before = gui->errorLogMessages().size();
    page->ensureServerApplications(QStringLiteral("2 thru 200003, 4"));
    // Reported once and not expanded; the ends and the other entries count.
    QCOMPARE(gui->errorLogMessages().size() - before, 1);
    QVERIFY(gui->errorLogMessages().last().startsWith(QStringLiteral("<b>Error:</b> ")));
    QVERIFY(gui->errorLogMessages().last().contains(QStringLiteral("100000")));
    QCOMPARE(httpServerNodes(m_scenario), (QList<int>{2, 4}));
}

void TestApplyRules::asCorrections_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("warning"); // %1 hierarchy id, %2 the new id; empty: left alone

    QTest::newRow("negative") << "-3" << "AS Id for hierarchy %1 cannot be negative -3, changing it to %2.";
    QTest::newRow("zero") << "0" << "AS Id for hierarchy %1 cannot be zero, changing it to %2.";
    QTest::newRow("another's id") << "41" << "AS Id for hierarchy %1 is duplicate, changing it to %2.";
    QTest::newRow("own id") << "40" << "";
    QTest::newRow("free id") << "77" << "";
    QTest::newRow("no number") << "abc" << "";
}

void TestApplyRules::asCorrections()
{
    QFETCH(QString, value);
    QFETCH(QString, warning);

    SHierarchy *edited = hierarchyWithAs(m_scenario, 40);
    SHierarchy *other = hierarchyWithAs(m_scenario, 41);
    SSDPropertyDialog *dialog = serverDialog("SrvHierarchy");
    dialog->setComponent(edited);
    KelioTest::BoxRecorder recorder;
    QList<SModVariableEntry *> entries{new SModVariableEntry(QStringLiteral("AS"), value, 0)};
    QVERIFY(dialog->page()->correctAsIds(edited, entries));
    const QString result = entries.first()->value;
    qDeleteAll(entries);
    if (warning.isEmpty()) {
        QCOMPARE(result, value);
        QVERIFY(recorder.boxes().isEmpty());
        return;
    }
    bool ok = false;
    const int id = result.toInt(&ok);
    QVERIFY(ok && id > 0 && id != 40 && id != 41);
    QCOMPARE(boxTexts(recorder), QStringList{warning.arg(edited->id()).arg(id)});
    QCOMPARE(recorder.boxes().first().icon, QMessageBox::Warning);
    QCOMPARE(variableOf(dialog, "AS")->value(), result);
    QCOMPARE(other->asNumber(), 41);
}

void TestApplyRules::asGroupEditCorrectsEach()
{
    QList<SHierarchy *> group;
    for (int as : {1, 2, 3})
        group.append(hierarchyWithAs(m_scenario, as));
    SHierarchy *outside = hierarchyWithAs(m_scenario, 4);
    SSDPropertyDialog *dialog = serverDialog("SrvHierarchy");
    dialog->setComponents({group.at(0), group.at(1), group.at(2)});
    KelioTest::BoxRecorder recorder;
    edit(dialog, "AS", QStringLiteral("4"));
    QVERIFY(dialog->page()->validateForApply());
    // Each member meets the id taken, by the one outside or by a member
    // written before it, and gets a new one of its own.
    QCOMPARE(recorder.boxes().size(), 3);
    QSet<int> ids{outside->asNumber()};
    for (int i = 0; i < group.size(); ++i) {
        const int as = group.at(i)->asNumber();
        QVERIFY(as > 0);
        QVERIFY(!ids.contains(as));
        ids.insert(as);
        QCOMPARE(recorder.boxes().at(i).text,
                 QStringLiteral("AS Id for hierarchy %1 is duplicate, changing it to %2.").arg(group.at(i)->id()).arg(as));
    }
    QCOMPARE(outside->asNumber(), 4);
}

void TestApplyRules::asNonNumberRefused()
{
    SHierarchy *single = hierarchyWithAs(m_scenario, 3);
    SHierarchy *second = hierarchyWithAs(m_scenario, 5);
    SSDPropertyDialog *dialog = serverDialog("SrvHierarchy");
    KelioTest::BoxRecorder recorder;

    dialog->setComponent(single);
    edit(dialog, "AS", QStringLiteral("abc"));
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(boxTexts(recorder),
             QStringList{QStringLiteral("AS Id for hierarchy %1 must be a number, abc is not applied.").arg(single->id())});
    QCOMPARE(single->asNumber(), 3);
    QCOMPARE(variableOf(dialog, "AS")->value(), QStringLiteral("3"));

    recorder.clear();
    dialog->setComponents({single, second});
    edit(dialog, "AS", QStringLiteral("7x"));
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(boxTexts(recorder),
             QStringList{QStringLiteral("AS Id for hierarchy %1 must be a number, 7x is not applied.").arg(single->id())});
    QCOMPARE(single->asNumber(), 3);
    QCOMPARE(second->asNumber(), 5);

    // A text the hierarchy cannot store leaves its id taken: the ids handed
    // out next are neither of the two held.
    single->setVariable(new SModVariableEntry(QStringLiteral("AS"), QStringLiteral("abc"), 0));
    QCOMPARE(single->asNumber(), 3);
    for (int i = 0; i < 3; ++i) {
        const int next = m_scenario->nextFreeAsId();
        QVERIFY(next != 3 && next != 5);
    }
}

QTEST_MAIN(TestApplyRules)
#include "tst_applyrules.moc"
