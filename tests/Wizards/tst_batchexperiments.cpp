// The Batch Experiments pane: adding and removing rows, the value selector,
// the run-mode dialog and the enumeration and runner of a series.

#include "support/TestSupport.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SBatchExperimentRow.h"
#include "Wizards/SBatchRunModeSelectorDialog.h"
#include "Wizards/SModalRunner.h"
#include "Wizards/SSDBatchExperimentValueSelectorPropertyDialog.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// A catalogue parameter made from its description.
struct BatchTestParameters
{
    // The descriptions handed to the parameters are elements of this document. Members are
    // destroyed in reverse order, so the parameters go first and the document after them.
    QDomDocument document;
    // make() returns plain pointers. This list keeps the parameters alive until the helper itself
    // goes out of scope.
    QList<std::shared_ptr<SVariable>> owned;

    // Key, type and default travel in the description, while name and value are set on the
    // parameter itself. No component is set, so a test must either call setComponent() or pass
    // addProperty() a list of components.
    SVariable *make(const QString &key, const QString &name, const QString &type, const QString &value,
                    const QString &defaultValue = QString())
    {
        QDomElement e = document.createElement(QStringLiteral("variable"));
        e.setAttribute(QStringLiteral("key"), key);
        e.setAttribute(QStringLiteral("type"), type);
        e.setAttribute(QStringLiteral("default"), defaultValue);
        document.appendChild(e);
        auto v = std::make_shared<SVariable>();
        v->setDescription(e);
        v->setName(name);
        v->setValue(value);
        owned.append(v);
        return v.get();
    }
};

// Gives one string per row in the form component|parameter|values, with "-" for a row that has no
// cell widget in column 2. Call it only while rows are shown: the one-column placeholder table has
// no item in column 1 to read.
QStringList batchCellTexts(QTableWidget *table)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r) {
        auto *cell = qobject_cast<SSDCustomTableCellWidget *>(table->cellWidget(r, 2));
        texts << QStringLiteral("%1|%2|%3").arg(table->item(r, 0)->text(), table->item(r, 1)->text(),
                                                cell ? cell->lineEdit()->text() : QStringLiteral("-"));
    }
    return texts;
}

// Collects the row number that each cell widget holds for itself, which is a separate thing from
// its place in the table. Rows without a widget are skipped, so the list can be shorter than the
// row count.
QList<int> batchCellIndexes(QTableWidget *table)
{
    QList<int> indexes;
    for (int r = 0; r < table->rowCount(); ++r)
        if (auto *cell = qobject_cast<SSDCustomTableCellWidget *>(table->cellWidget(r, 2)))
            indexes << cell->index();
    return indexes;
}

// Compared character by character with the pane's text, so the two spaces after "the" belong to
// the expected value.
const QString kPlaceholder = QStringLiteral(
    "To configure a property for the  batch experiment, select the property in the Properties Editor and click "
    "the Add to Batch button. After adding a property, set its values in the Batch Experiments panel.");
} // namespace

// The tests share one application and one pane. Each test opens its own scenario and rebuilds the
// table, and cleanup() takes both away again.
class TestBatchExperiments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void addingRows();
    void removingRows();
    void rowsBelongToTheirTab();
    void valueSelector_data();
    void valueSelector();
    void selectorEditorByType_data();
    void selectorEditorByType();
    void modeDialog();
    void enumeration_data();
    void enumeration();
    void seriesThatDoesNotStart();

private:
    // Asks the application for the pane on each call. It is usable once initTestCase() has created
    // the widget.
    SSDBatchExperimentPropertyTableContainer *pane() const
    {
        return SVisualizerApp::instance()->gui()->batchExperimentWidget();
    }
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // The pane is created without a parent, so the test object has to delete it. Being declared
    // after m_home it is destroyed first, while the temporary home still exists.
    std::unique_ptr<QWidget> m_paneOwner;
};

void TestBatchExperiments::initTestCase()
{
    // The home and KELIO_HOME are set before the first call to SVisualizerApp::instance(), so that
    // whatever the application looks up while it is built sees the test's folders.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    S3DGui *gui = SVisualizerApp::instance()->gui();
    m_paneOwner.reset(gui->createBatchExperimentWidget(nullptr));
}

// Runs after each test function and after each data row. The order matters: the dialog runner goes
// first, then the scenarios, and the table is rebuilt last so that it reflects the closed state.
void TestBatchExperiments::cleanup()
{
    // valueSelector() installs a runner that refers to its local variables. Left in place, it
    // would point at variables that no longer exist when the next dialog opens.
    SModalRunner::set({});
    KelioTest::closeAll();
    pane()->slotReCreateTable();
}

void TestBatchExperiments::addingRows()
{
    // Created before the first action, so that a box shown at any point in the test is recorded.
    KelioTest::BoxRecorder boxes;
    S3DVisualizerScenario *s = KelioTest::openScenario();
    SNode3D *a = KelioTest::addDevice(s);
    SNode3D *b = KelioTest::addDevice(s);
    a->setName(QStringLiteral("alpha"));
    b->setName(QStringLiteral("beta"));
    BatchTestParameters p;
    SVariable *x = p.make(QStringLiteral("X"), QStringLiteral("Ex"), QStringLiteral("Integer"), QStringLiteral("1"));
    SVariable *y = p.make(QStringLiteral("Y"), QStringLiteral("Why"), QStringLiteral("Text"), QStringLiteral("t"));
    SVariable *z = p.make(QStringLiteral("Z"), QStringLiteral("Zed"), QStringLiteral("Fixed"), QStringLiteral("2.5"));
    SVariable *arr = p.make(QStringLiteral("ARR"), QStringLiteral("Array"), QStringLiteral("Array"), QStringLiteral("2"));
    SVariable *element = p.make(QStringLiteral("ARR-ITEM"), QStringLiteral("Item"), QStringLiteral("Integer"), QStringLiteral("7"));
    // Makes the row for Item depend on a row for Array on the same component, which the last part
    // of this test relies on.
    element->setArrayParent(arr);

    SSDBatchExperimentPropertyTableContainer *batch = pane();
    batch->slotReCreateTable();
    // An empty pane is not an empty table: it has a single column whose first cell holds the hint.
    QCOMPARE(batch->table()->columnCount(), 1);
    QCOMPARE(batch->table()->item(0, 0)->text(), kPlaceholder);
    QVERIFY(!batch->runButton()->isEnabled());
    QVERIFY(!batch->removeButton()->isEnabled());

    const QList<SAbstractComponent *> both{a, b};
    // Three parameters on two components give 3 x 2 = 6 rows. The list decides the components
    // here, since none of the parameters has one of its own yet.
    batch->addProperty({x, y, z}, &both);
    // Component-major: every parameter of alpha, then of beta.
    QCOMPARE(batchCellTexts(batch->table()),
             QStringList({"alpha|Ex|1", "alpha|Why|t", "alpha|Zed|2.5", "beta|Ex|1", "beta|Why|t", "beta|Zed|2.5"}));
    QCOMPARE(batch->table()->horizontalHeaderItem(2)->text(), QStringLiteral("Values"));
    // Each widget's own index has to equal its table row, because an edit finds its experiment row
    // through it.
    QCOMPARE(batchCellIndexes(batch->table()), QList<int>({0, 1, 2, 3, 4, 5}));
    QVERIFY(batch->runButton()->isEnabled());

    // Repeats are skipped silently; another component is another row.
    x->setComponent(a);
    // Without a list the parameter's own component is used, here alpha, and alpha already has a
    // row for X.
    batch->addProperty({x});
    const QList<SAbstractComponent *> onlyB{b};
    // The list wins over the parameter's own component: X belongs to alpha by now, yet beta is the
    // one checked. Beta already has both rows, so the count stays at 6.
    batch->addProperty({x, y}, &onlyB);
    QCOMPARE(s->batchExperiments().size(), 6);
    QVERIFY(boxes.boxes().isEmpty());

    // An array element whose array has no row for that component: the
    // message for that pair only.
    const QList<SAbstractComponent *> onlyA{a};
    // Only alpha gets the array row. The element is then accepted for alpha and refused for beta,
    // which makes one box and two new rows after the first six.
    batch->addProperty({arr}, &onlyA);
    batch->addProperty({element}, &both);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Item can't be added because parent Array is not added"));
    QCOMPARE(batchCellTexts(batch->table()).mid(6), QStringList({"alpha|Array|2", "alpha|Item|7"}));
}

void TestBatchExperiments::removingRows()
{
    S3DVisualizerScenario *s = KelioTest::openScenario();
    QList<SAbstractComponent *> devices;
    for (int i = 0; i < 6; ++i) {
        SNode3D *d = KelioTest::addDevice(s);
        d->setName(QStringLiteral("d%1").arg(i));
        devices << d;
    }
    BatchTestParameters p;
    SVariable *x = p.make(QStringLiteral("X"), QStringLiteral("Ex"), QStringLiteral("Integer"), QStringLiteral("1"));
    SSDBatchExperimentPropertyTableContainer *batch = pane();
    batch->slotReCreateTable();
    // One parameter on six devices gives the rows d0 to d5, so the component name alone tells
    // which rows are left after a removal.
    batch->addProperty({x}, &devices);
    QTableWidget *table = batch->table();

    // No keeps everything.
    {
        KelioTest::BoxRecorder boxes(QMessageBox::No);
        // The range is top, left, bottom, right with both ends included, so it covers the three
        // rows 2, 3 and 4.
        table->setRangeSelected(QTableWidgetSelectionRange(2, 0, 4, 2), true);
        QVERIFY(batch->removeButton()->isEnabled());
        batch->removeButton()->click();
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("Are you sure you want to remove the selected properties?"));
        QCOMPARE(table->rowCount(), 6);
    }
    // Yes removes exactly the selected rows; Delete does what the button does.
    {
        KelioTest::BoxRecorder boxes(QMessageBox::Yes);
        // setRangeSelected() adds to what is selected, so the selection left over from the refused
        // removal is cleared first.
        table->clearSelection();
        table->setRangeSelected(QTableWidgetSelectionRange(2, 0, 4, 2), true);
        // The key is sent to the pane and not to the table, so it is the pane's own handling of
        // Delete that is tested.
        QTest::keyClick(batch, Qt::Key_Delete);
        // Rows move up as others are removed. Taking out 2, 3 and 4 in that order without allowing
        // for the shift would remove d2 and d4 and leave d3 behind.
        QCOMPARE(batchCellTexts(table), QStringList({"d0|Ex|1", "d1|Ex|1", "d5|Ex|1"}));
        // The widget of d5 held index 5 before. It must be renumbered to 2, or its next edit would
        // go to a row that no longer exists.
        QCOMPARE(batchCellIndexes(table), QList<int>({0, 1, 2}));
        // A later edit reaches its own row.
        qobject_cast<SSDCustomTableCellWidget *>(table->cellWidget(2, 2))->lineEdit()->setText(QStringLiteral("8, 9"));
        QCOMPARE(s->batchExperiments().at(2)->component.data(), devices.at(5));
        QCOMPARE(s->batchExperiments().at(2)->values, QStringLiteral("8, 9"));
        QCOMPARE(s->batchExperiments().at(1)->values, QStringLiteral("1"));

        // Remove All, from the table's menu, empties the pane.
        emit batch->table()->signalRemoveAll();
        // Emitting the table's signal takes the place of opening the menu, and the pane has
        // handled it by the time emit returns.
        QVERIFY(s->batchExperiments().isEmpty());
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), kPlaceholder);
        QVERIFY(!batch->runButton()->isEnabled());
        QVERIFY(!batch->removeButton()->isEnabled());
    }
}

void TestBatchExperiments::rowsBelongToTheirTab()
{
    S3DVisualizerScenario *first = KelioTest::openScenario();
    SNode3D *a = KelioTest::addDevice(first);
    a->setName(QStringLiteral("alpha"));
    BatchTestParameters p;
    SVariable *x = p.make(QStringLiteral("X"), QStringLiteral("Ex"), QStringLiteral("Integer"), QStringLiteral("1"));
    x->setComponent(a);
    SSDBatchExperimentPropertyTableContainer *batch = pane();
    batch->slotReCreateTable();
    batch->addProperty({x});
    // Typing in the cell stores the text in the first scenario's row. The rebuild at the end can
    // therefore bring it back although the widget itself is long gone.
    qobject_cast<SSDCustomTableCellWidget *>(batch->table()->cellWidget(0, 2))->lineEdit()->setText(QStringLiteral("3,4"));

    S3DVisualizerScenario *second = KelioTest::openScenario();
    // The newly opened scenario is the current one, so the rebuilt table shows the hint even
    // though the first scenario still has its row.
    batch->slotReCreateTable();
    QCOMPARE(batch->table()->columnCount(), 1);
    QVERIFY(second->batchExperiments().isEmpty());

    SVisualizerApp *app = SVisualizerApp::instance();
    // Changing the tab by index makes the first scenario current again. The table is then rebuilt
    // explicitly and must show "3,4" just as it was typed, with no blank added.
    app->setCurrentIndex(app->indexOfScenario(first));
    batch->slotReCreateTable();
    QCOMPARE(batchCellTexts(batch->table()), QStringList({"alpha|Ex|3,4"}));
}

// Steps on the selector: "pick:v" reports v from the editor, "add",
// "select:i" selects list row i, "remove", then "ok" or "cancel".
void TestBatchExperiments::valueSelector_data()
{
    // cell is the text before the dialog opens, listed the entries it starts with, editorStart the
    // value its editor shows first, and result the cell's text afterwards.
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("editorStart");
    QTest::addColumn<QString>("result");
    // Blanks around the parts are dropped on reading, and OK joins the entries with a comma and a
    // blank. So "a, b ,c" comes back as "a, b, c", and the editor starts at the first entry.
    QTest::newRow("three values, blanks or not") << "a, b ,c" << QStringList{"ok"} << QStringList{"a", "b", "c"} << "a"
                                                 << "a, b, c";
    // An empty cell means no entries, not one empty entry. The editor then shows the parameter's
    // default "dflt" and not its current value "cur".
    QTest::newRow("empty cell starts at the default") << "" << QStringList{"ok"} << QStringList{} << "dflt" << "";
    QTest::newRow("two commas keep an empty entry") << "a,,b" << QStringList{"ok"} << QStringList{"a", "", "b"} << "a"
                                                    << "a, , b";
    // The second add finds 5 in the list already and does nothing, so 5 and 6 are left.
    QTest::newRow("adding a value twice keeps one") << "" << QStringList{"pick:5", "add", "add", "pick:6", "add", "ok"}
                                                    << QStringList{} << "dflt" << "5, 6";
    // An empty entry can come in from the cell's text, as in the two commas row, but it cannot be
    // added from the editor.
    QTest::newRow("an empty value is not added") << "x" << QStringList{"pick:", "add", "ok"} << QStringList{"x"} << "x"
                                                 << "x";
    // Both selections must hold at the same time for one remove to take both entries, so the list
    // has to allow more than one selected row.
    QTest::newRow("removing all clears the cell") << "a,b" << QStringList{"select:0", "select:1", "remove", "ok"}
                                                  << QStringList{"a", "b"} << "a" << "";
    // Cancel does not even tidy the blanks: the cell keeps "a,b" and does not become "a, b".
    QTest::newRow("cancel leaves the cell") << "a,b" << QStringList{"pick:z", "add", "cancel"} << QStringList{"a", "b"}
                                            << "a" << "a,b";
}

void TestBatchExperiments::valueSelector()
{
    QFETCH(QString, cell);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, listed);
    QFETCH(QString, editorStart);
    QFETCH(QString, result);

    S3DVisualizerScenario *s = KelioTest::openScenario();
    SNode3D *a = KelioTest::addDevice(s);
    SNode3D *owner = KelioTest::addDevice(s);
    BatchTestParameters p;
    SVariable *x = p.make(QStringLiteral("X"), QStringLiteral("Ex"), QStringLiteral("Text"), QStringLiteral("cur"),
                          QStringLiteral("dflt"));
    // The parameter belongs to another device than the row. This lets the test see the dialog lend
    // it to the row's component and hand it back.
    x->setComponent(owner);
    SSDBatchExperimentPropertyTableContainer *batch = pane();
    batch->slotReCreateTable();
    const QList<SAbstractComponent *> onlyA{a};
    batch->addProperty({x}, &onlyA);
    auto *widget = qobject_cast<SSDCustomTableCellWidget *>(batch->table()->cellWidget(0, 2));
    widget->lineEdit()->setText(cell);

    QStringList listedAtStart;
    QString shownAtStart;
    SAbstractComponent *ownerDuring = nullptr;
    // Called in place of the dialog's modal loop while the button's click is still being handled.
    // It records the starting state, plays the steps and returns the result the caller would have
    // got from exec().
    SModalRunner::set([&](QDialog *d) {
        auto *dialog = qobject_cast<SSDBatchExperimentValueSelectorPropertyDialog *>(d);
        // With an unexpected dialog the recorded values stay empty and ownerDuring stays null, so
        // the comparisons after the click fail.
        if (!dialog)
            return int(QDialog::Rejected);
        // Read before the steps run, because they change the list. The owner must be read in here
        // too, since it is already restored when click() returns.
        listedAtStart = dialog->values();
        shownAtStart = dialog->editor()->currentValue();
        ownerDuring = x->component();
        // mid(5) and mid(7) cut off "pick:" and "select:". A bare "pick:" therefore reports an
        // empty value.
        for (const QString &step : std::as_const(steps)) {
            if (step.startsWith(QLatin1String("pick:")))
                dialog->valueChanged(x, new SModVariableEntry(QStringLiteral("X"), step.mid(5), 0));
            else if (step == QLatin1String("add"))
                dialog->addButton()->click();
            else if (step.startsWith(QLatin1String("select:")))
                dialog->listWidget()->item(step.mid(7).toInt())->setSelected(true);
            else if (step == QLatin1String("remove"))
                dialog->removeButton()->click();
            else if (step == QLatin1String("ok"))
                dialog->accept();
            else if (step == QLatin1String("cancel"))
                dialog->reject();
        }
        return dialog->result();
    });
    widget->button()->click();
    QCOMPARE(listedAtStart, listed);
    QCOMPARE(shownAtStart, editorStart);
    QCOMPARE(ownerDuring, static_cast<SAbstractComponent *>(a));
    QCOMPARE(widget->lineEdit()->text(), result);
    // The scenario's row must hold the same text as the cell, because a rebuilt table is filled
    // from the row.
    QCOMPARE(s->batchExperiments().first()->values, result);
    // The shared parameter has its owner and editor back.
    QCOMPARE(x->component(), static_cast<SAbstractComponent *>(owner));
    QVERIFY(!x->editor());
}

void TestBatchExperiments::selectorEditorByType_data()
{
    // Matching is exact and sensitive to case: "integer" is not "Integer" and ends up with the
    // text editor, like a type nobody knows.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("editorClass");
    QTest::newRow("Integer") << "Integer" << "SSDCustomIntegerPropEditor";
    QTest::newRow("Selection") << "Selection" << "SSDCustomComboBoxPropEditor";
    QTest::newRow("Fixed") << "Fixed" << "SSDCustomDoublePropEditor";
    QTest::newRow("TickBox") << "TickBox" << "SSDCustomTickBoxPropEditor";
    QTest::newRow("Dotted decimal") << "Dotted decimal" << "SSDCustomDottedDecimalPropEditor";
    QTest::newRow("NodeRange") << "NodeRange" << "SSDIntegerRangeEditor";
    QTest::newRow("Link16GatewayFile") << "Link16GatewayFile" << "SSDLink16GatewayPropEditor";
    QTest::newRow("Array is text here") << "Array" << "SSDCustomTextPropEditor";
    QTest::newRow("unknown is text") << "Whatever" << "SSDCustomTextPropEditor";
    QTest::newRow("case counts") << "integer" << "SSDCustomTextPropEditor";
}

void TestBatchExperiments::selectorEditorByType()
{
    QFETCH(QString, type);
    QFETCH(QString, editorClass);
    // The editor is created without a dialog around it, so the test owns and deletes it.
    std::unique_ptr<SSDAbstractCustomWidgetPropEditor> editor(
        SSDBatchExperimentValueSelectorPropertyDialog::createEditor(type));
    // The class name comes from the object's own meta object, so an editor of a derived class with
    // its own Q_OBJECT would not pass for its base class.
    QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), editorClass);
}

void TestBatchExperiments::modeDialog()
{
    {
        SBatchRunModeSelectorDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Batch Run Mode"));
        // Accepting without touching the radio buttons gives the non-interactive mode, which the
        // runner tests rely on.
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isInteractive());
    }
    {
        SBatchRunModeSelectorDialog dialog;
        dialog.show();
        // The dialog has to be on screen before the key is sent, so that Escape reaches a live
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.interactiveRadioButton()->setChecked(true);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Rejecting does not reset the choice. A caller must look at the result before it asks
        // isInteractive().
        QVERIFY(dialog.isInteractive());
    }
}

void TestBatchExperiments::enumeration_data()
{
    // lists has one comma-separated string per table row. count is the number reported back, which
    // for a refused series is not the full product.
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QStringList>("experiments");
    QTest::addColumn<int>("emptyRowMessages");
    // Two times three values make 6. The blank in "b2 " is dropped, and the last row changes
    // first, like the last digit of a counter.
    QTest::newRow("2 by 3, last row fastest")
        << QStringList{"a1, a2", "b1,b2 , b3"} << true << qint64(6)
        << QStringList{"a1 b1", "a1 b2", "a1 b3", "a2 b1", "a2 b2", "a2 b3"} << 0;
    QTest::newRow("one value") << QStringList{"7"} << true << qint64(1) << QStringList{"7"} << 0;
    // A comma at the end starts one more value, which is empty: "x," gives two experiments.
    QTest::newRow("empty parts are values") << QStringList{"x,"} << true << qint64(2) << QStringList{"x", ""} << 0;
    // The blank row is reached once for each of the three values before it, so there are 3
    // messages and no finished experiment. The row with 4 is never reached.
    QTest::newRow("an empty row completes nothing")
        << QStringList{"1,2,3", " ", "4"} << true << qint64(0) << QStringList{} << 3;
    // Here the empty row comes first and is reached once, hence a single message.
    QTest::newRow("empty first row") << QStringList{"", "4"} << true << qint64(0) << QStringList{} << 1;
    // 100 x 100 = 10000 is exactly the limit and still accepted. The expected texts are left empty
    // to skip comparing them one by one.
    QTest::newRow("10000 is allowed") << QStringList{QStringList(100, "v").join(','), QStringList(100, "w").join(',')}
                                      << true << qint64(10000) << QStringList{} << 0;
    QTest::newRow("10001 is refused")
        << QStringList{QStringList(10001, "v").join(',')} << false << qint64(10001) << QStringList{} << 0;
    // The product is 1000 to the sixth power, yet the reported count is 10001: counting stops just
    // past the limit.
    QTest::newRow("a product past 32 bits is refused")
        << QStringList(6, QStringList(1000, "v").join(',')) << false << qint64(10001) << QStringList{} << 0;
}

void TestBatchExperiments::enumeration()
{
    QFETCH(QStringList, lists);
    QFETCH(bool, accepted);
    QFETCH(qint64, count);
    QFETCH(QStringList, experiments);
    QFETCH(int, emptyRowMessages);
    QList<SSDBatchExperimentPropertyTableContainer::Experiment> out;
    // Starts at -1, a number no series can have, so a count that was not written shows up.
    qint64 counted = -1;
    QStringList messages;
    QStringList keys;
    for (int i = 0; i < lists.size(); ++i)
        keys << QStringLiteral("KEY-%1").arg(i);
    // keys runs parallel to lists: KEY-0 names the first row, and so on. The messages use these
    // names for rows without values.
    QCOMPARE(SSDBatchExperimentPropertyTableContainer::enumerate(lists, out, &counted, &messages, keys), accepted);
    QCOMPARE(counted, count);
    QCOMPARE(messages.size(), emptyRowMessages);
    if (!messages.isEmpty())
        QVERIFY(messages.first().startsWith(QLatin1String("Batch Experiment cannot be executed. No value specified for KEY-")));
    // A refused series must hand back no experiments at all, not even the unfinished one.
    if (!accepted) {
        QVERIFY(out.isEmpty());
        return;
    }
    // The last experiment is the unfinished one.
    QVERIFY(!out.isEmpty());
    QVERIFY(out.last().isEmpty());
    // For the 2 by 3 row this means 7 entries for 6 experiments. With an empty row only the
    // unfinished entry is there.
    QCOMPARE(out.size() - 1, count);
    if (experiments.isEmpty())
        return;
    QStringList texts;
    // Stops one short of the end to leave out the unfinished entry, which has no first value to
    // look at.
    for (qsizetype i = 0; i + 1 < out.size(); ++i) {
        QStringList values;
        for (const SBatchExperimentEntry &entry : out.at(i))
            values << entry.value;
        texts << values.join(QLatin1Char(' '));
        QCOMPARE(out.at(i).first().keyword, QStringLiteral("KEY-0"));
    }
    QCOMPARE(texts, experiments);
}

// Cancel in the mode dialog, a refused count or a folder in the way write
// nothing and leave the pane enabled.
void TestBatchExperiments::seriesThatDoesNotStart()
{
    QTemporaryDir work;
    S3DVisualizerScenario *s = KelioTest::openScenario();
    // The name decides where the BatchRun folder would go. The config file itself is not written.
    s->setFileName(work.filePath(QStringLiteral("net.config")));
    SNode3D *a = KelioTest::addDevice(s);
    BatchTestParameters p;
    SVariable *x = p.make(QStringLiteral("X"), QStringLiteral("Ex"), QStringLiteral("Integer"), QStringLiteral("1"));
    x->setComponent(a);
    SSDBatchExperimentPropertyTableContainer *batch = pane();
    batch->slotReCreateTable();
    batch->addProperty({x});
    auto *cell = qobject_cast<SSDCustomTableCellWidget *>(batch->table()->cellWidget(0, 2));

    // Cancel in the mode dialog.
    SModalRunner::set([](QDialog *d) {
        // Rejecting whatever dialog comes up ends the start before a series exists, so the table
        // must still be usable.
        d->reject();
        return d->result();
    });
    batch->runButton()->click();
    QVERIFY(batch->table()->isEnabled());

    // OK at once from here on.
    SModalRunner::set([](QDialog *d) {
        if (auto *mode = qobject_cast<SBatchRunModeSelectorDialog *>(d))
            mode->okButton()->click();
        return d->result();
    });

    // Too many experiments: refused with the count, nothing written.
    cell->lineEdit()->setText(QStringList(10001, QStringLiteral("v")).join(QLatin1Char(',')));
    {
        // A recorder of its own for each attempt, so that its count starts from zero.
        KelioTest::BoxRecorder boxes;
        batch->runButton()->click();
        QCOMPARE(boxes.boxes().size(), 1);
        // The text has to name the limit. The number of experiments asked for, 10001, does not
        // contain "10000" and would not satisfy this.
        QVERIFY(boxes.boxes().first().text.contains(QLatin1String("10000")));
    }
    QVERIFY(batch->table()->isEnabled());
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("BatchRun"))));
    QVERIFY(!SVisualizerApp::instance()->isBatchExperimentRunning());

    // A folder that cannot be made: "Error: " with its path.
    QFile blocker(work.filePath(QStringLiteral("BatchRun")));
    // An ordinary file that already has the name stops the folder from being made, without relying
    // on access rights.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A single value passes the count check, so that the start gets as far as creating the folder.
    cell->lineEdit()->setText(QStringLiteral("1"));
    {
        KelioTest::BoxRecorder boxes;
        batch->runButton()->click();
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY(boxes.boxes().first().text.startsWith(QLatin1String("Error: cannot create folder ")));
        QVERIFY(boxes.boxes().first().text.contains(QLatin1String("BatchRun")));
    }
    QVERIFY(batch->table()->isEnabled());
    QVERIFY(!SVisualizerApp::instance()->isBatchExperimentRunning());
}

// The test class is declared in this source file, so its moc code has to be included after it.
QTEST_MAIN(TestBatchExperiments)
#include "tst_batchexperiments.moc"
