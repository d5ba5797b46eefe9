// The node range editor and its list dialog: the compact form, what the
// dialog opens with, and what OK and Cancel leave in the editor.

#include "EditorTestSupport.h"
#include "ConfigFileParser/TextUtilities.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDIntegerRangeEditor.h"
#include "PropertyDialog/Rules/SNodeAddressListValidation.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SRangeEditorDialog.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using KelioTest::RecordingContainer;

// Runs the action on the next modal dialog once it shows.
void onModal(std::function<void(QDialog *)> action)
{
    // Arm this before the click that opens the dialog. The tests read the results right after
    // click(), which returns only once the dialog has closed, so the action has to run from the
    // dialog's own event loop.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs: a message box opened by the action's click spins its own
        // event loop, and another tick there would run the action on that box. Deletion is
        // deferred because deleting the timer here would destroy this lambda and its captures
        // while they are in use.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

// What a list names, whatever its form: ids as merged intervals, addresses
// and host names.
QString meaning(const QString &text)
{
    // A list and its compact form must give the same string here, so "5 6 7 9" and "5 thru 7, 9"
    // compare equal. Host names go behind the bar, where they cannot be mistaken for addresses.
    const SNodeAddressListEntries list = parseNodeAddressList(text, std::numeric_limits<int>::max(), IO_MaxRangeIds);
    QStringList parts;
    for (const QString &entry : list.entries)
        parts << entry;
    for (const auto &span : list.spans)
        parts << QStringLiteral("%1-%2").arg(span.first).arg(span.second);
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" | ") + list.hostNames.join(QLatin1Char(' '));
}

} // namespace

class TestNodeRange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void compactForm_data();
    void compactForm();
    void dialogRoundTrip_data();
    void dialogRoundTrip();
    void labelFollowsKey_data();
    void labelFollowsKey();
    void factoryMakesTheEditor();

private:
    // The editor refers to m_variable and m_container, so it must be gone before cleanup() runs; a
    // local of the test function is.
    std::unique_ptr<SSDIntegerRangeEditor> bound(const QString &attributes, const QString &value);

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    std::unique_ptr<SVariable> m_variable;
    S3DVisualizerScenario *m_scenario = nullptr;
    RecordingContainer m_container;
};

void TestNodeRange::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::loadCatalogueWithoutSimulator();
}

void TestNodeRange::init()
{
    m_scenario = KelioTest::openScenario();
    // Nine devices, because the round trip rows use ids up to 9 as known nodes and 42 as an
    // unknown one.
    for (int i = 0; i < 9; ++i)
        KelioTest::addDevice(m_scenario);
    // The recorders live as long as the test object, and init() runs again for each data row, so
    // reports of an earlier row would be counted in this one.
    m_container.values.clear();
    m_boxes->clear();
}

void TestNodeRange::cleanup()
{
    m_variable.reset();
    KelioTest::closeAll();
}

std::unique_ptr<SSDIntegerRangeEditor> TestNodeRange::bound(const QString &attributes, const QString &value)
{
    m_variable = KelioTest::catalogueVariable(
        QStringLiteral("<variable type=\"NodeRange\" %1/>").arg(attributes), QStringLiteral("Peers"));
    auto editor = std::make_unique<SSDIntegerRangeEditor>();
    editor->setContainer(&m_container);
    editor->setVariable(m_variable.get());
    m_variable->setEditor(editor.get());
    // Set last, with container and variable in place. The row "unchanged list reports nothing"
    // depends on this first value not being reported as a change.
    editor->setValue(value);
    return editor;
}

void TestNodeRange::compactForm_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("compact");
    QTest::newRow("run of three and a single") << "5 6 7 9" << "5 thru 7, 9";
    QTest::newRow("two ids are no run") << "4 5" << "4, 5";
    QTest::newRow("three are") << "4 5 6" << "4 thru 6";
    QTest::newRow("host names last") << "alpha.beta 3 4" << "3, 4, alpha.beta";
    QTest::newRow("host names only: no leading comma") << "alpha.beta gamma.delta" << "alpha.beta, gamma.delta";
    QTest::newRow("address closes a run") << "1 2 3 3.0.0.1" << "1 thru 3, 3.0.0.1";
    // Ids are sorted as text: 1 is followed by 10, which ends its run; 10 to 19 follow one
    // another; then come 2, 20 and 3 to 9.
    QTest::newRow("runs in text order") << "1 thru 20" << "1, 10 thru 19, 2, 20, 3 thru 9";
    // The range may run downwards: 8 to 6 gives 6, 7 and 8, the 9 extends it, and the repeated 7s
    // add nothing.
    QTest::newRow("commas, case and duplicates") << "9,8 THRU 6 , 7 7" << "6 thru 9";
    // 5 lies inside the wide range and is absorbed by it. 3000000000 exceeds the largest int and
    // is dropped, from the compact form and from what meaning() reads alike.
    QTest::newRow("too wide to list stays whole") << "5 1 thru 2000000000 3000000000"
                                                  << "1 thru 2000000000";
    QTest::newRow("empty") << " , " << "";
}

void TestNodeRange::compactForm()
{
    QFETCH(QString, list);
    QFETCH(QString, compact);
    SRangeEditorDialog dialog;
    dialog.normalizeRangeList(list);
    QCOMPARE(dialog.plainTextEdit_range->toPlainText(), compact);
    // Checks the expected text against the input through the parser alone, so a row whose compact
    // form loses or adds a node fails even if the dialog agrees with it.
    QCOMPARE(meaning(compact), meaning(list));
}

void TestNodeRange::dialogRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("opened"); // the text box as the dialog opens
    QTest::addColumn<QString>("typed");  // replaces the text box unless null
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QString>("notice");

    QTest::newRow("OK writes the expanded form")
        << "7 5 6 9" << "5 thru 7, 9" << QString() << true << "5 6 7 9" << QStringList{"5 6 7 9"} << QString();
    QTest::newRow("unchanged list reports nothing")
        << "5 6 7 9" << "5 thru 7, 9" << QString() << true << "5 6 7 9" << QStringList{} << QString();
    QTest::newRow("[Optional] opens empty")
        << "[Optional]" << "" << "2 thru 4" << true << "2 3 4" << QStringList{"2 3 4"} << QString();
    QTest::newRow("[Required] opens empty")
        << "[Required]" << "" << QString() << false << "[Required]" << QStringList{} << QString();
    QTest::newRow("unknown id removed with a notice")
        << "1" << "1" << "3 thru 5, 42 host.example" << true << "3 4 5 host.example"
        << QStringList{"3 4 5 host.example"} << "[ 42  ]";
    // The typed text is empty but not null, so the box is cleared, unlike the rows with QString(),
    // which leave it alone. The 1 comes from the default attribute in dialogRoundTrip().
    QTest::newRow("emptied list: the default, shown and reported")
        << "2 3" << "2, 3" << "" << true << "1" << QStringList{"1"} << QString();
    QTest::newRow("Cancel keeps the field")
        << "2 3" << "2, 3" << "8" << false << "2 3" << QStringList{} << QString();
}

void TestNodeRange::dialogRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, opened);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, shown);
    QFETCH(QStringList, reported);
    QFETCH(QString, notice);
    auto editor = bound(QStringLiteral("key=\"PEERS\" name=\"Peers\" default=\"1\""), value);
    QString openedWith;
    QString title;
    onModal([&](QDialog *dialog) {
        auto *list = qobject_cast<SRangeEditorDialog *>(dialog);
        QVERIFY(list);
        openedWith = list->plainTextEdit_range->toPlainText();
        title = list->windowTitle();
        if (!typed.isNull())
            list->plainTextEdit_range->setPlainText(typed);
        if (ok)
            list->buttonBox->button(QDialogButtonBox::Ok)->click();
        else
            list->buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    editor->button()->click();
    QCOMPARE(openedWith, opened);
    QCOMPARE(title, QStringLiteral("Peers"));
    QCOMPARE(editor->lineEdit()->text(), shown);
    QCOMPARE(editor->currentValue(), shown);
    QCOMPARE(m_container.values, reported);
    // No box is allowed without an expected notice, so an unasked-for message fails the row as
    // well.
    QCOMPARE(m_boxes->boxes().size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) {
        QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Kelio"));
        QVERIFY2(m_boxes->boxes().first().text.contains(notice), qPrintable(m_boxes->boxes().first().text));
    }
}

void TestNodeRange::labelFollowsKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("servers");
    QTest::newRow("server list") << "LIST-OF-SERVERS" << true;
    QTest::newRow("exact case only") << "List-Of-Servers" << false;
    QTest::newRow("other key") << "PEERS" << false;
}

void TestNodeRange::labelFollowsKey()
{
    QFETCH(QString, key);
    QFETCH(bool, servers);
    auto editor = bound(QStringLiteral("key=\"%1\" name=\"Servers\"").arg(key), QStringLiteral("1"));
    QString label;
    onModal([&](QDialog *dialog) {
        label = qobject_cast<SRangeEditorDialog *>(dialog)->label->text();
        dialog->reject();
    });
    editor->button()->click();
    // Exactly one of the two texts may appear. The key has to match in case too, so
    // "List-Of-Servers" gets the general text. The double space belongs to the label.
    QCOMPARE(label.contains(QLatin1String("and  Fully Qualified Domain Names (FQDNs). <br />")), servers);
    QCOMPARE(label.contains(QLatin1String("List of node IDs and interface addresses.")), !servers);
}

void TestNodeRange::factoryMakesTheEditor()
{
    m_variable = KelioTest::catalogueVariable(QStringLiteral("<variable key=\"K\" type=\"NodeRange\"/>"),
                                              QStringLiteral("Kind"));
    SSDCustomTableWidgetPropEditor table;
    // createEditor() is given a row number, so the row is made first; the editor is then found in
    // column 1.
    table.setRowCount(1);
    table.createEditor(m_variable.get(), 0);
    auto *editor = qobject_cast<SSDIntegerRangeEditor *>(table.cellWidget(0, 1));
    QVERIFY(editor);
    QCOMPARE(editor->button()->text(), QStringLiteral("..."));
    QCOMPARE(editor->button()->toolTip(), QStringLiteral("Open editor"));
    QCOMPARE(editor->button()->width(), 24);
}

// The widgets need the QApplication this main creates. The .moc include after it is required
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestNodeRange)
#include "tst_noderange.moc"
