// The Array Editor and its page: an edit fans out to the selected indices,
// mixed values, the proposed channel names, Apply, Cancel, and the guards
// on listened channel frequencies, over a small catalogue written here.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Rules/SPropagationChannelNames.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Pages/SSDArrayPropertyDialogWidget.h"
#include "PropertyDialog/Pages/SSDArrayPropertyEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QToolButton>
#include <QItemSelection>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the parent folders first, because QFile::open makes the file but not a missing
// directory. A failed open records a test failure and returns from this helper alone; the caller
// carries on with its next statement.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Names just the Node category. The scenario-level category that the tests use is written by
// initTestCase to a component file of its own.
const char *kMaster = "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>";

// Two arrays of the scenario level: the channels, labelled by their names,
// and one whose element defaults to its own index.
const char *kScenarioLevel =
    "<root><category name=\"Scenario Properties\" propertytype=\"ScenarioLevel\">"
    "<variable key=\"DESCRIPTION\" name=\"Description\" type=\"Text\" default=\"\"/>"
    "<variable key=\"DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY\" type=\"Array\" name=\"Number of Channels\" "
    "default=\"1\" min=\"1\" max=\"8\" indexname=\"Channel\">"
    "<variable key=\"PROPAGATION-CHANNEL-NAME\" type=\"Text\" name=\"Propagation Channel Name\" default=\"\"/>"
    "<variable key=\"PROPAGATION-CHANNEL-FREQUENCY\" type=\"Text\" name=\"Propagation Channel Frequency\" "
    "default=\"2400000000\"/>"
    "</variable>"
    "<variable key=\"DUMMY-NUM-QUEUES\" type=\"Array\" name=\"Number of Queues\" default=\"1\">"
    "<variable key=\"QUEUE-ID\" type=\"Text\" name=\"Queue Id\" default=\"[array_index]\"/>"
    "<variable key=\"QUEUE-SIZE\" type=\"Text\" name=\"Queue Size\" default=\"100\"/>"
    "</variable>"
    "<variable key=\"DUMMY-NUM-LINKS\" type=\"Array\" name=\"Number of Links\" default=\"1\" max=\"4\">"
    "<variable key=\"LINK-COST\" type=\"Text\" name=\"Link Cost\" default=\"1\"/>"
    "</variable>"
    "</category></root>";

// Ignores whether getVariable found anything, so a key with no value at this index reads as an
// empty string. That is why the tests compare with QString() to say "nothing stored"; a stored
// empty value would look the same.
QString stored(SAbstractComponent *element, const char *key, int index)
{
    QString value;
    element->getVariable(QLatin1String(key), index, value);
    return value;
}

// Gives the first variable the page has for the key, or null when it has none. Callers use the
// result unchecked, so the key must belong to the array whose page is passed in.
SVariable *pageVariable(SSDPropertyDialogWidget *page, const char *key)
{
    const QList<SVariable *> *list = page->variablesOfKey(QLatin1String(key));
    return list && !list->isEmpty() ? list->first() : nullptr;
}

// Selects the rows at once, as one click with Ctrl or Shift does.
void selectRows(QListWidget *list, const QList<int> &rows)
{
    // The rows are gathered into one selection and applied in a single call. Selecting them one at
    // a time would make the page see partial selections, and a step with a single unnamed channel
    // selected can add a proposed name.
    QItemSelection selection;
    // Moves the current item without touching the selection, which NoUpdate guarantees. An empty
    // list has no first row, so the current item stays where it was.
    if (!rows.isEmpty())
        list->selectionModel()->setCurrentIndex(list->model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    for (int row : rows)
        selection.select(list->model()->index(row, 0), list->model()->index(row, 0));
    // ClearAndSelect replaces the old selection in the same step, so an empty row list ends with
    // nothing selected.
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Writes each pending entry as key[index]=value, for example QUEUE-SIZE[2]=250, in the order the
// page holds them. A missing entry list and an empty one both give an empty result.
QStringList pendingOf(SSDPropertyDialogWidget *page, SAbstractComponent *element)
{
    QStringList out;
    // The three values go into one arg call, which fills the places in a single pass, so a value
    // that itself contains a percent sign and a digit is not expanded again.
    if (const QList<SModVariableEntry *> *entries = page->pendingEntries(element))
        for (const SModVariableEntry *entry : *entries)
            out.append(QStringLiteral("%1[%2]=%3").arg(entry->keyword, QString::number(entry->index), entry->value));
    return out;
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around each test function and around each
// row of a data-driven one. The catalogue and the editor outlive a single test, while the scenario
// is opened anew each time, so whatever a test changes on the editor itself has to be put back.
class TestArrayEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formAndIndexLabels();
    void editFansOutToSelectedIndices();
    void editWithNoIndexIsTakenBack();
    // Qt Test pairs a function with its table by name: the one ending in _data fills the rows, and
    // the other runs once for each row.
    void mixedValues_data();
    void mixedValues();
    void unnamedChannelGetsProposedName();
    void cancelForgetsEdits();
    void applyValidatesOnce();
    void listenedFrequencyWarnedOncePerApply();
    void removingListenedChannelAsks();
    void tailSelection_data();
    void tailSelection();
    void deleteButton_data();
    void deleteButton();
    void addUpToMaximum();
    void duplicateChannel();
    void cancelUndoesDuplicateAndDelete();
    void removalKeepsOtherArrays();
    void everyRemovalConfirmedFirst();
    void labelsFollowAppliedNames();
    void addToBatchWithoutSelection();
    void reparentedOverAskingDialog();

private:
    // Opens the editor for an array of the scenario level, as the launch
    // editor does, without running it modally.
    SSDArrayPropertyDialogWidget *open(const char *arrayKey, int size);

    // Holds the settings tree and is deleted from disk together with the test object, so the files
    // stay available for the whole run.
    QTemporaryDir m_home;
    // Lent to each scenario's hierarchy as its split view. As a member it lives longer than any
    // scenario that init opens.
    QWidget m_view;
    // These four pointers are set again by init before each test and are not deleted here. The
    // scenario goes away in cleanup; the dialog comes from the registry and the editor from its
    // own instance function.
    S3DVisualizerScenario *m_scenario = nullptr;
    SConfigGlobal *m_level = nullptr;
    SSDPropertyDialog *m_dialog = nullptr;
    SSDArrayPropertyEditor *m_editor = nullptr;
};

void TestArrayEditor::initTestCase()
{
    // The order matters: the home path is set first, the files are written under it next, and the
    // catalogue is loaded last, since the load can find just what is on disk by then.
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kMaster);
    // This directory is created but left empty, so the arrays in the component file are the ones
    // the tests have to reckon with.
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeFile(settings + QStringLiteral("components/arrays.cmp"), kScenarioLevel);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    // Called directly after the load, so that this step is done before the first init asks the
    // registry for the scenario-level dialog.
    SDomDocumentHolder::instance()->slotLoadingFinished();
}

// Builds the chain each test relies on: a new scenario, its global level, the dialog showing that
// level, and the editor parented to that dialog. The level has to be set on the dialog before a
// test calls open, which takes the size variable and its element from the dialog's page.
void TestArrayEditor::init()
{
    m_scenario = KelioTest::openScenario();
    m_scenario->rootHierarchy()->setSplitView(&m_view);
    m_level = m_scenario->configGlobal();
    m_dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
    // A failure here ends init, and Qt Test then skips the test function, so no test runs with a
    // null dialog.
    QVERIFY(m_dialog);
    m_dialog->setComponent(m_level);
    // The dialog is shared between tests and could still have Apply enabled from an earlier one.
    // Starting from disabled lets editFansOutToSelectedIndices prove that the editor's Apply is
    // what enables it.
    m_dialog->slotSetApplyButtonEnabled(false);
    m_editor = SSDArrayPropertyEditor::instance(m_dialog);
}

// Works from the inside out: first the edits are dropped, then the pages and dialogs let go of
// their elements, and closeAll comes last. Closing the scenario earlier would leave the shared
// dialogs pointing at elements of a closed scenario.
void TestArrayEditor::cleanup()
{
    // The editor is null if init stopped before fetching it, and there is no current page until
    // some array has been opened.
    if (m_editor && m_editor->currentPage()) {
        m_editor->currentPage()->discardArrayEdits();
        m_editor->currentPage()->setComponent(nullptr);
    }
    for (SSDPropertyDialog *dialog : SPropertyDialogRegistry::instance()->dialogs())
        if (dialog)
            dialog->setComponent(nullptr);
    KelioTest::closeAll();
    // This setting is not tied to one scenario, so it is put back here and the next test starts
    // with it off.
    SMessageBox::setUnattended(false);
}

// The size is passed in and not read from the scenario, so a test can open an array of any length
// without storing one. Size 3 gives the indices 0 to 2. The result is null when the dialog has no
// such array or the editor declines to prepare it, and callers check for that where they need the
// page.
SSDArrayPropertyDialogWidget *TestArrayEditor::open(const char *arrayKey, int size)
{
    const QList<SVariable *> *list = m_dialog->page()->variablesOfKey(QLatin1String(arrayKey));
    if (!list || list->isEmpty())
        return nullptr;
    SVariable *sizeVariable = list->first();
    if (!m_editor->prepareArray(size, sizeVariable->element(), sizeVariable))
        return nullptr;
    return m_editor->currentPage();
}

void TestArrayEditor::formAndIndexLabels()
{
    // Only index 2 gets a name. The labels then show both forms: the stored name "uplink" for
    // index 2, and for indices 0 and 1 the catalogue's indexname followed by the index, as in
    // "Channel0".
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("uplink"), 2);
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY", 3);
    QVERIFY(page);
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Array Editor"));
    QCOMPARE(m_editor->indexLabel()->text(), QStringLiteral("Number of Channels: 3"));
    QStringList items;
    for (int i = 0; i < m_editor->indexList()->count(); ++i)
        items.append(m_editor->indexList()->item(i)->text());
    QCOMPARE(items, (QStringList{QStringLiteral("Index 0 : Channel0"), QStringLiteral("Index 1 : Channel1"),
                                 QStringLiteral("Index 2 : uplink")}));
    // The last index is shown first; Apply waits for an edit.
    QCOMPARE(m_editor->indexList()->selectedItems().size(), 1);
    QCOMPARE(SSDArrayPropertyEditor::indexOfItem(m_editor->indexList()->selectedItems().first()), 2);
    QVERIFY(!m_editor->applyButton()->isEnabled());
    // The applied size starts as the size the array was opened with. Adding or removing items does
    // not move it; a successful Apply does.
    QCOMPARE(m_editor->appliedSize(), 3);

    // Size 0 still shows index 0; an array without a label keeps plain items.
    page = open("DUMMY-NUM-QUEUES", 0);
    QVERIFY(page);
    QCOMPARE(m_editor->indexList()->count(), 1);
    QCOMPARE(m_editor->indexList()->item(0)->text(), QStringLiteral("Index 0"));
    // Pages are cached under the array's display name, not its key. The channel page is still
    // there after the queue page has been opened, and the two are different objects.
    QCOMPARE(m_editor->cachedPage(QStringLiteral("Number of Queues")), page);
    QVERIFY(m_editor->cachedPage(QStringLiteral("Number of Channels")) != page);
    // A null item counts as index 0, so callers may pass the current item of a list that has none.
    QCOMPARE(SSDArrayPropertyEditor::indexOfItem(nullptr), 0);
}

void TestArrayEditor::editFansOutToSelectedIndices()
{
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-QUEUES", 3);
    QVERIFY(page);
    selectRows(m_editor->indexList(), {0, 2});
    // The mode is 2 while several indices are selected, and editWithNoIndexIsTakenBack sees 0 for
    // an empty selection.
    QCOMPARE(page->arraySelectionMode(), 2);
    QCOMPARE(page->selectedArrayIndices(), (QList<int>{0, 2}));
    QVERIFY(!m_editor->applyButton()->isEnabled());

    // The entry carries index 0, but the page goes by the selection: one edit becomes two pending
    // entries, for indices 0 and 2. Index 1 is not selected and must still be empty after Apply.
    page->valueChanged(pageVariable(page, "QUEUE-SIZE"),
                       new SModVariableEntry(QStringLiteral("QUEUE-SIZE"), QStringLiteral("250"), 0));
    QCOMPARE(pendingOf(page, m_level), (QStringList{QStringLiteral("QUEUE-SIZE[0]=250"), QStringLiteral("QUEUE-SIZE[2]=250")}));
    QVERIFY(m_editor->applyButton()->isEnabled());

    // Another selection keeps the edits, and shows them for index 2.
    selectRows(m_editor->indexList(), {2});
    QCOMPARE(pendingOf(page, m_level).size(), 2);
    QCOMPARE(pageVariable(page, "QUEUE-SIZE")->value(), QStringLiteral("250"));

    QVERIFY(m_editor->slotApplyClicked());
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 0), QStringLiteral("250"));
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 1), QString());
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 2), QStringLiteral("250"));
    QVERIFY(pendingOf(page, m_level).isEmpty());
    // An edit is held twice until Apply, as a pending entry and as a staged value for display.
    // Both must be emptied, or the page would go on showing or writing a value that has already
    // been stored.
    QVERIFY(page->stagedArrayValues().isEmpty());
    QVERIFY(!m_editor->applyButton()->isEnabled());
    // The property dialog offers to apply the changed array.
    QVERIFY(m_dialog->applyButton()->isEnabled());
}

// With no index selected there is nowhere to write an edit, so the page must drop it and set the
// variable back. Here 99 is refused and the field returns to 40, the value stored at index 1.
void TestArrayEditor::editWithNoIndexIsTakenBack()
{
    m_level->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("40"), 1);
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-QUEUES", 2);
    QVERIFY(page);
    selectRows(m_editor->indexList(), {1});
    SVariable *size = pageVariable(page, "QUEUE-SIZE");
    QCOMPARE(size->value(), QStringLiteral("40"));
    m_editor->indexList()->clearSelection();
    QCOMPARE(page->arraySelectionMode(), 0);
    // The spy is created after the selection is cleared, so its count of 0 speaks for the edit
    // alone and not for the change of selection.
    QSignalSpy changed(page, &SSDArrayPropertyDialogWidget::signalArrayPropertiesChanged);
    page->valueChanged(size, new SModVariableEntry(QStringLiteral("QUEUE-SIZE"), QStringLiteral("99"), 1));
    QVERIFY(pendingOf(page, m_level).isEmpty());
    QVERIFY(page->stagedArrayValues().isEmpty());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!m_editor->applyButton()->isEnabled());
    QCOMPARE(size->value(), QStringLiteral("40"));
}

// Each row gives the values for indices 0 and 2 of a three-element array. An empty cell means that
// nothing is stored or staged there, so the default takes part in the comparison.
void TestArrayEditor::mixedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("atZero");
    QTest::addColumn<QString>("atTwo");
    QTest::addColumn<QString>("stagedAtTwo");
    QTest::addColumn<bool>("mixed");
    QTest::newRow("same stored") << "QUEUE-SIZE" << "40" << "40" << "" << false;
    QTest::newRow("same ignoring case") << "QUEUE-SIZE" << "Big" << "BIG" << "" << false;
    QTest::newRow("different stored") << "QUEUE-SIZE" << "40" << "50" << "" << true;
    // Index 0 holds 40 while index 2 falls back to the catalogue default of 100, so the two differ
    // although only one value is stored.
    QTest::newRow("stored against default") << "QUEUE-SIZE" << "40" << "" << "" << true;
    // Both indices store 40, but the unsaved 70 at index 2 takes precedence over its stored value,
    // which makes the parameter mixed.
    QTest::newRow("staged differs") << "QUEUE-SIZE" << "40" << "40" << "70" << true;
    // Nothing is stored, yet the values differ: the default [array_index] stands for each
    // element's own index, 0 for one and 2 for the other.
    QTest::newRow("own index default") << "QUEUE-ID" << "" << "" << "" << true;
}

void TestArrayEditor::mixedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, atZero);
    QFETCH(QString, atTwo);
    QFETCH(QString, stagedAtTwo);
    QFETCH(bool, mixed);
    if (!atZero.isEmpty())
        m_level->addVariable(key, atZero, 0);
    if (!atTwo.isEmpty())
        m_level->addVariable(key, atTwo, 2);
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-QUEUES", 3);
    QVERIFY(page);
    if (!stagedAtTwo.isEmpty()) {
        // Index 2 is selected alone while the value is staged. With both selected, the edit would
        // fan out to index 0 too and the values would be equal again.
        selectRows(m_editor->indexList(), {2});
        page->valueChanged(pageVariable(page, key.toLatin1().constData()), new SModVariableEntry(key, stagedAtTwo, 2));
    }
    selectRows(m_editor->indexList(), {0, 2});
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid for the whole call.
    SVariable *variable = pageVariable(page, key.toLatin1().constData());
    // The default is passed along because an index with no stored or staged value has to be
    // compared by it.
    QCOMPARE(page->differsAcrossArraySelection(key, variable->attribute(QStringLiteral("default")), m_level), mixed);
    // The binding shows a mixed parameter empty.
    if (mixed)
        QCOMPARE(variable->value(), QString());
    else
        QCOMPARE(variable->value().toLower(), atZero.toLower());
}

// A single selected channel without a name gets "channel" plus its index as a pending edit, in
// lower case, unlike the label "Channel3" in the list. Showing index 1 adds nothing because it
// already has a name.
void TestArrayEditor::unnamedChannelGetsProposedName()
{
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("uplink"), 1);
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY", 4);
    QVERIFY(page);
    // Opening shows index 3, which has no name yet; Apply still waits.
    QCOMPARE(pendingOf(page, m_level), QStringList{QStringLiteral("PROPAGATION-CHANNEL-NAME[3]=channel3")});
    selectRows(m_editor->indexList(), {1});
    QCOMPARE(pendingOf(page, m_level).size(), 1);
    QVERIFY(!m_editor->applyButton()->isEnabled());
    selectRows(m_editor->indexList(), {2});
    // The entries stand in the order they were proposed, 3 before 2, and not in index order. The
    // first proposal, made on opening, left Apply disabled; this one, made by a selection, enables
    // it.
    QCOMPARE(pendingOf(page, m_level),
             (QStringList{QStringLiteral("PROPAGATION-CHANNEL-NAME[3]=channel3"),
                          QStringLiteral("PROPAGATION-CHANNEL-NAME[2]=channel2")}));
    QVERIFY(m_editor->applyButton()->isEnabled());
    // Several indices get no proposal.
    selectRows(m_editor->indexList(), {0, 1});
    QCOMPARE(pendingOf(page, m_level).size(), 2);
}

// One edit over two indices leaves two pending entries, and Cancel must drop both along with the
// staged values. Nothing reaches the element, and the applied size stays 2.
void TestArrayEditor::cancelForgetsEdits()
{
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-QUEUES", 2);
    QVERIFY(page);
    selectRows(m_editor->indexList(), {0, 1});
    page->valueChanged(pageVariable(page, "QUEUE-SIZE"),
                       new SModVariableEntry(QStringLiteral("QUEUE-SIZE"), QStringLiteral("7"), 0));
    QCOMPARE(pendingOf(page, m_level).size(), 2);
    m_editor->slotCancelClicked();
    QVERIFY(pendingOf(page, m_level).isEmpty());
    QVERIFY(page->stagedArrayValues().isEmpty());
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 0), QString());
    QCOMPARE(m_editor->result(), int(QDialog::Rejected));
    QCOMPARE(m_editor->appliedSize(), 2);
}

void TestArrayEditor::applyValidatesOnce()
{
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY", 2);
    QVERIFY(page);
    selectRows(m_editor->indexList(), {0});
    page->valueChanged(pageVariable(page, "PROPAGATION-CHANNEL-NAME"),
                       new SModVariableEntry(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("bad name"), 0));
    // Created after the edit, so the boxes it counts come from Apply alone.
    KelioTest::BoxRecorder boxes;
    QVERIFY(!m_editor->slotApplyClicked());
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.boxes().first().text.startsWith(QStringLiteral("Invalid Channel Name.")));
    // A refused Apply keeps the edit and leaves the button enabled, so the user can correct the
    // name and try again. Nothing has been stored at this point.
    QVERIFY(m_editor->applyButton()->isEnabled());
    QCOMPARE(stored(m_level, "PROPAGATION-CHANNEL-NAME", 0), QString());
    // OK with a refused Apply leaves the editor open.
    boxes.clear();
    // -1 is neither Accepted (1) nor Rejected (0). If it is still there after OK, the dialog was
    // not finished with either result.
    m_editor->setResult(-1);
    m_editor->slotOkClicked();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(m_editor->result(), -1);
}

// Both channel frequencies are in the listening list, yet one Apply logs a single warning, about
// the first channel. The second Apply follows without a new edit and warns again, so the limit
// holds for each Apply and not for the whole session.
void TestArrayEditor::listenedFrequencyWarnedOncePerApply()
{
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), QStringLiteral("2.4e9"), 0);
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), QStringLiteral("5e9"), 1);
    m_level->addVariable(QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS"), QStringLiteral("2.4e9"), 0);
    m_level->addVariable(QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS"), QStringLiteral("5e9"), 1);
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY", 2);
    QVERIFY(page);
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The log keeps growing, so messages are counted from a position noted just before each Apply.
    // Otherwise the warnings of earlier calls would be counted as well.
    const auto warnings = [&](qsizetype from) {
        return gui->errorLogMessages().mid(from).filter(QStringLiteral("is present in the list of Listening")).size();
    };
    qsizetype before = gui->errorLogMessages().size();
    QVERIFY(m_editor->slotApplyClicked());
    QCOMPARE(warnings(before), 1);
    QVERIFY(gui->errorLogMessages().last().contains(
        QStringLiteral("Channel frequency 2.4e9 is present in the list of Listening and/or Listenable Channels for a "
                       "subnet and/or interface. Please review the lists.")));
    before = gui->errorLogMessages().size();
    QVERIFY(m_editor->slotApplyClicked());
    QCOMPARE(warnings(before), 1);

    // An array of another name is not checked.
    open("DUMMY-NUM-QUEUES", 1);
    // The listening list is still in place here, so a count of 0 shows that the check depends on
    // which array is open.
    before = gui->errorLogMessages().size();
    QVERIFY(m_editor->slotApplyClicked());
    QCOMPARE(warnings(before), 0);
}

void TestArrayEditor::removingListenedChannelAsks()
{
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), QStringLiteral("2.4e9"), 0);
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), QStringLiteral("5e9"), 1);
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("low"), 0);
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("high"), 1);
    m_level->addVariable(QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS"), QStringLiteral("5e9"), 0);
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY", 2);
    QVERIFY(page);
    // Frequencies are matched as text, including case: 5E9 is the same number as 5e9 but does not
    // match the stored entry.
    QVERIFY(isListenedChannelFrequency(QStringLiteral("5e9")));
    QVERIFY(!isListenedChannelFrequency(QStringLiteral("5E9")));

    KelioTest::BoxRecorder boxes;
    boxes.queueAnswer(QMessageBox::Cancel);
    // Cancel makes the confirmation return false, which tells the caller to leave the index alone.
    // The question names the channel by the name and frequency stored at index 1, "high" and 5e9.
    QVERIFY(!page->confirmRemoveArrayIndex(1));
    QCOMPARE(boxes.boxes().size(), 1);
    const KelioTest::ShownBox &box = boxes.boxes().first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Kelio"));
    QCOMPARE(box.text, QStringLiteral("Channel high with frequency 5e9 is present in the list of Listening and/or "
                                      "Listenable Channels for a subnet and/or interface.  Are you sure you want to "
                                      "delete this channel?"));
    QCOMPARE(box.buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Ok, QMessageBox::Cancel}));
    boxes.queueAnswer(QMessageBox::Ok);
    QVERIFY(page->confirmRemoveArrayIndex(0));
    QCOMPARE(boxes.boxes().size(), 2);

    // A channel nobody listens to goes without a question.
    m_level->removeVariable(QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS"), 0);
    // With the listening entry gone, the same index is approved at once and the number of boxes
    // stays at 2.
    QVERIFY(page->confirmRemoveArrayIndex(1));
    QCOMPARE(boxes.boxes().size(), 2);
}

// Rows are picked from an array of four. A selection is a tail when it covers the last indices
// without a gap, as 2 and 3 do, while 0 and 3 do not.
void TestArrayEditor::tailSelection_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("tail");
    QTest::newRow("last") << QList<int>{3} << true;
    QTest::newRow("middle") << QList<int>{1} << false;
    QTest::newRow("two last") << QList<int>{2, 3} << true;
    QTest::newRow("first and last") << QList<int>{0, 3} << false;
}

void TestArrayEditor::tailSelection()
{
    QFETCH(QList<int>, rows);
    QFETCH(bool, tail);
    QVERIFY(open("DUMMY-NUM-QUEUES", 4));
    // The sum and the count are enough to recognise a tail, because the last indices have the
    // largest sum that many distinct indices can reach. With four items, two selected rows must
    // add up to 2 + 3 = 5; rows 0 and 3 give 3 and fail.
    int sum = 0;
    for (int row : rows)
        sum += row;
    QCOMPARE(m_editor->isTailSelection(sum, int(rows.size())), tail);
}

// Delete needs a tail selection that leaves index 0 in place, so "all" and "the only item" are
// refused although both are tails. Duplicate needs exactly one selected index, wherever it is.
// Turning editing off disables both, and Add too.
void TestArrayEditor::deleteButton_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("deletable");
    QTest::addColumn<bool>("duplicable");
    QTest::newRow("last of several") << 4 << QList<int>{3} << true << true << true;
    QTest::newRow("middle") << 4 << QList<int>{1} << true << false << true;
    QTest::newRow("index 0 alone") << 4 << QList<int>{0} << true << false << true;
    QTest::newRow("the only item") << 1 << QList<int>{0} << true << false << true;
    QTest::newRow("two last") << 4 << QList<int>{2, 3} << true << true << false;
    QTest::newRow("first and last") << 4 << QList<int>{0, 3} << true << false << false;
    QTest::newRow("all") << 4 << QList<int>{0, 1, 2, 3} << true << false << false;
    QTest::newRow("editing off") << 4 << QList<int>{3} << false << false << false;
}

void TestArrayEditor::deleteButton()
{
    QFETCH(int, size);
    QFETCH(QList<int>, rows);
    QFETCH(bool, editing);
    QFETCH(bool, deletable);
    QFETCH(bool, duplicable);
    // The flag belongs to the shared editor and is not reset by init, which is why the last
    // statement of this test switches editing on again.
    m_editor->setEditingEnabled(editing);
    QVERIFY(open("DUMMY-NUM-QUEUES", size));
    selectRows(m_editor->indexList(), rows);
    QCOMPARE(m_editor->deleteIndexButton()->isEnabled(), deletable);
    QCOMPARE(m_editor->duplicateIndexButton()->isEnabled(), duplicable);
    QCOMPARE(m_editor->addIndexButton()->isEnabled(), editing);
    // A removal asked for anyway changes nothing unless it is allowed.
    m_editor->slotRemoveIndexClicked();
    // The slot is called directly, past the disabled button, so it has to check the rule for
    // itself. With rows 2 and 3 of four selected, two items remain; where removal is not allowed
    // the count stays the same.
    QCOMPARE(m_editor->indexList()->count(), deletable ? size - int(rows.size()) : size);
    m_editor->setEditingEnabled(true);
}

// The catalogue limits this array to 4 elements. Going from 3 to 4 is allowed and disables Add,
// and deleting one item enables it again.
void TestArrayEditor::addUpToMaximum()
{
    KelioTest::BoxRecorder boxes;
    QVERIFY(open("DUMMY-NUM-LINKS", 3));
    QVERIFY(m_editor->addIndexButton()->isEnabled());
    m_editor->addIndexButton()->click();
    QCOMPARE(m_editor->indexList()->count(), 4);
    QCOMPARE(m_editor->indexList()->item(3)->text(), QStringLiteral("Index 3"));
    // The new item becomes the current one, so the Delete click further down removes exactly the
    // index that was added.
    QCOMPARE(SSDArrayPropertyEditor::indexOfItem(m_editor->indexList()->currentItem()), 3);
    QCOMPARE(m_editor->indexLabel()->text(), QStringLiteral("Number of Links: 4"));
    QVERIFY(m_editor->applyButton()->isEnabled());
    QVERIFY(!m_editor->addIndexButton()->isEnabled());
    QVERIFY(boxes.boxes().isEmpty());

    // Calling the slot at the limit shows that it checks the maximum itself: it warns and leaves
    // the list at 4 items.
    m_editor->slotDuplicateIndexClicked();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Array size cannot be greater than 4."));
    QCOMPARE(m_editor->indexList()->count(), 4);

    m_editor->deleteIndexButton()->click();
    QCOMPARE(m_editor->indexList()->count(), 3);
    QCOMPARE(m_editor->indexLabel()->text(), QStringLiteral("Number of Links: 3"));
    QVERIFY(m_editor->addIndexButton()->isEnabled());
    // Opening at the maximum starts with Add disabled.
    QVERIFY(open("DUMMY-NUM-LINKS", 4));
    QVERIFY(!m_editor->addIndexButton()->isEnabled());
    QVERIFY(m_editor->slotApplyClicked());
    // Apply succeeds without any edit and records the size the array was opened with.
    QCOMPARE(m_editor->appliedSize(), 4);
}

// Duplicate appends a copy of the selected index at the end, here 1 to 2, and adds "-copy" to the
// channel name. It copies the keys of the open array only: QUEUE-SIZE also has a value at index 1,
// but it belongs to another array.
void TestArrayEditor::duplicateChannel()
{
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("low"), 0);
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("uplink"), 1);
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), QStringLiteral("5e9"), 1);
    m_level->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("77"), 1);
    QVERIFY(open("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY", 2));
    selectRows(m_editor->indexList(), {1});
    m_editor->duplicateIndexButton()->click();
    // Written at once, not at Apply; the other array's value stays behind.
    QCOMPARE(stored(m_level, "PROPAGATION-CHANNEL-NAME", 2), QStringLiteral("uplink-copy"));
    QCOMPARE(stored(m_level, "PROPAGATION-CHANNEL-FREQUENCY", 2), QStringLiteral("5e9"));
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 2), QString());
    QCOMPARE(m_editor->indexList()->count(), 3);
    // The name is already stored, but the list still shows the fallback label. Labels are
    // refreshed by Apply, after which this item reads "uplink-copy".
    QCOMPARE(m_editor->indexList()->item(2)->text(), QStringLiteral("Index 2 : Channel2"));
    QCOMPARE(SSDArrayPropertyEditor::indexOfItem(m_editor->indexList()->selectedItems().value(0)), 2);
    QVERIFY(m_editor->applyButton()->isEnabled());
    QVERIFY(m_editor->slotApplyClicked());
    QCOMPARE(m_editor->appliedSize(), 3);
    QCOMPARE(m_editor->indexList()->item(2)->text(), QStringLiteral("Index 2 : uplink-copy"));
    // Applied: Cancel keeps it.
    m_editor->slotCancelClicked();
    QCOMPARE(stored(m_level, "PROPAGATION-CHANNEL-NAME", 2), QStringLiteral("uplink-copy"));
    QCOMPARE(m_editor->appliedSize(), 3);
}

// Duplicate and Delete write to the element at once, so Cancel has to restore old values and not
// just drop pending ones.
void TestArrayEditor::cancelUndoesDuplicateAndDelete()
{
    // A value left past the end of the array is overwritten by Duplicate
    // and must come back.
    m_level->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("10"), 0);
    m_level->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("11"), 1);
    m_level->addVariable(QStringLiteral("QUEUE-ID"), QStringLiteral("q1"), 1);
    m_level->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("stale"), 2);
    QVERIFY(open("DUMMY-NUM-QUEUES", 2));
    selectRows(m_editor->indexList(), {0});
    m_editor->slotDuplicateIndexClicked();
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 2), QStringLiteral("10"));
    // Index 2 is now overwritten and then removed. The undo must go back to what was there before
    // the first of these changes: "stale", and not the 10 that Duplicate wrote.
    selectRows(m_editor->indexList(), {1, 2});
    m_editor->slotRemoveIndexClicked();
    QCOMPARE(m_editor->indexList()->count(), 1);
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 1), QString());
    QCOMPARE(stored(m_level, "QUEUE-ID", 1), QString());

    m_editor->slotCancelClicked();
    QCOMPARE(m_editor->appliedSize(), 2);
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 0), QStringLiteral("10"));
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 1), QStringLiteral("11"));
    QCOMPARE(stored(m_level, "QUEUE-ID", 1), QStringLiteral("q1"));
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 2), QStringLiteral("stale"));

    // Closing the window undoes as Cancel does; an Apply in between is kept.
    QVERIFY(open("DUMMY-NUM-QUEUES", 2));
    selectRows(m_editor->indexList(), {1});
    m_editor->slotRemoveIndexClicked();
    QVERIFY(m_editor->slotApplyClicked());
    selectRows(m_editor->indexList(), {0});
    m_editor->slotDuplicateIndexClicked();
    m_editor->close();
    // Apply sets a new starting point for the undo. The removal before it stands, so the size is 1
    // and the old 11 and q1 do not return, while the later duplicate into index 1 is taken back
    // when the window closes.
    QCOMPARE(m_editor->appliedSize(), 1);
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 1), QString());
    QCOMPARE(stored(m_level, "QUEUE-ID", 1), QString());
}

// Both arrays have a value at index 3. Removing the queue index must clear its own keys and leave
// the channel name "far" alone.
void TestArrayEditor::removalKeepsOtherArrays()
{
    m_level->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("30"), 3);
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("far"), 3);
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-QUEUES", 4);
    QVERIFY(page);
    // A pending edit of a removed index is not written by a later Apply.
    page->valueChanged(pageVariable(page, "QUEUE-SIZE"),
                       new SModVariableEntry(QStringLiteral("QUEUE-SIZE"), QStringLiteral("31"), 3));
    // Opening the array selected the last index, so this removes index 3 with both its stored 30
    // and its pending 31. If the pending entry survived, the Apply below would write a value for
    // an index that no longer exists.
    m_editor->slotRemoveIndexClicked();
    QCOMPARE(m_editor->indexList()->count(), 3);
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 3), QString());
    QCOMPARE(stored(m_level, "PROPAGATION-CHANNEL-NAME", 3), QStringLiteral("far"));
    QVERIFY(m_editor->slotApplyClicked());
    QCOMPARE(stored(m_level, "QUEUE-SIZE", 3), QString());
}

// Channel i is named c followed by i and has the frequency i + 1 followed by e9, so c2 goes with
// 3e9 and c3 with 4e9, the two frequencies in the listening list.
void TestArrayEditor::everyRemovalConfirmedFirst()
{
    for (int i = 0; i < 4; ++i) {
        m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("c%1").arg(i), i);
        m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), QStringLiteral("%1e9").arg(i + 1), i);
    }
    m_level->addVariable(QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS"), QStringLiteral("3e9"), 0);
    m_level->addVariable(QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS"), QStringLiteral("4e9"), 1);
    QVERIFY(open("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY", 4));
    KelioTest::BoxRecorder boxes;
    // The second question is cancelled: nothing goes, not even index 2.
    boxes.queueAnswer(QMessageBox::Ok);
    // All questions are asked, in index order, before anything is deleted. Deleting after each
    // answer would already have removed one channel when the second question is cancelled.
    boxes.queueAnswer(QMessageBox::Cancel);
    selectRows(m_editor->indexList(), {2, 3});
    m_editor->slotRemoveIndexClicked();
    QCOMPARE(boxes.boxes().size(), 2);
    QVERIFY(boxes.boxes().at(0).text.startsWith(QStringLiteral("Channel c2 with frequency 3e9 ")));
    QVERIFY(boxes.boxes().at(1).text.startsWith(QStringLiteral("Channel c3 with frequency 4e9 ")));
    QCOMPARE(m_editor->indexList()->count(), 4);
    QCOMPARE(stored(m_level, "PROPAGATION-CHANNEL-NAME", 2), QStringLiteral("c2"));
    QCOMPARE(stored(m_level, "PROPAGATION-CHANNEL-FREQUENCY", 3), QStringLiteral("4e9"));

    // Only channel 3 listened to: one question for both indices.
    m_level->removeVariable(QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS"), 0);
    boxes.clear();
    selectRows(m_editor->indexList(), {2, 3});
    m_editor->slotRemoveIndexClicked();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(m_editor->indexList()->count(), 2);
    QCOMPARE(stored(m_level, "PROPAGATION-CHANNEL-NAME", 2), QString());
    QCOMPARE(stored(m_level, "PROPAGATION-CHANNEL-FREQUENCY", 3), QString());
}

// A pending rename does not touch the list: the item keeps reading "mid" until Apply stores
// "uplink". The item that was not edited keeps its label.
void TestArrayEditor::labelsFollowAppliedNames()
{
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("low"), 0);
    m_level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("mid"), 1);
    SSDArrayPropertyDialogWidget *page = open("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY", 2);
    QVERIFY(page);
    selectRows(m_editor->indexList(), {1});
    page->valueChanged(pageVariable(page, "PROPAGATION-CHANNEL-NAME"),
                       new SModVariableEntry(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("uplink"), 1));
    QCOMPARE(m_editor->indexList()->item(1)->text(), QStringLiteral("Index 1 : mid"));
    QVERIFY(m_editor->slotApplyClicked());
    QCOMPARE(m_editor->indexList()->item(1)->text(), QStringLiteral("Index 1 : uplink"));
    QCOMPARE(m_editor->indexList()->item(0)->text(), QStringLiteral("Index 0 : low"));
}

// The button is enabled even with no property selected, so the click itself has to deal with that
// case, and it answers with an information box.
void TestArrayEditor::addToBatchWithoutSelection()
{
    QVERIFY(open("DUMMY-NUM-QUEUES", 1));
    QVERIFY(m_editor->addToBatchButton()->isEnabled());
    KelioTest::BoxRecorder boxes;
    m_editor->addToBatchButton()->click();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("No property has been selected. To configure properties for batch experiment, select "
                            "the properties in the Property column and then click the Add to Batch button."));
}

// One editor serves all parents: each call returns the same object and moves it under the widget
// given. A null parent leaves it where it is.
void TestArrayEditor::reparentedOverAskingDialog()
{
    QWidget other;
    QCOMPARE(SSDArrayPropertyEditor::instance(&other), m_editor);
    QCOMPARE(m_editor->parentWidget(), &other);
    // QWidget::setParent without flags turns a window into an embedded child, so the window state
    // and the Dialog flag have to survive the move.
    QVERIFY(m_editor->isWindow());
    QCOMPARE(SSDArrayPropertyEditor::instance(nullptr)->parentWidget(), &other);
    // Moves the editor back before the local widget goes out of scope. Qt deletes children with
    // their parent, so the shared editor would otherwise be destroyed here while m_editor still
    // pointed to it.
    QCOMPARE(SSDArrayPropertyEditor::instance(m_dialog)->parentWidget(), m_dialog);
    QVERIFY(m_editor->windowFlags().testFlag(Qt::Dialog));
    QVERIFY(!QIcon(QStringLiteral(":/duplicate.png")).isNull());
}

// Creates the application object before the test object, which is required because the class has a
// QWidget as a member.
QTEST_MAIN(TestArrayEditor)
#include "tst_arrayeditor.moc"
