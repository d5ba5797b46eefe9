// The dynamic selection editor: the choices each kind of element gives, the
// antenna model list and the values a chosen model hands its dependents.

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomComboDynamicPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SAntennaModelHandler.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDomDocument>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

struct Report
{
    QString key;
    QString value;
};

class RecordingContainer : public SSDAbstractPropEditorWidgetContainer
{
public:
    void valueChanged(SVariable *, SModVariableEntry *entry) override
    {
        // The entry arrives with its ownership, so its texts are copied before it is deleted; the
        // reports must not hold the pointer.
        reports.append({entry->keyword, entry->value});
        delete entry;
    }
    QList<Report> reports;
};

// Shows what it is given, as a dependent's editor would.
class ShowingEditor : public SSDAbstractCustomWidgetPropEditor
{
public:
    // Takes the value without reporting it, so what reaches the container in these tests comes
    // from the editor under test.
    void setValue(const QString &value) override { shown = value; }
    void setEditorFocus() override {}
    QString shown;
};

std::unique_ptr<SVariable> variableOf(const QString &key, const QString &attributes = QString())
{
    QDomDocument document;
    // Key and attributes are filled in by one arg() call, so a percent sign in the key cannot be
    // taken for the second place marker.
    document.setContent(
        QStringLiteral("<variable key=\"%1\" name=\"N\" type=\"SelectionDynamic\" %2/>").arg(key, attributes));
    auto variable = std::make_unique<SVariable>();
    variable->setDescription(document.documentElement());
    variable->setName(QStringLiteral("N"));
    return variable;
}

void setParameter(SAbstractComponent *element, const QString &key, const QString &value)
{
    element->setVariable(new SModVariableEntry(key, value, 0));
}

// The model is handed to the antenna model handler by the callers. Without a gain the parameter is
// not stored at all, rather than stored empty.
SAntennaModel *modelNamed(const QString &name, const QString &gain = QString())
{
    auto *model = new SAntennaModel;
    setParameter(model, QStringLiteral("ANTENNA-MODEL-NAME"), name);
    if (!gain.isEmpty())
        setParameter(model, QStringLiteral("ANTENNA-GAIN"), gain);
    return model;
}

} // namespace

class TestDynamicSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void applicationEnds_data();
    void applicationEnds();
    void linkAddressesAreWhole();
    void subnetMembers();
    void absentValueSelectsFirstEntry();

    void antennaModels();
    void chosenModelFillsDependents();
    void modelWithoutDependentsReportsOnlyItself();

    void factoryRow();

private:
    std::unique_ptr<SSDCustomComboDynamicPropEditor> bound(SVariable *variable, SAbstractComponent *component);

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Opened by init() and closed after each test by cleanup(), so pointers to its devices, links
    // and subnets are good for one test only.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Shared by all tests, which is why init() empties it.
    RecordingContainer m_container;
};

void TestDynamicSelection::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Loaded once for all tests. chosenModelFillsDependents needs it: the efficiency of 0.8
    // expected there is a default from the catalogue.
    KelioTest::loadCatalogueWithoutSimulator();
}

void TestDynamicSelection::init()
{
    m_scenario = KelioTest::openScenario();
    m_container.reports.clear();
}

void TestDynamicSelection::cleanup()
{
    KelioTest::closeAll();
}

std::unique_ptr<SSDCustomComboDynamicPropEditor> TestDynamicSelection::bound(SVariable *variable,
                                                                             SAbstractComponent *component)
{
    // The choices depend on the component, so it is set before the variable is given to the
    // editor. The container comes before that as well, so a report made while the list is filled
    // would be seen. The variable keeps a plain pointer to the editor; the caller owns it.
    variable->setComponent(component);
    auto editor = std::make_unique<SSDCustomComboDynamicPropEditor>();
    editor->setContainer(&m_container);
    editor->setVariable(variable);
    variable->setEditor(editor.get());
    return editor;
}

void TestDynamicSelection::applicationEnds_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("value");
    // "@" stands for the end device's id, "#" for its interface address.
    QTest::addColumn<QStringList>("expected");

    // DUAL-IP offers both loopback addresses, IPv4 first. The value is already one of them, so it
    // is not added on top.
    QTest::newRow("dual-IP loopback, 127.0.0.1 not repeated")
        << "DESTINATION" << true << "DUAL-IP" << "127.0.0.1" << QStringList{"127.0.0.1", "::1", "@", "#"};
    QTest::newRow("IPv6 loopback") << "DESTINATION" << true << "IPv6" << "" << QStringList{"::1", "@", "#"};
    QTest::newRow("IPv4 loopback keeps another address first")
        << "DESTINATION" << true << "" << "10.0.0.9" << QStringList{"10.0.0.9", "127.0.0.1", "@", "#"};
    QTest::newRow("destination in small letters") << "destination" << true << "" << ""
                                                   << QStringList{"127.0.0.1", "@", "#"};
    QTest::newRow("a loopback's source has no loopback entries") << "SOURCE" << true << "" << ""
                                                                 << QStringList{"@", "#"};
    QTest::newRow("other keyword lists nothing") << "START-TIME" << false << "" << "" << QStringList{};
    QTest::newRow("plain source") << "SOURCE" << false << "" << "" << QStringList{"@", "#"};
}

void TestDynamicSelection::applicationEnds()
{
    QFETCH(QString, key);
    QFETCH(bool, loopback);
    QFETCH(QString, protocol);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);

    // The end device has an interface per link: one numbered with the
    // loopback address, one unnumbered.
    SNode3D *device = KelioTest::addDevice(m_scenario);
    SNode3D *other = KelioTest::addDevice(m_scenario);
    QVERIFY(KelioTest::joinWithLink(m_scenario, device, other));
    QVERIFY(KelioTest::joinWithLink(m_scenario, device, KelioTest::addDevice(m_scenario)));
    if (!protocol.isEmpty())
        setParameter(device, QStringLiteral("NETWORK-PROTOCOL"), protocol);
    QList<SInterface *> interfaces;
    device->collectInterfaces(interfaces);
    QCOMPARE(interfaces.size(), 2);
    SInterface *interface = interfaces.at(0);
    // Equal to the loopback entry, so the rows with a loopback destination show whether the
    // address is listed twice.
    interface->setAddress(QStringLiteral("127.0.0.1"));
    SInterface *unnumbered = interfaces.at(1);
    unnumbered->setAddress(QStringLiteral("10.9.9.9"));
    setParameter(unnumbered, QStringLiteral("UNNUMBERED"), QStringLiteral("YES"));
    SApplicationLink application(device, loopback ? device : other, QString());
    QCOMPARE(application.isLoopback(), loopback);

    auto variable = variableOf(key);
    // The value is set before bound(), since the list is filled there.
    variable->setValue(value);
    auto editor = bound(variable.get(), &application);
    QStringList resolved;
    // Ids and address texts are known only once the scenario has given them out, so the rows carry
    // marks that are resolved here, in order.
    for (const QString &entry : std::as_const(expected)) {
        if (entry == QLatin1String("@")) {
            resolved.append(QString::number(device->id()));
        } else if (entry == QLatin1String("#")) {
            // The device's numbered interfaces, each address part once: one
            // equal to a loopback entry is not listed again.
            for (const QString &part : interface->addressText().split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!resolved.contains(part.trimmed()))
                    resolved.append(part.trimmed());
        } else {
            resolved.append(entry);
        }
    }
    // The order is compared too: value, loopback addresses, device id, interface addresses.
    QCOMPARE(editor->choices(), resolved);
    QVERIFY(!editor->choices().contains(QStringLiteral("10.9.9.9")));
    // Filling the list reports nothing.
    QVERIFY(m_container.reports.isEmpty());
}

void TestDynamicSelection::linkAddressesAreWhole()
{
    SNode3D *a = KelioTest::addDevice(m_scenario);
    SNode3D *b = KelioTest::addDevice(m_scenario);
    QVERIFY(KelioTest::joinWithLink(m_scenario, a, b));
    // The link just made is the last one in the device's list.
    SLink3D *link = a->links().constLast();
    QVERIFY(link->sourceInterface() && link->destinationInterface());
    for (SInterface *end : {link->sourceInterface(), link->destinationInterface()}) {
        setParameter(end, QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("DUAL-IP"));
        // The node id makes the two addresses differ, 2001:db8::3 for node 3 for example, so
        // swapped ends cannot go unnoticed.
        end->setIpv6Address(QStringLiteral("2001:db8::%1").arg(end->nodeId()));
    }
    auto variable = variableOf(QStringLiteral("NEXT-HOP"));
    auto editor = bound(variable.get(), link);
    const QStringList choices = editor->choices();
    // The source comes before the destination. An application's choices are cut at the commas of
    // addressText(); a link's entries are not.
    QCOMPARE(choices, (QStringList{link->sourceInterface()->addressText(), link->destinationInterface()->addressText()}));
    // Each entry holds both addresses of its interface.
    QVERIFY2(choices.first().contains(QLatin1String(", ")), qPrintable(choices.first()));
}

void TestDynamicSelection::subnetMembers()
{
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, m_scenario->rootHierarchy());
    m_scenario->subnetAddressManager()->assignPointAddress(subnet);
    m_scenario->addSubnet(subnet);
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        SNode3D *device = KelioTest::addDevice(m_scenario);
        QVERIFY(KelioTest::joinWithLink(m_scenario, device, subnet));
        ids.append(device->id());
    }
    // Sorted as numbers before they become text: 9 comes before 10, which text order would turn
    // round. The editor must list the members the same way.
    std::sort(ids.begin(), ids.end());
    auto variable = variableOf(QStringLiteral("MEMBER"));
    auto editor = bound(variable.get(), subnet);
    QStringList expected;
    for (int id : ids)
        expected.append(QString::number(id));
    QCOMPARE(editor->choices(), expected);
}

void TestDynamicSelection::absentValueSelectsFirstEntry()
{
    SNode3D *device = KelioTest::addDevice(m_scenario);
    SApplicationLink application(device, device, QString());
    auto variable = variableOf(QStringLiteral("DESTINATION"));
    auto editor = bound(variable.get(), &application);
    editor->setValue(QStringLiteral("192.0.2.200"));
    // A value that is set later is not added to the list as one present at binding is; the first
    // entry is selected instead.
    QCOMPARE(editor->comboBox()->currentIndex(), 0);
    // A value in the list is selected and kept, case-sensitively.
    editor->setValue(QString::number(device->id()));
    QCOMPARE(editor->comboBox()->currentText(), QString::number(device->id()));
    QCOMPARE(editor->currentValue(), QString::number(device->id()));
    QVERIFY(m_container.reports.isEmpty());
    // A user's choice is reported.
    editor->comboBox()->setCurrentIndex(0);
    // setCurrentIndex makes the combo box signal only because the index changes: the device's id
    // was selected, not entry 0. The editor treats the signal like a click.
    QCOMPARE(m_container.reports.size(), 1);
    QCOMPARE(m_container.reports.first().value, QStringLiteral("127.0.0.1"));
}

void TestDynamicSelection::antennaModels()
{
    SNode3D *device = KelioTest::addDevice(m_scenario);
    SInterface *interface = device->addInterface();
    // "TRUE" here and "true" in the tests below: the attribute's letter case does not matter.
    auto variable = variableOf(QStringLiteral("ANTENNA-MODEL"), QStringLiteral("dynamicantennamodels=\"TRUE\""));

    // No models: the placeholder alone, which reports nothing when chosen.
    {
        auto editor = bound(variable.get(), interface);
        QCOMPARE(editor->choices(), QStringList{SSDCustomComboDynamicPropEditor::placeholderText()});
        // The slot is called directly because the placeholder is the only entry and already
        // current, so selecting it again would signal nothing.
        editor->slotComboItemChanged(SSDCustomComboDynamicPropEditor::placeholderText());
        QVERIFY(m_container.reports.isEmpty());
    }
    SAntennaModelHandler *handler = m_scenario->antennaModelHandler();
    QVERIFY(handler);
    handler->addModel(modelNamed(QStringLiteral("Yagi")));
    handler->addModel(modelNamed(QString()));
    handler->addModel(modelNamed(QStringLiteral("Dish")));
    // A new editor is bound after the models are added; the first one was filled when there were
    // none and is gone with its block.
    auto editor = bound(variable.get(), interface);
    // Models without a name are left out; library order kept.
    QCOMPARE(editor->choices(),
             (QStringList{SSDCustomComboDynamicPropEditor::placeholderText(), "Yagi", "Dish"}));
}

void TestDynamicSelection::chosenModelFillsDependents()
{
    SNode3D *device = KelioTest::addDevice(m_scenario);
    SInterface *interface = device->addInterface();
    m_scenario->antennaModelHandler()->addModel(modelNamed(QStringLiteral("Yagi"), QStringLiteral("12.5")));

    auto variable = variableOf(QStringLiteral("ANTENNA-MODEL"), QStringLiteral("dynamicantennamodels=\"true\""));
    auto gain = variableOf(QStringLiteral("ANTENNA-GAIN"));
    auto efficiency = variableOf(QStringLiteral("ANTENNA-EFFICIENCY"));
    gain->setArrayIndex(2);
    // Dependents are reported in the order they are added here.
    variable->addSelectionDependent(gain.get());
    variable->addSelectionDependent(efficiency.get());
    // Only gain gets an editor. Efficiency has none and must be reported all the same.
    ShowingEditor gainEditor;
    gain->setEditor(&gainEditor);

    auto editor = bound(variable.get(), interface);
    editor->setValue(QString());
    // Clears what binding and the empty value may have reported, so the count below starts at the
    // choice.
    m_container.reports.clear();
    // A name differing only in letter case still finds the model.
    editor->slotComboItemChanged(QStringLiteral("YAGI"));
    QCOMPARE(m_container.reports.size(), 3);
    QCOMPARE(m_container.reports.at(0).key, QStringLiteral("ANTENNA-MODEL"));
    QCOMPARE(m_container.reports.at(1).key, QStringLiteral("ANTENNA-GAIN"));
    QCOMPARE(m_container.reports.at(1).value, QStringLiteral("12.5"));
    QCOMPARE(gainEditor.shown, QStringLiteral("12.5"));
    // The model has no efficiency: the antenna catalogue's default stands in.
    QCOMPARE(m_container.reports.at(2).key, QStringLiteral("ANTENNA-EFFICIENCY"));
    QCOMPARE(m_container.reports.at(2).value, QStringLiteral("0.8"));
    // gainEditor is destroyed before gain, so the pointer is taken out while both exist.
    gain->setEditor(nullptr);

    // A name no model has reports only the choice.
    m_container.reports.clear();
    editor->slotComboItemChanged(QStringLiteral("Horn"));
    // With no model found there is nothing to hand on: neither dependent is reported, and no
    // catalogue default stands in either.
    QCOMPARE(m_container.reports.size(), 1);
}

void TestDynamicSelection::modelWithoutDependentsReportsOnlyItself()
{
    SNode3D *device = KelioTest::addDevice(m_scenario);
    SInterface *interface = device->addInterface();
    m_scenario->antennaModelHandler()->addModel(modelNamed(QStringLiteral("Yagi"), QStringLiteral("3")));
    auto variable = variableOf(QStringLiteral("ANTENNA-MODEL"), QStringLiteral("dynamicantennamodels=\"true\""));
    auto editor = bound(variable.get(), interface);
    // Entry 0 is the placeholder, so 1 is the one model.
    editor->comboBox()->setCurrentIndex(1);
    // The model's gain of 3 is not reported, since no dependent was added to the variable to take
    // it.
    QCOMPARE(m_container.reports.size(), 1);
    QCOMPARE(m_container.reports.first().value, QStringLiteral("Yagi"));
}

void TestDynamicSelection::factoryRow()
{
    SNode3D *device = KelioTest::addDevice(m_scenario);
    SApplicationLink application(device, device, QString());
    auto variable = variableOf(QStringLiteral("DESTINATION"));
    variable->setComponent(&application);
    // bound() is not used here: the table makes the editor and takes the component and the value
    // from the variable, so both must be set before createEditor().
    variable->setValue(QStringLiteral("127.0.0.1"));
    SSDCustomTableWidgetPropEditor table;
    table.setRowCount(1);
    table.createEditor(variable.get(), 0);
    auto *editor = qobject_cast<SSDCustomComboDynamicPropEditor *>(table.cellWidget(0, 1));
    QVERIFY(editor);
    QCOMPARE(editor->comboBox()->currentText(), QStringLiteral("127.0.0.1"));
    QVERIFY(!editor->defaultButtonShown());
}

QTEST_MAIN(TestDynamicSelection)
#include "tst_dynamicselection.moc"
