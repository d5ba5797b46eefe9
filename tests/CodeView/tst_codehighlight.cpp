// The keyword model built from property-dialog parameters and the catalogue
// around them, and the colours it gives each line.

#include "CodeView/SCVSmartDB.h"
#include "CodeView/SCVSyntaxHighlighter.h"
#include "CodeView/SCVTreeModelCompleter.h"
#include "CodeView/SCodeViewApp.h"
#include "CodeView/SCustomTextEdit.h"
#include "CodeView/SCustomizedTextEditorWithFind.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <QDomDocument>
#include <QAbstractItemView>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

// Parameters as the property dialogs would hold them: one per top-level
// "variable" element of the text, options from its "option" children.
class Parameters
{
public:
    // Copies the dialogs' split of work: nested variables are not listed here but stay below the
    // element given to setDescription, so the model has to find them itself, as catalogueWalk
    // checks.
    explicit Parameters(const QString &xml)
    {
        // XML allows a single document element, while the test strings hold several siblings or
        // none. With the wrapper an empty string still parses and gives an empty list.
        QVERIFY(m_doc.setContent(QStringLiteral("<root>%1</root>").arg(xml)));
        for (QDomElement e = m_doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            auto v = std::make_unique<SVariable>();
            v->setDescription(e);
            // A missing type attribute reads as an empty string, so such an element gets no
            // options.
            if (e.attribute(QStringLiteral("type")).compare(QLatin1String("Selection"), Qt::CaseInsensitive) == 0) {
                for (QDomElement o = e.firstChildElement(QStringLiteral("option")); !o.isNull();
                     o = o.nextSiblingElement(QStringLiteral("option"))) {
                    auto *option = new SVariableOption;
                    option->value = o.attribute(QStringLiteral("value"));
                    v->addOption(option);
                }
            }
            // The raw pointer is taken before the move, which leaves v null. The object itself
            // stays at its heap address even when m_owned grows.
            m_list << v.get();
            m_owned.push_back(std::move(v));
        }
    }
    // The pointers are valid as long as this object lives, so the tests declare Parameters before
    // the SCVSmartDB that receives the list.
    const QList<SVariable *> &list() const { return m_list; }

private:
    QDomDocument m_doc;
    QList<SVariable *> m_list;
    std::vector<std::unique_ptr<SVariable>> m_owned;
};

// "key: child, child" per top-level item, in model order.
QStringList tree(const QStandardItemModel *model)
{
    // Reads two levels, keywords and their children. Quoting the child text keeps an empty child
    // apart from no child: NESTED: "" against a bare ARR: with nothing after it.
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStandardItem *item = model->item(r);
        QStringList children;
        for (int c = 0; c < item->rowCount(); ++c)
            children << QLatin1Char('"') + item->child(c)->text() + QLatin1Char('"');
        out << item->text() + QStringLiteral(": ") + children.join(QLatin1Char(','));
    }
    return out;
}

// The entries are chosen for their edge cases: a default that is also an option, an option with a
// blank, and a keyword and an option with a dot, which a regular expression would take for any
// character.
const QString kCatalogue = QStringLiteral(
    "<variable key=\"MAC-PROTOCOL\" type=\"Selection\" default=\"MACDOT11\">"
    "  <option value=\"MACDOT11\"/><option value=\"CSMA\"/><option value=\"TDMA SLOTTED\"/>"
    "</variable>"
    "<variable key=\"ROUTING\" type=\"Selection\"><option value=\"AODV\"/><option value=\"X.Y\"/></variable>"
    "<variable key=\"A.B\" type=\"Integer\" default=\"3\"/>"
    "<variable key=\"PROMISCUOUS-MODE\" type=\"TickBox\" default=\"YES\"/>");

} // namespace

class TestCodeHighlight : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row. The switch is shared by the whole application, so a
    // test that stops while it is off would otherwise leave the later ones without colours.
    void init() { SCodeViewApp::setSyntaxHighlightOn(true); }
    void tree_data();
    void tree();
    void catalogueWalk();
    void patterns_data();
    void patterns();
    void highlighting_data();
    void highlighting();
    void plainWithSwitchOff();
    void completion_data();
    void completion();
    void editorHighlightsWithTheModel();
};

void TestCodeHighlight::tree_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("expected");
    // No parameters give an empty tree, yet tree() still expects the full set of rules for this
    // row.
    QTest::newRow("nothing built") << QString() << QStringList();
    // The options b, a and a, A become A, a, b: the second a is dropped, A counts as a different
    // value, and upper case sorts first.
    QTest::newRow("shared keyword merges options case-sensitively")
        << "<variable key=\"K\" type=\"Selection\"><option value=\"b\"/><option value=\"a\"/></variable>"
           "<variable key=\"K\" type=\"Selection\"><option value=\"a\"/><option value=\"A\"/></variable>"
        << QStringList{"K: \"A\",\"a\",\"b\""};
    // ON is dropped because On is already there, and the first spelling is the one kept.
    QTest::newRow("defaults merge ignoring case")
        << "<variable key=\"K\" default=\"On\"/><variable key=\"K\" default=\"ON\"/><variable key=\"K\" default=\"x\"/>"
        << QStringList{"K: \"On\",\"x\""};
    // The type is matched in any case, and a default of YES brings its counterpart NO with it.
    QTest::newRow("tick box YES") << "<variable key=\"T\" type=\"tickbox\" default=\"YES\"/>"
                                  << QStringList{"T: \"NO\",\"YES\""};
    QTest::newRow("tick box NO") << "<variable key=\"T\" type=\"TickBox\" default=\"NO\"/>"
                                 << QStringList{"T: \"NO\",\"YES\""};
    // The value, unlike the type, is compared exactly: yes is not YES, so its partner is an empty
    // text, which sorts first.
    QTest::newRow("tick box other case") << "<variable key=\"T\" type=\"TickBox\" default=\"yes\"/>"
                                         << QStringList{"T: \"\",\"yes\""};
    // The counterpart is added just for a keyword without children. Here 1 is already present, so
    // YES joins it and no NO appears.
    QTest::newRow("tick box after an earlier child")
        << "<variable key=\"T\" default=\"1\"/><variable key=\"T\" type=\"TickBox\" default=\"YES\"/>"
        << QStringList{"T: \"1\",\"YES\""};
    QTest::newRow("sorted at every level")
        << "<variable key=\"Z\" default=\"b\"/><variable key=\"M\" type=\"Selection\">"
           "<option value=\"y\"/><option value=\"c\"/></variable>"
        << QStringList{"M: \"c\",\"y\"", "Z: \"b\""};
}

void TestCodeHighlight::tree()
{
    QFETCH(QString, xml);
    Parameters parameters(xml);
    SCVSmartDB db(parameters.list());
    // The leading :: is needed because the member function of the same name hides the free one.
    QTEST(::tree(db.model()), "expected");
    // The number of rules does not depend on the data: it is six for the row without keywords too.
    QCOMPARE(db.highlightingRules().size(), 6);
}

// Parameters whose catalogue element holds more variables: their keys join
// the top level (array members beside the array), options of a selection
// go under it, and a value that is already a keyword is skipped.
void TestCodeHighlight::catalogueWalk()
{
    // The option value P is already a keyword, so it is skipped together with what lies below it
    // and HIDDEN must not turn up. V is new, so its NESTED joins the top level. The second P does
    // not add its default, and the element named other is passed over.
    Parameters parameters(QStringLiteral(
        "<variable key=\"P\" default=\"1\">"
        "  <variable key=\"ARR\" type=\"Array\"><variable key=\"MEMBER\" default=\"m\"/></variable>"
        "  <Variable key=\"SEL\" type=\"selection\">"
        "    <option value=\"P\"><variable key=\"HIDDEN\" default=\"h\"/></option>"
        "    <option value=\"V\"><variable key=\"NESTED\"/></option>"
        "  </Variable>"
        "  <variable key=\"P\" default=\"again\"/>"
        "  <other key=\"IGNORED\"/>"
        "</variable>"));
    SCVSmartDB db(parameters.list());
    QCOMPARE(::tree(db.model()),
             (QStringList{"ARR: ", "MEMBER: \"m\"", "NESTED: \"\"", "P: \"1\"", "SEL: \"V\""}));
    // Keywords keep the order in which the walk met them, whereas the tree above is sorted.
    QCOMPARE(db.keywords(), (QStringList{"P", "ARR", "MEMBER", "SEL", "NESTED"}));
    // P is missing below SEL in the tree but still counts as an option value.
    QCOMPARE(db.optionValues(), (QStringList{"P", "V"}));
}

void TestCodeHighlight::patterns_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("keywords");
    QTest::addColumn<QString>("pattern");
    // The lookarounds count dash and underscore as part of a word. A plain word boundary would
    // find a keyword inside a longer dashed one.
    QTest::newRow("keywords escaped") << QStringList{"A.B", "C+"} << true
                                      << "(?<![A-Za-z0-9_-])(A\\.B|C\\+)(?![A-Za-z0-9_-])";
    // An empty alternative would match at places where no keyword stands, so it has to go before
    // the list is joined.
    QTest::newRow("empty keyword dropped") << QStringList{"", "K"} << true << "(?<![A-Za-z0-9_-])(K)(?![A-Za-z0-9_-])";
    // An empty negative lookahead fails at each position, so the rule can stay in the list without
    // colouring anything.
    QTest::newRow("no keywords never match") << QStringList{} << true << "(?!)";
    // Of the seven entries just v and w.1 are left. The pattern demands blanks before the value
    // and the end of the line after it, and refuses a dash.
    QTest::newRow("values: blanks, braces, duplicates out")
        << QStringList{"a b", "{x}", "f(1)", "v", "v", "", "w.1"} << false << "\\s+(v|w\\.1)(?!\\-)\\s*$";
}

void TestCodeHighlight::patterns()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, keywords);
    QTEST(keywords ? SCVSmartDB::keywordPattern(entries) : SCVSmartDB::optionValuePattern(entries), "pattern");
}

void TestCodeHighlight::highlighting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("spans"); // "start+length:colour"
    const QString magenta = QColor(Qt::darkMagenta).name();
    const QString value = QColor(40, 0, 210).name();
    // The value's span takes in the blanks before it: three blanks and four letters make 7,
    // starting at 12 where the keyword ends.
    QTest::newRow("keyword and value at the end") << "MAC-PROTOCOL   CSMA"
                                                  << QStringList{"0+12:" + magenta, "12+7:" + value};
    QTest::newRow("value in the middle is not a value")
        << "CSMA MAC-PROTOCOL" << QStringList{"5+12:" + magenta};
    // The comment starts at 18, after 12 + 1 + 4 + 1 characters. The keyword before it, coloured
    // in other rows, stays plain here.
    QTest::newRow("a comment alone is coloured")
        << "MAC-PROTOCOL CSMA # note" << QStringList{"18+6:" + QColor(Qt::darkGray).name()};
    // The match runs from the first quote to the last, so the y between the two strings is
    // coloured as well: 9 characters from position 2.
    QTest::newRow("quotes from first to last")
        << "X \"a\" y \"b\"" << QStringList{"2+9:" + QColor(Qt::darkGreen).name()};
    QTest::newRow("qualifier and list")
        << "[1 2.5] {a, b}" << QStringList{"0+7:" + QColor(103, 31, 155).name(), "8+6:" + QColor(Qt::red).name()};
    QTest::newRow("keyword text is literal") << "AxB A.B" << QStringList{"4+3:" + magenta};
    QTest::newRow("value with a dash after is not one") << "ROUTING AODV-2" << QStringList{"0+7:" + magenta};
    QTest::newRow("value with a dot is literal") << "ROUTING XzY" << QStringList{"0+7:" + magenta};
    // NO is offered for completion below a tick box but is not an option value, so it gets no
    // colour.
    QTest::newRow("tick box value") << "PROMISCUOUS-MODE NO"
                                    << QStringList{"0+16:" + magenta};
    QTest::newRow("empty line") << "" << QStringList();
    // The dash after the first word and the X before ROUTING each break one of the two
    // lookarounds.
    QTest::newRow("a keyword inside a longer word is none")
        << "PROMISCUOUS-MODE-X 1 XROUTING" << QStringList();
    // A bracket is not a word character, so the keyword ends there and the qualifier's span
    // follows directly at 3.
    QTest::newRow("keyword with an index") << "A.B[2] 4"
                                           << QStringList{"0+3:" + magenta, "3+3:" + QColor(103, 31, 155).name()};
    // LINK is not in the catalogue, so its colour comes from the rules themselves.
    QTest::newRow("structure words") << "LINK N8-1 { 1, 2 }"
                                     << QStringList{"0+4:" + magenta, "10+8:" + QColor(Qt::red).name()};
}

void TestCodeHighlight::highlighting()
{
    QFETCH(QString, line);
    Parameters parameters(kCatalogue);
    SCVSmartDB db(parameters.list());
    QTextDocument document;
    SCVSyntaxHighlighter highlighter(&document);
    highlighter.setRules(db.highlightingRules());
    document.setPlainText(line);
    // Runs the highlighter at once, so that the formats can be read on the next lines without an
    // event loop.
    highlighter.rehighlight();
    QStringList spans;
    // The highlighter's colours live in the block's layout, not in the document's own character
    // formats. Neighbouring characters of one format come as a single range.
    for (const QTextLayout::FormatRange &range : document.firstBlock().layout()->formats())
        spans << QStringLiteral("%1+%2:%3").arg(range.start).arg(range.length).arg(range.format.foreground().color().name());
    QTEST(spans, "spans");
    // A block that no highlighter has given a state reports -1, so 0 shows that the state was set,
    // for the empty line too.
    QCOMPARE(document.firstBlock().userState(), 0);
}

void TestCodeHighlight::plainWithSwitchOff()
{
    Parameters parameters(kCatalogue);
    SCVSmartDB db(parameters.list());
    SCodeViewApp::setSyntaxHighlightOn(false);
    QTextDocument document;
    SCVSyntaxHighlighter highlighter(&document);
    highlighter.setRules(db.highlightingRules());
    document.setPlainText(QStringLiteral("MAC-PROTOCOL CSMA # note"));
    highlighter.rehighlight();
    QVERIFY(document.firstBlock().layout()->formats().isEmpty());
    // The same highlighter is run again, which shows that the switch is read while highlighting
    // and not stored when the object is made.
    SCodeViewApp::setSyntaxHighlightOn(true);
    highlighter.rehighlight();
    QVERIFY(!document.firstBlock().layout()->formats().isEmpty());
}

void TestCodeHighlight::completion_data()
{
    QTest::addColumn<QString>("typed");
    // Pressed after the typed text. Rows without a popup leave the later columns empty, since the
    // test returns before it reads them.
    QTest::addColumn<QString>("key"); // then: "", "ctrl+e", "backspace", "keypad1"
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("completions");
    QTest::addColumn<QString>("inserted"); // the line after choosing the first completion
    const QStringList keywords{"A.B", "MAC-PROTOCOL", "PROMISCUOUS-MODE", "ROUTING"};
    // The popup needs three letters to open by itself; Ctrl+E opens it without that.
    QTest::newRow("two letters") << "MA" << "" << false << "" << QStringList() << "";
    QTest::newRow("three letters") << "MAC" << "" << true << "MAC" << QStringList{"MAC-PROTOCOL"} << "MAC-PROTOCOL";
    QTest::newRow("ignoring case") << "mac" << "" << true << "mac" << QStringList{"MAC-PROTOCOL"} << "MAC-PROTOCOL";
    // No row is current for an empty prefix, so Return chooses nothing.
    QTest::newRow("ctrl+e on nothing") << "" << "ctrl+e" << true << "" << keywords << "";
    // The blank splits the prefix into two levels, the keyword and an empty second part, so all
    // its children are listed.
    QTest::newRow("blank after a keyword lists its values")
        << "MAC-PROTOCOL " << "" << true << "MAC-PROTOCOL " << QStringList{"CSMA", "MACDOT11", "TDMA SLOTTED"}
        << "MAC-PROTOCOL CSMA";
    // The t matches ignoring case, and choosing replaces it rather than adding to it.
    QTest::newRow("letters narrow the values") << "MAC-PROTOCOL t" << "" << true << "MAC-PROTOCOL t"
                                               << QStringList{"TDMA SLOTTED"} << "MAC-PROTOCOL TDMA SLOTTED";
    QTest::newRow("end-of-word character hides") << "ROUTING=" << "" << false << "" << QStringList() << "";
    QTest::newRow("qualifier before the keyword") << "[1 2] ROUT" << "" << true << "ROUT" << QStringList{"ROUTING"}
                                                  << "[1 2] ROUTING";
    // After a qualifier the next word is completed as a keyword, not as a value of ROUTING.
    QTest::newRow("qualifier after the keyword") << "ROUTING [1] MAC" << "" << true << "MAC"
                                                 << QStringList{"MAC-PROTOCOL"} << "ROUTING [1] MAC-PROTOCOL";
    // PROM still has four letters, so the popup stays open with the shorter prefix.
    QTest::newRow("backspace follows") << "PROMI" << "backspace" << true << "PROM" << QStringList{"PROMISCUOUS-MODE"}
                                       << "PROMISCUOUS-MODE";
    QTest::newRow("backspace below three closes") << "MAC" << "backspace" << false << "" << QStringList() << "";
    QTest::newRow("keypad digit hides") << "MAC" << "keypad1" << false << "" << QStringList() << "";
}

void TestCodeHighlight::completion()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    Parameters parameters(kCatalogue);
    SCVSmartDB db(parameters.list());
    SCustomTextEdit edit(nullptr, nullptr);
    SCVTreeModelCompleter completer;
    completer.setModel(db.model());
    edit.setCompleter(&completer);
    QCOMPARE(completer.separator(), QStringLiteral(" "));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Sent as single key presses, because the popup is driven by typing; setting the text in one
    // go would bypass the key handling.
    QTest::keyClicks(&edit, typed);
    if (key == QLatin1String("ctrl+e"))
        QTest::keyClick(&edit, Qt::Key_E, Qt::ControlModifier);
    else if (key == QLatin1String("backspace"))
        QTest::keyClick(&edit, Qt::Key_Backspace);
    else if (key == QLatin1String("keypad1"))
        QTest::keyClick(&edit, Qt::Key_1, Qt::KeypadModifier);
    QFETCH(bool, popup);
    QCOMPARE(completer.popup()->isVisible(), popup);
    if (!popup)
        return;
    QTEST(completer.completionPrefix(), "prefix");
    QStringList completions;
    // The completion model holds just the matches at the level the prefix has reached, in the
    // order of the popup.
    for (int r = 0; r < completer.completionModel()->rowCount(); ++r)
        completions << completer.completionModel()->index(r, 0).data().toString();
    QTEST(completions, "completions");
    // Return goes to the popup, which takes the keys while it is open, and picks its current row.
    QTest::keyClick(completer.popup(), Qt::Key_Return);
    QTEST(edit.toPlainText(), "inserted");
    QVERIFY(!completer.popup()->isVisible());
}

// Every document the editor opens is coloured by the model it was given.
void TestCodeHighlight::editorHighlightsWithTheModel()
{
    Parameters parameters(kCatalogue);
    SCVSmartDB db(parameters.list());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.config"));
    {
        // The inner block closes the file, so its text is written out before the editor opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ROUTING AODV\n");
    }
    SCustomizedTextEditorWithFind editor(nullptr, nullptr);
    // Set before the file is opened, so the new tab gets its rules from this model.
    editor.setKeywordModel(&db);
    SCustomTextEdit *edit = editor.openFileInTab(path);
    // Both pointers are checked first because the next lines dereference them.
    QVERIFY(edit && edit->highlighter());
    edit->highlighter()->rehighlight();
    // One range for ROUTING and one for AODV with the blank before it; a single one would mean
    // that keywords or values were missing.
    QCOMPARE(edit->document()->firstBlock().layout()->formats().size(), 2);
    QCOMPARE(editor.currentTextEdit()->completer(), editor.completer());
}

// Supplies main() with an application object, which the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestCodeHighlight)
#include "tst_codehighlight.moc"
