// The Yes/No editor and the coordinate pair editor: what stored values show,
// what choosing, typing and pasting store and report; the pair's ranges,
// range messages, captions, and a typed number outside its range.

#include "EditorTestSupport.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomCheckBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomCoordinatesPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDomDocument>
#include <QDoubleValidator>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QTest>

#include <limits>

#include <memory>

namespace {

using KelioTest::RecordingContainer;

// Builds a one-element catalogue description with the given type and default. Both texts go into
// the XML unescaped, so they must not contain quotes, "<" or "&".
std::unique_ptr<SVariable> variableOf(const QString &type, const QString &defaultValue)
{
    QDomDocument document;
    document.setContent(
        QStringLiteral("<variable key=\"K\" name=\"K\" type=\"%1\" default=\"%2\"/>").arg(type, defaultValue));
    auto variable = std::make_unique<SVariable>();
    variable->setDescription(document.documentElement());
    variable->setName(QStringLiteral("K"));
    return variable;
}

// An editor joined to a variable and a recording container, ready to use after construction. It
// serves both editors, since each offers the same three setters.
template<typename Editor>
struct Bound
{
    Bound(const QString &type, const QString &defaultValue, const QString &value)
        : variable(variableOf(type, defaultValue))
    {
        // The container is set first, so anything the editor reports while taking its variable or
        // first value is recorded too. Tests that expect an empty list rely on this.
        editor.setContainer(&container);
        editor.setVariable(variable.get());
        editor.setValue(value);
    }
    // The order of the members matters: the editor is declared last and so destroyed first, while
    // the container and the variable it points to still exist.
    RecordingContainer container;
    std::unique_ptr<SVariable> variable;
    Editor editor;
};

using YesNo = Bound<SSDCustomCheckBoxPropEditor>;
using Pair = Bound<SSDCustomCoordinatesPropEditor>;

// Pastes the text over the field's whole content, as the user would.
void paste(QLineEdit *field, const QString &text)
{
    // Goes through the application's clipboard and replaces what it held. With the content
    // selected, the paste takes its place instead of being inserted at the cursor.
    QApplication::clipboard()->setText(text);
    field->selectAll();
    field->paste();
}

} // namespace

// Most tests build their own editor, so no state passes between them beyond the home folder, the
// environment set once at the start and the clipboard.
class TestYesNoCoords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void yesNoShown_data();
    void yesNoShown();
    void yesNoChoosing();

    void pairShown_data();
    void pairShown();
    void pairTyping();
    void pairPasting_data();
    void pairPasting();
    void pairPasteOfManyCommas();
    void pairRanges_data();
    void pairRanges();
    void pairCaptions_data();
    void pairCaptions();
    void pairOutOfRangeLeave_data();
    void pairOutOfRangeLeave();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestYesNoCoords::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Set for the whole process before the first test. encodeName() gives the path in the form the
    // file system uses.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
}

// shown: the box's index (-1 none); current: the value afterwards.
void TestYesNoCoords::yesNoShown_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("current");
    // The editor starts on "Yes": the same item shown again keeps the text.
    QTest::newRow("YES") << "YES" << 0 << "YES";
    QTest::newRow("yes") << "yes" << 0 << "yes";
    // The box moves from "Yes" to "No", and that change writes the flag in capitals: "no" in the
    // next row ends as "NO", while "yes" above keeps its small letters.
    QTest::newRow("NO") << "NO" << 1 << "NO";
    QTest::newRow("no") << "no" << 1 << "NO";
    QTest::newRow("empty") << "" << -1 << "";
    // A text that is neither flag shows no item, yet is kept as the value and not replaced by a
    // default.
    QTest::newRow("old flag text") << "false" << -1 << "false";
    // Blanks are not trimmed: "Yes " is not taken as the flag, although the letter case is
    // ignored.
    QTest::newRow("Yes with a blank") << "Yes " << -1 << "Yes ";
}

void TestYesNoCoords::yesNoShown()
{
    QFETCH(QString, value);
    QFETCH(int, shown);
    QFETCH(QString, current);
    YesNo bound(QStringLiteral("CheckBox"), QStringLiteral("NO"), QString());
    // Puts every row on the same start, "Yes", since a row's result depends on whether the index
    // changes. This choice is itself a report, so the record is cleared next.
    bound.editor.box()->setCurrentIndex(0);
    bound.container.values.clear();
    bound.editor.setValue(value);
    QCOMPARE(bound.editor.box()->currentIndex(), shown);
    QCOMPARE(bound.editor.currentValue(), current);
    // Showing a value must not be reported as an edit, even where the shown text was rewritten, as
    // from "no" to "NO".
    QVERIFY(bound.container.values.isEmpty());
}

void TestYesNoCoords::yesNoChoosing()
{
    // The value equals the default, so the default button starts hidden and appears only once
    // "YES" is chosen.
    YesNo bound(QStringLiteral("CheckBox"), QStringLiteral("NO"), QStringLiteral("NO"));
    QCOMPARE(bound.editor.box()->itemText(0), QStringLiteral("Yes"));
    QCOMPARE(bound.editor.box()->itemText(1), QStringLiteral("No"));
    QVERIFY(!bound.editor.defaultButtonShown());
    bound.editor.box()->setCurrentIndex(0);
    QCOMPARE(bound.editor.currentValue(), QStringLiteral("YES"));
    // The list holds exactly one entry, which also proves that showing "NO" during construction
    // reported nothing.
    QCOMPARE(bound.container.values, QStringList{QStringLiteral("YES")});
    QVERIFY(bound.editor.defaultButtonShown());
    // A stored text that is neither flag, then a choice: the flag is stored.
    bound.editor.setValue(QStringLiteral("maybe"));
    // "maybe" left the box without a current item, so picking "No" is a real change of index and
    // stores the flag.
    bound.editor.box()->setCurrentIndex(1);
    QCOMPARE(bound.container.values.last(), QStringLiteral("NO"));
    QVERIFY(!bound.editor.defaultButtonShown());
}

void TestYesNoCoords::pairShown_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("current");
    // Commas, blanks or both may separate the numbers. Once a field changes, the value is put
    // together again as "(a, b)", so "1.5 2" becomes "(1.5, 2)".
    QTest::newRow("stored form") << "(1.5, 2)" << "1.5" << "2" << "(1.5, 2)";
    QTest::newRow("no blank") << "(1.5,2)" << "1.5" << "2" << "(1.5, 2)";
    QTest::newRow("blank only") << "1.5 2" << "1.5" << "2" << "(1.5, 2)";
    QTest::newRow("blanks round the comma") << "1.5 , 2" << "1.5" << "2" << "(1.5, 2)";
    QTest::newRow("negative") << "(-90,-180.25)" << "-90" << "-180.25" << "(-90, -180.25)";
    // Neither field changes: the text given stays the value.
    QTest::newRow("same numbers") << "(8,9)" << "8" << "9" << "(8,9)";
    // Anything but two parts empties both fields, but the text given stays the current value, so
    // showing it loses nothing.
    QTest::newRow("three parts") << "(1, 2, 3)" << "" << "" << "(1, 2, 3)";
    QTest::newRow("one part") << "(7)" << "" << "" << "(7)";
    QTest::newRow("empty") << "" << "" << "" << "";
    QTest::newRow("only parentheses") << "(,)" << "" << "" << "(,)";
}

void TestYesNoCoords::pairShown()
{
    QFETCH(QString, value);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, current);
    // Every row starts from 8 and 9. The other rows thus change the fields, while "(8,9)" changes
    // neither and keeps its form without a blank.
    Pair bound(QStringLiteral("Coordinates"), QStringLiteral("(0, 0)"), QStringLiteral("(8, 9)"));
    bound.editor.setValue(value);
    QCOMPARE(bound.editor.firstField()->text(), first);
    QCOMPARE(bound.editor.secondField()->text(), second);
    QCOMPARE(bound.editor.currentValue(), current);
    // Counts for the first value and the row's value together: neither may reach the container.
    QVERIFY(bound.container.values.isEmpty());
}

void TestYesNoCoords::pairTyping()
{
    Pair bound(QStringLiteral("Coordinates"), QStringLiteral("(0, 0)"), QStringLiteral("(5, 20)"));
    // (5, 20) differs from the default (0, 0), so the button is there from the start.
    QVERIFY(bound.editor.defaultButtonShown());
    bound.editor.firstField()->selectAll();
    // Each key is an edit of its own, so the value passes through "(1, 20)" before "(10, 20)".
    // That is why only the last report is compared.
    QTest::keyClicks(bound.editor.firstField(), QStringLiteral("10"));
    QCOMPARE(bound.editor.currentValue(), QStringLiteral("(10, 20)"));
    QCOMPARE(bound.container.values.last(), QStringLiteral("(10, 20)"));
    // An emptied second field leaves nothing between ", " and ")".
    bound.editor.secondField()->selectAll();
    QTest::keyClick(bound.editor.secondField(), Qt::Key_Backspace);
    QCOMPARE(bound.container.values.last(), QStringLiteral("(10, )"));
    // Letters are no number; the field refuses them.
    QTest::keyClicks(bound.editor.secondField(), QStringLiteral("x"));
    QCOMPARE(bound.editor.secondField()->text(), QString());
    // Showing the default is not an edit, and hides the button.
    const int reported = int(bound.container.values.size());
    bound.editor.setValue(QStringLiteral("(0, 0)"));
    QCOMPARE(int(bound.container.values.size()), reported);
    QVERIFY(!bound.editor.defaultButtonShown());
}

void TestYesNoCoords::pairPasting_data()
{
    QTest::addColumn<bool>("intoFirst");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // A pasted pair is cut down to the part that belongs to the field: the first takes what stands
    // before the comma, the second what stands after it. The other field keeps its number.
    QTest::newRow("stored form into the first") << true << "(10.5, 20.25)" << "10.5" << "2";
    QTest::newRow("stored form into the second") << false << "(10.5, 20.25)" << "1" << "20.25";
    QTest::newRow("bare pair into the first") << true << "12,34" << "12" << "2";
    QTest::newRow("bare pair into the second") << false << "12,34" << "1" << "34";
    // With more than one comma the second field takes the part after the last one, so 1,2,3 gives
    // 3.
    QTest::newRow("three parts into the second") << false << "1,2,3" << "1" << "3";
    // Here the first pair counts and not the last comma of the whole text: the result is 2, not 4.
    QTest::newRow("two pairs into the second") << false << "(1, 2), (3, 4)" << "1" << "2";
    QTest::newRow("parenthesis after the comma") << true << "5,(6" << "5" << "2";
    // An empty part before the comma empties the first field, and the stored value becomes "(,
    // 2)".
    QTest::newRow("nothing before the comma") << true << "(,7)" << "" << "2";
}

// Starts from (1, 2) and pastes into one field, so the number that stays shows that the other
// field was left alone.
void TestYesNoCoords::pairPasting()
{
    QFETCH(bool, intoFirst);
    QFETCH(QString, pasted);
    QFETCH(QString, first);
    QFETCH(QString, second);
    Pair bound(QStringLiteral("Coordinates"), QStringLiteral("(0, 0)"), QStringLiteral("(1, 2)"));
    paste(intoFirst ? bound.editor.firstField() : bound.editor.secondField(), pasted);
    QCOMPARE(bound.editor.firstField()->text(), first);
    QCOMPARE(bound.editor.secondField()->text(), second);
    // The expected value is made from the two expected fields, which ties the stored text to what
    // is shown.
    const QString stored = QStringLiteral("(%1, %2)").arg(first, second);
    QCOMPARE(bound.editor.currentValue(), stored);
    // Only whole pairs reach the dialog, never the pasted text.
    QVERIFY(!bound.container.values.isEmpty());
    // Looks at every report and not just the last, so the raw paste may not appear even for a
    // moment before it is cut. The check above keeps this loop from passing on an empty list.
    for (const QString &value : std::as_const(bound.container.values))
        QVERIFY2(!value.contains(pasted), qPrintable(value));
    QCOMPARE(bound.container.values.last(), stored);
}

void TestYesNoCoords::pairPasteOfManyCommas()
{
    // Cut once, not once per comma (a field holds at most 32767 characters).
    Pair bound(QStringLiteral("Coordinates"), QStringLiteral("(0, 0)"), QStringLiteral("(1, 2)"));
    // 32000 commas and one digit make 32001 characters, which still fits the limit named above.
    const QString pasted = QString(32000, QLatin1Char(',')) + QStringLiteral("6");
    bound.editor.secondField()->setText(pasted);
    QCOMPARE(bound.editor.secondField()->text(), QStringLiteral("6"));
    // Exactly one report: the cut is made in one step and nothing in between is passed on.
    QCOMPARE(bound.container.values, QStringList{QStringLiteral("(1, 6)")});
    bound.editor.firstField()->setText(pasted);
    // Nothing stands before the first comma, so the first field ends up empty.
    QCOMPARE(bound.editor.firstField()->text(), QString());
}

// Bounds in the form the validators hold them: unbounded is +-infinity.
void TestYesNoCoords::pairRanges_data()
{
    // Stands for a missing bound; the expected messages write it as "inf" and "-inf".
    constexpr double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QList<double>>("firstRange");
    QTest::addColumn<QList<double>>("secondRange");
    QTest::addColumn<QString>("firstMessage");
    QTest::addColumn<QString>("secondMessage");
    // Each attribute holds one bound for each field: min "-90,-180" and max "90,180" give -90 to
    // 90 for the first field and -180 to 180 for the second.
    QTest::newRow("latitude and longitude")
        << "min=\"-90,-180\" max=\"90,180\"" << QList<double>{-90, 90} << QList<double>{-180, 180}
        << "Invalid range, allowed range is: -90 to 90" << "Invalid range, allowed range is: -180 to 180";
    QTest::newRow("blanks round the parts")
        << "min=\" -90 , -180 \" max=\" 90 ,180\"" << QList<double>{-90, 90} << QList<double>{-180, 180}
        << "Invalid range, allowed range is: -90 to 90" << "Invalid range, allowed range is: -180 to 180";
    // A bound that does not have exactly two parts is dropped for both fields. The other attribute
    // still counts, so the tops stay 90 and 180.
    QTest::newRow("three-part bottom ignored")
        << "min=\"-90,-180,0\" max=\"90,180\"" << QList<double>{-inf, 90} << QList<double>{-inf, 180}
        << "Invalid range, allowed range is: -inf to 90" << "Invalid range, allowed range is: -inf to 180";
    QTest::newRow("one-part top ignored")
        << "min=\"0,0\" max=\"100\"" << QList<double>{0, inf} << QList<double>{0, inf}
        << "Invalid range, allowed range is: 0 to inf" << "Invalid range, allowed range is: 0 to inf";
    QTest::newRow("none") << "" << QList<double>{-inf, inf} << QList<double>{-inf, inf}
                          << "Invalid range, allowed range is: -inf to inf"
                          << "Invalid range, allowed range is: -inf to inf";
    // The validators keep the full numbers and only the message is shortened: 1234567 is shown as
    // 1.23457e+06 and 0.1234567 as 0.123457.
    QTest::newRow("six significant digits")
        << "min=\"0.1234567,-1e-7\" max=\"1234567,2.5\"" << QList<double>{0.1234567, 1234567}
        << QList<double>{-1e-7, 2.5} << "Invalid range, allowed range is: 0.123457 to 1.23457e+06"
        << "Invalid range, allowed range is: -1e-07 to 2.5";
}

void TestYesNoCoords::pairRanges()
{
    QFETCH(QString, attributes);
    QFETCH(QList<double>, firstRange);
    QFETCH(QList<double>, secondRange);
    QFETCH(QString, firstMessage);
    QFETCH(QString, secondMessage);
    auto variable = KelioTest::catalogueVariable(
        QStringLiteral("<variable key=\"K\" name=\"K\" type=\"Coordinates\" %1/>").arg(attributes),
        QStringLiteral("K"));
    // No container and no value are set: ranges and messages must be in place after setVariable()
    // alone.
    SSDCustomCoordinatesPropEditor editor;
    editor.setVariable(variable.get());
    QCOMPARE(editor.firstValidator()->bottom(), firstRange.at(0));
    QCOMPARE(editor.firstValidator()->top(), firstRange.at(1));
    QCOMPARE(editor.secondValidator()->bottom(), secondRange.at(0));
    QCOMPARE(editor.secondValidator()->top(), secondRange.at(1));
    QCOMPARE(editor.firstField()->invalidMessage(), firstMessage);
    QCOMPARE(editor.secondField()->invalidMessage(), secondMessage);
}

// captions: label 1, tool tip 1, label 2, tool tip 2.
void TestYesNoCoords::pairCaptions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("captions");
    // The same sizes can be captioned in two ways: with the axes as labels and the meaning in the
    // tool tips, or with the meaning in both.
    const QStringList size{"X:", "Width", "Y:", "Height"};
    const QStringList sized{"Width:", "Width", "Height:", "Height"};
    const QStringList southWest{"Lat:", "South corner", "Lon:", "West corner"};
    const QStringList northEast{"Lat:", "North corner", "Lon:", "East corner"};
    QTest::newRow("terrain size") << "TERRAIN-DIMENSIONS" << "Terrain Dimensions" << size;
    // The name decides here, not the key: the same key under the name "Size" gets X and Y in the
    // next row.
    QTest::newRow("hierarchy size by its name") << "HIERARCHY-DIMENSIONS" << "Hierarchy Dimensions" << sized;
    QTest::newRow("hierarchy size, other name") << "HIERARCHY-DIMENSIONS" << "Size" << size;
    // The name is compared without regard to letter case and wins over the key, even over a corner
    // key as in the row after this.
    QTest::newRow("the name in small letters") << "TERRAIN-DIMENSIONS" << "hierarchy dimensions" << sized;
    QTest::newRow("name over a corner key") << "TERRAIN-SOUTH-WEST-CORNER" << "Hierarchy Dimensions" << sized;
    // Keys ignore letter case too; the upper right constraint row further down repeats this with
    // mixed letters.
    QTest::newRow("small-letter corner key") << "hierarchy-south-west-corner" << "Corner" << southWest;
    QTest::newRow("building region corner") << "CTDB8-BUILDING-REGION-NORTH-EAST-CORNER" << "Region" << northEast;
    QTest::newRow("terrain corner") << "TERRAIN-NORTH-EAST-CORNER" << "Corner" << northEast;
    QTest::newRow("altitudes") << "DUMMY-ALTITUDES" << "Altitudes"
                               << QStringList{"Above Sea Level:", "Above sea level", "Below Sea Level:",
                                              "Below sea level"};
    QTest::newRow("area origin") << "GROUP-AREA-ORIGIN" << "Origin" << QStringList{"X:", "X", "Y:", "Y"};
    QTest::newRow("area size") << "GROUP-AREA-DIMENSION" << "Area" << sized;
    // Constraint corners named by lower left or upper right are captioned by axis limits, those
    // named by compass direction by latitude and longitude.
    QTest::newRow("constraint lower left") << "GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER" << "C"
                                           << QStringList{"X-min:", "X-min", "Y-min:", "Y-min"};
    QTest::newRow("constraint upper right") << "Group-Terrain-Constraint-Upper-Right-Corner" << "C"
                                            << QStringList{"X-max:", "X-max", "Y-max:", "Y-max"};
    QTest::newRow("constraint south west") << "GROUP-TERRAIN-CONSTRAINT-SOUTH-WEST-CORNER" << "C" << southWest;
    QTest::newRow("constraint north east") << "GROUP-TERRAIN-CONSTRAINT-NORTH-EAST-CORNER" << "C" << northEast;
    // A key without captions of its own leaves labels and tool tips empty; nothing is made up from
    // the variable's name.
    QTest::newRow("no row") << "WAYPOINT-POSITION" << "Waypoint Position" << QStringList{"", "", "", ""};
    // The whole key has to match: "TERRAIN-DIMENSIONS-2" does not take the captions of
    // "TERRAIN-DIMENSIONS".
    QTest::newRow("key only begins like a row") << "TERRAIN-DIMENSIONS-2" << "T" << QStringList{"", "", "", ""};
}

void TestYesNoCoords::pairCaptions()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QStringList, captions);
    auto variable = KelioTest::catalogueVariable(
        QStringLiteral("<variable key=\"%1\" name=\"%2\" type=\"Coordinates\"/>").arg(key, name), name);
    SSDCustomCoordinatesPropEditor editor;
    editor.setVariable(variable.get());
    // Gathered in the order of the data column, so a single comparison covers all four texts and a
    // failure shows which one differs.
    const QStringList shown{editor.firstLabel()->text(), editor.firstField()->toolTip(),
                            editor.secondLabel()->text(), editor.secondField()->toolTip()};
    QCOMPARE(shown, captions);
}

// A number typed outside its field's range is answered when the field is
// left: the range message, then that field's part of the committed pair
// (or, without a committed value, the field's bottom), which is stored and
// reported; the other field keeps what it shows.
void TestYesNoCoords::pairOutOfRangeLeave_data()
{
    QTest::addColumn<bool>("inFirst");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("value");
    // 100 is above 90, so the first field returns to 10 from the committed (10, 20). The second
    // keeps its shown 2 and does not take the committed 20.
    QTest::newRow("latitude above the top") << true << "100" << "(10, 20)"
                                            << "Invalid range, allowed range is: -90 to 90" << "(10, 2)";
    QTest::newRow("longitude below the bottom") << false << "-200" << "(10, 20)"
                                                << "Invalid range, allowed range is: -180 to 180" << "(1, 20)";
    // An empty field counts as outside the range and gets the same message and the same return.
    QTest::newRow("emptied field") << false << "" << "(10, 20)"
                                   << "Invalid range, allowed range is: -180 to 180" << "(1, 20)";
    // With nothing committed, the second field falls back to its bottom, -180, which is itself
    // within the range.
    QTest::newRow("no committed value") << false << "200" << ""
                                        << "Invalid range, allowed range is: -180 to 180" << "(1, -180)";
    // A number within the range is stored as typed, with no message and no use of the committed
    // value.
    QTest::newRow("in range") << true << "-45.5" << "(10, 20)" << "" << "(-45.5, 2)";
}

void TestYesNoCoords::pairOutOfRangeLeave()
{
    QFETCH(bool, inFirst);
    QFETCH(QString, typed);
    QFETCH(QString, committed);
    QFETCH(QString, message);
    QFETCH(QString, value);
    KelioTest::BoxRecorder boxes;
    auto variable = KelioTest::catalogueVariable(
        QStringLiteral("<variable key=\"TERRAIN-SOUTH-WEST-CORNER\" name=\"Corner\" type=\"Coordinates\" "
                       "default=\"(0, 0)\" min=\"-90,-180\" max=\"90,180\"/>"),
        QStringLiteral("Corner"));
    // The committed pair (10, 20) differs from the shown (1, 2) in both parts, so the result tells
    // which of the two each number came from.
    variable->setLastValidValue(committed);
    RecordingContainer container;
    SSDCustomCoordinatesPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("(1, 2)"));
    SSDCustomLineEditPropEditor *field = inFirst ? editor.firstField() : editor.secondField();
    field->selectAll();
    // Empties the field first. In the row with no text to type, this key press is the whole edit.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
    // The event is sent to the field directly, so the test needs no shown window and no second
    // widget to take the focus.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &leave);
    if (message.isEmpty()) {
        QVERIFY(boxes.boxes().isEmpty());
    } else {
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().text, message);
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    }
    QCOMPARE(editor.currentValue(), value);
    // The value put back must also be reported; otherwise the container would be left with the
    // last one typed.
    QCOMPARE(container.values.last(), value);
    // Left again unchanged, the field is not answered a second time.
    QApplication::sendEvent(field, &leave);
    // Still one box after the second leave: the field now holds a number within its range, so
    // there is nothing left to answer.
    QCOMPARE(boxes.boxes().size(), message.isEmpty() ? 0 : 1);
}

QTEST_MAIN(TestYesNoCoords)
#include "tst_yesnocoords.moc"
