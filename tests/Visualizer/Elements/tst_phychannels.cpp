// PHY channel lists: conversions between index and name lists, the
// normalising the writer applies, and the editor's ticks, Apply and OK.

#include "support/TestSupport.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SPhyChannelMaskWizard.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// The scenario-level channel settings: a count (empty: none) and names by
// index ("" leaves one unset).
void setChannels(S3DVisualizerScenario *scenario, const QString &count, const QStringList &names)
{
    SConfigGlobal *global = scenario->configGlobal();
    // Stored as a read file leaves it: an edit refuses a count past 16 bits
    // and names the channels itself.
    if (!count.isEmpty())
        global->SModVariables::setVariable(
            new SModVariableEntry(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"), count, 0));
    // The position in the list is the channel index, so an empty name has to be skipped rather
    // than removed: {"", "b"} stores "b" at index 1 and leaves channel 0 unnamed.
    for (int i = 0; i < names.size(); ++i)
        if (!names.at(i).isEmpty())
            global->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), names.at(i), i);
}

// Walks the rows in table order, takes the name from column 1 and the tick from the check box in
// column 3. A cell without a check box fails the cast and counts as unticked.
QStringList ticks(SPhyChannelMaskWizard &dialog)
{
    QStringList out;
    for (int row = 0; row < dialog.table()->rowCount(); ++row)
        if (auto *box = qobject_cast<QCheckBox *>(dialog.table()->cellWidget(row, 3)); box && box->isChecked())
            out.append(dialog.table()->item(row, 1)->text());
    return out;
}

// Returns null when the row does not exist or its cell holds no check box. The tests dereference
// the result directly, so load the channels first and pass a row below the row count.
QCheckBox *box(SPhyChannelMaskWizard &dialog, int row)
{
    return qobject_cast<QCheckBox *>(dialog.table()->cellWidget(row, 3));
}

} // namespace

// Each test opens its own scenarios and sets their channels before it builds the dialog, which
// takes no scenario argument. Qt Test pairs conversions_data with conversions by name and runs the
// latter once per row.
class TestPhyChannels : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row, so no scenario is left open
    // to become the next case's current one.
    void cleanup() { KelioTest::closeAll(); }
    void conversions_data();
    void conversions();
    void elementValueWinsAndOwnScenario();
    void emptyListRefused();
    void okWithoutChangeCloses();
    void tableOfChannels();
    void hugeChannelCount();
};

// Each row holds the settings (count, names), one input (value) and three expected results. The
// normalised column is worked out from value, but the indices column is worked out from the
// fromIndices text, so the two can disagree within a row.
void TestPhyChannels::conversions_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fromIndices");
    QTest::addColumn<QString>("normalised");
    QTest::addColumn<QString>("indices");
    QTest::newRow("named channels") << "3" << QStringList{"a", "b", "c"} << "0,2" << "a,c" << "a,c" << "0,2";
    QTest::newRow("default names") << "3" << QStringList{} << "0,2" << "channel0,channel2" << "channel0,channel2"
                                   << "0,2";
    // The index -1 converts to an empty name list, yet the normalised value is never left empty
    // here: it falls back to the first channel, "a".
    QTest::newRow("no channel") << "3" << QStringList{"a"} << "-1" << "" << "a" << "";
    QTest::newRow("empty value") << "3" << QStringList{} << "" << "" << "channel0" << "";
    // A count of 3 allows indices 0 to 2. Index 5 has no name either, so both conversions drop it.
    QTest::newRow("index past count dropped") << "3" << QStringList{} << "0,5" << "channel0" << "channel0" << "0";
    // Index 5 has a name, so the plain conversion returns "f" although the count is 3. Normalising
    // and the way back to indices both respect the count, which leaves "a" as the fallback and no
    // index.
    QTest::newRow("named index past count kept by conversion")
        << "3" << QStringList{"a", "", "", "", "", "f"} << "5" << "f" << "a" << "";
    // A value that already holds names passes the conversion untouched. Normalising removes only
    // "x" and keeps the written order, while the index list comes out ascending.
    QTest::newRow("name list unchanged, unknown names dropped")
        << "3" << QStringList{"a", "b"} << "b,x,channel2,a" << "b,x,channel2,a" << "b,channel2,a" << "0,1,2";
    // Channel 0 is named "a", so "channel0" matches nothing; channel 1 has no name and still
    // answers to its default.
    QTest::newRow("named channel not by default name")
        << "2" << QStringList{"a"} << "channel0,channel1" << "channel0,channel1" << "channel1" << "1";
    // The name lists keep the repeat, whereas the index list holds each channel once.
    QTest::newRow("duplicates stay") << "2" << QStringList{} << "1,1" << "channel1,channel1" << "channel1,channel1"
                                     << "1";
    QTest::newRow("no count means one channel") << "" << QStringList{} << "0,1" << "channel0" << "channel0" << "0";
    // A default name must match exactly: "channel01" is not channel 1, so normalising drops it and
    // falls back to "channel0".
    QTest::newRow("zero-padded is no default name") << "3" << QStringList{} << "channel01" << "channel01"
                                                    << "channel0" << "";
}

void TestPhyChannels::conversions()
{
    QFETCH(QString, count);
    QFETCH(QStringList, names);
    QFETCH(QString, value);
    QFETCH(QString, fromIndices);
    QFETCH(QString, normalised);
    QFETCH(QString, indices);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    setChannels(scenario, count, names);
    SPhyChannelMaskWizard dialog;
    const QString result = dialog.getMaskValue(QStringLiteral("PHY-LISTENABLE-CHANNELS"), nullptr, value);
    QCOMPARE(result, normalised);
    // The conversion gets the raw value, not the normalised result, so entries that normalising
    // would drop can still show up here.
    QCOMPARE(dialog.channelNamesFromIndices(value), fromIndices);
    QCOMPARE(dialog.channelIndicesFromNames(fromIndices), indices);
    // Normalising is idempotent.
    QCOMPARE(dialog.getMaskValue(QStringLiteral("PHY-LISTENABLE-CHANNELS"), nullptr, result), result);
    // Without a variable name the result is empty, even for a value that would otherwise normalise
    // to a channel.
    QCOMPARE(dialog.getMaskValue(QString(), nullptr, value), QString());
}

// The four channel names tell the possible mistakes apart. The node stores index 1 and the call
// passes "0", so "x" would mean the passed value won, "q" that the current scenario's names were
// used, and "p" both; only "y" is right.
void TestPhyChannels::elementValueWinsAndOwnScenario()
{
    S3DVisualizerScenario *own = KelioTest::openScenario();
    setChannels(own, QStringLiteral("2"), {QStringLiteral("x"), QStringLiteral("y")});
    SNode3D *node = KelioTest::addDevice(own);
    node->addVariable(QStringLiteral("PHY-LISTENING-CHANNELS"), QStringLiteral("1"), 0);
    // Another scenario is the current one; the node's own channels count.
    S3DVisualizerScenario *other = KelioTest::openScenario();
    setChannels(other, QStringLiteral("2"), {QStringLiteral("p"), QStringLiteral("q")});
    SPhyChannelMaskWizard dialog;
    QCOMPARE(dialog.getMaskValue(QStringLiteral("PHY-LISTENING-CHANNELS"), node, QStringLiteral("0")),
             QStringLiteral("y"));
}

// Follows one dialog through a refused OK, a changed list taken by Apply, and a final OK. The
// order matters, since each step starts from the ticks and result the previous one left.
void TestPhyChannels::emptyListRefused()
{
    KelioTest::BoxRecorder boxes;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    setChannels(scenario, QStringLiteral("3"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    SPhyChannelMaskWizard dialog;
    dialog.setListName(QStringLiteral("PHY Listenable Channels"));
    dialog.loadChannels(QStringLiteral("a,c"));
    QCOMPARE(ticks(dialog), (QStringList{"a", "c"}));
    // Loading is not a change, so Apply stays disabled until a tick differs from the loaded list.
    QVERIFY(!dialog.applyButton()->isEnabled());
    box(dialog, 0)->setChecked(false);
    QCOMPARE(dialog.pendingList(), QStringLiteral("c"));
    QVERIFY(dialog.applyButton()->isEnabled());
    box(dialog, 2)->setChecked(false);
    QCOMPARE(dialog.pendingList(), QString());
    // The dialog has to be shown first, otherwise the later visibility check could not tell a
    // refused OK from one that closed it.
    dialog.show();
    dialog.okButton()->click();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("The PHY Listenable Channels list cannot be empty. Please select at least one channel."));
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    QVERIFY(dialog.isVisible());
    // The refusal also puts the ticks back to the last accepted list, which is why ticking row 1
    // below yields "a,b,c" and not just "b".
    QCOMPARE(ticks(dialog), (QStringList{"a", "c"}));
    QCOMPARE(dialog.resultList(), QStringLiteral("a,c"));
    // A later tick change and Apply take the new list.
    box(dialog, 1)->setChecked(true);
    QVERIFY(dialog.slotOnApplyClicked());
    QCOMPARE(dialog.resultList(), QStringLiteral("a,b,c"));
    QVERIFY(!dialog.applyButton()->isEnabled());
    // Apply has already taken the list, so this OK has nothing pending and closes with Accepted.
    dialog.okButton()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestPhyChannels::okWithoutChangeCloses()
{
    KelioTest::BoxRecorder boxes;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    setChannels(scenario, QStringLiteral("2"), {});
    SPhyChannelMaskWizard dialog;
    dialog.loadChannels(QStringLiteral("channel1"));
    dialog.show();
    dialog.okButton()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.resultList(), QStringLiteral("channel1"));
    QVERIFY(boxes.boxes().isEmpty());
    // Cancel keeps the loaded value whatever was ticked.
    dialog.loadChannels(QStringLiteral("channel1"));
    dialog.show();
    // This tick would make the list "channel0,channel1" if it were taken; Cancel must leave the
    // result at the loaded "channel1".
    box(dialog, 0)->setChecked(true);
    dialog.cancelButton()->click();
    QCOMPARE(dialog.resultList(), QStringLiteral("channel1"));
}

void TestPhyChannels::tableOfChannels()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    setChannels(scenario, QStringLiteral("2"), {QString(), QStringLiteral("b")});
    scenario->configGlobal()->addVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), QStringLiteral("5.8e9"), 1);
    SPhyChannelMaskWizard dialog;
    // Before any list is loaded the result is the text "1", not an empty string.
    QCOMPARE(dialog.resultList(), QStringLiteral("1"));
    dialog.loadChannels(QStringLiteral("b"));
    QTableWidget *t = dialog.table();
    QCOMPARE(t->rowCount(), 2);
    // Row 0 shows fallbacks because channel 0 has neither a name nor a frequency set. Row 1 shows
    // its stored frequency text as written, "5.8e9", without reformatting it.
    QCOMPARE(t->item(0, 1)->text(), QStringLiteral("channel0"));
    QCOMPARE(t->item(0, 2)->text(), QStringLiteral("2400000000"));
    QCOMPARE(t->item(1, 1)->text(), QStringLiteral("b"));
    QCOMPARE(t->item(1, 2)->text(), QStringLiteral("5.8e9"));
    QVERIFY(!(t->item(1, 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(ticks(dialog), QStringList{QStringLiteral("b")});
    // No channel: an empty table, the given list kept.
    scenario->configGlobal()->setVariable(
        new SModVariableEntry(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"), QStringLiteral("0"), 0));
    // The count was changed after the first dialog was built, so a fresh dialog is used to read
    // it.
    SPhyChannelMaskWizard none;
    none.loadChannels(QStringLiteral("z"));
    QCOMPARE(none.table()->rowCount(), 0);
    QCOMPARE(none.resultList(), QStringLiteral("z"));
}

// With a count of one billion, valid indices run to 999999999. The conversions must still answer
// for single entries, while the table stays empty and one message box names the count instead of a
// row being made for each channel.
void TestPhyChannels::hugeChannelCount()
{
    KelioTest::BoxRecorder boxes;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    setChannels(scenario, QStringLiteral("1000000000"), {QStringLiteral("a")});
    SPhyChannelMaskWizard dialog;
    QCOMPARE(dialog.getMaskValue(QStringLiteral("PHY-LISTENABLE-CHANNELS"), nullptr, QStringLiteral("999999999,0")),
             QStringLiteral("channel999999999,a"));
    // "channel0" adds nothing here because channel 0 is named "a"; the remaining two indices come
    // back in ascending order.
    QCOMPARE(dialog.channelIndicesFromNames(QStringLiteral("channel999999999,a,channel0")), QStringLiteral("0,999999999"));
    dialog.loadChannels(QStringLiteral("a"));
    QCOMPARE(dialog.table()->rowCount(), 0);
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.boxes().first().text.contains(QLatin1String("1000000000")));
}

// Supplies main for the test class. The moc include after it is needed because a Q_OBJECT class
// defined in a .cpp file has its meta-object code compiled in that same file.
QTEST_MAIN(TestPhyChannels)
#include "tst_phychannels.moc"
