// What Apply makes of pending values: the check pass and its take-backs,
// the address rules, multicast groups, AS ids and server lists, over a
// small catalogue written by the test.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Rules/SAddressChangeValidation.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Pages/SSDArrayPropertyEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SAntennaModelHandler.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Writes one catalogue file below the temporary home. QVERIFY returns from this helper only, so a
// file that cannot be opened marks the test as failed while the caller goes on with its next file.
// The QFile closes, and so flushes, when it goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    // QFile::open() does not create missing directories, so the folder has to exist first.
    // mkpath() also succeeds when the folder is already there, which lets several files share
    // "components/".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The smallest master file the tests load: one category without variables. The pages under test
// come from the .cmp files beside it, not from here.
const char *kRulesMaster = "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>";

// Keeps the order in which the boxes came up. Comparing the result with a QStringList therefore
// checks the number of boxes, their order and their exact wording in one step, and an empty list
// means that no box was shown.
[[maybe_unused]] QStringList boxTexts(const KelioTest::BoxRecorder &boxes)
{
    QStringList out;
    for (const auto &box : boxes.boxes())
        out.append(box.text);
    return out;
}

// Looks up the page's variable for a key. A negative index takes the first variable of that key
// whatever its array index; otherwise the array index must match. Returns null both for a key the
// page does not know and for an index it does not have, so a caller that is not sure of the key
// has to check.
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
    // The same index picks the variable and goes into the entry, so an edit for an index the page
    // has no variable for ends at the check below and records nothing.
    SVariable *variable = variableOf(dialog, key, index);
    // Returns from this helper only: the test is marked as failed with the key as its message, but
    // the calling test function runs on without the edit.
    QVERIFY2(variable, key);
    // The entry is not deleted here. The receiver of valueChanged() takes it over, as
    // RecordingContainer does when it deletes the entry it was given.
    dialog->valueChanged(variable, new SModVariableEntry(QLatin1String(key), value, index));
}

// ---- core catalogue ----
const char *kRulesDevice =
    "<root><category name=\"Rules Device\" propertytype=\"RDevice\">"
    "<variable key=\"NUM\" name=\"Number\" type=\"Text\" default=\"5\"/>"
    "<variable key=\"TIMER\" name=\"Timer\" type=\"Time\" default=\"1S\" min=\"1MS\" max=\"10S\"/>"
    "<variable key=\"DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY\" name=\"Specify Antenna Model\" type=\"Text\" "
    "default=\"NO\"/>"
    "<variable key=\"ANTENNA-MODEL\" name=\"Antenna Model\" type=\"Text\" default=\"\"/>"
    "</category></root>";

// The two defaults are part of the test data: a fault without values of its own runs from 10S to
// 20S. A lone start of 30S is refused because of the 20S here, and a lone end of 5S because of the
// 10S. Changing a default changes which rows of faultEndingBeforeItStarts() pass.
const char *kRulesFault =
    "<root><category name=\"Rules Fault\" propertytype=\"RFault\">"
    "<variable key=\"START-TIME\" name=\"Start Time\" type=\"Time\" default=\"10S\"/>"
    "<variable key=\"END-TIME\" name=\"End Time\" type=\"Time\" default=\"20S\"/>"
    "</category></root>";

// The default corners are in order, with the south west one smaller in both latitude and
// longitude. COORDINATE-SYSTEM is not on this page; the corner test sets it on the element itself.
const char *kRulesScenarioLevel =
    "<root><category name=\"Scenario Properties\" propertytype=\"ScenarioLevel\">"
    "<variable key=\"DESCRIPTION\" name=\"Description\" type=\"Text\" default=\"\"/>"
    "<variable key=\"TERRAIN-SOUTH-WEST-CORNER\" name=\"South West Corner\" type=\"Text\" default=\"(34, -120)\"/>"
    "<variable key=\"TERRAIN-NORTH-EAST-CORNER\" name=\"North East Corner\" type=\"Text\" default=\"(35, -119)\"/>"
    "<variable key=\"PROPAGATION-CHANNEL-NAME\" name=\"Propagation Channel Name\" type=\"Text\" default=\"c\"/>"
    "</category></root>";

// The folder text must end with a slash, since the relative names are appended to it as they are.
// The files have to be written before the holder loads the catalogue in initTestCase(). The tests
// find a page by its propertytype, not by the name of its file.
void writeCoreCatalogue(const QString &settings)
{
    writeFile(settings + QStringLiteral("components/rdevice.cmp"), kRulesDevice);
    writeFile(settings + QStringLiteral("components/rscenariolevel.cmp"), kRulesScenarioLevel);
    writeFile(settings + QStringLiteral("components/rfault.cmp"), kRulesFault);
}

// Reads what the element itself holds, as opposed to what the page shows or has pending. The text
// stays empty when getVariable() puts nothing in it, which is how the tests recognise that Apply
// wrote nothing.
QString stored(SAbstractComponent *element, const char *key, int index = 0)
{
    QString value;
    element->getVariable(QLatin1String(key), index, value);
    return value;
}

// ---- address catalogue ----
// Pages for the address rules: an interface, a subnet, a link, a plain
// device and a multicast application, each under a key of its own.
void writeAddressCatalogue(const QString &settings)
{
    // Builds a text variable whose default is empty, so an address seen on one of these pages
    // comes from the element or from an edit and not from the catalogue.
    auto text = [](const char *key, const char *name) -> QByteArray {
        return QByteArray("<variable key=\"") + key + "\" name=\"" + name + "\" type=\"Text\" default=\"\"/>";
    };
    // Wraps the variables in a category. The second argument becomes the propertytype, the key
    // that setPropertyType() and addressDialog() use to bring an element and its page together.
    auto category = [](const char *name, const char *key, const QByteArray &variables) -> QByteArray {
        return QByteArray("<root><category name=\"") + name + "\" propertytype=\"" + key + "\">" + variables
               + "</category></root>";
    };
    // IP-ADDRESS also appears on the link page and the device page below. The address rules differ
    // by the kind of element that holds the keyword, so the tests need the same keyword on more
    // than one kind.
    writeFile(settings + QStringLiteral("components/addr-interface.cmp"),
              category("Address Interface", "AInterface",
                       text("IP-ADDRESS", "IP Address") + text("IPV6-ADDRESS", "IPv6 Address")));
    writeFile(settings + QStringLiteral("components/addr-subnet.cmp"),
              category("Address Subnet", "ASubnet",
                       text("SUBNET-IP-ADDRESS", "Subnet Address") + text("IP-SUBNET-MASK", "Subnet Mask")
                           + text("SUBNET-IP-V6-ADDRESS", "Subnet IPv6 Address")
                           + text("SUBNET-IP-V6-PREFIX-LENGTH", "Prefix Length")));
    writeFile(settings + QStringLiteral("components/addr-link.cmp"),
              category("Address Link", "ALink",
                       text("IP-ADDRESS", "Link Address") + text("IPV6-ADDRESS", "Link IPv6 Address")
                           + text("IP-SUBNET-MASK", "Link Mask")));
    writeFile(settings + QStringLiteral("components/addr-device.cmp"),
              category("Address Device", "ADevice", text("IP-ADDRESS", "Device Address")));
    writeFile(settings + QStringLiteral("components/addr-mcast.cmp"),
              category("Address Multicast", "AMcast", text("MULTICAST-GROUP-ADDRESS", "Multicast Group Address")));
}

// The registry keeps its dialogs between tests, so a dialog may have been used by an earlier test.
// A test sets its own component before it relies on what the page shows.
SSDPropertyDialog *addressDialog(const char *key)
{
    return SPropertyDialogRegistry::instance()->getPropertyDialog(QLatin1String(key));
}

// A wired subnet with its own network, on the scenario's root.
SSubnet3D *addWiredSubnet(S3DVisualizerScenario *scenario, bool withNetwork = true)
{
    // Created as a child of the root hierarchy and then given a network before it joins the
    // scenario. Without withNetwork its subnetAddress() is null, which
    // multicastBroadcastOfReachedNetwork() needs for its first link.
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
    if (withNetwork)
        scenario->subnetAddressManager()->assignPointAddress(subnet);
    scenario->addSubnet(subnet);
    subnet->setPropertyType(QStringLiteral("ASubnet"));
    return subnet;
}

// The device end of a new device joined to the element.
SInterface *joinNewDevice(S3DVisualizerScenario *scenario, SAbstractPoint *to, SNode3D **device = nullptr)
{
    // Adds a device, links it to the given point and returns the interface that the link gave the
    // device. Returns null when the link cannot be made or no interface came of it, so callers
    // check the result before using it.
    SNode3D *node = KelioTest::addDevice(scenario);
    if (device)
        *device = node;
    // The device pointer is filled in before this step, so the caller has the device even when the
    // join fails and null is returned.
    if (!KelioTest::joinWithLink(scenario, node, to))
        return nullptr;
    // The device is new and has had one link only, so the first interface collected is the one
    // that belongs to this link. value(0) yields null for an empty list, where at(0) would assert.
    QList<SInterface *> interfaces;
    node->collectInterfaces(interfaces);
    SInterface *interface = interfaces.value(0);
    if (interface)
        interface->setPropertyType(QStringLiteral("AInterface"));
    return interface;
}

// The formatter appends to its argument, so it has to start from an empty text.
QString ipv4Text(quint32 value)
{
    QString text;
    AppendIpv4AddressText(value, text);
    return text;
}

quint32 ipv4Value(const QString &text)
{
    quint32 value = 0;
    ParseNodeAddressString(text, value);
    return value;
}

// "KEY=value" pairs, the value may name the element's network as $NET.
QList<SModVariableEntry *> entriesOf(const QStringList &pairs, const QString &network)
{
    // The entries are created here and belong to the caller, which has to delete them.
    QList<SModVariableEntry *> out;
    for (const QString &pair : pairs) {
        QString value = pair.section(QLatin1Char('='), 1);
        value.replace(QLatin1String("$NET"), network);
        out.append(new SModVariableEntry(pair.section(QLatin1Char('='), 0, 0), value, 0));
    }
    return out;
}

// A sorted copy of the addresses in use. Because it is a copy, a test can keep it and compare it
// with the state after Apply; because it is sorted, the comparison does not depend on the order in
// which the table lists its addresses.
QStringList sortedUsed(S3DVisualizerScenario *scenario)
{
    QStringList texts = scenario->subnetAddressManager()->usedAddresses().texts();
    texts.sort();
    return texts;
}

// ---- server catalogue ----
// A hierarchy with its AS id; an application with a server list, a
// condition that can refuse Apply and a selection; the HTTP server the
// list sets up; a device and a switch.
const char *kServerHierarchy = "<root><category name=\"Srv Hierarchy\" propertytype=\"SrvHierarchy\">"
                               "<variable key=\"AS\" name=\"AS Number\" type=\"Text\" default=\"0\"/>"
                               "</category></root>";
// An emptied CONDITIONS makes Apply refuse, which lets a test fail an Apply for a reason that has
// nothing to do with the server list. SRV-MODE knows just FAST and SLOW, so a stored MEDIUM lies
// outside its options.
const char *kServerApplication =
    "<root><category name=\"Srv Application\" propertytype=\"SrvApp\">"
    "<variable key=\"LIST-OF-SERVERS\" name=\"Servers\" type=\"Text\" default=\"[Required]\"/>"
    "<variable key=\"CONDITIONS\" name=\"Conditions\" type=\"Text\" default=\"[Optional]\"/>"
    "<variable key=\"SRV-MODE\" name=\"Mode\" type=\"Selection\" default=\"FAST\">"
    "<option name=\"Fast\" value=\"FAST\"/><option name=\"Slow\" value=\"SLOW\"/></variable>"
    "</category></root>";
// This propertytype is what httpServerNodes() counts by: an application that carries it is a
// server set up from a LIST-OF-SERVERS value.
const char *kServerHttpd = "<root><category name=\"HTTP Server\" propertytype=\"HTTPD-SINGLEHOST\">"
                           "<variable key=\"SOURCE\" name=\"Source\" type=\"Text\" default=\"\"/>"
                           "</category></root>";
const char *kServerDevice = "<root><category name=\"Srv Device\" propertytype=\"SrvDevice\">"
                            "<variable key=\"HOSTNAME\" name=\"Hostname\" type=\"Text\" default=\"host\"/>"
                            "</category></root>";
const char *kServerSwitch = "<root><category name=\"Srv Switch\" propertytype=\"SrvSwitch\">"
                            "<variable key=\"HOSTNAME\" name=\"Hostname\" type=\"Text\" default=\"switch\"/>"
                            "</category></root>";

// Needs the trailing slash on the folder, as the other two writers do, and has to run before the
// catalogue is loaded.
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
    // The ids are fixed because the server lists in the rows name them. An id outside 1 to 9, 20,
    // 30 and 31, such as 50, stands for a node that does not exist.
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
    // A switch is a node that must not end up in a server list, so "2, 20" is corrected to "2".
    auto *sw = new SSwitch3D(20, root);
    sw->setPropertyType(QStringLiteral("SrvSwitch"));
    scenario->addSwitch(sw);
    // Without ATM-END-SYSTEM this device counts as plain ATM equipment and is removed from a
    // server list. The next one sets the variable to YES and is accepted: "30 31" becomes "31".
    auto *atm = new SATM(30, root);
    scenario->addNode(atm);
    auto *endSystem = new SATM(31, root);
    endSystem->addVariable(QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("YES"));
    scenario->addNode(endSystem);
    // Runs from device 1 to device 2. Its source may still be named in the server list: "9 1"
    // keeps the 1.
    auto *application = new SApplicationLink(devices.first(), devices.at(1), QString());
    application->setPropertyType(QStringLiteral("SrvApp"));
    // The id is the same as that of device 9 on purpose. An entry 9 in the list counts as a
    // reference to the application itself and is dropped, although a device with that id exists.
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
    // A node is listed once for each server it runs and repeats are not removed. Two servers on
    // node 2 would give {2, 2, 3}, so comparing with {2, 3} also proves that there is one server
    // per node.
    QList<int> out;
    // The scenario lists its applications through QPointers, which turn null when an application
    // is deleted, so each is checked before use. One without a source has no node to report and is
    // passed over.
    for (const QPointer<SAbstractLink> &application : scenario->applicationLinks())
        if (application && application->propertyType() == QLatin1String("HTTPD-SINGLEHOST") && application->source())
            out.append(application->source()->id());
    std::sort(out.begin(), out.end());
    return out;
}

// Reads index 0 from the element, not from the page. An empty result means that the element holds
// no value, or an empty one.
QString storedValue(SAbstractComponent *component, const char *key)
{
    QString value;
    component->getVariable(QLatin1String(key), 0, value);
    return value;
}

// Adds a hierarchy below the root that already holds the given AS id, so that the id counts as
// taken when another one is checked. Messages name the hierarchy by id(), which the tests read
// back instead of assuming a number.
SHierarchy *hierarchyWithAs(S3DVisualizerScenario *scenario, int as)
{
    auto *hierarchy = new SHierarchy(-1, scenario, scenario->rootHierarchy());
    scenario->addHierarchy(hierarchy);
    hierarchy->setPropertyType(QStringLiteral("SrvHierarchy"));
    hierarchy->setAsNumber(uint(as));
    return hierarchy;
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function and around
// each of its data rows. A row thus gets a scenario of its own, while the catalogue and the
// registry's dialogs live on through the whole run.
class TestApplyRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // ---- core slots ----
    void emptyApplyRenewsTitle();
    void timeOutOfRangeIsTakenBack_data();
    void timeOutOfRangeIsTakenBack();
    void faultEndingBeforeItStarts_data();
    void faultEndingBeforeItStarts();
    void cornersTakenBackInPairs_data();
    void cornersTakenBackInPairs();
    void badChannelNameStopsApply();
    void missingAntennaModelWritesNothing();

    // ---- address slots ----
    void multicastGroup_data();
    void multicastGroup();
    void multicastBroadcastOfReachedNetwork();
    void addressValidators_data();
    void addressValidators();
    void interfaceAddressRules_data();
    void interfaceAddressRules();
    void ipv6Membership();
    void ipv6InterfaceAddressText_data();
    void ipv6InterfaceAddressText();
    void duplicateRules();
    void refusedApplyKeepsUsedAddresses();
    void sameNewAddressTwiceInOneApply();
    void rejectedMaskTakesAddressAlong();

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
    // The directory and the catalogue files in it are removed when the test object is destroyed,
    // so they are there for the whole run.
    QTemporaryDir m_home;
    // A headless view: only a shown scenario takes the modified mark.
    QWidget m_view;
    // Set by init() for each test and row. It is not cleared in cleanup(), so its value means
    // nothing between closeAll() and the next init().
    S3DVisualizerScenario *m_scenario = nullptr;
    // Elements a test makes without adding them to the scenario. cleanup() deletes them; an
    // element that was added to the scenario must not be listed here as well, or it would have two
    // owners.
    QList<QObject *> m_owned;
};

// KELIO_HOME is set first so that the lookups that follow can go to the temporary directory, and
// all catalogue files are written before the load. A page whose file is written later would not be
// part of what is loaded here.
void TestApplyRules::initTestCase()
{
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kRulesMaster);
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeCoreCatalogue(settings);
    writeAddressCatalogue(settings);
    writeServerCatalogue(settings);
    // The finishing step is called directly after the load, so the catalogue is complete when the
    // first test asks the registry for a dialog.
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
}

// The scenario is new for each test, so its root hierarchy has to be given the view each time. The
// view itself is a member of the test and outlives the scenarios.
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
    // Runs before the scenario is closed, because an application listed here may have a device of
    // that scenario as its source. qDeleteAll() leaves the pointers in the list, so without the
    // clear() below the next cleanup would delete them again.
    qDeleteAll(m_owned);
    m_owned.clear();
    KelioTest::closeAll();
    // Sets the boxes back to attended whatever the test did, so that the mode does not carry over
    // into the next one.
    SMessageBox::setUnattended(false);
}

// ---- core tests ----

namespace {
// The device is not added to the scenario, so the list passed in takes ownership and cleanup()
// deletes it. It starts without values: the page shows the defaults of the RDevice page until
// something is applied.
SNode3D *rulesDevice(QList<QObject *> &owned, int id)
{
    auto *node = new SNode3D(id);
    node->setPropertyType(QStringLiteral("RDevice"));
    owned.append(node);
    return node;
}
} // namespace

// Nothing is edited here. The title is overwritten after setComponent() has run, so a title that
// starts with "Rules Device (" again can only have been set by the Apply itself.
void TestApplyRules::emptyApplyRenewsTitle()
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("RDevice"));
    QVERIFY(dialog);
    SNode3D *node = rulesDevice(m_owned, 4);
    dialog->setComponent(node);
    dialog->setWindowTitle(QStringLiteral("stale"));
    KelioTest::BoxRecorder boxes;
    QVERIFY(dialog->page()->validateForApply());
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY2(dialog->windowTitle().startsWith(QStringLiteral("Rules Device (")), qPrintable(dialog->windowTitle()));
}

// TIMER allows 1MS to 10S, and both limits belong to the range. 500US is 0.5 ms and so below the
// minimum; "3" without a unit counts as three seconds and is accepted.
void TestApplyRules::timeOutOfRangeIsTakenBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("below min") << "500US" << false;
    QTest::newRow("negative") << "-1S" << false;
    QTest::newRow("above max") << "11S" << false;
    QTest::newRow("at min") << "1MS" << true;
    QTest::newRow("at max") << "10S" << true;
    QTest::newRow("no unit is seconds") << "3" << true;
}

void TestApplyRules::timeOutOfRangeIsTakenBack()
{
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("RDevice"));
    SNode3D *node = rulesDevice(m_owned, 4);
    dialog->setComponent(node);
    // An edit with nothing wrong in it goes along, to show that a refused TIMER does not hold back
    // the other changes.
    edit(dialog, "NUM", QStringLiteral("8"));
    edit(dialog, "TIMER", value);
    KelioTest::BoxRecorder boxes;
    // A refused Time only loses its own change: Apply goes on.
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(stored(node, "NUM"), QStringLiteral("8"));
    if (accepted) {
        QVERIFY(boxes.boxes().isEmpty());
        // An accepted value is stored as it was typed: "3" stays "3" and does not become "3S".
        QCOMPARE(stored(node, "TIMER"), value);
    } else {
        QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Invalid value for Timer field.")});
        // The node had no TIMER before, so a value taken back leaves nothing stored, and the page
        // falls back to the catalogue default 1S.
        QCOMPARE(stored(node, "TIMER"), QString());
        QCOMPARE(variableOf(dialog, "TIMER")->value(), QStringLiteral("1S"));
    }
}

// Times are compared by length and not by their digits. 1M is 60 seconds and ends up after an end
// of 30S although 1 is less than 30, and a start of 30S is fine with an own end of 100S although
// "100S" sorts before "30S" as text. An end equal to the start is accepted.
void TestApplyRules::faultEndingBeforeItStarts_data()
{
    // Empty: not changed (the fault's own value, else the default: start
    // 10S, end 20S). The fault may hold an END-TIME of its own.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("ownEnd");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("start after the default end") << "30S" << "" << "" << false;
    QTest::newRow("end before the default start") << "" << "5S" << "" << false;
    QTest::newRow("both, in order") << "30S" << "40S" << "" << true;
    QTest::newRow("other units") << "1M" << "30S" << "" << false;
    QTest::newRow("ends as it starts") << "20S" << "20S" << "" << true;
    QTest::newRow("own end later") << "30S" << "" << "100S" << true;
    QTest::newRow("own end earlier") << "30S" << "" << "25S" << false;
}

void TestApplyRules::faultEndingBeforeItStarts()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, ownEnd);
    QFETCH(bool, accepted);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("RFault"));
    QVERIFY(dialog);
    auto *fault = new SFaults;
    fault->setPropertyType(QStringLiteral("RFault"));
    m_owned.append(fault);
    // Stored before setComponent(), so the fault already has its own end when the page loads it.
    // It then counts in place of the default 20S: with a start of 30S, an own end of 25S is
    // refused and one of 100S is accepted.
    if (!ownEnd.isEmpty())
        fault->addVariable(QStringLiteral("END-TIME"), ownEnd, 0);
    dialog->setComponent(fault);
    // An empty column must not become an edit, since a pending empty text is not the same as no
    // change. Leaving it out is what makes the rule look at the fault's own value or the default.
    if (!start.isEmpty())
        edit(dialog, "START-TIME", start);
    if (!end.isEmpty())
        edit(dialog, "END-TIME", end);
    KelioTest::BoxRecorder boxes;
    // Unlike a Time outside its range, this conflict stops the Apply, and neither of the two times
    // is written.
    QCOMPARE(dialog->page()->validateForApply(), accepted);
    QCOMPARE(boxTexts(boxes),
             accepted ? QStringList()
                      : QStringList{QStringLiteral(
                            "Invalid value for End Time field: the fault would end before its Start Time.")});
    QCOMPARE(stored(fault, "START-TIME"), accepted ? start : QString());
    // The condition covers both halves: the new end is expected only if Apply passed and an end
    // was typed. In the other cases the fault keeps its own END-TIME, or has none when the column
    // is empty.
    QCOMPARE(stored(fault, "END-TIME"), accepted && !end.isEmpty() ? end : ownEnd);
}

// The crossed rows swap the default corners, which puts the south west corner at the north east.
// That is refused for LATLONALT only; under CARTESIAN the same pair is written without a box.
void TestApplyRules::cornersTakenBackInPairs_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("southWest");
    QTest::addColumn<QString>("northEast");
    QTest::addColumn<bool>("written");
    QTest::newRow("crossed, lat/lon") << "LATLONALT" << "(35, -119)" << "(34, -120)" << false;
    QTest::newRow("crossed, cartesian") << "CARTESIAN" << "(35, -119)" << "(34, -120)" << true;
    QTest::newRow("in order, lat/lon") << "LATLONALT" << "(34, -120)" << "(35, -119)" << true;
}

void TestApplyRules::cornersTakenBackInPairs()
{
    QFETCH(QString, system);
    QFETCH(QString, southWest);
    QFETCH(QString, northEast);
    QFETCH(bool, written);
    SConfigGlobal *level = m_scenario->configGlobal();
    // Set before the page is filled and the corners are edited, because the same two corners are
    // judged differently under the two systems.
    level->setVariable(new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), system, 0));
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
    QVERIFY(dialog);
    dialog->setComponent(level);
    edit(dialog, "DESCRIPTION", QStringLiteral("hills"));
    edit(dialog, "TERRAIN-SOUTH-WEST-CORNER", southWest);
    edit(dialog, "TERRAIN-NORTH-EAST-CORNER", northEast);
    KelioTest::BoxRecorder boxes;
    // Passes in all rows. A refused pair loses its own two changes, and the description recorded
    // before it is still written.
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(stored(level, "DESCRIPTION"), QStringLiteral("hills"));
    if (written) {
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(stored(level, "TERRAIN-SOUTH-WEST-CORNER"), southWest);
        QCOMPARE(stored(level, "TERRAIN-NORTH-EAST-CORNER"), northEast);
    } else {
        // One box for the pair, not one for each corner.
        QCOMPARE(boxTexts(boxes),
                 QStringList{QStringLiteral("The NE corner of the terrain must be to the northeast of the SW corner.")});
        // Compared with "not the typed value" because the scenario's own settings may already hold
        // corners, so the stored text need not be empty.
        QVERIFY(stored(level, "TERRAIN-SOUTH-WEST-CORNER") != southWest);
        QVERIFY(stored(level, "TERRAIN-NORTH-EAST-CORNER") != northEast);
        // Both corners have left the pending list and the description has been written, so nothing
        // is left for a later Apply. The page may report that as a null list or as an empty one,
        // and both are accepted.
        QVERIFY(!dialog->page()->pendingEntries(level) || dialog->page()->pendingEntries(level)->isEmpty());
    }
}

void TestApplyRules::badChannelNameStopsApply()
{
    SConfigGlobal *level = m_scenario->configGlobal();
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
    dialog->setComponent(level);
    edit(dialog, "DESCRIPTION", QStringLiteral("hills"));
    // Bypasses edit(), which would look for a variable whose array index is 2. The variable is
    // taken by its key alone and the index sits only in the entry, as a value from the Array
    // Editor would have it.
    dialog->valueChanged(variableOf(dialog, "PROPAGATION-CHANNEL-NAME"),
                         new SModVariableEntry(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("bad name"), 2));
    KelioTest::BoxRecorder boxes;
    QVERIFY(!dialog->page()->validateForApply());
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.boxes().first().text.startsWith(QStringLiteral("Invalid Channel Name.")));
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    // The Array Editor points at the offending index; nothing is written and
    // the entries stay pending for the user to correct.
    QVERIFY(SSDArrayPropertyEditor::existingInstance());
    // Row 2 is the index carried by the refused entry.
    QCOMPARE(SSDArrayPropertyEditor::existingInstance()->indexList()->currentRow(), 2);
    QCOMPARE(stored(level, "DESCRIPTION"), QString());
    // The description was fine, but a refusal of this kind holds back the whole Apply, so its edit
    // is still waiting and not stored.
    QCOMPARE(dialog->page()->pendingValue(level, QStringLiteral("DESCRIPTION"), 0), QStringLiteral("hills"));
}

void TestApplyRules::missingAntennaModelWritesNothing()
{
    m_scenario->antennaModelHandler()->addModel(new SAntennaModel);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("RDevice"));
    SNode3D *node = rulesDevice(m_owned, 6);
    dialog->setComponent(node);
    edit(dialog, "NUM", QStringLiteral("8"));
    // Asks for an antenna model while ANTENNA-MODEL is empty both on the node and in the
    // catalogue, so a required value is missing. The catalogue default of this switch is NO, which
    // is why the other device tests are not affected.
    edit(dialog, "DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY", QStringLiteral("Yes"));
    KelioTest::BoxRecorder boxes;
    QVERIFY(!dialog->page()->validateForApply());
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Input value required for Antenna Model field.")});
    // The number was valid, yet it is not written either: a missing model stops the Apply before
    // anything reaches the node.
    QCOMPARE(stored(node, "NUM"), QString());

    // A pending model counts: the next Apply writes everything.
    edit(dialog, "ANTENNA-MODEL", QStringLiteral("omni"));
    // Only the model was edited since the refusal. NUM is stored below without a second edit,
    // which shows that the refused Apply left it pending.
    boxes.clear();
    QVERIFY(dialog->page()->validateForApply());
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(stored(node, "NUM"), QStringLiteral("8"));
    QCOMPARE(stored(node, "ANTENNA-MODEL"), QStringLiteral("omni"));
}

// ---- address tests ----

void TestApplyRules::multicastGroup_data()
{
    // "kept" is what the field holds after the check; the rows with a message expect it to be
    // empty because the test clears the last valid value first. "message" is empty for an accepted
    // address.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("message");
    const QString v4 = QStringLiteral("Invalid IPv4 Multicast Group address!");
    const QString v6 = QStringLiteral("Invalid IPv6 Multicast Group address!");
    QTest::newRow("multicast") << "239.1.2.3" << "239.1.2.3" << "";
    QTest::newRow("trimmed") << " 224.0.0.5 " << "224.0.0.5" << "";
    QTest::newRow("all ones") << "255.255.255.255" << "255.255.255.255" << "";
    QTest::newRow("above the range") << "240.0.0.1" << "" << v4;
    QTest::newRow("three parts padded") << "1.2.3" << "" << v4;
    QTest::newRow("two parts padded") << "224.5" << "" << v4;
    QTest::newRow("five parts") << "224.1.2.3.4" << "" << v4;
    QTest::newRow("empty part") << "224..1.2" << "" << v4;
    QTest::newRow("part above 255") << "224.1.2.256" << "" << v4;
    QTest::newRow("sign") << "224.+1.2.3" << "" << v4;
    QTest::newRow("no dot no colon") << "224" << "" << "Invalid Multicast Group address!";
    // Accepted IPv6 groups are kept written out, in lower case and with four digits per group:
    // FF15::A:B becomes ff15, five groups of 0000, then 000a and 000b. The digit after "ff" has to
    // mark the group as transient, so ff1e and ff15 pass while ff02, with a 0 there, is refused.
    QTest::newRow("ipv6 transient") << "ff1e::1" << "ff1e:0000:0000:0000:0000:0000:0000:0001" << "";
    QTest::newRow("ipv6 upper case") << "FF15::A:B" << "ff15:0000:0000:0000:0000:0000:000a:000b" << "";
    QTest::newRow("ipv6 permanent") << "ff02::1" << "" << v6;
    QTest::newRow("ipv6 unicast") << "2001:db8::1" << "" << v6;
    QTest::newRow("ipv6 unreadable") << "ff1e:zz::1" << "" << v6;
    QTest::newRow("ipv6 overlong") << "ff1e:" + QString(200, QLatin1Char('1')) << "" << v6;
}

void TestApplyRules::multicastGroup()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    SSDPropertyDialog *dialog = addressDialog("AMcast");
    QVERIFY(dialog);
    // A multicast application has a source but no single destination, hence the null. The device
    // belongs to the scenario, while the application is deleted through m_owned.
    auto *application = new SApplicationLink(KelioTest::addDevice(m_scenario), nullptr, QString());
    application->setPropertyType(QStringLiteral("AMcast"));
    m_owned.append(application);
    dialog->setComponent(application);
    SVariable *group = variableOf(dialog, "MULTICAST-GROUP-ADDRESS");
    QVERIFY(group);
    // A refused text is replaced by the last valid value. The dialog may have been used by the row
    // before, so the value is cleared to make the expected result the same for each row.
    group->setLastValidValue(QString());
    KelioTest::BoxRecorder boxes;
    // As the editor does: the typed text is reported, then checked.
    edit(dialog, "MULTICAST-GROUP-ADDRESS", typed);
    // The edit above has already put the typed text into the pending changes. The check then has
    // to bring the shown value and the pending one into line, which is what the last comparison of
    // this test looks at.
    group->setValue(typed);
    group->validateValue();
    QCOMPARE(group->value(), kept);
    QCOMPARE(boxTexts(boxes), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    // The last valid value moves on only when a text is accepted; a refused one leaves it as it
    // was, here empty.
    QCOMPARE(group->lastValidValue(), message.isEmpty() ? kept : QString());
    // What Apply would write follows the kept value, not the typed text.
    QVERIFY(group->editor());
    QCOMPARE(dialog->page()->pendingValue(application, QStringLiteral("MULTICAST-GROUP-ADDRESS"), 0), kept);
}

void TestApplyRules::multicastBroadcastOfReachedNetwork()
{
    // The source's first link goes to a subnet that has no network yet: it
    // is passed over; its second reaches a subnet with one.
    SNode3D *source = KelioTest::addDevice(m_scenario);
    // Made without a network and linked by hand. The check below makes sure that adding the link
    // did not give it one, or the test would no longer cover a link that has to be passed over.
    SSubnet3D *bare = addWiredSubnet(m_scenario, false);
    auto *bareLink = new SLink3D(source, bare, SComponentKind::NoLink);
    m_scenario->addLink(bareLink, false);
    QVERIFY(!bare->subnetAddress());
    SSubnet3D *subnet = addWiredSubnet(m_scenario);
    QVERIFY(KelioTest::joinWithLink(m_scenario, source, subnet));
    SSubnetAddress *network = subnet->subnetAddress();
    QVERIFY(network);
    const quint32 broadcast = ipv4Value(network->ipv4Address()) | ~ipv4Value(network->mask());

    auto *application = new SApplicationLink(source, nullptr, QString());
    application->setPropertyType(QStringLiteral("AMcast"));
    m_owned.append(application);
    SSDPropertyDialog *dialog = addressDialog("AMcast");
    dialog->setComponent(application);
    SVariable *group = variableOf(dialog, "MULTICAST-GROUP-ADDRESS");
    KelioTest::BoxRecorder boxes;
    group->setLastValidValue(QStringLiteral("225.0.0.9"));
    group->setValue(ipv4Text(broadcast));
    group->validateValue();
    QCOMPARE(group->value(), ipv4Text(broadcast));
    QVERIFY(boxes.boxes().isEmpty());

    // The network address itself, and the broadcast of a network the source
    // does not reach, are no group.
    for (const quint32 other : {broadcast & ipv4Value(network->mask()), broadcast + 256}) {
        boxes.clear();
        group->setValue(ipv4Text(other));
        group->validateValue();
        QCOMPARE(group->value(), ipv4Text(broadcast));
        QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Invalid IPv4 Multicast Group address!")});
    }
}

void TestApplyRules::addressValidators_data()
{
    // "stored" is put on the element first and "pending" is the list under check, both as
    // KEY=value. "left" is the number of pending entries that must still be in the list
    // afterwards: a validator takes out what it refuses, and a rule may take a related entry
    // along.
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("left");
    const QString switchBack = QStringLiteral("Invalid IpV6 Address, switching back to previous value.");
    const QString badMask = QStringLiteral("Error: Invalid IPv4 Subnet Mask.");
    const QString crowded =
        QStringLiteral("Error: Invalid IPv4 Subnet Mask. Existing nodes are more than the specified subnet mask.");
    const QStringList net{QStringLiteral("SUBNET-IP-ADDRESS=$NET"), QStringLiteral("IP-SUBNET-MASK=255.255.255.0")};
    using L = QStringList;

    QTest::newRow("v6 global /64") << "subnet" << "v6subnet" << L{}
                                   << L{"SUBNET-IP-V6-ADDRESS=2000:1::", "subnet-ip-v6-prefix-length=64"} << "" << 2;
    // The address is taken out and the prefix length stays, so one of the two entries is left. The
    // row before has the same address with a length of 64 and keeps both.
    QTest::newRow("v6 global /48") << "subnet" << "v6subnet" << L{}
                                   << L{"SUBNET-IP-V6-ADDRESS=2000:1::", "SUBNET-IP-V6-PREFIX-LENGTH=48"} << switchBack
                                   << 1;
    QTest::newRow("v6 stored prefix on a link")
        << "link" << "v6subnet" << L{"SUBNET-IP-V6-PREFIX-LENGTH=48"} << L{"IPV6-ADDRESS=2000:1::"} << switchBack << 0;
    // Neither the element nor the list has a prefix length, so the rule has to work with its
    // default.
    QTest::newRow("v6 default prefix") << "subnet" << "v6subnet" << L{} << L{"SUBNET-IP-V6-ADDRESS=1000::"} << "" << 1;
    QTest::newRow("v6 zero network") << "subnet" << "v6subnet" << L{} << L{"SUBNET-IP-V6-ADDRESS=::"}
                                     << "Invalid IPv6 address format." << 0;
    QTest::newRow("v6 no colon")
        << "subnet" << "v6subnet" << L{} << L{"SUBNET-IP-V6-ADDRESS=192.168.1.0"}
        << "Invalid IPv6 address format, address is not containing any colon in the address." << 0;
    // Builds 42 groups where an IPv6 address has eight. The text must end in the ordinary refusal
    // and must not let an exception out of the validator.
    QTest::newRow("v6 text the reader throws on")
        << "subnet" << "v6subnet" << L{} << L{"SUBNET-IP-V6-ADDRESS=2000:" + QString("0:").repeated(40) + "1"}
        << switchBack << 0;
    // IPv4 text in an IPv6 field passes here because this check leaves interfaces alone; they have
    // rules of their own.
    QTest::newRow("v6 link address of an interface")
        << "interface" << "v6subnet" << L{} << L{"IPV6-ADDRESS=192.168.1.0"} << "" << 1;

    QTest::newRow("v4 multicast") << "subnet" << "v4" << net << L{"SUBNET-IP-ADDRESS=224.1.0.0"}
                                  << "Invalid IpV4 Address: Address specified falls under Multicast address range." << 0;
    QTest::newRow("v4 top of multicast")
        << "subnet" << "v4" << net << L{"SUBNET-IP-ADDRESS=239.255.255.0"}
        << "Invalid IpV4 Address: Address specified falls under Multicast address range." << 0;
    QTest::newRow("v4 above multicast") << "subnet" << "v4" << net << L{"SUBNET-IP-ADDRESS=240.0.0.0"} << "" << 1;
    QTest::newRow("v4 loopback on a link")
        << "link" << "v4" << L{} << L{"IP-ADDRESS=127.0.0.0"}
        << "Invalid IPv4 Address: Address specified falls under Loopback address range." << 0;
    QTest::newRow("v4 mask with a hole") << "subnet" << "v4" << net << L{"IP-SUBNET-MASK=255.255.0.255"} << badMask << 0;
    QTest::newRow("v4 mask zero takes the address too")
        << "subnet" << "v4" << net << L{"SUBNET-IP-ADDRESS=190.0.200.0", "IP-SUBNET-MASK=0.0.0.0"} << badMask << 0;
    QTest::newRow("v4 mask of one host") << "subnet" << "v4" << net << L{"IP-SUBNET-MASK=255.255.255.255"} << crowded
                                         << 0;
    QTest::newRow("v4 mask too narrow for the ends")
        << "subnet" << "v4" << net << L{"IP-SUBNET-MASK=255.255.255.252"} << crowded << 0;
    QTest::newRow("v4 mask wide enough") << "subnet" << "v4" << net << L{"IP-SUBNET-MASK=255.255.255.248"} << "" << 1;
    // With a stored mask of all ones there are no host bits, so any address equals its own
    // broadcast address.
    QTest::newRow("v4 everything broadcast")
        << "subnet" << "v4" << L{"SUBNET-IP-ADDRESS=$NET", "IP-SUBNET-MASK=255.255.255.255"}
        << L{"SUBNET-IP-ADDRESS=190.0.200.0"}
        << "Invalid IPv4 Address: Address specified falls under broadcast address range." << 0;
    QTest::newRow("v4 mask wider than the address")
        << "subnet" << "v4" << L{"SUBNET-IP-ADDRESS=190.0.1.0", "IP-SUBNET-MASK=255.255.255.0"}
        << L{"IP-SUBNET-MASK=255.255.0.0"}
        << "Error: Invalid IPv4 subnet mask. Host bits for subnet mask can't be greater than network address host bits."
        << 0;
    QTest::newRow("v4 address narrower than the mask")
        << "subnet" << "v4" << L{"IP-SUBNET-MASK=255.255.0.0"} << L{"SUBNET-IP-ADDRESS=190.0.1.0"}
        << "Error: Invalid IPv4 subnet address. Host bits for subnet address can't be smaller than subnet mask host "
           "bits."
        << 0;
    QTest::newRow("v4 no mask anywhere") << "subnet" << "v4" << L{} << L{"SUBNET-IP-ADDRESS=190.0.200.0"} << "" << 1;

    QTest::newRow("v6 multicast") << "subnet" << "v6" << L{} << L{"SUBNET-IP-V6-ADDRESS=ff02::1"}
                                  << "Invalid IPv6 Address: Address specified falls under Multicast address range." << 0;
    // Together with the next row this shows that loopback is recognised by its value: "::1" and
    // "0:0:0:0:0:0:0:1" get the same refusal.
    QTest::newRow("v6 loopback") << "subnet" << "v6" << L{} << L{"SUBNET-IP-V6-ADDRESS=::1"}
                                 << "Invalid IPv6 Address: Address specified falls under Loopback address range." << 0;
    QTest::newRow("v6 loopback written out")
        << "link" << "v6" << L{} << L{"IPV6-ADDRESS=0:0:0:0:0:0:0:1"}
        << "Invalid IPv6 Address: Address specified falls under Loopback address range." << 0;
    QTest::newRow("v6 plain") << "subnet" << "v6" << L{} << L{"SUBNET-IP-V6-ADDRESS=2000:5::"} << "" << 1;
    // A multicast address passes here for the same reason as above: this validator covers subnets
    // and links, not interfaces.
    QTest::newRow("v6 interface not examined") << "interface" << "v6" << L{} << L{"IPV6-ADDRESS=ff02::1"} << "" << 1;
}

void TestApplyRules::addressValidators()
{
    QFETCH(QString, element);
    QFETCH(QString, check);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, pending);
    QFETCH(QString, message);
    QFETCH(int, left);
    // A subnet with two devices on it: its network has four link ends.
    SSubnet3D *subnet = addWiredSubnet(m_scenario);
    SInterface *interface = joinNewDevice(m_scenario, subnet);
    QVERIFY(interface && joinNewDevice(m_scenario, subnet));
    // Two devices joined directly, so that the scenario has a link between devices besides the
    // ones to the subnet.
    SNode3D *a = KelioTest::addDevice(m_scenario);
    QVERIFY(KelioTest::joinWithLink(m_scenario, a, KelioTest::addDevice(m_scenario)));
    SAbstractComponent *target = subnet;
    // Relies on the direct link being the newest one. A further link added after it would become
    // the target instead.
    if (element == QLatin1String("link"))
        target = m_scenario->links().last();
    else if (element == QLatin1String("interface"))
        target = interface;
    // Makes sure that the row tests the kind of element it names, because the validators behave
    // differently by type.
    QCOMPARE(target->type(), element == QLatin1String("link") ? SComponentKind::Link
                             : element == QLatin1String("interface") ? SComponentKind::Interface
                                                                      : SComponentKind::WiredSubnet);
    // Read before the stored values go onto the element, so $NET means the network that was
    // assigned to the subnet.
    const QString network = subnet->subnetAddress()->ipv4Address();
    QCOMPARE(subnet->subnetAddress()->mask(), QStringLiteral("255.255.255.0"));
    for (SModVariableEntry *entry : entriesOf(stored, network)) {
        // Only keyword and value are used here, so the entry can be deleted straight away.
        target->addVariable(entry->keyword, entry->value);
        delete entry;
    }

    QList<SModVariableEntry *> list = entriesOf(pending, network);
    // The validators get "list" by reference and take entries out of it. This copy still knows all
    // of them, so each is deleted once at the end, whether it was refused or not. A validator that
    // deleted an entry itself would break this.
    const QList<SModVariableEntry *> all = list;
    KelioTest::BoxRecorder boxes;
    bool passed = false;
    if (check == QLatin1String("v6subnet"))
        passed = validateIpv6SubnetChange(target, list);
    else if (check == QLatin1String("v4"))
        passed = validateIpv4AddressChange(target, list, nullptr);
    else
        passed = validateIpv6AddressChange(target, list);
    QCOMPARE(passed, message.isEmpty());
    QCOMPARE(boxTexts(boxes), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(int(list.size()), left);
    qDeleteAll(all);
}

void TestApplyRules::interfaceAddressRules_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Not a valid Interface Address.");
    const QString outside = QStringLiteral("Address does not belongs to a valid subnet.");
    // $N stands for the first three groups of the subnet's network.
    QTest::newRow("network address") << "255.255.255.0" << "$N.0" << invalid;
    QTest::newRow("broadcast passes") << "255.255.255.0" << "$N.255" << "";
    QTest::newRow("host") << "255.255.255.0" << "$N.77" << "";
    QTest::newRow("no dotted text") << "255.255.255.0" << "node-7" << invalid;
    QTest::newRow("short text") << "255.255.255.0" << "10.1.2" << invalid;
    QTest::newRow("outside, fourth part 0") << "255.255.255.0" << "10.0.0.0" << invalid;
    QTest::newRow("outside, broadcast") << "255.255.255.0" << "10.0.0.255" << outside;
    // A /16 network holds hosts whose last group is 0.
    QTest::newRow("/16 host ending in 0") << "255.255.0.0" << "$A.7.0" << "";
    // Which addresses end in the network itself depends on the mask: under /16 only $A.0.0 is
    // refused, while a last part of 0 on its own, as in $A.7.0, is an ordinary host.
    QTest::newRow("/16 network address") << "255.255.0.0" << "$A.0.0" << invalid;
    QTest::newRow("/16 other third group") << "255.255.0.0" << "$A.200.9" << "";
}

void TestApplyRules::interfaceAddressRules()
{
    QFETCH(QString, mask);
    QFETCH(QString, value);
    QFETCH(QString, message);
    SSubnet3D *subnet = addWiredSubnet(m_scenario);
    SInterface *interface = joinNewDevice(m_scenario, subnet);
    QVERIFY(interface);
    SSubnetAddress *network = subnet->subnetAddress();
    // The subnet comes with a network of its own, which the /24 rows use unchanged. For /16 both
    // mask and address are replaced, so $A stands for 10.77 and "$A.7.0" becomes 10.77.7.0.
    if (mask != network->mask()) {
        // A /16 network starts on a /16 boundary.
        network->setMask(mask);
        network->setIpv4Address(QStringLiteral("10.77.0.0"));
    }
    const QString networkText = network->ipv4Address();
    value.replace(QLatin1String("$N"), networkText.section(QLatin1Char('.'), 0, 2));
    value.replace(QLatin1String("$A"), networkText.section(QLatin1Char('.'), 0, 1));
    // Taken after the network was changed, so it is the address the interface has at the moment of
    // the edit.
    const QString before = interface->ipv4Address();

    SSDPropertyDialog *dialog = addressDialog("AInterface");
    dialog->setComponent(interface);
    KelioTest::BoxRecorder boxes;
    edit(dialog, "IP-ADDRESS", value);
    QCOMPARE(dialog->page()->validateForApply(), message.isEmpty());
    QCOMPARE(boxTexts(boxes), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(interface->ipv4Address(), message.isEmpty() ? value : before);
    // After a refusal the page shows the interface's address again and not the refused text.
    QCOMPARE(variableOf(dialog, "IP-ADDRESS")->value(), message.isEmpty() ? value : before);
}

void TestApplyRules::ipv6Membership()
{
    SSubnet3D *subnet = addWiredSubnet(m_scenario);
    SInterface *interface = joinNewDevice(m_scenario, subnet);
    QVERIFY(interface);
    SSubnetAddress *network = subnet->subnetAddress();
    // The fourth group is 1. Without a prefix length set, the first four groups decide:
    // 2000:0:0:1::5 belongs to the subnet and 2000:0:0:2::5 does not.
    network->setIpv6Address(QStringLiteral("2000:0:0:1:0:0:0:0"));
    SSDPropertyDialog *dialog = addressDialog("AInterface");
    KelioTest::BoxRecorder boxes;
    const QString outside = QStringLiteral("Address does not belongs to a valid subnet.");
    // Loads the interface again and clears the boxes before each attempt, so a value or a message
    // from the attempt before does not mix with the next.
    auto apply = [&](const QString &value) {
        dialog->setComponent(interface);
        boxes.clear();
        edit(dialog, "IPV6-ADDRESS", value);
        return dialog->page()->validateForApply();
    };
    QVERIFY(apply(QStringLiteral("2000:0:0:1::5")));
    QCOMPARE(interface->ipv6Address(), QStringLiteral("2000:0:0:1::5"));
    QVERIFY(!apply(QStringLiteral("2000:0:0:2::5")));
    QCOMPARE(boxTexts(boxes), QStringList{outside});
    // Under a /48 prefix the fourth group is the host's.
    network->setPrefixLength(QStringLiteral("48"));
    QVERIFY(apply(QStringLiteral("2000:0:0:2::5")));
    // Three groups are compared now. 2000:0:0 matches whatever follows in the fourth group, while
    // 2000:0:1 differs in the third.
    QVERIFY(!apply(QStringLiteral("2000:0:1:2::5")));
    QCOMPARE(boxTexts(boxes), QStringList{outside});
}

void TestApplyRules::ipv6InterfaceAddressText_data()
{
    // The value in the "IPv4 only" row is the one that passes under dual stack, so the protocol
    // alone is the reason for its refusal.
    QTest::addColumn<QString>("protocol"); // the node's; empty: none set
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Invalid value for IPv6 Address field.");
    QTest::newRow("two gaps") << "" << "zz::1::2" << invalid;
    QTest::newRow("two gaps, hex only") << "" << "2000::1::2" << invalid;
    QTest::newRow("not hex") << "" << "2000:0:0:1::zz" << invalid;
    QTest::newRow("no colon") << "" << "2000" << invalid;
    QTest::newRow("IPv4 only") << "IPv4" << "2000:0:0:1::5"
                               << "Invalid value for IPv6 Address field: the interface's network protocol is IPv4, "
                                  "which has no IPv6 address.";
    QTest::newRow("dual stack") << "DUAL-IP" << "2000:0:0:1::5" << "";
    QTest::newRow("IPv6") << "IPv6" << "2000:0:0:1::6" << "";
}

// An interface's IPv6 address that the file could not hold is refused at
// Apply, naming the field; the interface keeps the address it had.
void TestApplyRules::ipv6InterfaceAddressText()
{
    QFETCH(QString, protocol);
    QFETCH(QString, value);
    QFETCH(QString, message);
    SSubnet3D *subnet = addWiredSubnet(m_scenario);
    SNode3D *device = nullptr;
    SInterface *interface = joinNewDevice(m_scenario, subnet, &device);
    QVERIFY(interface);
    subnet->subnetAddress()->setIpv6Address(QStringLiteral("2000:0:0:1:0:0:0:0"));
    // The protocol is set on the device and not on the interface: the rule has to look it up on
    // the node that the interface belongs to.
    if (!protocol.isEmpty())
        device->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), protocol, 0));
    const QString before = interface->ipv6Address();
    SSDPropertyDialog *dialog = addressDialog("AInterface");
    dialog->setComponent(interface);
    KelioTest::BoxRecorder boxes;
    edit(dialog, "IPV6-ADDRESS", value);
    QCOMPARE(dialog->page()->validateForApply(), message.isEmpty());
    QCOMPARE(boxTexts(boxes), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(interface->ipv6Address(), message.isEmpty() ? value : before);
}

void TestApplyRules::duplicateRules()
{
    // Two subnets are needed, since a subnet may keep its own network address but must not take
    // that of another one.
    SSubnet3D *subnet = addWiredSubnet(m_scenario);
    SSubnet3D *other = addWiredSubnet(m_scenario);
    SInterface *first = joinNewDevice(m_scenario, subnet);
    SInterface *second = joinNewDevice(m_scenario, subnet);
    SNode3D *device = nullptr;
    QVERIFY(first && second && joinNewDevice(m_scenario, other, &device));
    const QString duplicate = QStringLiteral("Duplicate address not allowed.");
    KelioTest::BoxRecorder boxes;

    SSDPropertyDialog *interfaces = addressDialog("AInterface");
    interfaces->setComponent(first);
    edit(interfaces, "IP-ADDRESS", second->ipv4Address());
    QVERIFY(!interfaces->page()->validateForApply());
    QCOMPARE(boxTexts(boxes), QStringList{duplicate});

    // Away and back to its own address before Apply.
    boxes.clear();
    // An address counts as a duplicate only if somebody else holds it. The second of the two edits
    // brings back the interface's own, which is in the table of used addresses and must still pass
    // and stay there.
    const QString own = first->ipv4Address();
    interfaces->setComponent(first);
    edit(interfaces, "IP-ADDRESS", second->ipv4Address().section(QLatin1Char('.'), 0, 2) + QStringLiteral(".99"));
    edit(interfaces, "IP-ADDRESS", own);
    QVERIFY(interfaces->page()->validateForApply());
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(first->ipv4Address(), own);
    QVERIFY(m_scenario->subnetAddressManager()->usedAddresses().contains(own));

    // A subnet keeps its own network; another subnet's is taken.
    SSDPropertyDialog *subnets = addressDialog("ASubnet");
    subnets->setComponent(subnet);
    edit(subnets, "SUBNET-IP-ADDRESS", subnet->subnetAddress()->ipv4Address());
    QVERIFY(subnets->page()->validateForApply());
    QVERIFY(boxes.boxes().isEmpty());
    subnets->setComponent(subnet);
    const QString before = subnet->subnetAddress()->ipv4Address();
    // Refused as taken, and the subnet keeps the network it had.
    edit(subnets, "SUBNET-IP-ADDRESS", other->subnetAddress()->ipv4Address());
    QVERIFY(!subnets->page()->validateForApply());
    QCOMPARE(boxTexts(boxes), QStringList{duplicate});
    QCOMPARE(subnet->subnetAddress()->ipv4Address(), before);

    // Two "::" in a subnet's IPv6 network.
    for (const QString &text : {QStringLiteral("2001::1::5"), QStringLiteral("2001:::5")}) {
        // "2001:::5" is the second text: three colons in a row hold the double colon at two
        // overlapping places and get the same message as two separate ones.
        boxes.clear();
        subnets->setComponent(subnet);
        edit(subnets, "SUBNET-IP-V6-ADDRESS", text);
        QVERIFY(!subnets->page()->validateForApply());
        QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral(
                                      "Invalid IPv6 Address, address should not contain more that one double colon ('::').")});
    }

    // A device's own IP-ADDRESS is none of these rules' business.
    boxes.clear();
    // The device gets a page with an IP-ADDRESS of its own. The value edited below is already used
    // by an interface, yet it passes, since the duplicate rule looks at subnets, links and
    // interfaces and not at devices.
    device->setPropertyType(QStringLiteral("ADevice"));
    SSDPropertyDialog *devices = addressDialog("ADevice");
    devices->setComponent(device);
    edit(devices, "IP-ADDRESS", first->ipv4Address());
    QVERIFY(devices->page()->validateForApply());
    QVERIFY(boxes.boxes().isEmpty());
}

void TestApplyRules::refusedApplyKeepsUsedAddresses()
{
    SSubnet3D *subnet = addWiredSubnet(m_scenario);
    SInterface *first = joinNewDevice(m_scenario, subnet);
    SInterface *second = joinNewDevice(m_scenario, subnet);
    QVERIFY(first && second);
    // A reference, so the later contains() calls see the table as it is at that moment. "before"
    // is a copy and keeps the old state for comparison.
    const SUsedAddressSet &used = m_scenario->subnetAddressManager()->usedAddresses();
    const QString old = first->ipv4Address();
    const QString fresh = old.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".99");
    const QStringList before = sortedUsed(m_scenario);
    QVERIFY(used.contains(old) && !used.contains(fresh));

    // The new IPv4 address passes its rules; the IPv6 one, another
    // interface's, stops Apply afterwards.
    SSDPropertyDialog *dialog = addressDialog("AInterface");
    dialog->setComponent(first);
    KelioTest::BoxRecorder boxes;
    edit(dialog, "IP-ADDRESS", fresh);
    edit(dialog, "IPV6-ADDRESS", second->ipv6Address());
    QVERIFY(!dialog->page()->validateForApply());
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Duplicate address not allowed.")});
    // The new IPv4 address had already passed when the IPv6 one failed. The table must look as if
    // nothing had been tried, or the unused address would stay reserved and the old one might be
    // given away.
    QCOMPARE(sortedUsed(m_scenario), before);
    QCOMPARE(first->ipv4Address(), old);

    // Applied, the old address leaves the table and the new one is in it.
    QVERIFY(dialog->page()->validateForApply());
    // The second Apply passes without any new edit: the refusal took the IPv6 entry out and left
    // the IPv4 one pending.
    QCOMPARE(first->ipv4Address(), fresh);
    QVERIFY(used.contains(fresh) && !used.contains(old));
    // One address went and one came, so the number in use is unchanged.
    QCOMPARE(sortedUsed(m_scenario).size(), before.size());
}

void TestApplyRules::sameNewAddressTwiceInOneApply()
{
    SSubnet3D *subnet = addWiredSubnet(m_scenario);
    SInterface *first = joinNewDevice(m_scenario, subnet);
    SInterface *second = joinNewDevice(m_scenario, subnet);
    QVERIFY(first && second);
    const QString fresh = first->ipv4Address().section(QLatin1Char('.'), 0, 2) + QStringLiteral(".99");
    const QStringList before = sortedUsed(m_scenario);
    SSDPropertyDialog *dialog = addressDialog("AInterface");
    dialog->setComponent(first);
    // The second interface's edit, recorded on the same page as a
    // sub-element's would be.
    SVariable *variable = variableOf(dialog, "IP-ADDRESS");
    // The page files an edit under the component that the variable points to at that moment.
    // Pointing it at the second interface for one edit and then back gives two components with a
    // pending change each, which the size check confirms.
    variable->setComponent(second);
    edit(dialog, "IP-ADDRESS", fresh);
    variable->setComponent(first);
    edit(dialog, "IP-ADDRESS", fresh);
    QCOMPARE(dialog->page()->pendingComponents().size(), 2);
    KelioTest::BoxRecorder boxes;
    // The address is free in the table when Apply starts. The duplicate can only be found by
    // comparing the pending changes with each other, so an address accepted for one element must
    // count as taken for the next.
    QVERIFY(!dialog->page()->validateForApply());
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Duplicate address not allowed.")});
    QVERIFY(first->ipv4Address() != fresh && second->ipv4Address() != fresh);
    // The address that was accepted first has been released again with the refusal.
    QCOMPARE(sortedUsed(m_scenario), before);
}

void TestApplyRules::rejectedMaskTakesAddressAlong()
{
    SSubnet3D *subnet = addWiredSubnet(m_scenario);
    QVERIFY(joinNewDevice(m_scenario, subnet));
    // Reads from this subnet and hides the file's helper of the same name inside this test.
    auto stored = [subnet](const char *keyword) {
        QString value;
        subnet->getVariable(QLatin1String(keyword), 0, value);
        return value;
    };
    const QString address = stored("SUBNET-IP-ADDRESS");
    const QString mask = stored("IP-SUBNET-MASK");
    SSDPropertyDialog *dialog = addressDialog("ASubnet");
    dialog->setComponent(subnet);
    // This address would be accepted alone. It is refused because the mask edited with it has a
    // hole, and the two are taken back together.
    edit(dialog, "SUBNET-IP-ADDRESS", QStringLiteral("190.0.200.0"));
    edit(dialog, "IP-SUBNET-MASK", QStringLiteral("255.255.0.255"));
    KelioTest::BoxRecorder boxes;
    // The walk reaches the mask after the refusal took it with the address.
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Error: Invalid IPv4 Subnet Mask.")});
    QCOMPARE(stored("SUBNET-IP-ADDRESS"), address);
    QCOMPARE(stored("IP-SUBNET-MASK"), mask);
    // The page shows the stored mask again. A refused mask does not stop the Apply, but it leaves
    // no pending entry behind that a later Apply could write.
    QCOMPARE(variableOf(dialog, "IP-SUBNET-MASK")->value(), mask);
    QVERIFY(!dialog->page()->pendingEntries(subnet) || dialog->page()->pendingEntries(subnet)->isEmpty());
}

// ---- server tests ----

void TestApplyRules::serverListApply_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QList<int>>("servers");

    // The text has two places: %1 for the reasons, each of which brings its own leading comma, and
    // %2 for the corrected list. Both are filled by one arg() call.
    const QString report = QStringLiteral("SrvApp Application %1 in scenario configuration for 'Servers' parameter. "
                                          "This has been auto corrected with value [%2].");
    // Commas and spaces both separate entries, and the list is stored expanded with single spaces:
    // "1 thru 4, 7" becomes "1 2 3 4 7". A range that runs backwards is not counted down; only its
    // two ends remain, in ascending order.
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
    // A different text from the rows above: an id without a node is found by the check of the list
    // itself, before the kinds of the remaining nodes are looked at.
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
    // The corrected list has to be the same in three places: stored on the application, shown on
    // the page, and turned into one HTTP server on each named node.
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
    // Gives the application a list to fall back to. It is set directly on the element, so no
    // server is created for node 3.
    application->addVariable(QStringLiteral("LIST-OF-SERVERS"), QStringLiteral("3"));
    SSDPropertyDialog *dialog = serverDialog("SrvApp");
    dialog->setComponent(application);
    KelioTest::BoxRecorder recorder;
    edit(dialog, "LIST-OF-SERVERS", list);
    // Recorded as a change although it equals the default, so the test can see below that it was
    // written while the list was not.
    edit(dialog, "CONDITIONS", QStringLiteral("[Optional]"));
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(boxTexts(recorder), boxes);
    // Taken back: the element keeps its list, the page shows it again, and
    // the other change is still written.
    QCOMPARE(storedValue(application, "LIST-OF-SERVERS"), QStringLiteral("3"));
    QCOMPARE(variableOf(dialog, "LIST-OF-SERVERS")->value(), QStringLiteral("3"));
    QCOMPARE(storedValue(application, "CONDITIONS"), QStringLiteral("[Optional]"));
    // Servers follow a list that is written. This one was taken back, so not even the restored "3"
    // leads to a server.
    QVERIFY(httpServerNodes(m_scenario).isEmpty());
}

void TestApplyRules::serverListShownIsCorrected_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");

    // Each entry but the first falls out for another reason: 50 has no node, 20 is a switch and 9
    // is the application's own id. All three are reported in one line, and 2 remains.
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
    // Both values go straight onto the element, past the rules of Apply, as they might come from a
    // scenario that was loaded. The correction then happens when the page is filled.
    application->addVariable(QStringLiteral("LIST-OF-SERVERS"), stored);
    application->addVariable(QStringLiteral("SRV-MODE"), QStringLiteral("MEDIUM"));
    S3DGui *gui = SVisualizerApp::instance()->gui();
    QVERIFY(gui);
    // The log is shared by all tests of the run, so only the messages after this position belong
    // to this one.
    const qsizetype before = gui->errorLogMessages().size();
    KelioTest::BoxRecorder recorder;
    SSDPropertyDialog *dialog = serverDialog("SrvApp");
    dialog->setComponent(application);
    // Corrections made while a page is filled go to the log. A box is for what the user does, so
    // none may appear here.
    QVERIFY(recorder.boxes().isEmpty());
    QCOMPARE(variableOf(dialog, "LIST-OF-SERVERS")->value(), shown);
    const QStringList messages = gui->errorLogMessages().mid(before);
    QCOMPARE(messages, logged.isEmpty() ? QStringList() : QStringList{logged});
    // A selection outside its options shows the default; nothing is stored.
    QCOMPARE(variableOf(dialog, "SRV-MODE")->value(), QStringLiteral("FAST"));
    // Showing a corrected list does not change the application; it would take an Apply to store
    // it.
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
    // The empty condition makes the Apply fail although the list is valid. If servers were set up
    // while the list is being checked, nodes 2 and 3 would have one now.
    edit(dialog, "CONDITIONS", QString());
    QVERIFY(!dialog->page()->validateForApply());
    QVERIFY(httpServerNodes(m_scenario).isEmpty());
    QVERIFY(storedValue(application, "LIST-OF-SERVERS").isEmpty());

    // Cancel.
    dialog->setComponent(application);
    edit(dialog, "LIST-OF-SERVERS", QStringLiteral("2 3"));
    // Cancel drops the pending list, which must not leave servers behind either.
    dialog->slotCancelButtonClicked();
    QVERIFY(httpServerNodes(m_scenario).isEmpty());

    // Apply: one server per node, also when applied twice; a server that
    // exists already is named by its node again.
    for (int round = 0; round < 2; ++round) {
        // The second round applies the same list to a scenario that already has the servers. They
        // have to be found again by their node, or httpServerNodes() would return {2, 2, 3, 3}.
        dialog->setComponent(application);
        edit(dialog, "LIST-OF-SERVERS", QStringLiteral("2 3"));
        QVERIFY(dialog->page()->validateForApply());
        QCOMPARE(httpServerNodes(m_scenario), (QList<int>{2, 3}));
    }
    // A server's SOURCE holds the id of the node it runs on, checked after the second round to
    // show that it was kept or written again.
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
    // Called directly, without a pending edit or an Apply. The range would cover 200003 - 2 + 1 =
    // 200002 ids, more than the 100000 that the log message names.
    page->ensureServerApplications(QStringLiteral("2 thru 200003, 4"));
    // Reported once and not expanded; the ends and the other entries count.
    QCOMPARE(gui->errorLogMessages().size() - before, 1);
    QVERIFY(gui->errorLogMessages().last().startsWith(QStringLiteral("<b>Error:</b> ")));
    QVERIFY(gui->errorLogMessages().last().contains(QStringLiteral("100000")));
    // Node 2 is an end of the range and 4 is an entry of its own. The other end, 200003, has no
    // node and so yields no server.
    QCOMPARE(httpServerNodes(m_scenario), (QList<int>{2, 4}));
}

void TestApplyRules::asCorrections_data()
{
    // The edited hierarchy holds 40 and another one 41. Its own id is no duplicate, and "abc" is
    // left alone at this stage; refusing a text that is no number is a later step of Apply, tested
    // in asNonNumberRefused().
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
    // The list is built by hand and handed to the correction directly. The method changes the
    // value inside the entry and does not delete it, so the test does, after copying the result.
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
    // Which id is chosen is not fixed, so the test only asks for a positive one that neither
    // hierarchy holds.
    QVERIFY(ok && id > 0 && id != 40 && id != 41);
    QCOMPARE(boxTexts(recorder), QStringList{warning.arg(edited->id()).arg(id)});
    QCOMPARE(recorder.boxes().first().icon, QMessageBox::Warning);
    // The page has to show the corrected id as well, otherwise it would differ from the value that
    // gets written.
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
    // The three hierarchies are edited as one group: the single edit below is meant for each of
    // them.
    dialog->setComponents({group.at(0), group.at(1), group.at(2)});
    KelioTest::BoxRecorder recorder;
    // The id 4 belongs to the hierarchy outside the group, so even the first member cannot have
    // it.
    edit(dialog, "AS", QStringLiteral("4"));
    QVERIFY(dialog->page()->validateForApply());
    // Each member meets the id taken, by the one outside or by a member
    // written before it, and gets a new one of its own.
    QCOMPARE(recorder.boxes().size(), 3);
    // Starts with the id held outside and grows with each member, so a number given out twice is
    // found wherever it occurs.
    QSet<int> ids{outside->asNumber()};
    for (int i = 0; i < group.size(); ++i) {
        const int as = group.at(i)->asNumber();
        QVERIFY(as > 0);
        QVERIFY(!ids.contains(as));
        ids.insert(as);
        // The boxes come in the order of the group, each naming the hierarchy and the id it
        // received.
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
    // The Apply itself passes: the text is dropped with a message, the hierarchy keeps 3 and the
    // page shows it again.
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
    // One box for the whole group, naming its first member, and not one for each hierarchy. "7x"
    // is refused as a whole and not read as 7.
    QCOMPARE(boxTexts(recorder),
             QStringList{QStringLiteral("AS Id for hierarchy %1 must be a number, 7x is not applied.").arg(single->id())});
    QCOMPARE(single->asNumber(), 3);
    QCOMPARE(second->asNumber(), 5);

    // A text the hierarchy cannot store leaves its id taken: the ids handed
    // out next are neither of the two held.
    single->setVariable(new SModVariableEntry(QStringLiteral("AS"), QStringLiteral("abc"), 0));
    // The number survives a text that was set directly, without the page and its rules.
    QCOMPARE(single->asNumber(), 3);
    // Asked several times, as one call could miss 3 and 5 by chance if the ids are handed out one
    // after another.
    for (int i = 0; i < 3; ++i) {
        const int next = m_scenario->nextFreeAsId();
        QVERIFY(next != 3 && next != 5);
    }
}

// Creates the QApplication that the dialogs and the view need, then runs the slots. The moc output
// has to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestApplyRules)
#include "tst_applyrules.moc"
