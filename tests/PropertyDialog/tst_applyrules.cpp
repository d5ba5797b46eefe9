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

// ---- address tests ----

// ---- server tests ----

QTEST_MAIN(TestApplyRules)
#include "tst_applyrules.moc"
