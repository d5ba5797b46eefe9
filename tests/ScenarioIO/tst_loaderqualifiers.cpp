/*
 * Checks how the scenario loader reads the qualifier in front of a configuration line and how it
 * then looks up parameters for a device or for the whole scenario. The helper fills a loader's
 * store from string lists, groups the lines, builds the parameter index and derives the address
 * map, in that order, because the lookups depend on both results. The parameter index belongs to a
 * process-wide handler, so it is emptied before each build and again after each test. The
 * remaining tests call static helpers that judge whether a catalogue parameter belongs to a
 * dialog, is hidden or sits in the MAC layer; they need no loader.
 */
#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/LogCapture.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/StoreBuilder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/Elements/SNode3D.h"

#include <QDomDocument>
#include <QtTest>

#include <memory>

namespace {

// A loader whose store holds lines and whose address map is built from them,
// as the load sequence leaves them after its address step.
std::unique_ptr<SFileInputHandler> qualifierTestLoader(const QStringList &lines,
                                                       const QStringList &routerModel = QStringList())
{
    auto loader = std::make_unique<SFileInputHandler>(QStringLiteral("qualifiers.config"));
    // The lines go straight into the store, so the file name given to the loader does not supply
    // them.
    StoreBuilder::fill(loader->nodeInput(), lines);
    if (!routerModel.isEmpty())
        StoreBuilder::fill(loader->nodeInput()->routerModelStore, routerModel);
    // Grouping has to follow both fills, otherwise the router model lines would not be part of
    // what is indexed.
    loader->groupLinesByName();
    // The index is shared through the singleton; without this step, entries of an earlier loader
    // could answer lookups meant for this one.
    SFileIOHandler::instance()->clearParameterIndex();
    loader->buildParameterIndex();
    AddressMapNodeList ids;
    // The loader hands out its address map as const only, so the cast is what lets the test fill
    // it in place.
    AddressMap_Build(loader->nodeInput(), &ids, const_cast<AddressMap *>(&loader->addressMap()));
    return loader;
}

const QStringList qualifierTestNetworks{
    QStringLiteral("SUBNET N8-192.168.1.0 { 1 thru 3 }"),
    QStringLiteral("SUBNET N8-192.168.2.0 { 4, 5 }"),
    QStringLiteral("LINK N2-10.0.0.0 { 1, 4 }"),
};

} // namespace

class TestLoaderQualifiers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and after each data row, so no row sees the index
    // of the row before.
    void cleanup() { SFileIOHandler::instance()->clearParameterIndex(); }

    void qualifiers_data();
    void qualifiers();
    void cachedAnswerKeepsFlagAndNetwork();
    void trimmedInPlace();
    void rangeLimits_data();
    void rangeLimits();
    void paramsWithParticularKey();

    void globalAndDeviceRetrieval_data();
    void globalAndDeviceRetrieval();
    void ipv6RoutingTakesOnlyOfferedProtocols();
    void tooLongKeywordIsACorruptFile();

    void levelExistence();
    void catalogueTests_data();
    void catalogueTests();
};

void TestLoaderQualifiers::qualifiers_data()
{
    QTest::addColumn<QString>("qualifier");
    // The value parseQualifiers returns: 0 for node ids, 1 for whole networks, 2 for single
    // interface addresses.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("items");
    // Expected value of the flag that tells whether the listed interfaces share one network. It
    // stays false for node ids and for plain network qualifiers.
    QTest::addColumn<bool>("sameNetwork");
    QTest::addColumn<QString>("networkText");

    const QStringList none;
    QTest::newRow("node ids and a range") << "1 2 5 thru 7" << 0 << QStringList{"1", "2", "5", "6", "7"} << false << "";
    // A range that runs backwards is not swapped: the start is kept and the end is dropped.
    QTest::newRow("range below its start") << "7 thru 5" << 0 << QStringList{"7"} << false << "";
    QTest::newRow("comma list") << "3,4" << 0 << QStringList{"3", "4"} << false << "";
    // A missing end is treated like a single id, not as an error.
    QTest::newRow("thru without an end") << "5 thru" << 0 << QStringList{"5"} << false << "";
    QTest::newRow("one network") << "N8-192.168.1.0" << 1 << QStringList{"192.168.1.0"} << false << "";
    QTest::newRow("two networks") << "N8-192.168.1.0 N8-192.168.2.0" << 1
                                  << QStringList{"192.168.1.0", "192.168.2.0"} << false << "";
    QTest::newRow("every interface of a network") << "192.168.1.1 thru 192.168.1.3" << 1
                                                  << QStringList{"192.168.1.0"} << true << "192.168.1.0";
    // Two of the three interfaces are not the whole network, so the kind stays 2 and the single
    // addresses are kept.
    QTest::newRow("part of a network") << "192.168.1.1 thru 192.168.1.2" << 2
                                       << QStringList{"192.168.1.1", "192.168.1.2"} << true << "192.168.1.0";
    // With addresses from different networks the flag is false, yet the network text still names
    // the network of the first address.
    QTest::newRow("two networks' interfaces") << "192.168.1.1 192.168.2.1" << 2
                                              << QStringList{"192.168.1.1", "192.168.2.1"} << false << "192.168.1.0";
    // Promotion to a network compares the set of addresses, not their order: .2 before .1 still
    // covers both interfaces of 192.168.2.0.
    QTest::newRow("listed whole network") << "192.168.2.2 192.168.2.1" << 1 << QStringList{"192.168.2.0"} << true
                                          << "192.168.2.0";
    QTest::newRow("short address completed") << "1.2" << 2 << QStringList{"0.0.1.2"} << true << "255.255.255.255";
    // One end has a host-bit prefix and the other has none, so no items come out. The kind is
    // still 2 and the flag true, so a caller has to look at the item list to notice the failure.
    QTest::newRow("mixed host bits") << "192.168.1.1 thru N8-192.168.1.0" << 2 << none << true << "";
    QTest::newRow("one ATM address") << "ICD-1.AID-2.PTP-3:5" << 2 << QStringList{"ICD-1.AID-2.PTP-3:5"} << true << "";
    // Two ATM addresses that differ only after the colon count as one network. Unlike the IPv4
    // case, the items stay the full addresses and the network text stays empty.
    QTest::newRow("two ATM addresses of one network") << "ICD-1.AID-2.PTP-3:5 ICD-1.AID-2.PTP-3:6" << 1
                                                      << QStringList{"ICD-1.AID-2.PTP-3:5", "ICD-1.AID-2.PTP-3:6"}
                                                      << true << "";
}

void TestLoaderQualifiers::qualifiers()
{
    QFETCH(QString, qualifier);
    QFETCH(int, kind);
    QFETCH(QStringList, items);
    QFETCH(bool, sameNetwork);
    QFETCH(QString, networkText);
    auto loader = qualifierTestLoader(qualifierTestNetworks);
    LogCapture log;
    // A named, writable byte array is needed because parseQualifiers trims its argument in place.
    QByteArray text = qualifier.toLatin1();
    QStringList got;
    bool same = false;
    QString network;
    QCOMPARE(loader->parseQualifiers(text, got, &same, &network), kind);
    QCOMPARE(got, items);
    QCOMPARE(same, sameNetwork);
    QCOMPARE(network, networkText);
    // Of all the rows, the one with mixed host bits alone contains both texts, so the error
    // message is checked there.
    if (qualifier.contains(QLatin1String("N8-")) && qualifier.contains(QLatin1String("thru")))
        QCOMPARE(log.texts(), QStringList{QStringLiteral("Error: Interfaces not defined properly.")});
}

void TestLoaderQualifiers::cachedAnswerKeepsFlagAndNetwork()
{
    auto loader = qualifierTestLoader(qualifierTestNetworks);
    QByteArray text("192.168.1.1 192.168.2.1");
    QStringList first;
    // The first call asks for neither flag nor network, yet both must be stored with the cached
    // answer for the second call.
    QCOMPARE(loader->parseQualifiers(text, first), 2);
    // The address map changes under the loader: only the cache can answer.
    const_cast<AddressMap &>(loader->addressMap()) = AddressMap();
    // Fresh outputs make sure that the second answer really delivers its items, instead of showing
    // those left from the first call.
    QStringList second;
    // Starts as the opposite of the expected answer, so a call that forgets to set the flag is
    // caught.
    bool same = true;
    QString network;
    QCOMPARE(loader->parseQualifiers(text, second, &same, &network), 2);
    QCOMPARE(second, first);
    QVERIFY(!same);
    QCOMPARE(network, QStringLiteral("192.168.1.0"));
}

void TestLoaderQualifiers::trimmedInPlace()
{
    auto loader = qualifierTestLoader(qualifierTestNetworks);
    // A plain array cannot be pointed at a later character, so removing the two leading blanks
    // means moving the text to the front and ending it earlier.
    char text[] = "  3 thru 4 \t";
    QStringList items;
    QCOMPARE(loader->parseQualifiers(text, items), 0);
    QCOMPARE(QByteArray(text), QByteArray("3 thru 4"));
    QCOMPARE(items, (QStringList{"3", "4"}));
}

void TestLoaderQualifiers::rangeLimits_data()
{
    QTest::addColumn<QString>("qualifier");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("refused");
    // 1 to 100000 is exactly 100000 ids and is still expanded.
    QTest::newRow("node range at the limit") << "1 thru 100000" << 100000 << false;
    // 0 to 100001 would be 100002 ids. The refusal keeps the start as a single item, hence a count
    // of 1.
    QTest::newRow("node range over the limit") << "0 thru 100001" << 1 << true;
    QTest::newRow("address range over the limit") << "10.0.0.0 thru 10.2.0.0" << 0 << true;
    // The end is the highest 32-bit value. A loop that counts in 32 bits until it passes the end
    // would wrap to zero and never stop; six items show that it ends properly.
    QTest::newRow("address range to the last address") << "255.255.255.250 thru 255.255.255.255" << 6 << false;
}

void TestLoaderQualifiers::rangeLimits()
{
    QFETCH(QString, qualifier);
    QFETCH(int, count);
    QFETCH(bool, refused);
    auto loader = qualifierTestLoader(qualifierTestNetworks);
    LogCapture log;
    QByteArray text = qualifier.toLatin1();
    QStringList items;
    loader->parseQualifiers(text, items);
    QCOMPARE(items.size(), count);
    // The message quotes the qualifier as written, so the user can find the line in the file.
    const QString message = QStringLiteral("Error: Range too large in qualifier '%1'.").arg(qualifier);
    QCOMPARE(log.texts().contains(message), refused);
}

void TestLoaderQualifiers::paramsWithParticularKey()
{
    // The three entries differ in the case of the key and in the last argument. Only the key's
    // exact case decides: b is left out, while c is kept despite its different last argument.
    SModVariableEntry a(QStringLiteral("SWITCH-PORT-MAP"), QStringLiteral("1"), 0);
    SModVariableEntry b(QStringLiteral("switch-port-map"), QStringLiteral("2"), 0);
    SModVariableEntry c(QStringLiteral("SWITCH-PORT-MAP"), QStringLiteral("3"), 1);
    QList<SModVariableEntry *> out;
    // The result holds pointers to the caller's own entries in their input order, so it must not
    // outlive them.
    SFileInputHandler::paramsWithParticularKey({&a, &b, &c}, out, QStringLiteral("SWITCH-PORT-MAP"));
    QCOMPARE(out, (QList<SModVariableEntry *>{&a, &c}));
}

void TestLoaderQualifiers::globalAndDeviceRetrieval_data()
{
    QTest::addColumn<int>("nodeId");    // -1: scenario-wide
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("index");
    // Lets a lookup with an index accept a line that has none.
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::addColumn<ParameterLevel>("level");

    // The store holds QUEUE-WEIGHT without an index and the fallback is allowed, but this key
    // still refuses it.
    QTest::newRow("queue weight never falls back") << 1 << "IP" << "QUEUE-WEIGHT" << 2 << true << false << "" << LevelNone;
    // Same situation as the row above with another key: index 2 is answered by the unindexed
    // QUEUE-SIZE 900.
    QTest::newRow("other keys fall back") << 1 << "IP" << "QUEUE-SIZE" << 2 << true << true << "900" << LevelUnqualified;
    // No line states a protocol for node 1. The answer comes from its IPv4 addresses in the test
    // networks and is reported at node level.
    QTest::newRow("protocol from the address map") << 1 << "IP" << "NETWORK-PROTOCOL" << -1 << false << true << "IP" << LevelNodeId;
    // Node 9 has a NETWORK-PROTOCOL line but is a member of no network, so the lookup fails: the
    // line is not consulted.
    QTest::newRow("protocol never from the line") << 9 << "IP" << "NETWORK-PROTOCOL" << -1 << false << false << "" << LevelNone;
    // Node 3 has only a NODE-ICON line, which stands in for the missing 2D icon.
    QTest::newRow("2D icon from NODE-ICON") << 3 << "IP" << "GUI-NODE-2D-ICON" << -1 << false << true << "three.png" << LevelNodeId;
    QTest::newRow("2D icon itself") << 2 << "IP" << "GUI-NODE-2D-ICON" << -1 << false << true << "two.png" << LevelNodeId;
    // ROUTING-PROTOCOL RIP is present, but an IPv6 device must not pick up the IPv4 setting. The
    // protocol name is given in lower case on purpose.
    QTest::newRow("IPv4 routing on an IPv6 device") << 1 << "ipv6" << "ROUTING-PROTOCOL" << -1 << false << false << "" << LevelNone;
    QTest::newRow("IPv4 routing") << 1 << "IP" << "ROUTING-PROTOCOL" << -1 << false << true << "RIP" << LevelUnqualified;
    // Precedence for HOSTNAME, lowest to highest: the unqualified "any", the router model's
    // "model", then the node's own "two". This row and the next two cover it.
    QTest::newRow("router model beats unqualified") << 1 << "IP" << "HOSTNAME" << -1 << false << true << "model" << LevelRouterModel;
    QTest::newRow("node qualifier beats router model") << 2 << "IP" << "HOSTNAME" << -1 << false << true << "two" << LevelNodeId;
    QTest::newRow("router model at scenario level") << -1 << "IP" << "HOSTNAME" << -1 << false << true << "model" << LevelRouterModel;
    // The only 2D icon line is qualified with node 2, so a scenario-wide lookup must not see it.
    QTest::newRow("scenario level ignores qualified") << -1 << "IP" << "GUI-NODE-2D-ICON" << -1 << false << false << "" << LevelNone;
}

void TestLoaderQualifiers::globalAndDeviceRetrieval()
{
    QFETCH(int, nodeId);
    QFETCH(QString, protocol);
    QFETCH(QString, keyword);
    QFETCH(int, index);
    QFETCH(bool, fallback);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QFETCH(ParameterLevel, level);
    QStringList lines = qualifierTestNetworks;
    lines << QStringLiteral("QUEUE-WEIGHT 0.5") << QStringLiteral("QUEUE-SIZE 900")
          << QStringLiteral("[9] NETWORK-PROTOCOL IP") << QStringLiteral("[3] NODE-ICON three.png")
          << QStringLiteral("[2] GUI-NODE-2D-ICON two.png") << QStringLiteral("ROUTING-PROTOCOL RIP")
          << QStringLiteral("HOSTNAME any") << QStringLiteral("[2] HOSTNAME two");
    auto loader = qualifierTestLoader(lines, {QStringLiteral("HOSTNAME model")});
    // A marker value: after a failed lookup it must still be there, which shows that the output is
    // written on success alone.
    QString got = QStringLiteral("untouched");
    int gotLevel = LevelNone;
    bool result = false;
    if (nodeId < 0) {
        result = loader->retriveParameterForGlobalLevel(keyword, index, got, nullptr, gotLevel, fallback);
    } else {
        SNode3D device(nodeId);
        device.setNetworkProtocol(protocol);
        result = loader->retriveParameterForDeviceLevel(&device, keyword, index, got, nullptr, gotLevel, fallback);
    }
    QCOMPARE(result, found);
    QCOMPARE(got, found ? value : QStringLiteral("untouched"));
    QCOMPARE(gotLevel, int(level));
}

// The store has only ROUTING-PROTOCOL, while the lookup asks for ROUTING-PROTOCOL-IPv6. The
// general line may answer, but if a variable is passed, its options decide which protocols are
// acceptable.
void TestLoaderQualifiers::ipv6RoutingTakesOnlyOfferedProtocols()
{
    SVariable variable;
    for (const char *offered : {"RIPng", "OSPFv3"}) {
        auto *option = new SVariableOption;
        option->value = QLatin1String(offered);
        variable.addOption(option);
    }

    // BELLMANFORD is not among the options; "ripng" differs from the offered RIPng in case alone
    // and must be accepted.
    for (const QString &routing : {QStringLiteral("BELLMANFORD"), QStringLiteral("ripng")}) {
        QStringList lines = qualifierTestNetworks;
        lines << QStringLiteral("ROUTING-PROTOCOL ") + routing;
        auto loader = qualifierTestLoader(lines);
        SNode3D device(1);
        QString value;
        // A start value other than LevelNone proves that a refused lookup resets the level itself.
        int level = 7;
        const bool offered = routing == QLatin1String("ripng");
        QCOMPARE(loader->retriveParameterForDeviceLevel(&device, QStringLiteral("ROUTING-PROTOCOL-IPv6"), -1, value,
                                                        &variable, level, false),
                 offered);
        QCOMPARE(level, int(offered ? LevelUnqualified : LevelNone));
        // Without a variable any protocol is taken over.
        level = LevelNone;
        QVERIFY(loader->retriveParameterForDeviceLevel(&device, QStringLiteral("ROUTING-PROTOCOL-IPv6"), -1, value,
                                                       nullptr, level, false));
        // The value keeps the file's spelling and is not replaced by the option's, so "ripng"
        // stays in lower case.
        QCOMPARE(value, routing);
    }
    QVERIFY(!SFileInputHandler::isValueAvaiableInOptions(nullptr, QStringLiteral("RIPng")));
}

void TestLoaderQualifiers::tooLongKeywordIsACorruptFile()
{
    auto loader = qualifierTestLoader(qualifierTestNetworks);
    LogCapture log;
    QString value;
    int level = LevelNone;
    // -1 stands for "nothing was thrown", so a missing exception fails the comparison below.
    int code = -1;
    try {
        loader->retriveParameterForGlobalLevel(QString(2048, QLatin1Char('K')), -1, value, nullptr, level, false);
    } catch (const SFileIOException &e) {
        code = e.code();
    }
    QCOMPARE(code, int(SFileIOException::CorruptFile));
    // The boundary from the other side: 2047 characters are an ordinary unknown keyword and simply
    // not found, one more raises CorruptFile.
    QString fits(2047, QLatin1Char('K'));
    QVERIFY(!loader->retriveParameterForGlobalLevel(fits, -1, value, nullptr, level, false));
}

void TestLoaderQualifiers::levelExistence()
{
    // Two built dialogs; "Subnet" holds a parameter the device dialog lacks.
    auto build = [](const QString &key, const QString &xml) {
        auto document = std::make_unique<QDomDocument>();
        // QVERIFY leaves the enclosing function with a plain return, here just the lambda. It also
        // means that the lambda has to return void.
        QVERIFY(document->setContent(xml));
        SPropertyDialogRegistry::instance()->createPropertyDialog(key, document.get());
    };
    build(QStringLiteral("Device"),
          QStringLiteral("<root><category name=\"Device\" propertytype=\"Device\">"
                         "<variable key=\"HOSTNAME\" type=\"Text\" name=\"Host\" default=\"h\"/>"
                         "<variable key=\"ROUTING\" type=\"Selection\" name=\"Routing\" default=\"A\">"
                         "<option value=\"A\" name=\"A\"/></variable>"
                         "</category></root>"));
    build(QStringLiteral("Subnet"),
          QStringLiteral("<root><category name=\"Subnet\" propertytype=\"Subnet\">"
                         "<variable key=\"HOSTNAME\" type=\"Text\" name=\"Host\" default=\"h\"/>"
                         "<variable key=\"SUBNET-ONLY\" type=\"Text\" name=\"Only\" default=\"s\"/>"
                         "</category></root>"));
    // Confirms that the dialog was really built, since a missing dialog would make several of the
    // negative checks below pass for the wrong reason.
    QVERIFY(SPropertyDialogRegistry::instance()->getVariables(QStringLiteral("Device"), QStringLiteral("ROUTING")));

    // Catalogue elements as the parameters carry them: nested under an
    // option (no key) of an enclosing keyed parameter.
    QDomDocument catalogue;
    QVERIFY(catalogue.setContent(QStringLiteral(
        "<root><category name=\"c\"><subcategory name=\"s\">"
        "<variable key=\"ROUTING\"><option value=\"A\"><variable key=\"NESTED\"/></option></variable>"
        "<variable key=\"LOOSE\"/><variable key=\"SUBNET-ONLY\"/><variable key=\"HOSTNAME\"/>"
        "</subcategory></category></root>")));
    // Finds the catalogue node by its key; an unknown key gives a null node.
    auto element = [&catalogue](const char *key) {
        const QDomNodeList list = catalogue.elementsByTagName(QStringLiteral("variable"));
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).toElement().attribute(QStringLiteral("key")) == QLatin1String(key))
                return list.at(i);
        }
        return QDomNode();
    };
    const QString device = QStringLiteral("Device");
    // The device dialog has no NESTED, but the search climbs over the option, which has no key, to
    // ROUTING, which the dialog does have.
    QVERIFY(SFileInputHandler::parameterExistsAtThisLevel(device, QStringLiteral("NESTED"), element("NESTED")));
    // LOOSE is not in the dialog and has no keyed parameter around it, so climbing finds nothing.
    QVERIFY(!SFileInputHandler::parameterExistsAtThisLevel(device, QStringLiteral("LOOSE"), element("LOOSE")));
    QVERIFY(!SFileInputHandler::parameterExistsAtThisLevel(QStringLiteral("NotBuilt"), QStringLiteral("HOSTNAME"),
                                                           element("HOSTNAME")));
    // Dialog names are matched with their case: "device" does not find "Device".
    QVERIFY(!SFileInputHandler::parameterExistsAtThisLevel(QStringLiteral("device"), QStringLiteral("HOSTNAME"),
                                                           element("HOSTNAME")));
    // HOSTNAME is in both dialogs and therefore not unique to one level, while SUBNET-ONLY is in
    // one.
    QVERIFY(!SFileInputHandler::parameterExistsAtThisAndOnlyAtThisLevel(QStringLiteral("HOSTNAME"), element("HOSTNAME")));
    QVERIFY(SFileInputHandler::parameterExistsAtThisAndOnlyAtThisLevel(QStringLiteral("SUBNET-ONLY"),
                                                                       element("SUBNET-ONLY")));
}

void TestLoaderQualifiers::catalogueTests_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("invisible");
    QTest::addColumn<bool>("macLayer");
    const QString invisible = QStringLiteral("<root><variable key=\"P\" invisible=\"Device,Switch\"/></root>");
    QTest::newRow("listed key") << invisible << "Device" << true << false;
    QTest::newRow("key in another case") << invisible << "device" << true << false;
    // The key is searched as plain text inside the attribute, not compared with list entries, so
    // "witch" matches within "Switch".
    QTest::newRow("contained key") << invisible << "witch" << true << false;
    QTest::newRow("unlisted key") << invisible << "Interface" << false << false;
    QTest::newRow("no attribute") << "<root><variable key=\"P\"/></root>" << "Device" << false << false;
    // An empty key is contained in every text, so an empty attribute has to be ruled out before
    // the search.
    QTest::newRow("empty attribute") << "<root><variable key=\"P\" invisible=\"\"/></root>" << "" << false << false;
    // The search for the MAC layer goes up through more than the direct parent, and it ignores
    // case in both the tag and its name.
    QTest::newRow("deep under Mac Layer") << "<root><SUBCATEGORY name=\"mac layer\"><option><variable key=\"P\"/>"
                                             "</option></SUBCATEGORY></root>"
                                          << "Device" << false << true;
    // The right name is not enough: the ancestor must be a subcategory, not a category.
    QTest::newRow("Mac Layer on another tag") << "<root><category name=\"Mac Layer\"><variable key=\"P\"/></category>"
                                                 "</root>"
                                              << "Device" << false << false;
}

void TestLoaderQualifiers::catalogueTests()
{
    QFETCH(QString, xml);
    QFETCH(QString, key);
    QFETCH(bool, invisible);
    QFETCH(bool, macLayer);
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    SVariable variable;
    variable.setDescription(document.elementsByTagName(QStringLiteral("variable")).at(0));
    QCOMPARE(SFileInputHandler::isInvisibility(&variable, key), invisible);
    QCOMPARE(SFileInputHandler::isMacLayerParameter(&variable), macLayer);
    // A missing variable is a valid question with the answer false.
    QVERIFY(!SFileInputHandler::isMacLayerParameter(nullptr));
}

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without that the Q_OBJECT members would be undefined at link time.
QTEST_MAIN(TestLoaderQualifiers)
#include "tst_loaderqualifiers.moc"
