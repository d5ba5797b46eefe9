// The array launch editor: the size's range, and the "..." button that runs
// the Array Editor and reports a changed size once, over a small catalogue
// written here.

#include "EditorTestSupport.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDArrayTagLaunchPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDArrayPropertyEditor.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QIntValidator>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Creates the parent directories first, because QFile::open does not make missing ones. A failed
// open fails the test but returns from this helper alone, so the caller carries on to its next
// line.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

const char *kMaster = "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>";

// The propertytype is the key the tests pass to getPropertyDialog. The array nests one Text
// parameter, so each index the Array Editor shows has a queue size of its own.
const char *kScenarioLevel =
    "<root><category name=\"Scenario Properties\" propertytype=\"ScenarioLevel\">"
    "<variable key=\"DUMMY-NUM-QUEUES\" type=\"Array\" name=\"Number of Queues\" default=\"1\">"
    "<variable key=\"QUEUE-SIZE\" type=\"Text\" name=\"Queue Size\" default=\"100\"/>"
    "</variable>"
    "</category></root>";

using KelioTest::RecordingContainer;

// Splices the attributes into one Array element named "N" and looks it up by that name. For
// example, min="2" max="8" gives <variable name="N" type="Array" min="2" max="8"/>. The caller
// owns the result and must keep it while an editor uses it.
std::unique_ptr<SVariable> variableOf(const QString &attributes)
{
    return KelioTest::catalogueVariable(QStringLiteral("<variable name=\"N\" type=\"Array\" %1/>").arg(attributes),
                                        QStringLiteral("N"));
}

// Runs the action once the Array Editor runs modally; it must close it.
void whenArrayEditorRuns(const std::function<void(SSDArrayPropertyEditor *)> &action)
{
    // Must be called before the click that opens the editor: that click does not return until the
    // modal loop ends, and the zero timer fires inside that loop. The action is captured by copy
    // because this function has returned by then.
    QTimer::singleShot(0, [action] {
        SSDArrayPropertyEditor *editor = SSDArrayPropertyEditor::existingInstance();
        QVERIFY(editor && editor->isVisible());
        action(editor);
        // A failed check inside the action returns from it early with the editor still open.
        // Rejecting here lets the modal loop end, so the test fails instead of hanging.
        if (editor->isVisible())
            editor->reject();
    });
}

} // namespace

// Tests of the size field and its "..." button. The scenario and the Array Editor instance outlive
// a single test, so each test takes a launcher of its own and cleanup puts the shared editor's
// editing state back.
class TestArrayLauncher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void sizeRange_data();
    void sizeRange();
    void layoutAndValue();
    void changedSizeReportedOnce();
    void emptyFieldOpensWithOneIndex();
    void disabledParameterFixesIndices();
    void factoryRowOpensOverItsDialog();

private:
    // A launcher for the scenario level's queue array, reporting to recorder.
    std::unique_ptr<SSDArrayTagLaunchPropEditor> launcher(RecordingContainer &recorder, const QString &size);

    QTemporaryDir m_home;
    QWidget m_view;
    // Opened once in initTestCase and shared by the tests; its global configuration is the element
    // the dialog is bound to.
    S3DVisualizerScenario *m_scenario = nullptr;
};

void TestArrayLauncher::initTestCase()
{
    // Set before the catalogue is loaded, so that loading finds the files written below in the
    // temporary directory and not an installed catalogue.
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kMaster);
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeFile(settings + QStringLiteral("components/arrays.cmp"), kScenarioLevel);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
    m_scenario = KelioTest::openScenario();
    m_scenario->rootHierarchy()->setSplitView(&m_view);
}

// The Array Editor instance is shared, so a test that stops while indices are fixed would pass
// that state on. After tests that opened no Array Editor there may be no instance, and nothing is
// done.
void TestArrayLauncher::cleanup()
{
    if (SSDArrayPropertyEditor *editor = SSDArrayPropertyEditor::existingInstance())
        editor->setEditingEnabled(true);
}

// Binds the ScenarioLevel dialog to the global configuration first, so that its variables belong
// to a real element, then sets up an editor on the queue array. The recorder is held by pointer
// and must outlive the editor. Returns null when the catalogue lacks the dialog or the key, which
// callers check.
std::unique_ptr<SSDArrayTagLaunchPropEditor> TestArrayLauncher::launcher(RecordingContainer &recorder,
                                                                        const QString &size)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
    if (!dialog)
        return nullptr;
    dialog->setComponent(m_scenario->configGlobal());
    const QList<SVariable *> *list = dialog->page()->variablesOfKey(QStringLiteral("DUMMY-NUM-QUEUES"));
    if (!list || list->isEmpty())
        return nullptr;
    auto editor = std::make_unique<SSDArrayTagLaunchPropEditor>();
    editor->setContainer(&recorder);
    editor->setVariable(list->first());
    editor->setArrayElement(list->first()->element());
    editor->setValue(size);
    return editor;
}

void TestArrayLauncher::sizeRange_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");
    // Array indices are 16 bits: without "max" the size stops at 65,536.
    QTest::newRow("no min, no max") << "" << 1 << 65536;
    QTest::newRow("min and max") << "min=\"2\" max=\"8\"" << 2 << 8;
    // A stated 0 is not the same as no "min": it allows an empty array, while a missing one gives
    // 1.
    QTest::newRow("min 0") << "min=\"0\"" << 0 << 65536;
    // A size of 100000 would need index 99999, past the last 16-bit index 65535, so the top is
    // held at 65536.
    QTest::newRow("max past the indices") << "max=\"100000\"" << 1 << 65536;
    // Text that is not a number counts like a missing "max".
    QTest::newRow("max not a number") << "max=\"many\"" << 1 << 65536;
}

void TestArrayLauncher::sizeRange()
{
    QFETCH(QString, attributes);
    QFETCH(int, bottom);
    QFETCH(int, top);
    // Declared before the editor, so it is destroyed after the editor that points to it.
    auto variable = variableOf(attributes);
    SSDArrayTagLaunchPropEditor editor;
    editor.setVariable(variable.get());
    QCOMPARE(editor.validator()->bottom(), bottom);
    QCOMPARE(editor.validator()->top(), top);
    // The message carries the same limits as the validator, for example "Invalid range, allowed
    // range is: 2 to 8".
    QCOMPARE(editor.lineEdit()->invalidMessage(),
             QStringLiteral("Invalid range, allowed range is: %1 to %2").arg(bottom).arg(top));
}

void TestArrayLauncher::layoutAndValue()
{
    // Declared before the editor that reports to it, so it is still there when the editor is
    // destroyed.
    RecordingContainer recorder;
    auto editor = launcher(recorder, QStringLiteral("3"));
    QVERIFY(editor);
    QCOMPARE(editor->arrayButton()->text(), QStringLiteral("..."));
    QCOMPARE(editor->arrayButton()->toolTip(), QStringLiteral("Open array editor"));
    QCOMPARE(editor->arrayButton()->width(), 24);
    QCOMPARE(editor->lineEdit()->text(), QStringLiteral("3"));
    QCOMPARE(editor->currentValue(), QStringLiteral("3"));
    // The launcher has already called setValue with "3": a value set by code is not reported as an
    // edit.
    QVERIFY(recorder.values.isEmpty());
    // Typing reports each change.
    editor->lineEdit()->clear();
    // Only the last report is compared, since emptying the field beforehand may add one of its
    // own.
    QTest::keyClicks(editor->lineEdit(), QStringLiteral("5"));
    QCOMPARE(recorder.values.last(), QStringLiteral("5"));
    editor->setEditorFocus();
}

void TestArrayLauncher::changedSizeReportedOnce()
{
    RecordingContainer recorder;
    auto editor = launcher(recorder, QStringLiteral("2"));
    QVERIFY(editor);
    whenArrayEditorRuns([](SSDArrayPropertyEditor *arrays) {
        // The editor opens with as many indices as the field says, 2; adding one and pressing OK
        // makes the size 3.
        QCOMPARE(arrays->indexList()->count(), 2);
        arrays->addIndexButton()->click();
        arrays->okButton()->click();
    });
    editor->arrayButton()->click();
    // The whole list is compared, so a second report of the same size would fail here.
    QCOMPARE(recorder.values, QStringList{QStringLiteral("3")});
    QCOMPARE(editor->lineEdit()->text(), QStringLiteral("3"));

    // Reopened and left without a change: nothing is reported.
    whenArrayEditorRuns([](SSDArrayPropertyEditor *arrays) { arrays->okButton()->click(); });
    editor->arrayButton()->click();
    // Added and cancelled: the size of the last Apply comes back.
    whenArrayEditorRuns([](SSDArrayPropertyEditor *arrays) {
        arrays->addIndexButton()->click();
        arrays->cancelButton()->click();
    });
    editor->arrayButton()->click();
    // The recorder was not cleared in between: a list that still holds the single "3" shows that
    // neither the unchanged OK nor the Cancel reported anything.
    QCOMPARE(recorder.values, QStringList{QStringLiteral("3")});
    QCOMPARE(editor->lineEdit()->text(), QStringLiteral("3"));
}

void TestArrayLauncher::emptyFieldOpensWithOneIndex()
{
    RecordingContainer recorder;
    auto editor = launcher(recorder, QString());
    QVERIFY(editor);
    // Starts at a count no list can have, so the check below also fails if the action never ran.
    int shown = -1;
    whenArrayEditorRuns([&shown](SSDArrayPropertyEditor *arrays) {
        shown = arrays->indexList()->count();
        arrays->cancelButton()->click();
    });
    editor->arrayButton()->click();
    QCOMPARE(shown, 1);
    QVERIFY(recorder.values.isEmpty());
    // Cancel writes a number back: the field that came in empty now reads 0, and no report goes
    // with it.
    QCOMPARE(editor->lineEdit()->text(), QStringLiteral("0"));
}

void TestArrayLauncher::disabledParameterFixesIndices()
{
    RecordingContainer recorder;
    auto editor = launcher(recorder, QStringLiteral("3"));
    QVERIFY(editor);
    editor->setEditingEnabled(false);
    QVERIFY(!editor->lineEdit()->isEnabled());
    // The button stays usable while the field is off, so the array can still be opened and looked
    // at with its indices fixed.
    QVERIFY(editor->arrayButton()->isEnabled());
    // Each round starts from the opposite of what it expects, so an action that never ran would
    // fail the check.
    bool fixed = false;
    whenArrayEditorRuns([&fixed](SSDArrayPropertyEditor *arrays) {
        fixed = !arrays->addIndexButton()->isEnabled() && !arrays->deleteIndexButton()->isEnabled()
                && !arrays->duplicateIndexButton()->isEnabled();
        arrays->cancelButton()->click();
    });
    editor->arrayButton()->click();
    QVERIFY(fixed);
    // Enabled again, the editor lets indices change.
    editor->setEditingEnabled(true);
    whenArrayEditorRuns([&fixed](SSDArrayPropertyEditor *arrays) {
        fixed = !arrays->addIndexButton()->isEnabled();
        arrays->cancelButton()->click();
    });
    editor->arrayButton()->click();
    QVERIFY(!fixed);
}

// Builds the launcher the way a page does, through the table's createEditor, and follows a changed
// size into the dialog's pending edits.
void TestArrayLauncher::factoryRowOpensOverItsDialog()
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
    QVERIFY(dialog);
    dialog->setComponent(m_scenario->configGlobal());
    dialog->slotSetApplyButtonEnabled(false);
    SVariable *size = dialog->page()->variablesOfKey(QStringLiteral("DUMMY-NUM-QUEUES"))->first();
    SSDCustomTableWidgetPropEditor table;
    table.setPropertyDialog(dialog);
    table.setRowCount(1);
    table.createEditor(size, 0);
    // Column 0 holds the label and column 1 the editor widget.
    auto *editor = qobject_cast<SSDArrayTagLaunchPropEditor *>(table.cellWidget(0, 1));
    QVERIFY(editor);
    QCOMPARE(editor->arrayElement(), QDomNode(size->element()));
    QWidget *parent = nullptr;
    whenArrayEditorRuns([&parent](SSDArrayPropertyEditor *arrays) {
        parent = arrays->parentWidget();
        arrays->addIndexButton()->click();
        arrays->okButton()->click();
    });
    editor->arrayButton()->click();
    QCOMPARE(parent, dialog);
    // The size is pending for the global configuration at index 0 with the very text the field
    // shows; nothing has been applied yet.
    QCOMPARE(dialog->page()->pendingValue(m_scenario->configGlobal(), QStringLiteral("DUMMY-NUM-QUEUES"), 0),
             editor->lineEdit()->text());
    // The dialog outlives this test, so it drops its element and the pending size here.
    dialog->setComponent(nullptr);
}

QTEST_MAIN(TestArrayLauncher)
#include "tst_arraylauncher.moc"
