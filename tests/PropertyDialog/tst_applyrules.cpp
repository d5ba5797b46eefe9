// What Apply makes of pending values: the check pass and its take-backs,
// the address rules, multicast groups, AS ids and server lists, over a
// small catalogue written by the test.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/SDomDocumentHolder.h"
#include "PropertyDialog/SPropertyDialogRegistry.h"
#include "PropertyDialog/SSDArrayPropertyEditor.h"
#include "PropertyDialog/SSDPropertyDialog.h"
#include "PropertyDialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/SVariable.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SAntennaModelHandler.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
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
const char *kRulesDevice =
    "<root><category name=\"Rules Device\" propertytype=\"RDevice\">"
    "<variable key=\"NUM\" name=\"Number\" type=\"Text\" default=\"5\"/>"
    "<variable key=\"TIMER\" name=\"Timer\" type=\"Time\" default=\"1S\" min=\"1MS\" max=\"10S\"/>"
    "<variable key=\"DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY\" name=\"Specify Antenna Model\" type=\"Text\" "
    "default=\"NO\"/>"
    "<variable key=\"ANTENNA-MODEL\" name=\"Antenna Model\" type=\"Text\" default=\"\"/>"
    "</category></root>";

const char *kRulesScenarioLevel =
    "<root><category name=\"Scenario Properties\" propertytype=\"ScenarioLevel\">"
    "<variable key=\"DESCRIPTION\" name=\"Description\" type=\"Text\" default=\"\"/>"
    "<variable key=\"TERRAIN-SOUTH-WEST-CORNER\" name=\"South West Corner\" type=\"Text\" default=\"(34, -120)\"/>"
    "<variable key=\"TERRAIN-NORTH-EAST-CORNER\" name=\"North East Corner\" type=\"Text\" default=\"(35, -119)\"/>"
    "<variable key=\"PROPAGATION-CHANNEL-NAME\" name=\"Propagation Channel Name\" type=\"Text\" default=\"c\"/>"
    "</category></root>";

void writeCoreCatalogue(const QString &settings)
{
    writeFile(settings + QStringLiteral("components/rdevice.cmp"), kRulesDevice);
    writeFile(settings + QStringLiteral("components/rscenariolevel.cmp"), kRulesScenarioLevel);
}

QString stored(SAbstractComponent *element, const char *key, int index = 0)
{
    QString value;
    element->getVariable(QLatin1String(key), index, value);
    return value;
}

// ---- address catalogue ----
void writeAddressCatalogue(const QString &)
{
}

// ---- server catalogue ----
void writeServerCatalogue(const QString &)
{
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
    void emptyApplyRenewsTitle();
    void timeOutOfRangeIsTakenBack_data();
    void timeOutOfRangeIsTakenBack();
    void cornersTakenBackInPairs_data();
    void cornersTakenBackInPairs();
    void badChannelNameStopsApply();
    void missingAntennaModelWritesNothing();

    // ---- address slots ----

    // ---- server slots ----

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

namespace {
SNode3D *rulesDevice(QList<QObject *> &owned, int id)
{
    auto *node = new SNode3D(id);
    node->setPropertyType(QStringLiteral("RDevice"));
    owned.append(node);
    return node;
}
} // namespace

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
    edit(dialog, "NUM", QStringLiteral("8"));
    edit(dialog, "TIMER", value);
    KelioTest::BoxRecorder boxes;
    // A refused Time only loses its own change: Apply goes on.
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(stored(node, "NUM"), QStringLiteral("8"));
    if (accepted) {
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(stored(node, "TIMER"), value);
    } else {
        QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Invalid value for Timer field.")});
        QCOMPARE(stored(node, "TIMER"), QString());
        QCOMPARE(variableOf(dialog, "TIMER")->value(), QStringLiteral("1S"));
    }
}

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
    level->setVariable(new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), system, 0));
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
    QVERIFY(dialog);
    dialog->setComponent(level);
    edit(dialog, "DESCRIPTION", QStringLiteral("hills"));
    edit(dialog, "TERRAIN-SOUTH-WEST-CORNER", southWest);
    edit(dialog, "TERRAIN-NORTH-EAST-CORNER", northEast);
    KelioTest::BoxRecorder boxes;
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(stored(level, "DESCRIPTION"), QStringLiteral("hills"));
    if (written) {
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(stored(level, "TERRAIN-SOUTH-WEST-CORNER"), southWest);
        QCOMPARE(stored(level, "TERRAIN-NORTH-EAST-CORNER"), northEast);
    } else {
        QCOMPARE(boxTexts(boxes),
                 QStringList{QStringLiteral("The NE corner of the terrain must be to the northeast of the SW corner.")});
        QVERIFY(stored(level, "TERRAIN-SOUTH-WEST-CORNER") != southWest);
        QVERIFY(stored(level, "TERRAIN-NORTH-EAST-CORNER") != northEast);
        QVERIFY(!dialog->page()->pendingEntries(level) || dialog->page()->pendingEntries(level)->isEmpty());
    }
}

void TestApplyRules::badChannelNameStopsApply()
{
    SConfigGlobal *level = m_scenario->configGlobal();
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
    dialog->setComponent(level);
    edit(dialog, "DESCRIPTION", QStringLiteral("hills"));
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
    QCOMPARE(SSDArrayPropertyEditor::existingInstance()->indexList()->currentRow(), 2);
    QCOMPARE(stored(level, "DESCRIPTION"), QString());
    QCOMPARE(dialog->page()->pendingValue(level, QStringLiteral("DESCRIPTION"), 0), QStringLiteral("hills"));
}

void TestApplyRules::missingAntennaModelWritesNothing()
{
    m_scenario->antennaModelHandler()->addModel(new SAntennaModel);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("RDevice"));
    SNode3D *node = rulesDevice(m_owned, 6);
    dialog->setComponent(node);
    edit(dialog, "NUM", QStringLiteral("8"));
    edit(dialog, "DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY", QStringLiteral("Yes"));
    KelioTest::BoxRecorder boxes;
    QVERIFY(!dialog->page()->validateForApply());
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Input value required for Antenna Model field.")});
    QCOMPARE(stored(node, "NUM"), QString());

    // A pending model counts: the next Apply writes everything.
    edit(dialog, "ANTENNA-MODEL", QStringLiteral("omni"));
    boxes.clear();
    QVERIFY(dialog->page()->validateForApply());
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(stored(node, "NUM"), QStringLiteral("8"));
    QCOMPARE(stored(node, "ANTENNA-MODEL"), QStringLiteral("omni"));
}

// ---- address tests ----

// ---- server tests ----

QTEST_MAIN(TestApplyRules)
#include "tst_applyrules.moc"
