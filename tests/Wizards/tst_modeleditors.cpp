// The antenna, device and hierarchy model editors: names, moves, rows,
// containment, the borrowed property page, the parameter look-up, and what
// Apply writes, run offscreen through the box responder and dialog seam.

#include "Framework/BUFDialogSeam.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/DevMdlCustomWidgetProperty.h"
#include "Wizards/SAntennaModelHandler.h"
#include "Wizards/SAntennaModelWizard.h"
#include "Wizards/SCustomSpinBoxWiz.h"
#include "Wizards/SDeviceModelWizardCls.h"
#include "Wizards/SHierarchyModelWizard.h"
#include "Wizards/SPlatformLibrary.h"
#include "Wizards/SRouterModelLibrary.h"
#include "Wizards/SSlotCustomComboBox.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// KELIO_TEST_DATA_DIR must be a string literal, since it is joined to the path at compile time.
// The antenna test also compares a rewritten pattern path against this prefix, so both must spell
// the folder in the same way.
const QString kFixtures = QStringLiteral(KELIO_TEST_DATA_DIR "/Wizards/data/modeleditors");

// A copy by value of what a box showed. The box is only lent to the responder, so a kept pointer
// could not be read once the test looks at the list.
struct ModelEditorBox
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QStringList buttons;
};

// Records every box; answers with the button of the queued text, else OK
// when the box has one, else closes it.
class ModelEditorBoxes
{
public:
    // The responder captures this, so the object must outlive its installation; the destructor
    // puts an empty responder back. Creating a second instance would replace the first one's
    // responder, and destroying either would clear it for both.
    ModelEditorBoxes()
    {
        SMessageBox::setResponder([this](QMessageBox &box) {
            ModelEditorBox shown{box.icon(), box.windowTitle(), box.text(), {}};
            for (QAbstractButton *b : box.buttons())
                shown.buttons.append(b->text().remove(u'&'));
            // Recorded before an answer is looked for, so a box that ends up closed with -1 still
            // shows in the list.
            boxes.append(shown);
            // One answer is used up per box, in order. A box the test did not expect would take
            // the answer meant for the next one, which is why the tests queue answers right before
            // the action that asks.
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            for (QAbstractButton *b : box.buttons())
                if (!answer.isEmpty() && b->text().remove(u'&') == answer) {
                    // Clicking the button works for custom labels such as "Add As New Model",
                    // which have no standard button code to return. NoButton tells the caller that
                    // no standard button is named here.
                    b->click();
                    return int(QMessageBox::NoButton);
                }
            // A queued text that matches no button also ends here, already used up: the box is
            // then answered with OK, or -1 when it has no OK button. A misspelt answer therefore
            // acts like no answer.
            return box.button(QMessageBox::Ok) ? int(QMessageBox::Ok) : -1;
        });
    }
    ~ModelEditorBoxes() { SMessageBox::setResponder({}); }
    QStringList texts() const
    {
        QStringList t;
        for (const ModelEditorBox &b : boxes)
            t.append(b.text);
        return t;
    }
    QList<ModelEditorBox> boxes;
    QStringList answers;
};

// Makes the parent folders first, then replaces the content. A failed QVERIFY leaves this helper
// only; the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A missing or unreadable file gives the same empty array as an empty file. Before checking that
// something is absent from the content, check that the content is not empty, or the check passes
// for a file that was never written.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Worked out on each call because the home directory depends on the environment. init() removes
// this folder with all its content, so the home directory must already be the temporary one when a
// test starts.
QString userFolder()
{
    return QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1");
}

// A cell without an item gives an empty string rather than being skipped, so a position in the
// result is also the row number. rowOf() depends on that.
QStringList columnTexts(const QTableWidget *table, int column)
{
    QStringList t;
    for (int row = 0; row < table->rowCount(); ++row)
        t.append(table->item(row, column) ? table->item(row, column)->text() : QString());
    return t;
}

QStringList listTexts(const QListWidget *list)
{
    QStringList t;
    for (int row = 0; row < list->count(); ++row)
        t.append(list->item(row)->text());
    return t;
}

// The comparison is exact, so callers pass device model names in capitals, as the table shows
// them. Returns -1 when no row has the name.
int rowOf(const QTableWidget *table, const QString &name)
{
    return int(columnTexts(table, 0).indexOf(name));
}

// Replays a press on a row without mouse events: the current cell is set first, then the two slots
// run in this order. As with writeFile(), a missing row ends only this helper, so the caller goes
// on with the row that was current before.
void pressModelRow(SDeviceModelWizardCls &editor, const QString &name)
{
    const int row = rowOf(editor.existingModelTableWidget, name);
    QVERIFY2(row >= 0, qPrintable(name));
    editor.existingModelTableWidget->setCurrentCell(row, 0);
    editor.slotSetNewModelState();
    editor.slotOnExistingModelSelected(row, 0);
}

// Runs an editor whose constructor runs the dialog: the body gets the
// dialog in place of a person.
template<typename Editor>
void runEditor(const std::function<void(Editor &)> &body)
{
    // The runner must be in place before the editor is constructed, because the constructor
    // already runs the dialog. Callers name Editor explicitly, since it cannot be deduced from a
    // lambda through std::function. A failed check in the body leaves only the lambda, so tests
    // copy what they need into locals and check it afterwards.
    Editor::setRunner(body);
    {
        // The inner scope destroys the editor before the runner is cleared and before runEditor()
        // returns. Code after the call therefore sees the state an ended editor leaves behind, and
        // must not use model pointers taken inside the body.
        Editor editor(nullptr);
    }
    // The body holds references to locals of the calling test, so it must not stay installed after
    // the test returns.
    Editor::setRunner({});
}

// Builds a platform on the heap with one unit per name, each with pop "1" and dist "Random", the
// values the row tests later compare against. The tests append it to the library's list and empty
// that list with deletePlatforms().
SPlatform *platform(const QString &name, const QStringList &units)
{
    auto *p = new SPlatform;
    p->name = name;
    p->sourceFile = userFolder() + QStringLiteral("/Toolsets/user.platforms");
    for (const QString &unitName : units) {
        auto *unit = new SPlatformUnit;
        unit->name = unitName;
        unit->pop = QStringLiteral("1");
        unit->dist = QStringLiteral("Random");
        p->units.append(unit);
    }
    return p;
}

// The catalogue search as the restarting walk states it, unremembered:
// the editor's walk must give the same first hit.
bool referenceCatalogueSearch(const QDomElement &start, const QString &keyword, QString &name)
{
    // Tag names are compared without regard to case, and so are the keys below; the tests search
    // for "k" where the XML has "K".
    auto isTag = [](const QDomElement &e, const char *tag) {
        return e.tagName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
    };
    // The walk covers the start element and the siblings after it, not just the subtree under the
    // start. That is why a search begun at an Array variable can also reach a variable that merely
    // follows it.
    for (QDomElement x = start; !x.isNull(); x = x.nextSiblingElement()) {
        if (isTag(x, "variable") && x.attribute(QStringLiteral("key")).compare(keyword, Qt::CaseInsensitive) == 0) {
            name = x.attribute(QStringLiteral("name"));
            return true;
        }
        // Each nested variable starts the search again from itself, and that inner search runs on
        // through its later siblings. A hit deep in a later sibling can therefore come before one
        // the outer loop would have reached next.
        for (QDomElement child = x.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (isTag(child, "variable") && referenceCatalogueSearch(child, keyword, name))
                return true;
            // One option child opens up the grandchildren of x under whichever child they sit, not
            // just those under the option. In <foo> holding K followed by an empty <option/>, it
            // is the option that makes the K inside foo reachable at this step.
            if (isTag(child, "option"))
                for (QDomElement any = x.firstChildElement(); !any.isNull(); any = any.nextSiblingElement())
                    for (QDomElement g = any.firstChildElement(); !g.isNull(); g = g.nextSiblingElement())
                        if (isTag(g, "variable") && referenceCatalogueSearch(g, keyword, name))
                            return true;
        }
    }
    // On a miss name is left as it was, so callers start with an empty string and compare it with
    // the empty name of a failed look-up.
    return false;
}

} // namespace

// Qt Test finds initTestCase(), init(), cleanup() and the _data() slots by name and runs the tests
// in the order declared. Each test, and each data row, gets fresh user files and a new scenario
// from init(). The property dialog registry and the platform library are singletons that live on
// between tests, so the hierarchy tests empty the library before they fill it.
class TestModelEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Device Model Editor
    void deviceHostNamesAtOpening();
    void deviceNameRules_data();
    void deviceNameRules();
    void deviceNewCopyAndType();
    void deviceAtmIsShownNotOffered();
    void deviceApplyWritesChangedFilesOnly();
    void deviceApplyFailureKeepsTheEditorOpen();
    void deviceDialogsAreLeftUnbound();
    void deviceParameterRowsAndIndices();
    void devicePropertyDialogFindAndGiveBack();
    void parameterLookup_data();
    void parameterLookup();
    void catalogueWalkVisitsEachElementOnce();

    // Hierarchy Model Editor
    void hierarchyNameCounter();
    void hierarchyNameRefusals_data();
    void hierarchyNameRefusals();
    void hierarchyContainmentStaysAcyclic();
    void hierarchyRows();
    void hierarchyApplyAndCancel();

    // Antenna Model Editor
    void antennaMovesAndQuestions();
    void antennaMoveAll_data();
    void antennaMoveAll();
    void antennaNames_data();
    void antennaNames();
    void antennaApplyInstallsCopies();

    void editorsNeedAScenario();

private:
    // Members are destroyed in reverse order, so the box responder goes before the temporary home.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<ModelEditorBoxes> m_boxes;
    // Not owned here: cleanup() closes the scenario through closeAll() and then clears the
    // pointer, so it is valid only between init() and cleanup().
    S3DVisualizerScenario *m_scenario = nullptr;
};

// The order matters. The temporary home comes first so that later steps find no real user folder,
// and the box responder is installed before the visualizer starts, so a box shown during the start
// is answered instead of waiting for a person.
void TestModelEditors::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<ModelEditorBoxes>();
    KelioTest::startVisualizer();
    QVERIFY(SVisualizerApp::existingInstance());
    QDomDocument lookup;
    QVERIFY(lookup.setContent(contentOf(kFixtures + QStringLiteral("/lookup.cmp"))));
    // Registered once for the whole run under a key of its own. parameterLookup() then searches a
    // small known catalogue instead of the one belonging to a real model type.
    SPropertyDialogRegistry::instance()->createPropertyDialog(QStringLiteral("LookupFixture"), &lookup);
}

// The user folder is rebuilt before the scenario is opened, because opening is when the model
// files are read; the other way round, a test would work on the models left by the previous one.
void TestModelEditors::init()
{
    QDir(userFolder()).removeRecursively();
    // Each model serves a purpose. Mine has a host name that differs from its model name and a
    // keyword the catalogue does not know. Cell has the type ATM, which is not offered for new
    // models. Spread has matching names and an indexed keyword with a gap, entries 0 and 2 without
    // 1.
    writeFile(userFolder() + QStringLiteral("/Toolsets/user.device-models"),
              "ROUTER-MODEL[0] Mine\n#%TYPE[0] DEVICE\nHOSTNAME[0] other\nROUTING-PROTOCOL[0] RIP\n"
              "UNKNOWN-KEYWORD[0] kept\n\n"
              "ROUTER-MODEL[0] Cell\n#%TYPE[0] ATM\nHOSTNAME[0] Cell\n\n"
              "ROUTER-MODEL[0] Spread\n#%TYPE[0] DEVICE\nHOSTNAME[0] Spread\nUNKNOWN-KEYWORD[0] a\n"
              "UNKNOWN-KEYWORD[2] c\n\n");
    m_scenario = KelioTest::openScenario();
    // Cleared after the scenario is open, so boxes raised while loading do not count in tests that
    // compare the complete list of texts.
    m_boxes->boxes.clear();
    m_boxes->answers.clear();
}

// Answerer and runners are cleared before closeAll(), because those set directly by a test capture
// locals of a function that has already returned. Closing must not be able to call them.
void TestModelEditors::cleanup()
{
    BUFDialogSeam::setAnswerer({});
    SDeviceModelWizardCls::setRunner({});
    SHierarchyModelWizard::setRunner({});
    DevMdlCustomWidgetProperty::setRunner({});
    KelioTest::closeAll();
    m_scenario = nullptr;
}

// ---- Device Model Editor ----

void TestModelEditors::deviceHostNamesAtOpening()
{
    // Filled inside the body and checked after it, since the editor and its models are gone by
    // then.
    QStringList names;
    QString hostOfMine;
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        names = columnTexts(editor.existingModelTableWidget, 0);
        // The name is looked up as "mine" while the file has "Mine", so the look-up must ignore
        // case. A miss would give at() an index outside the list.
        const SDeviceModel *mine = editor.models().at(editor.findModelIndex(QStringLiteral("mine")));
        mine->getVariable(QStringLiteral("HOSTNAME"), 0, hostOfMine);
        // Correcting a host name at opening does not count as a change by the user, so Apply stays
        // disabled.
        QVERIFY(!editor.applyButton->isEnabled());
    });
    // Once per differing model, and only for it; shown in capitals, sorted.
    QCOMPARE(m_boxes->texts().filter(QStringLiteral("Name: Mine")),
             QStringList{QStringLiteral("Error: Device Model Name: Minediffers from HostName: other. Changing HostName "
                                        "from other to Mine")});
    QVERIFY(m_boxes->texts().filter(QStringLiteral("Name: Spread")).isEmpty());
    QCOMPARE(hostOfMine, QStringLiteral("Mine"));
    QVERIFY(names.contains(QStringLiteral("MINE")));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
}

// The columns follow two stages: valid is the state of the controls while typing, committed is
// what slotSetNewModelName() returns, and error is the label text after that attempt.
void TestModelEditors::deviceNameRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<QString>("error");
    // Compared character for character, including the run of 35 blanks in the middle of the
    // sentence.
    const QString nameError = QStringLiteral(
        "<b>Error:</b><font color=\"red\"> Device model name should not contain '#'") + QString(35, u' ')
        + QStringLiteral("or white space. Please provide a valid model name.</font>");
    const QString duplicate = QStringLiteral(
        "<b>Error:</b><font color=\"red\"> Device model name already exists. Duplicate name is not allowed </font>");
    QTest::newRow("blank") << "My Model" << false << false << nameError;
    QTest::newRow("hash") << "My#Model" << false << false << nameError;
    QTest::newRow("empty") << "" << false << false << nameError;
    // The one row where the stages differ: "spread" is well formed, so the controls stay enabled
    // while typing, and the clash with Spread is found only when the name is committed.
    QTest::newRow("other model, other case") << "spread" << true << false << duplicate;
    // A model does not clash with itself, so changing only the case of its own name is accepted.
    QTest::newRow("own name, other case") << "mine" << true << true << QString();
    QTest::newRow("new name") << "Renamed" << true << true << QString();
}

void TestModelEditors::deviceNameRules()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(bool, committed);
    QFETCH(QString, error);
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        pressModelRow(editor, QStringLiteral("MINE"));
        editor.modelNameEdit->setText(typed);
        // setText() does not emit textEdited(), so the slot is called directly to stand for
        // typing.
        editor.slotModelNameModifiedInTextBox(typed);
        QCOMPARE(editor.copyExistingModel->isEnabled(), valid);
        QCOMPARE(editor.frame_5->isEnabled(), valid);
        QCOMPARE(editor.frame->isEnabled(), valid);
        QCOMPARE(editor.okButton->isEnabled(), valid);
        // The type of a model that already existed stays locked, whatever the state of its name.
        QVERIFY(!editor.modelTypeCombo->isEnabled());
        QCOMPARE(editor.slotSetNewModelName(), committed);
        QCOMPARE(editor.errorMessageLabel->text(), error);
        if (committed)
            QVERIFY(columnTexts(editor.existingModelTableWidget, 0).contains(typed.toUpper()));
        // Deleting the bad character again restores the controls.
        editor.modelNameEdit->setText(QStringLiteral("Mine"));
        // Only the typing stage is repeated, with no second commit. For the three badly formed
        // names it shows that the disabled state is not permanent.
        editor.slotModelNameModifiedInTextBox(QStringLiteral("Mine"));
        QVERIFY(editor.copyExistingModel->isEnabled());
        QVERIFY(editor.okButton->isEnabled());
    });
}

void TestModelEditors::deviceNewCopyAndType()
{
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        // Adding three in a row shows that the number in the default name moves on from 0 to 2,
        // and that each HOSTNAME follows the name of its own model.
        for (int i = 0; i < 3; ++i)
            editor.slotOnAddNewModel();
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("NEWMODELNAME_%1").arg(i);
            QVERIFY(rowOf(editor.existingModelTableWidget, name) >= 0);
            const SDeviceModel *model = editor.models().at(editor.findModelIndex(name));
            QString host;
            QVERIFY(model->getVariable(QStringLiteral("HOSTNAME"), 0, host));
            QCOMPARE(host, name);
            QCOMPARE(model->modelFile, SRouterModel::userModelFile());
        }
        // The type of the new model changes; it shows in the row.
        QVERIFY(editor.modelTypeCombo->isEnabled());
        // One type appears in three spellings: "WirelessSubnet" in the combo, "WIRELESSSUBNET" in
        // the row and "WIRELESS-SUBNET" in the model, the last being what goes to the file. Code
        // that compares types must know which of the three it holds.
        editor.modelTypeCombo->setCurrentIndex(editor.modelTypeCombo->findText(QStringLiteral("WirelessSubnet")));
        const int row = editor.existingModelTableWidget->currentRow();
        QCOMPARE(editor.existingModelTableWidget->item(row, 2)->text(), QStringLiteral("WIRELESSSUBNET"));
        QCOMPARE(editor.currentModel()->type, QStringLiteral("WIRELESS-SUBNET"));
        QCOMPARE(editor.existingModelTableWidget->cellWidget(row, 1)->toolTip(), QStringLiteral("wireless.png"));
        // Once another row is pressed no type changes any more.
        pressModelRow(editor, QStringLiteral("MINE"));
        // Setting the index from code works even on a disabled combo, so this checks that the
        // change handler itself leaves an existing model alone: Mine stays DEVICE.
        editor.modelTypeCombo->setCurrentIndex(editor.modelTypeCombo->findText(QStringLiteral("Switch")));
        QCOMPARE(editor.currentModel()->type, QStringLiteral("DEVICE"));

        // Copies: Copy_of_ in front until the name is free; Cancel copies nothing.
        const qsizetype before = editor.models().size();
        // Only this box gets a queued answer. The copies made below rely on the responder's
        // default, OK.
        m_boxes->answers = {QStringLiteral("Cancel")};
        editor.slotCreateCopyOfExistingModel();
        QCOMPARE(editor.models().size(), before);
        pressModelRow(editor, QStringLiteral("MINE"));
        editor.slotCreateCopyOfExistingModel();
        pressModelRow(editor, QStringLiteral("MINE"));
        // Mine is copied twice. The first copy takes Copy_of_MINE; for the second that name is in
        // use, so the prefix is added once more and gives Copy_of_Copy_of_MINE.
        editor.slotCreateCopyOfExistingModel();
        QVERIFY(rowOf(editor.existingModelTableWidget, QStringLiteral("COPY_OF_MINE")) >= 0);
        QVERIFY(rowOf(editor.existingModelTableWidget, QStringLiteral("COPY_OF_COPY_OF_MINE")) >= 0);
        const SDeviceModel *copy = editor.models().last();
        // The copy is named after the capitals shown in the row, not after the model's own
        // spelling "Mine". The new model is the last one in the list.
        QCOMPARE(copy->modelName(), QStringLiteral("Copy_of_Copy_of_MINE"));
        QString value;
        QVERIFY(copy->getVariable(QStringLiteral("ROUTING-PROTOCOL"), 0, value));
        QCOMPARE(value, QStringLiteral("RIP"));
        QVERIFY(copy->belongsTo.isEmpty() && copy->iconFile.isEmpty());
    });
    QCOMPARE(m_boxes->texts().filter(QStringLiteral("create copy")).first(),
             QStringLiteral("Do you want to create copy of MINE ?"));
}

// An existing ATM model must show its type, though locked. Adding a new model afterwards must not
// leave ATM among the choices, so the list depends on which model is current.
void TestModelEditors::deviceAtmIsShownNotOffered()
{
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        pressModelRow(editor, QStringLiteral("CELL"));
        QCOMPARE(editor.modelTypeCombo->currentText(), QStringLiteral("ATM"));
        QVERIFY(!editor.modelTypeCombo->isEnabled());
        editor.slotOnAddNewModel();
        QStringList offered;
        for (int i = 0; i < editor.modelTypeCombo->count(); ++i)
            offered.append(editor.modelTypeCombo->itemText(i));
        QCOMPARE(offered, (QStringList{"Device", "WiredSubnet", "WirelessSubnet", "Satellite", "Switch"}));
    });
}

void TestModelEditors::deviceApplyWritesChangedFilesOnly()
{
    const QString shipped = KelioTest::stageDir() + QStringLiteral("/gui/devices/default.device-models");
    // Read before the editor runs and compared at the end: Apply may write a changed copy into the
    // user folder but must leave the shipped file byte for byte as it was.
    const QByteArray shippedBefore = contentOf(shipped);
    const QString userFile = SRouterModel::userModelFile();
    bool applied = false;
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        editor.slotOnAddNewModel();
        // This type change is what the expected text below relies on: WIRELESS-SUBNET brings
        // wireless.png along as the icon.
        editor.modelTypeCombo->setCurrentIndex(editor.modelTypeCombo->findText(QStringLiteral("WirelessSubnet")));
        // A shipped model deleted: its file's copy goes to the user folder.
        pressModelRow(editor, QStringLiteral("EDGE-ROUTER"));
        editor.slotdeleteSelectedModel();
        applied = editor.onApplyClicked();
        QVERIFY(!editor.applyButton->isEnabled());
    });
    QVERIFY(applied);
    QCOMPARE(contentOf(shipped), shippedBefore);
    const QByteArray user = contentOf(userFile);
    // Entries without index are written without one, as the model file
    // form has it; an entry at a non-zero index keeps its index.
    QVERIFY2(user.contains("ROUTER-MODEL NEWMODELNAME_0\n#%TYPE WIRELESS-SUBNET\nGUI-NODE-2D-ICON wireless.png\n"),
             user.constData());
    QVERIFY(!user.contains("#%BELONGS-TO"));
    QVERIFY(!user.contains("isDeviceModelComponent"));
    QVERIFY(user.contains("ROUTER-MODEL Mine\n"));
    // The file had "other" here. The correction made at opening did not enable Apply by itself,
    // but it is written along once another change causes this file to be saved.
    QVERIFY(user.contains("HOSTNAME Mine\n"));
    QVERIFY(user.contains("ROUTING-PROTOCOL RIP\nUNKNOWN-KEYWORD kept\n"));
    // Index 0 loses its brackets while index 2 keeps them. Writing both without an index would
    // merge two separate entries when the file is read again.
    QVERIFY(user.contains("UNKNOWN-KEYWORD a\nUNKNOWN-KEYWORD[2] c\n"));
    const QByteArray copy = contentOf(userFolder() + QStringLiteral("/gui/devices/default.device-models"));
    // Checked first because contentOf() gives an empty array for a missing file, and the next
    // check would then pass without a copy having been written.
    QVERIFY(!copy.isEmpty());
    QVERIFY(!copy.contains("Edge-Router"));
    QVERIFY(copy.contains("Default-Host"));
    // The library holds the editor's models; a new scenario reads them back.
    QVERIFY(m_scenario->routerModelLibrary()->findModel(QStringLiteral("NEWMODELNAME_0")));
    QVERIFY(!m_scenario->routerModelLibrary()->findModel(QStringLiteral("Edge-Router")));
    // Opening a second scenario reads the files from disk, so this shows that the result survives
    // without the library object changed above.
    S3DVisualizerScenario *again = KelioTest::openScenario();
    QVERIFY(again->routerModelLibrary()->findModel(QStringLiteral("NEWMODELNAME_0")));
    QVERIFY(!again->routerModelLibrary()->findModel(QStringLiteral("Edge-Router")));
}

void TestModelEditors::deviceApplyFailureKeepsTheEditorOpen()
{
    // The user's model file cannot be made: its folder is a regular file.
    QDir(userFolder() + QStringLiteral("/Toolsets")).removeRecursively();
    // With a plain file in the place of the Toolsets folder, neither the folder nor the model file
    // inside it can be created.
    writeFile(userFolder() + QStringLiteral("/Toolsets"), "not a folder");
    // init() opened its scenario while the folder still existed, so it is opened again to start
    // from the blocked state.
    KelioTest::closeAll();
    m_scenario = KelioTest::openScenario();
    int result = -1;
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        editor.slotOnAddNewModel();
        editor.okButton->click();
        QVERIFY(editor.applyButton->isEnabled());
        // Read inside the body because the editor is destroyed when runEditor() returns. The
        // starting value -1 would show that the body never got this far.
        result = editor.result();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    const QStringList errors = m_boxes->texts().filter(QStringLiteral("user.device-models"));
    // One box for the file that failed, not one for each model in it.
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QStringLiteral("could not be written")));
}

void TestModelEditors::deviceDialogsAreLeftUnbound()
{
    // Showing models of two types binds two dialogs; deleting the model a
    // dialog shows, or closing the editor, leaves neither bound.
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        pressModelRow(editor, QStringLiteral("CELL"));
        pressModelRow(editor, QStringLiteral("MINE"));
        SSDPropertyDialog *atm = registry->getPropertyDialog(QStringLiteral("ATM"));
        // Moving on to MINE does not release the ATM dialog; it stays bound to Cell. Deleting a
        // model must therefore unbind its dialog explicitly.
        QVERIFY(atm && atm->page()->boundComponent());
        pressModelRow(editor, QStringLiteral("CELL"));
        editor.slotdeleteSelectedModel();
        QVERIFY(!atm->page()->boundComponent());
        editor.onApplyClicked();
    });
    // Runs after the editor is destroyed. The null check is needed because the registry may have
    // no dialog for a key.
    for (const QString &key : {QStringLiteral("ATM"), QStringLiteral("Device"), QStringLiteral("Switch")})
        if (SSDPropertyDialog *dialog = registry->getPropertyDialog(key))
            QVERIFY2(!dialog->page()->boundComponent(), qPrintable(key));
}

void TestModelEditors::deviceParameterRowsAndIndices()
{
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        pressModelRow(editor, QStringLiteral("MINE"));
        // Unknown keywords are not listed but kept.
        QVERIFY(!columnTexts(editor.existingModelParamTableWidget, 2).contains(QStringLiteral("UNKNOWN-KEYWORD")));
        QVERIFY(editor.currentModel()->hasVariable(QStringLiteral("UNKNOWN-KEYWORD"), 0));
        // Column 2 holds the keyword and column 3 its value; the row is found by keyword, since
        // the order of the rows is not fixed here.
        const QStringList keys = columnTexts(editor.existingModelParamTableWidget, 2);
        const int routing = int(keys.indexOf(QStringLiteral("ROUTING-PROTOCOL")));
        QVERIFY2(routing >= 0, qPrintable(keys.join(u',')));
        QCOMPARE(editor.existingModelParamTableWidget->item(routing, 3)->text(), QStringLiteral("RIP"));
        // Removing rows removes exactly their entries.
        editor.existingModelParamTableWidget->clearSelection();
        editor.existingModelParamTableWidget->selectRow(routing);
        const int rowsBefore = editor.existingModelParamTableWidget->rowCount();
        // Kept but unlisted entries have no row, so a row number is not the position of its entry
        // in the model. Removing by position could delete the unknown keyword instead, which the
        // checks below would catch.
        editor.clearRowFromParametersTable();
        QVERIFY(!editor.currentModel()->hasVariable(QStringLiteral("ROUTING-PROTOCOL"), 0));
        QVERIFY(editor.currentModel()->hasVariable(QStringLiteral("UNKNOWN-KEYWORD"), 0));
        QCOMPARE(editor.existingModelParamTableWidget->rowCount(), rowsBefore - 1);
        QVERIFY(editor.applyButton->isEnabled());
    });
}

void TestModelEditors::devicePropertyDialogFindAndGiveBack()
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Device"));
    QVERIFY(dialog);
    QStringList texts;
    QStringList tips;
    bool focusField = false;
    int buildDialogs = 0;
    // Must be installed before the editor runs, because showPropertyDlg() opens this second dialog
    // from within the editor's body. The counter proves that the body ran; without it the checks
    // inside could be skipped unnoticed.
    DevMdlCustomWidgetProperty::setRunner([&](DevMdlCustomWidgetProperty &property) {
        ++buildDialogs;
        QCOMPARE(property.windowTitle(), QStringLiteral("Device Model Property Editor "));
        QCOMPARE(property.propertyWidget()->parentWidget(), &property);
        // isHidden() tells whether the widget itself was hidden, even while its window is not on
        // screen, so it can be used here where isVisible() would depend on the parents.
        QVERIFY(property.propertyWidget()->searchWidget()->isHidden());
        property.findButton()->click();
        texts.append(property.findButton()->text());
        tips.append(property.findButton()->toolTip());
        focusField = !property.propertyWidget()->searchWidget()->isHidden();
        property.findButton()->click();
        texts.append(property.findButton()->text());
        tips.append(property.findButton()->toolTip());
        // QAbstractButton::setText() replaces the button's shortcut with whatever the new text
        // defines. After the text has changed to "Close Find" and back, Ctrl+F works only if the
        // shortcut was set again.
        QCOMPARE(property.findButton()->shortcut(), QKeySequence(QKeySequence::Find));
        // Leave the bar open: giving the page back hides it.
        property.findButton()->click();
        property.okButton()->click();
        QCOMPARE(property.result(), int(QDialog::Accepted));
    });
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        pressModelRow(editor, QStringLiteral("MINE"));
        editor.showPropertyDlg();
    });
    QCOMPARE(buildDialogs, 1);
    QCOMPARE(texts, (QStringList{"Close Find", "Find"}));
    QCOMPARE(tips, (QStringList{"Close search widget", "Open search widget"}));
    QVERIFY(focusField);
    // The page is back in its own dialog, bound to none of the freed models.
    QCOMPARE(dialog->page()->parentWidget(), dialog);
    QVERIFY(!dialog->page()->boundComponent());
    QVERIFY(dialog->page()->searchWidget()->isHidden());
    // Being a child of the dialog is not enough: the page must also be in the layout again, at its
    // old place, or it would no longer be sized with the dialog.
    QCOMPARE(dialog->layout()->indexOf(dialog->page()), 0);
}

// The array column tells whether the hit came through an Array variable. On a miss the name and
// category must be empty and both flags false, so the whole result is checked and not just found.
void TestModelEditors::parameterLookup_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("array");
    QTest::newRow("plain") << "PLAIN-KEY" << true << "Plain Key" << "Routing General" << false << false;
    // Compare with "area-id" below: a plain key must match in case, while a key inside an Array is
    // found in any case. Callers cannot rely on one rule for both.
    QTest::newRow("dialog case must match") << "plain-key" << false << "" << "" << false << false;
    QTest::newRow("icon flag, any case") << "NODE-ICON-KEY" << true << "Node Icon Key" << "Routing General" << true
                                         << false;
    QTest::newRow("option variable") << "TWO-DEPTH" << true << "Two Depth" << "Routing General" << false << false;
    QTest::newRow("array member") << "AREA-ID" << true << "Area Id" << "OSPF" << false << true;
    QTest::newRow("array member, any case") << "area-id" << true << "Area Id" << "OSPF" << false << true;
    QTest::newRow("option inside array") << "STUB-COST" << true << "Stub Cost" << "OSPF" << false << true;
    QTest::newRow("unknown") << "NO-SUCH-KEY" << false << "" << "" << false << false;
}

void TestModelEditors::parameterLookup()
{
    QFETCH(QString, keyword);
    QFETCH(bool, found);
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(bool, icon);
    QFETCH(bool, array);
    runEditor<SDeviceModelWizardCls>([&](SDeviceModelWizardCls &editor) {
        editor.slotOnAddNewModel();
        // Given the fixture's key, the editor searches the pages built from lookup.cmp, so the
        // expected names do not depend on the shipped catalogue.
        editor.prepareModelDialog(QStringLiteral("LookupFixture"));
        const SDeviceModelLookup hit = editor.findParameterInPages(keyword);
        QCOMPARE(hit.found, found);
        QCOMPARE(hit.name, name);
        QCOMPARE(hit.category, category);
        QCOMPARE(hit.icon, icon);
        QCOMPARE(hit.arrayMember, array);
    });
}

void TestModelEditors::catalogueWalkVisitsEachElementOnce()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(contentOf(kFixtures + QStringLiteral("/lookup.cmp"))));
    // A missing step in this chain gives a null element rather than a crash, so the key is checked
    // next before anything is searched from it.
    const QDomElement array = doc.documentElement()
                                  .firstChildElement(QStringLiteral("category"))
                                  .firstChildElement(QStringLiteral("subcategory"))
                                  .firstChildElement(QStringLiteral("variable"));
    QCOMPARE(array.attribute(QStringLiteral("key")), QStringLiteral("AREA-LIST"));
    // A later sibling of the Array element is reported as an array member.
    SDeviceModelLookup hit;
    QVERIFY(SDeviceModelWizardCls::findParameterInCatalogue(array, QStringLiteral("LATER-SIBLING"), hit));
    QVERIFY(hit.arrayMember);
    QCOMPARE(hit.category, QStringLiteral("OSPF"));
    // The root element lies in no category, and the function then returns this literal text rather
    // than an empty string.
    QCOMPARE(SDeviceModelWizardCls::catalogueCategoryOf(doc.documentElement()), QStringLiteral("Invalid return"));

    // Shapes where the order of the restarts decides the hit: a variable
    // child before a subcategory sibling, options among variables, keys
    // repeated at several depths.
    const QStringList shapes{
        QStringLiteral("<r><variable key=\"A\"><variable key=\"X\" name=\"1\"/><subcategory><variable key=\"K\" "
                       "name=\"2\"/></subcategory></variable><variable key=\"K\" name=\"3\"/></r>"),
        QStringLiteral("<r><variable key=\"A\"><option><variable key=\"B\"><variable key=\"K\" name=\"1\"/></variable>"
                       "</option><foo><variable key=\"K\" name=\"2\"/></foo></variable></r>"),
        QStringLiteral("<r><variable key=\"A\"><foo><variable key=\"K\" name=\"1\"/></foo><option/>"
                       "<variable key=\"C\"><variable key=\"K\" name=\"2\"/></variable></variable></r>"),
    };
    // The reference finds names 2, 1 and 1. In the first shape the restart at X runs into the
    // subcategory beside it and meets K there, before the outer K named 3. In the third the option
    // makes the K inside foo reachable before the walk gets to C.
    for (const QString &shape : shapes) {
        QDomDocument d;
        QVERIFY(d.setContent(shape));
        const QDomElement from = d.documentElement().firstChildElement();
        QString expected;
        // The lower-case "k" also checks that keys are compared without regard to case.
        const bool want = referenceCatalogueSearch(from, QStringLiteral("k"), expected);
        SDeviceModelLookup got;
        QCOMPARE(SDeviceModelWizardCls::findParameterInCatalogue(from, QStringLiteral("k"), got), want);
        QCOMPARE(got.name, expected);
    }
    // The same comparison on the fixture, started at its Array variable, so members, option
    // variables and later siblings are covered as well.
    for (const QString &key : {QStringLiteral("AREA-ID"), QStringLiteral("STUB-COST"), QStringLiteral("LATER-SIBLING"),
                               QStringLiteral("PLAIN-KEY")}) {
        QString expected;
        const bool want = referenceCatalogueSearch(array, key, expected);
        SDeviceModelLookup got;
        QCOMPARE(SDeviceModelWizardCls::findParameterInCatalogue(array, key, got), want);
        QCOMPARE(got.name, expected);
    }

    // Many siblings each holding a nested variable: a walk that restarted
    // at every nested variable would revisit the siblings after it.
    QDomDocument wide;
    QString text = QStringLiteral("<root><category name=\"C\">");
    // arg() replaces both places marked %1, so K7 holds N7. N2999 sits in the last of the 3000
    // siblings and "absent" in none, so both searches have to go through the whole row.
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("<variable key=\"K%1\" type=\"Array\"><variable key=\"N%1\"/></variable>").arg(i);
    text += QStringLiteral("</category></root>");
    QVERIFY(wide.setContent(text));
    const QDomElement first = wide.documentElement().firstChildElement().firstChildElement();
    QVERIFY(SDeviceModelWizardCls::findParameterInCatalogue(first, QStringLiteral("N2999"), hit));
    QVERIFY(!SDeviceModelWizardCls::findParameterInCatalogue(first, QStringLiteral("absent"), hit));
}

// ---- Hierarchy Model Editor ----

void TestModelEditors::hierarchyNameCounter()
{
    // A reference to the library's own list: what is appended here is what the next editor opens
    // with. It is emptied first because models from earlier tests may still be in it.
    QList<SPlatform *> &library = SPlatformLibrary::instance()->platformList();
    SPlatformLibrary::deletePlatforms(library);
    runEditor<SHierarchyModelWizard>([&](SHierarchyModelWizard &editor) {
        QVERIFY(!editor.deleteHierarchyButton->isEnabled());
        editor.slotOnAddHierarchy();
        QCOMPARE(listTexts(editor.listWidget), QStringList{"Hierarchy 1"});
    });
    // The first editor closed without Apply, so its "Hierarchy 1" never reached the library and
    // the name can be used here. The order 2 before 1 shows that the free name does not depend on
    // the order of the list.
    library.append(platform(QStringLiteral("Hierarchy 2"), {}));
    library.append(platform(QStringLiteral("Hierarchy 1"), {}));
    runEditor<SHierarchyModelWizard>([&](SHierarchyModelWizard &editor) {
        editor.slotOnAddHierarchy();
        // Two models come from the library, so the new one is item 2. Numbers 1 and 2 are in use,
        // which gives 3, while the counter checked next reads 1: it is not the number in the last
        // name given.
        QCOMPARE(editor.listWidget->item(2)->text(), QStringLiteral("Hierarchy 3"));
        QCOMPARE(editor.defaultNameCounter(), 1);
        editor.slotOnAddHierarchy();
        QCOMPARE(editor.listWidget->item(3)->text(), QStringLiteral("Hierarchy 4"));
        QVERIFY(editor.applyButton->isEnabled());
        QCOMPARE(editor.currentModel()->sourceFile, userFolder() + QStringLiteral("/Toolsets/user.platforms"));
    });
}

// "mine" clashes with the device model Mine from the user file and " second " with the hierarchy
// Second, so names are trimmed and compared without regard to case. A name of blanks is empty
// after trimming and has a message of its own.
void TestModelEditors::hierarchyNameRefusals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("device model") << "mine" << "Invalid Hierarchy Name. Hierarchy Name cannot be a Standard Device Name!";
    QTest::newRow("other model") << " second " << "Invalid Hierarchy Name. Hierarchy Name already exists!";
    QTest::newRow("blanks") << "   " << "Invalid Hierarchy Name. Hierarchy Name cannot be blank.";
}

void TestModelEditors::hierarchyNameRefusals()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QList<SPlatform *> &library = SPlatformLibrary::instance()->platformList();
    SPlatformLibrary::deletePlatforms(library);
    library.append(platform(QStringLiteral("First"), {}));
    library.append(platform(QStringLiteral("Second"), {}));
    runEditor<SHierarchyModelWizard>([&](SHierarchyModelWizard &editor) {
        editor.lineEdit->setText(typed);
        editor.slotOnLineEditChanged();
        // Compares the complete list, so a refusal must show exactly one box. The checks below see
        // that the field and the model both go back to the old name.
        QCOMPARE(m_boxes->texts(), QStringList{message});
        QCOMPARE(editor.lineEdit->text(), QStringLiteral("First"));
        QCOMPARE(editor.workingList().first()->name, QStringLiteral("First"));
        // The click that closed the box adds nothing; the next one does.
        editor.slotOnAddHierarchy();
        QCOMPARE(editor.listWidget->count(), 2);
        editor.slotOnAddHierarchy();
        QCOMPARE(editor.listWidget->count(), 3);
    });
}

void TestModelEditors::hierarchyContainmentStaysAcyclic()
{
    QList<SPlatform *> &library = SPlatformLibrary::instance()->platformList();
    SPlatformLibrary::deletePlatforms(library);
    // A contains B, B contains C, and C names A: the cycle is cut where
    // the rebuild meets it (B's unit C, in list order); the unknown unit stays.
    library.append(platform(QStringLiteral("A"), {"B", "Mine"}));
    // Together with the other two models this closes the ring A, B, C, A.
    library.append(platform(QStringLiteral("B"), {"C"}));
    library.append(platform(QStringLiteral("C"), {"A", "Unheard-Of"}));
    runEditor<SHierarchyModelWizard>([&](SHierarchyModelWizard &editor) {
        // These are the editor's working models, not the objects appended to the library above, so
        // changes are checked through these pointers.
        SPlatform *a = editor.workingList().at(0);
        SPlatform *b = editor.workingList().at(1);
        SPlatform *c = editor.workingList().at(2);
        QVERIFY(b->units.isEmpty());
        QCOMPARE(c->units.size(), 2);
        // The rule behind the whole test: no model may be found among the models that contain it,
        // directly or through others.
        for (SPlatform *model : editor.workingList())
            QVERIFY(!editor.usersClosure(model).contains(model));
        // The closure goes through several levels: A contains B, and C contains A, so C counts as
        // a user of B without naming it.
        QCOMPARE(editor.usersClosure(b), (QSet<SPlatform *>{a, c}));
        // Nested choices never offer a model that would contain itself.
        editor.listWidget->setCurrentRow(1);
        // B may nest neither itself nor its users A and C, and nothing else is left.
        QVERIFY(editor.nestedModelChoices().isEmpty());
        editor.listWidget->setCurrentRow(2);
        // No model uses C, so it may nest both others. It has two units but one row, because the
        // unknown unit is kept without being shown.
        QCOMPARE(editor.nestedModelChoices(), (QStringList{"A", "B"}));
        QCOMPARE(editor.tableWidget->rowCount(), 1);
        editor.listWidget->setCurrentRow(0);
        QCOMPARE(editor.nestedModelChoices(), QStringList{"B"});
        QCOMPARE(editor.tableWidget->rowCount(), 2);

        // Deleting B asks, then takes B out of A.
        m_boxes->answers = {QStringLiteral("No")};
        // B is the model in row 1. Answering No must leave the list as it was, and the next call
        // asks again.
        editor.listWidget->setCurrentRow(1);
        editor.slotOnDeleteHierarchy();
        QCOMPARE(editor.workingList().size(), 3);
        m_boxes->answers = {QStringLiteral("OK")};
        editor.slotOnDeleteHierarchy();
        QCOMPARE(editor.workingList().size(), 2);
        // Deleting B must also remove the unit in A that names it; otherwise A would keep
        // referring to a model that no longer exists.
        QCOMPARE(a->units.size(), 1);
        QCOMPARE(a->units.first()->name, QStringLiteral("Mine"));
    });
    QVERIFY(m_boxes->texts().first().startsWith(QStringLiteral("The Platform you wish to delete is used by other platforms.")));
}

void TestModelEditors::hierarchyRows()
{
    QList<SPlatform *> &library = SPlatformLibrary::instance()->platformList();
    SPlatformLibrary::deletePlatforms(library);
    // A hidden unit first: rows map to the units after it.
    library.append(platform(QStringLiteral("Rows"), {"Unheard-Of", "Mine", "Spread"}));
    runEditor<SHierarchyModelWizard>([&](SHierarchyModelWizard &editor) {
        SPlatform *rows = editor.currentModel();
        QCOMPARE(editor.tableWidget->rowCount(), 2);
        // Cells find their row by their place in the viewport: lay it out.
        editor.show();
        // Waits in the event loop until the table is laid out. Before that the cell widgets may
        // all sit at the same position, and a change in one would be taken for a change in another
        // row.
        QTRY_COMPARE(editor.tableWidget->rowAt(editor.tableWidget->cellWidget(1, 1)->pos().y()), 1);
        // Maps each row to the index of its unit: row 0 is unit 1 (Mine) and row 1 is unit 2
        // (Spread), as unit 0 is hidden.
        QCOMPARE(editor.rowUnits(), (QList<int>{1, 2}));
        auto *count = qobject_cast<SCustomSpinBoxWiz *>(editor.tableWidget->cellWidget(1, 1));
        QVERIFY(count);
        // Row 1 must change unit 2. Using the row number as the unit index would change Mine
        // instead.
        count->setValue(7);
        QCOMPARE(rows->units.at(2)->pop, QStringLiteral("7"));
        QCOMPARE(rows->units.at(0)->pop, QStringLiteral("1"));

        editor.slotOnAddRowClicked();
        QCOMPARE(editor.tableWidget->rowCount(), 3);
        // The new row needs the same wait before its cells are used.
        QTRY_COMPARE(editor.tableWidget->rowAt(editor.tableWidget->cellWidget(2, 2)->pos().y()), 2);
        auto *type = qobject_cast<QComboBox *>(editor.tableWidget->cellWidget(2, 0));
        auto *placement = qobject_cast<QComboBox *>(editor.tableWidget->cellWidget(2, 2));
        QCOMPARE(type->currentIndex(), 0);
        QCOMPARE(placement->currentText(), QStringLiteral("Random"));
        QCOMPARE(rows->units.last()->pop, QStringLiteral("1"));
        // "File" cancelled gives Random.
        BUFDialogSeam::setAnswerer([](const BUFDialogSeam::Request &request) {
            BUFDialogSeam::Answer answer;
            if (request.caption == QLatin1String("Nodes file"))
                answer.accepted = false;
            return answer;
        });
        // Changing the index from code runs the handler, which asks for a file and is refused by
        // the answerer above. Both the combo and the unit must then hold Random, not the half-made
        // choice "File".
        placement->setCurrentIndex(placement->findText(QStringLiteral("File")));
        QCOMPARE(placement->currentText(), QStringLiteral("Random"));
        QCOMPARE(rows->units.last()->dist, QStringLiteral("Random"));

        // Nothing selected: the last row goes; selected: exactly those.
        editor.tableWidget->clearSelection();
        editor.slotOnDeleteRowClicked();
        QCOMPARE(editor.tableWidget->rowCount(), 2);
        // Four units become three: the added one goes and the hidden one is not counted as the
        // last row.
        QCOMPARE(rows->units.size(), 3);
        editor.tableWidget->selectRow(0);
        // Row 0 stands for unit 1, so Mine goes and the hidden unit in front of it stays.
        editor.slotOnDeleteRowClicked();
        QCOMPARE(rows->units.size(), 2);
        QCOMPARE(rows->units.at(0)->name, QStringLiteral("Unheard-Of"));
        QCOMPARE(rows->units.at(1)->name, QStringLiteral("Spread"));
        // Clearing removes the units that have a row. The hidden unit remains, so an empty table
        // does not mean a model without units.
        editor.slotOnClearTableButton();
        QCOMPARE(editor.tableWidget->rowCount(), 0);
        QCOMPARE(rows->units.size(), 1);
        QVERIFY(!editor.clearTableButton->isEnabled());
    });
}

void TestModelEditors::hierarchyApplyAndCancel()
{
    const QString userPlatforms = userFolder() + QStringLiteral("/Toolsets/user.platforms");
    QList<SPlatform *> &library = SPlatformLibrary::instance()->platformList();
    SPlatformLibrary::deletePlatforms(library);
    library.append(platform(QStringLiteral("Kept"), {"Mine"}));
    // Taken before the first editor opens. If the file does not exist yet this is empty, and the
    // comparison after Cancel then shows that none with content was created.
    const QByteArray before = contentOf(userPlatforms);
    runEditor<SHierarchyModelWizard>([&](SHierarchyModelWizard &editor) {
        editor.slotOnAddHierarchy();
        editor.slotOnCancelClicked();
    });
    // Cancel drops the added model from the editor's working list and never passes it to the
    // library.
    QCOMPARE(SPlatformLibrary::instance()->platforms().size(), 1);
    QCOMPARE(contentOf(userPlatforms), before);
    runEditor<SHierarchyModelWizard>([&](SHierarchyModelWizard &editor) {
        editor.slotOnAddHierarchy();
        editor.slotOnAddRowClicked();
        editor.okButton->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    });
    const QByteArray written = contentOf(userPlatforms);
    // Kept was put into the library in memory only, so finding it here shows that saving writes
    // the unchanged models along with the new one.
    QVERIFY(written.contains("name=\"Kept\""));
    QVERIFY(written.contains("name=\"Hierarchy 1\""));
    QCOMPARE(SPlatformLibrary::instance()->platforms().size(), 2);
}

// ---- Antenna Model Editor ----

void TestModelEditors::antennaMovesAndQuestions()
{
    auto *held = new SAntennaModelHandler(QString());
    auto *omni = new SAntennaModel;
    omni->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), QStringLiteral("Omni"));
    held->addModel(omni);
    m_scenario->setAntennaModelHandler(held);
    const QString file = kFixtures + QStringLiteral("/pattern.antenna-models");

    SAntennaModelWizard wizard;
    // The dialog blocks inside execWithFile(), so the body is queued first and runs as soon as its
    // event loop starts. It must end by closing the wizard, or execWithFile() does not return.
    QTimer::singleShot(0, &wizard, [&] {
        // The scenario's models are listed before anything moves.
        QCOMPARE(listTexts(wizard.selectedModelList), QStringList{"Omni"});
        QCOMPARE(listTexts(wizard.availableModelList), (QStringList{"Beam", "Omni"}));
        QVERIFY(wizard.movveAllRightButton->isEnabled() && wizard.moveAllLeftButton->isEnabled());

        // A duplicate asks; Cancel changes nothing.
        wizard.availableModelList->setCurrentRow(1);
        // Row 1 is Omni, a name the scenario already has, so the move asks. After Cancel both
        // lists and the Apply button must be as before.
        m_boxes->answers = {QStringLiteral("Cancel")};
        wizard.slotOnMoveRight();
        QCOMPARE(listTexts(wizard.availableModelList), (QStringList{"Beam", "Omni"}));
        QVERIFY(!wizard.applyButton->isEnabled());
        wizard.availableModelList->setCurrentRow(1);
        m_boxes->answers = {QStringLiteral("Add As New Model")};
        wizard.slotOnMoveRight();
        // Added as new, the model keeps its content but gets a generated name; the Omni already in
        // the scenario stays in its place.
        QCOMPARE(listTexts(wizard.selectedModelList), (QStringList{"Omni", "NewAntennaModel1"}));
        QCOMPARE(wizard.scenarioModels().last()->modelName(), QStringLiteral("NewAntennaModel1"));

        // ">" on Beam: a bare "-FILE" value gets the file's folder.
        wizard.availableModelList->setCurrentRow(0);
        wizard.slotOnMoveRight();
        QString azimuth;
        wizard.scenarioModels().last()->getVariable(QStringLiteral("ANTENNA-AZIMUTH-PATTERN-FILE"), 0, azimuth);
        // The pattern file is named relative to the model file. Once the model is part of a
        // scenario that link is lost, so the bare name beam.azimuth is given the folder of the
        // file it came from.
        QCOMPARE(azimuth, kFixtures + QStringLiteral("/beam.azimuth"));
        QVERIFY(wizard.availableModelList->count() == 0);
        QVERIFY(!wizard.movveAllRightButton->isEnabled() && !wizard.moveOneRightButton->isEnabled());

        // Right and back left: one available item of that name.
        wizard.selectedModelList->setCurrentRow(2);
        // Row 2 is Beam, after Omni and NewAntennaModel1. Moving it back must not leave a second
        // Beam among the available models.
        wizard.slotOnMoveLeft();
        QCOMPARE(listTexts(wizard.availableModelList), QStringList{"Beam"});
        wizard.slotOnMoveAllLeft();
        QCOMPARE(wizard.selectedModelList->count(), 0);
        QVERIFY(wizard.scenarioModels().isEmpty());
        QVERIFY(!wizard.moveAllLeftButton->isEnabled());
        // ">>" with a duplicate and Overwrite All.
        wizard.slotOnMoveAllRight();
        // The list shown and the models behind it must stay the same length, as rows are used as
        // indices into the models.
        QCOMPARE(wizard.scenarioModels().size(), wizard.selectedModelList->count());
        wizard.reject();
    });
    // Runs the queued body and returns the path it was given.
    QCOMPARE(wizard.execWithFile(file), file);
    // Cancel left the scenario's handler alone.
    QCOMPARE(m_scenario->antennaModelHandler()->models().size(), 1);
}

// The order of the names shows how each answer works. Add all as new takes Beam first, then gives
// Omni the name NewAntennaModel4, one past the 3 in use. Overwrite removes the old Omni and puts
// the incoming one at the end. Cancel moves nothing, not even Beam, which has no duplicate.
void TestModelEditors::antennaMoveAll_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("add all as new") << "Add All As New Model"
                                    << QStringList{"Omni", "NewAntennaModel3", "Beam", "NewAntennaModel4"};
    QTest::newRow("overwrite all") << "Overwrite All" << QStringList{"NewAntennaModel3", "Beam", "Omni"};
    QTest::newRow("cancel") << "Cancel" << QStringList{"Omni", "NewAntennaModel3"};
}

void TestModelEditors::antennaMoveAll()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, selected);
    auto *held = new SAntennaModelHandler(QString());
    for (const QString &name : {QStringLiteral("Omni"), QStringLiteral("NewAntennaModel3")}) {
        auto *model = new SAntennaModel;
        model->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), name);
        held->addModel(model);
    }
    m_scenario->setAntennaModelHandler(held);
    SAntennaModelWizard wizard;
    QTimer::singleShot(0, &wizard, [&] {
        m_boxes->answers = {answer};
        wizard.slotOnMoveAllRight();
        QCOMPARE(listTexts(wizard.selectedModelList), selected);
        QStringList models;
        for (const SAntennaModel *model : wizard.scenarioModels())
            models.append(model->modelName());
        // List and models must agree in order as well as in number.
        QCOMPARE(models, selected);
        QCOMPARE(wizard.availableModelList->count(), answer == QLatin1String("Cancel") ? 2 : 0);
        QCOMPARE(wizard.applyButton->isEnabled(), answer != QLatin1String("Cancel"));
        wizard.reject();
    });
    wizard.execWithFile(kFixtures + QStringLiteral("/pattern.antenna-models"));
    // One question covers the whole move, however many duplicates there are.
    QCOMPARE(m_boxes->texts(),
             QStringList{"Do you want to Add all as new Model or overwrite the Duplicate Model(s) ?"});
}

// An empty message means that no box may appear. A blank entry then goes back to the old name
// without a word, while "Dish" is taken over.
void TestModelEditors::antennaNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    QTest::newRow("type name, small letters") << "patterned"
                                              << "Invalid Model Name! Antenna Model Name should be different from Antenna Model Type"
                                              << "NewAntennaModel0";
    QTest::newRow("white space") << "A B" << "Invalid Model Name! Antenna Model Name should not contain white space."
                                 << "NewAntennaModel0";
    QTest::newRow("duplicate") << "NewAntennaModel2" << "Duplicate Model Name! Antenna Model Already Exists."
                               << "NewAntennaModel0";
    QTest::newRow("own name") << "NewAntennaModel0" << "" << "NewAntennaModel0";
    QTest::newRow("empty") << "  " << "" << "NewAntennaModel0";
    QTest::newRow("new") << "Dish" << "" << "Dish";
}

void TestModelEditors::antennaNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, name);
    SAntennaModelWizard wizard;
    QTimer::singleShot(0, &wizard, [&] {
        wizard.tabWidget->setCurrentIndex(1);
        wizard.slotOnAddNewClicked();
        wizard.slotOnAddNewClicked();
        wizard.slotOnAddNewClicked();
        QCOMPARE(listTexts(wizard.antennaListWidget),
                 (QStringList{"NewAntennaModel0", "NewAntennaModel1", "NewAntennaModel2"}));
        // Numbers 0 and 2 in use: "+" takes 1.
        wizard.antennaListWidget->setCurrentRow(1);
        wizard.slotOnRemoveClicked();
        QCOMPARE(wizard.scenarioModels().size(), 2);
        // The freed number 1 is used again, but the model goes to the end of the list: the names
        // read 0, 2, 1.
        wizard.slotOnAddNewClicked();
        QCOMPARE(wizard.antennaListWidget->item(2)->text(), QStringLiteral("NewAntennaModel1"));

        wizard.antennaListWidget->setCurrentRow(0);
        wizard.antennaListWidget->item(0)->setSelected(true);
        // Only boxes raised by the renaming below are to be compared.
        m_boxes->boxes.clear();
        wizard.LEAntennaFileName->setText(typed);
        wizard.slotOnLineEditreturned();
        QCOMPARE(m_boxes->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // List, model and text field must show the same name afterwards, whether the new one was
        // accepted or refused.
        QCOMPARE(wizard.antennaListWidget->item(0)->text(), name);
        QCOMPARE(wizard.scenarioModels().first()->modelName(), name);
        QCOMPARE(wizard.LEAntennaFileName->text(), name);
        wizard.reject();
    });
    wizard.execWithFile(QString());
}

void TestModelEditors::antennaApplyInstallsCopies()
{
    SAntennaModelWizard wizard;
    QTimer::singleShot(0, &wizard, [&] {
        wizard.tabWidget->setCurrentIndex(1);
        wizard.slotOnAddNewClicked();
        QVERIFY(wizard.slotOnApplyClicked());
        QVERIFY(!wizard.applyButton->isEnabled());
        // OK after Apply must not install the model a second time; the size check below would show
        // two.
        wizard.okButton->click();
    });
    wizard.execWithFile(QString());
    // Fetched after the wizard has finished, because Apply may replace the handler the scenario
    // had before.
    const QList<SAntennaModel *> &installed = m_scenario->antennaModelHandler()->models();
    QCOMPARE(installed.size(), 1);
    // The scenario gets copies, so neither later edits in the wizard nor its destruction reach the
    // installed models.
    QVERIFY(installed.first() != wizard.scenarioModels().first());
    QCOMPARE(installed.first()->modelName(), QStringLiteral("NewAntennaModel0"));
}

void TestModelEditors::editorsNeedAScenario()
{
    KelioTest::closeAll();
    m_scenario = nullptr;
    int opened = 0;
    // These runners do nothing but count, so an editor that opens returns at once.
    SDeviceModelWizardCls::setRunner([&](SDeviceModelWizardCls &) { ++opened; });
    SHierarchyModelWizard::setRunner([&](SHierarchyModelWizard &) { ++opened; });
    SVisualizerApp::instance()->slotNetworkObjectModelEditor();
    SVisualizerApp::instance()->slotHierarchyModelEditor();
    // The antenna editor adds nothing to the counter; for it the check is that this call returns
    // without a scenario.
    SVisualizerApp::instance()->slot1AntennaButtonClicked();
    QCOMPARE(opened, 0);
    // With one, each opens; the device editor lives until the next opening.
    m_scenario = KelioTest::openScenario();
    // Opened twice on purpose: the second opening has to replace the device editor kept from the
    // first.
    SVisualizerApp::instance()->slotNetworkObjectModelEditor();
    SVisualizerApp::instance()->slotNetworkObjectModelEditor();
    SVisualizerApp::instance()->slotHierarchyModelEditor();
    // Two device openings and one hierarchy opening.
    QCOMPARE(opened, 3);
    for (const QString &name : {QStringLiteral("V3D.MN.Tools.AntennaModelEditor"), QStringLiteral("V3D.MN.Tools.NetworkObject"),
                                QStringLiteral("V3D.MN.Tools.HierarchyModel")})
        QVERIFY(!SVisualizerApp::isUnavailableAction(name));
}

// QTEST_MAIN supplies main() with the application object the widgets need. The .moc file is
// included below because the Q_OBJECT class is declared in a .cpp file, where its generated code
// must be compiled together with it.
QTEST_MAIN(TestModelEditors)
#include "tst_modeleditors.moc"
