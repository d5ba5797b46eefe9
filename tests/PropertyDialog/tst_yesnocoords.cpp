// The Yes/No editor and the coordinate pair editor: what stored values show,
// what choosing, typing and pasting store and report.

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
#include <QFile>
#include <QTest>

#include <memory>

namespace {

using KelioTest::RecordingContainer;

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

template<typename Editor>
struct Bound
{
    Bound(const QString &type, const QString &defaultValue, const QString &value)
        : variable(variableOf(type, defaultValue))
    {
        editor.setContainer(&container);
        editor.setVariable(variable.get());
        editor.setValue(value);
    }
    RecordingContainer container;
    std::unique_ptr<SVariable> variable;
    Editor editor;
};

using YesNo = Bound<SSDCustomCheckBoxPropEditor>;
using Pair = Bound<SSDCustomCoordinatesPropEditor>;

// Pastes the text over the field's whole content, as the user would.
void paste(QLineEdit *field, const QString &text)
{
    QApplication::clipboard()->setText(text);
    field->selectAll();
    field->paste();
}

} // namespace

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

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestYesNoCoords::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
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
    QTest::newRow("NO") << "NO" << 1 << "NO";
    QTest::newRow("no") << "no" << 1 << "NO";
    QTest::newRow("empty") << "" << -1 << "";
    QTest::newRow("old flag text") << "false" << -1 << "false";
    QTest::newRow("Yes with a blank") << "Yes " << -1 << "Yes ";
}

void TestYesNoCoords::yesNoShown()
{
    QFETCH(QString, value);
    QFETCH(int, shown);
    QFETCH(QString, current);
    YesNo bound(QStringLiteral("CheckBox"), QStringLiteral("NO"), QString());
    bound.editor.box()->setCurrentIndex(0);
    bound.container.values.clear();
    bound.editor.setValue(value);
    QCOMPARE(bound.editor.box()->currentIndex(), shown);
    QCOMPARE(bound.editor.currentValue(), current);
    QVERIFY(bound.container.values.isEmpty());
}

void TestYesNoCoords::yesNoChoosing()
{
    YesNo bound(QStringLiteral("CheckBox"), QStringLiteral("NO"), QStringLiteral("NO"));
    QCOMPARE(bound.editor.box()->itemText(0), QStringLiteral("Yes"));
    QCOMPARE(bound.editor.box()->itemText(1), QStringLiteral("No"));
    QVERIFY(!bound.editor.defaultButtonShown());
    bound.editor.box()->setCurrentIndex(0);
    QCOMPARE(bound.editor.currentValue(), QStringLiteral("YES"));
    QCOMPARE(bound.container.values, QStringList{QStringLiteral("YES")});
    QVERIFY(bound.editor.defaultButtonShown());
    // A stored text that is neither flag, then a choice: the flag is stored.
    bound.editor.setValue(QStringLiteral("maybe"));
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
    QTest::newRow("stored form") << "(1.5, 2)" << "1.5" << "2" << "(1.5, 2)";
    QTest::newRow("no blank") << "(1.5,2)" << "1.5" << "2" << "(1.5, 2)";
    QTest::newRow("blank only") << "1.5 2" << "1.5" << "2" << "(1.5, 2)";
    QTest::newRow("blanks round the comma") << "1.5 , 2" << "1.5" << "2" << "(1.5, 2)";
    QTest::newRow("negative") << "(-90,-180.25)" << "-90" << "-180.25" << "(-90, -180.25)";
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
    Pair bound(QStringLiteral("Coordinates"), QStringLiteral("(0, 0)"), QStringLiteral("(8, 9)"));
    bound.editor.setValue(value);
    QCOMPARE(bound.editor.firstField()->text(), first);
    QCOMPARE(bound.editor.secondField()->text(), second);
    QCOMPARE(bound.editor.currentValue(), current);
    QVERIFY(bound.container.values.isEmpty());
}

void TestYesNoCoords::pairTyping()
{
    Pair bound(QStringLiteral("Coordinates"), QStringLiteral("(0, 0)"), QStringLiteral("(5, 20)"));
    QVERIFY(bound.editor.defaultButtonShown());
    bound.editor.firstField()->selectAll();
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
    QTest::newRow("stored form into the first") << true << "(10.5, 20.25)" << "10.5" << "2";
    QTest::newRow("stored form into the second") << false << "(10.5, 20.25)" << "1" << "20.25";
    QTest::newRow("bare pair into the first") << true << "12,34" << "12" << "2";
    QTest::newRow("bare pair into the second") << false << "12,34" << "1" << "34";
    QTest::newRow("three parts into the second") << false << "1,2,3" << "1" << "3";
    QTest::newRow("two pairs into the second") << false << "(1, 2), (3, 4)" << "1" << "2";
    QTest::newRow("parenthesis after the comma") << true << "5,(6" << "5" << "2";
    QTest::newRow("nothing before the comma") << true << "(,7)" << "" << "2";
}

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
    const QString stored = QStringLiteral("(%1, %2)").arg(first, second);
    QCOMPARE(bound.editor.currentValue(), stored);
    // Only whole pairs reach the dialog, never the pasted text.
    QVERIFY(!bound.container.values.isEmpty());
    for (const QString &value : std::as_const(bound.container.values))
        QVERIFY2(!value.contains(pasted), qPrintable(value));
    QCOMPARE(bound.container.values.last(), stored);
}

void TestYesNoCoords::pairPasteOfManyCommas()
{
    // Cut once, not once per comma (a field holds at most 32767 characters).
    Pair bound(QStringLiteral("Coordinates"), QStringLiteral("(0, 0)"), QStringLiteral("(1, 2)"));
    const QString pasted = QString(32000, QLatin1Char(',')) + QStringLiteral("6");
    bound.editor.secondField()->setText(pasted);
    QCOMPARE(bound.editor.secondField()->text(), QStringLiteral("6"));
    QCOMPARE(bound.container.values, QStringList{QStringLiteral("(1, 6)")});
    bound.editor.firstField()->setText(pasted);
    QCOMPARE(bound.editor.firstField()->text(), QString());
}

QTEST_MAIN(TestYesNoCoords)
#include "tst_yesnocoords.moc"
