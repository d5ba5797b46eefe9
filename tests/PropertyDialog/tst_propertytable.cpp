// The property table's rebuild: whatever rows a rebuild keeps, the table it
// leaves must be the one a fresh table would show for the same parameters —
// values, labels, editors and their state, what the page is told.

#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTextPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <QApplication>
#include <QDomDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QValidator>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Stands for the page: keeps what the editors report, in order.
class RecordingContainer : public QWidget, public SSDAbstractPropEditorWidgetContainer
{
public:
    void valueChanged(SVariable *, SModVariableEntry *entry) override
    {
        reports.append(entry->keyword + QLatin1Char('=') + entry->value);
        delete entry;
    }
    QStringList reports;
};

const char *kTableCatalogue =
    "<category name=\"Rows\">"
    "<variable key=\"PICK\" name=\"Pick\" type=\"Selection\" default=\"a\">"
    "<option value=\"a\">"
    "<variable key=\"A1\" name=\"A One\" type=\"Text\" default=\"x\"/>"
    "<variable key=\"A2\" name=\"A Two\" type=\"Text\" default=\"[Required]\"/>"
    "<variable key=\"A3\" name=\"A Three\" type=\"Text\" spacesAllowed=\"false\" default=\"s\"/>"
    "</option>"
    "<option value=\"b\">"
    "<variable key=\"B1\" name=\"B One\" type=\"Integer\" default=\"1\"/>"
    "<variable key=\"B2\" name=\"B Two\" type=\"Mask\" help=\"the mask\"/>"
    "<variable key=\"B3\" name=\"B Three\" type=\"Text\" default=\"y\" hasdefault=\"false\"/>"
    "<variable key=\"B4\" name=\"B Four\" type=\"Text\" default=\"z\"/>"
    "</option>"
    "</variable>"
    "<variable key=\"REQ\" name=\"Required\" type=\"Text\" default=\"[Required]\"/>"
    "<variable key=\"NOSP\" name=\"No Space\" type=\"Text\" spacesAllowed=\"false\" default=\"n\"/>"
    "<variable key=\"OFF\" name=\"Off\" type=\"Text\" default=\"on\" disable=\"this.value == 'off'\"/>"
    "<variable key=\"HELPED\" name=\"Helped\" type=\"Text\" default=\"h\" help=\"some help\"/>"
    "<variable key=\"PLAIN\" name=\"Plain\"/>"
    "<variable key=\"NUM\" name=\"Number\" type=\"Integer\" default=\"3\"/>"
    "</category>";

// What a user and the callers of a table can see of one row.
QString rowState(SSDCustomTableWidgetPropEditor &table, int row)
{
    QStringList out;
    QTableWidgetItem *label = table.item(row, 0);
    SVariable *variable = table.variableOfItem(label);
    out << (variable ? variable->key() : QStringLiteral("?"));
    if (label)
        out << label->text() << label->foreground().color().name() << label->background().color().name()
            << label->toolTip() << QString::number(int(label->flags()));
    out << QString::number(table.isRowHidden(row));
    auto *editor = table.editorAt(row);
    if (!editor)
        return out.join(QLatin1Char('|'));
    out << QLatin1String(editor->metaObject()->className()) << editor->standsInFor()
        << QString::number(editor->isEnabled()) << editor->currentValue() << editor->defaultValue()
        << QString::number(editor->modified()) << QString::number(editor->reportChanges())
        << QString::number(editor->userChange()) << QString::number(editor->silent())
        << QString::number(editor->defaultButton()->isHidden()) << QString::number(editor->defaultButton()->isEnabled())
        << QString::number(editor->variable() == variable) << QString::number(variable && variable->editor() == editor)
        << QString::number(variable && variable->labelItem() == label) << editor->toolTip();
    if (auto *text = qobject_cast<SSDCustomTextPropEditor *>(editor)) {
        QLineEdit *line = text->lineEdit();
        QString probe = QStringLiteral("a b");
        int position = 0;
        out << line->text() << line->toolTip() << QString::number(line->cursorPosition())
            << QString::number(line->isModified()) << QString::number(line->isUndoAvailable())
            << QString::number(line->hasSelectedText())
            << (line->validator() ? QString::number(int(line->validator()->validate(probe, position))) : QString())
            << QString::number(line->isEnabled());
    }
    return out.join(QLatin1Char('|'));
}

QStringList tableState(SSDCustomTableWidgetPropEditor &table)
{
    QStringList out;
    for (int row = 0; row < table.rowCount(); ++row)
        out << rowState(table, row);
    // Every variable of the table, shown or not: the row the table finds it
    // in and the row of the label it holds ("-" for none).
    QStringList links;
    for (SVariable *variable : *table.variables()) {
        QTableWidgetItem *label = variable->labelItem();
        links << variable->key() + QLatin1Char(':') + QString::number(table.rowOf(variable)) + QLatin1Char('/')
                     + (label ? QString::number(label->tableWidget() == &table ? label->row() : -2) : QStringLiteral("-"));
    }
    out << QStringLiteral("links: ") + links.join(QLatin1Char(','));
    out << QStringLiteral("required: ") + QStringList(table.requiredValues().keys()).join(QLatin1Char(','));
    out << QStringLiteral("selected: %1 current: %2").arg(table.selectedItems().size()).arg(table.currentRow());
    return out;
}

} // namespace

class TestPropertyTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rebuildMatchesFreshTable();
    void rebuildAfterRowsChangedOutside();
    void rebuildDropsFocusAndEdit();
    void rebuildLeavesEditorsPlaced();
    void fieldsShowValuesOnceShown();
    void rebuildTellsThePage();
    void keptAttributesFollowTheElement();
    void parametersHiddenForTheElementGetNoRow();

private:
    SVariable *variable(const QString &key) const;
    // A table over the parameters, as the page builds one.
    std::unique_ptr<SSDCustomTableWidgetPropEditor> freshTable();
    // Rebuilds the kept table and a fresh one over the same parameters and
    // compares both, with what each told the page while it was built.
    void compareWithFresh(const char *step);
    // Moves the kept table into the window's layout and rebuilds it; the
    // window is shown and exposed once this returns true.
    bool showTableIn(QWidget &window, SSDCustomTableWidgetPropEditor *&table);

    QDomDocument m_document;
    std::vector<std::unique_ptr<SVariable>> m_variables;
    std::unique_ptr<RecordingContainer> m_container;
    std::unique_ptr<SSDCustomTableWidgetPropEditor> m_table;
};

void TestPropertyTable::init()
{
    QVERIFY(m_document.setContent(QByteArray(kTableCatalogue)));
    m_container = std::make_unique<RecordingContainer>();
    SVariable *pick = nullptr;
    for (QDomElement element = m_document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        auto add = [&](const QDomElement &e, SVariable *parent) {
            auto v = std::make_unique<SVariable>();
            v->setDescription(e);
            v->setName(e.attribute(QStringLiteral("name")));
            v->setValue(e.attribute(QStringLiteral("default")));
            v->setArrayParent(parent);
            SVariable *made = v.get();
            m_variables.push_back(std::move(v));
            return made;
        };
        SVariable *made = add(element, nullptr);
        if (element.attribute(QStringLiteral("key")) == QLatin1String("PICK")) {
            pick = made;
            for (QDomElement option = element.firstChildElement(); !option.isNull(); option = option.nextSiblingElement())
                for (QDomElement child = option.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
                    add(child, pick);
        }
    }
    m_table = freshTable();
}

void TestPropertyTable::cleanup()
{
    m_table.reset();
    m_variables.clear();
    m_container.reset();
    m_document.clear();
}

SVariable *TestPropertyTable::variable(const QString &key) const
{
    for (const auto &v : m_variables)
        if (v->key() == key)
            return v.get();
    return nullptr;
}

std::unique_ptr<SSDCustomTableWidgetPropEditor> TestPropertyTable::freshTable()
{
    auto table = std::make_unique<SSDCustomTableWidgetPropEditor>();
    table->setPropertyDialog(m_container.get());
    if (m_table && m_table->variables()) {
        for (SVariable *v : *m_table->variables())
            table->addVariable(v);
    } else {
        for (const auto &v : m_variables)
            table->addVariable(v.get());
    }
    return table;
}

void TestPropertyTable::compareWithFresh(const char *step)
{
    m_container->reports.clear();
    m_table->rebuild();
    const QStringList keptReports = m_container->reports;
    const QStringList kept = tableState(*m_table);

    m_container->reports.clear();
    std::unique_ptr<SSDCustomTableWidgetPropEditor> fresh = freshTable();
    fresh->rebuild();
    const QStringList freshReports = m_container->reports;
    const QStringList expected = tableState(*fresh);
    fresh.reset();
    // The fresh table took the parameters' editors and labels; give them back.
    m_table->rebuild();

    if (kept != expected || keptReports != freshReports)
        qWarning().noquote() << step << "\nkept:\n " << kept.join(QStringLiteral("\n  ")) << "\n " << keptReports
                             << "\nfresh:\n " << expected.join(QStringLiteral("\n  ")) << "\n " << freshReports;
    QCOMPARE(kept, expected);
    QCOMPARE(keptReports, freshReports);
}

void TestPropertyTable::rebuildMatchesFreshTable()
{
    m_table->rebuild();
    compareWithFresh("first build");

    // Another element's values, with an edit still pending in one row, a
    // missing required value, a disabled row and a changed label colour.
    auto *a1 = qobject_cast<SSDCustomTextPropEditor *>(variable(QStringLiteral("A1"))->editor());
    QVERIFY(a1);
    a1->lineEdit()->setText(QStringLiteral("typed"));
    QVERIFY(a1->modified());
    auto *nosp = qobject_cast<SSDCustomTextPropEditor *>(variable(QStringLiteral("NOSP"))->editor());
    nosp->lineEdit()->selectAll();
    variable(QStringLiteral("A1"))->setValue(QStringLiteral("other"));
    variable(QStringLiteral("A2"))->setValue(QString());
    variable(QStringLiteral("REQ"))->setValue(QStringLiteral("given"));
    variable(QStringLiteral("OFF"))->setValue(QStringLiteral("off"));
    variable(QStringLiteral("HELPED"))->setValue(QStringLiteral("h"));
    variable(QStringLiteral("PLAIN"))->setColour(Qt::red);
    m_table->setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 0), true);
    m_table->setCurrentCell(3, 0);
    compareWithFresh("rebinding");

    // The other choice: other parameters, and other editor kinds, in the
    // rows below the selection.
    variable(QStringLiteral("PICK"))->setValue(QStringLiteral("B"));
    variable(QStringLiteral("B3"))->setValue(QStringLiteral("not y"));
    compareWithFresh("choice b");

    // Back again, each value the reverse of before, the required one back
    // to its placeholder (reported at once by a fresh row).
    variable(QStringLiteral("PICK"))->setValue(QStringLiteral("a"));
    variable(QStringLiteral("A2"))->setValue(QStringLiteral("[Required]"));
    variable(QStringLiteral("REQ"))->setValue(QStringLiteral("[required]"));
    variable(QStringLiteral("OFF"))->setValue(QStringLiteral("on"));
    variable(QStringLiteral("A1"))->setValue(QStringLiteral("x"));
    variable(QStringLiteral("PLAIN"))->setColour(Qt::black);
    compareWithFresh("choice a again");
    // The same values once more: every field already holds its text.
    compareWithFresh("unchanged");

    // Fewer rows, then more: the rows a rebuild gives up go with it.
    m_table->removeVariable(variable(QStringLiteral("REQ")));
    compareWithFresh("one fewer");
    m_table->addVariable(variable(QStringLiteral("REQ")));
    compareWithFresh("appended");
}

void TestPropertyTable::rebuildAfterRowsChangedOutside()
{
    // Between two rebuilds others add rows and fill them, drop rows, or put
    // their own widget in a row; the next rebuild must still give the table
    // a fresh one would, whatever it kept from the last.
    m_table->rebuild();
    SVariable *b1 = variable(QStringLiteral("B1"));
    SVariable *b4 = variable(QStringLiteral("B4"));
    const struct
    {
        const char *step;
        std::function<void(SSDCustomTableWidgetPropEditor &)> change;
    } cases[] = {
        {"row inserted and filled",
         [&](SSDCustomTableWidgetPropEditor &table) {
             table.insertRow(1);
             table.createEditor(b4, 1);
         }},
        {"row removed", [](SSDCustomTableWidgetPropEditor &table) { table.removeRow(2); }},
        {"two rows inserted at the end, one filled",
         [&](SSDCustomTableWidgetPropEditor &table) {
             table.setRowCount(table.rowCount() + 2);
             table.createEditor(b1, table.rowCount() - 1);
         }},
        {"text editor replaced by another widget",
         [](SSDCustomTableWidgetPropEditor &table) { table.setCellWidget(3, 1, new QLineEdit); }},
        {"text editor taken out", [](SSDCustomTableWidgetPropEditor &table) { table.removeCellWidget(4, 1); }},
        // The same through the view's own interface, which the table does not
        // see called.
        {"text editor replaced through the view",
         [](SSDCustomTableWidgetPropEditor &table) { static_cast<QTableWidget &>(table).setCellWidget(2, 1, new QLineEdit); }},
        {"text editor taken out through the view",
         [](SSDCustomTableWidgetPropEditor &table) {
             static_cast<QAbstractItemView &>(table).setIndexWidget(table.model()->index(1, 1), nullptr);
         }},
        {"text editor moved out of the table",
         [&](SSDCustomTableWidgetPropEditor &table) { table.cellWidget(5, 1)->setParent(m_container.get()); }},
        {"rows emptied", [](SSDCustomTableWidgetPropEditor &table) { table.setRowCount(0); }},
    };
    for (const auto &c : cases) {
        c.change(*m_table);
        variable(QStringLiteral("A1"))->setValue(QString::fromLatin1(c.step));
        compareWithFresh(c.step);
        if (QTest::currentTestFailed())
            return;
    }
}

bool TestPropertyTable::showTableIn(QWidget &window, SSDCustomTableWidgetPropEditor *&table)
{
    auto *layout = new QVBoxLayout(&window);
    table = m_table.release();
    layout->addWidget(table);
    table->rebuild();
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

void TestPropertyTable::rebuildDropsFocusAndEdit()
{
    // A field being typed in when its table is rebuilt (the selection above
    // it changed): the edit stays with the page as reported, the field shows
    // the parameter's value again and no longer has the focus.
    QWidget window;
    SSDCustomTableWidgetPropEditor *table = nullptr;
    QVERIFY(showTableIn(window, table));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    SVariable *number = variable(QStringLiteral("HELPED"));
    auto *editor = qobject_cast<SSDCustomTextPropEditor *>(number->editor());
    editor->lineEdit()->setFocus();
    QVERIFY(editor->lineEdit()->hasFocus());
    m_container->reports.clear();
    QTest::keyClicks(editor->lineEdit(), QStringLiteral("zz"));
    QCOMPARE(m_container->reports.last(), QStringLiteral("HELPED=zzh"));
    const int row = table->rowOf(number);

    m_container->reports.clear();
    table->rebuild();
    QApplication::processEvents();
    auto *shown = qobject_cast<SSDCustomTextPropEditor *>(table->editorAt(row));
    QVERIFY(shown);
    QCOMPARE(number->editor(), shown);
    QCOMPARE(shown->lineEdit()->text(), QStringLiteral("h"));
    QVERIFY(!shown->modified());
    QVERIFY(!shown->lineEdit()->isUndoAvailable());
    // Only the placeholders of the required rows, as every build reports.
    QCOMPARE(m_container->reports, QStringList({QStringLiteral("A2=[Required]"), QStringLiteral("REQ=[Required]")}));
    // As when the field's editor was deleted: the window keeps no focus
    // widget, so nothing ends the edit again later.
    QCOMPARE(QApplication::focusWidget(), nullptr);
}

namespace {
// Where each value editor and its controls sit, as the user sees them.
QStringList editorPlaces(SSDCustomTableWidgetPropEditor &table)
{
    QStringList out;
    auto rect = [](const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    for (int row = 0; row < table.rowCount(); ++row) {
        SSDAbstractCustomWidgetPropEditor *editor = table.editorAt(row);
        if (!editor)
            continue;
        QString place = QString::number(row) + QLatin1Char(' ') + rect(editor->geometry())
                        + QLatin1Char(' ') + QString::number(editor->isVisible());
        if (auto *text = qobject_cast<SSDCustomTextPropEditor *>(editor))
            place += QLatin1Char(' ') + rect(text->lineEdit()->geometry()) + QLatin1Char(' ')
                     + (text->defaultButton()->isHidden() ? QStringLiteral("-") : rect(text->defaultButton()->geometry()));
        out << place;
    }
    return out;
}

// A text editor's field fills its width but for the default button, when
// shown, at its right.
bool textControlsPlaced(SSDCustomTextPropEditor *editor)
{
    const int button = editor->defaultButton()->isHidden() ? 0 : 15;
    const QRect field = editor->lineEdit()->geometry();
    if (field.x() != 0 || field.width() != editor->width() - button) {
        qWarning() << "field" << field << "in an editor" << editor->width() << "wide, button" << button;
        return false;
    }
    return !button || editor->defaultButton()->geometry().x() == field.width();
}
} // namespace

void TestPropertyTable::rebuildLeavesEditorsPlaced()
{
    // A rebuild that keeps every row as it was lays nothing out again; each
    // editor and its controls must still be where a full layout pass puts
    // them, after that rebuild and after those that add, drop or replace
    // rows.
    QWidget window;
    window.resize(500, 600);
    SSDCustomTableWidgetPropEditor *table = nullptr;
    QVERIFY(showTableIn(window, table));

    // Right after the rebuild, before the event loop runs any pass the view
    // put off.
    auto check = [&](const char *step) {
        const QStringList after = editorPlaces(*table);
        table->doItemsLayout();
        QApplication::processEvents();
        if (after != editorPlaces(*table))
            qWarning().noquote() << step << "\nafter rebuild:\n " << after.join(QStringLiteral("\n  "))
                                 << "\nlaid out:\n " << editorPlaces(*table).join(QStringLiteral("\n  "));
        QCOMPARE(after, editorPlaces(*table));
        for (int row = 0; row < table->rowCount(); ++row)
            if (auto *text = qobject_cast<SSDCustomTextPropEditor *>(table->editorAt(row)))
                QVERIFY2(textControlsPlaced(text), step);
    };
    // False once a step failed: the later steps build on it.
    auto rebuildAndCheck = [&](const char *step) {
        table->rebuild();
        check(step);
        return !QTest::currentTestFailed();
    };

    // Other values, some the default (button hidden) where it was not.
    variable(QStringLiteral("A1"))->setValue(QStringLiteral("x"));
    variable(QStringLiteral("HELPED"))->setValue(QStringLiteral("not h"));
    if (!rebuildAndCheck("rebinding"))
        return;
    variable(QStringLiteral("A1"))->setValue(QStringLiteral("long value"));
    variable(QStringLiteral("HELPED"))->setValue(QStringLiteral("h"));
    if (!rebuildAndCheck("rebinding back"))
        return;
    table->hideRow(2);
    QApplication::processEvents();
    if (!rebuildAndCheck("a hidden row shown again"))
        return;
    variable(QStringLiteral("PICK"))->setValue(QStringLiteral("b"));
    if (!rebuildAndCheck("more rows, other editors"))
        return;
    table->removeVariable(variable(QStringLiteral("REQ")));
    variable(QStringLiteral("PICK"))->setValue(QStringLiteral("a"));
    if (!rebuildAndCheck("fewer rows"))
        return;

    // The field follows the button as values come and go, and the editor's
    // size and font.
    auto *helped = qobject_cast<SSDCustomTextPropEditor *>(variable(QStringLiteral("HELPED"))->editor());
    QVERIFY(helped);
    helped->setValue(QStringLiteral("other"));
    QVERIFY(!helped->defaultButton()->isHidden());
    QVERIFY2(textControlsPlaced(helped), "button shown");
    helped->setValue(QStringLiteral("H"));
    QVERIFY(helped->defaultButton()->isHidden());
    QVERIFY2(textControlsPlaced(helped), "button hidden");
    table->setColumnWidth(1, table->columnWidth(1) - 40);
    table->doItemsLayout();
    QApplication::processEvents();
    QVERIFY2(textControlsPlaced(helped), "narrower");
    helped->setValue(QStringLiteral("other again"));
    QVERIFY2(textControlsPlaced(helped), "narrower, button shown");
    QFont big = helped->font();
    big.setPointSize(big.pointSize() * 3);
    helped->setFont(big);
    helped->setValue(QStringLiteral("other"));
    QCOMPARE(helped->lineEdit()->height(), qMin(helped->height(), helped->lineEdit()->sizeHint().height()));
    delete table;
}

void TestPropertyTable::fieldsShowValuesOnceShown()
{
    // A table rebuilt while hidden shows its values once it is shown, and a
    // shown table at once: read from the fields themselves, not through
    // their editors, which bring a held-back value in on the way.
    QWidget window;
    SSDCustomTableWidgetPropEditor *table = nullptr;
    auto fieldsShowValues = [&](const char *step) {
        for (int row = 0; row < table->rowCount(); ++row) {
            auto *text = qobject_cast<SSDCustomTextPropEditor *>(table->editorAt(row));
            if (!text || !text->isVisible())
                continue;
            const QLineEdit *field = text->findChild<QLineEdit *>();
            const QString value = text->variable()->value();
            if (field->text() != value || field->toolTip() != value || field->cursorPosition() != 0) {
                qWarning() << step << "row" << row << field->text() << field->toolTip() << field->cursorPosition()
                           << "for" << value;
                return false;
            }
        }
        return true;
    };

    variable(QStringLiteral("HELPED"))->setValue(QStringLiteral("before showing"));
    QVERIFY(showTableIn(window, table));
    QVERIFY(fieldsShowValues("shown after a rebuild while hidden"));

    variable(QStringLiteral("HELPED"))->setValue(QStringLiteral("while shown"));
    variable(QStringLiteral("A1"))->setValue(QStringLiteral("x"));
    table->rebuild();
    QVERIFY(fieldsShowValues("rebuilt while shown"));

    window.hide();
    variable(QStringLiteral("HELPED"))->setValue(QStringLiteral("while hidden"));
    variable(QStringLiteral("A1"))->setValue(QStringLiteral("changed while hidden"));
    m_container->reports.clear();
    table->rebuild();
    // The page hears of the rows as from a shown table.
    QCOMPARE(m_container->reports, QStringList({QStringLiteral("A2=[Required]"), QStringLiteral("REQ=[Required]")}));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(fieldsShowValues("shown again"));
}

void TestPropertyTable::rebuildTellsThePage()
{
    // What the page learns from a rebuild, spelled out rather than compared
    // with a fresh table: the placeholders the required rows report, in
    // row order, and the rows that still lack a value. A required value
    // typed in another case is missing all the same, but only the field's
    // change of text tells the table so.
    SVariable *a2 = variable(QStringLiteral("A2"));
    SVariable *req = variable(QStringLiteral("REQ"));
    const struct
    {
        const char *step;
        QString a2;
        QString req;
        QStringList reports;
        QStringList required;
    } steps[] = {
        {"placeholders", QStringLiteral("[Required]"), QStringLiteral("[Required]"),
         {QStringLiteral("A2=[Required]"), QStringLiteral("REQ=[Required]")},
         {QStringLiteral("A Two"), QStringLiteral("Required")}},
        {"one given, one emptied", QString(), QStringLiteral("given"), {}, {QStringLiteral("A Two")}},
        {"placeholder in lower case", QStringLiteral("a2"), QStringLiteral("[required]"),
         {QStringLiteral("REQ=[required]")}, {QStringLiteral("Required")}},
        {"the same again", QStringLiteral("a2"), QStringLiteral("[required]"),
         {QStringLiteral("REQ=[required]")}, {QStringLiteral("Required")}},
        {"all given", QStringLiteral("a2"), QStringLiteral("r"), {}, {}},
    };
    for (const auto &s : steps) {
        a2->setValue(s.a2);
        req->setValue(s.req);
        m_container->reports.clear();
        m_table->rebuild();
        QVERIFY2(m_container->reports == s.reports, qPrintable(s.step + QLatin1Char(' ') + m_container->reports.join(QLatin1Char(','))));
        const QStringList required = m_table->requiredValues().keys();
        QVERIFY2(required == s.required, qPrintable(s.step + QLatin1Char(' ') + required.join(QLatin1Char(','))));
    }

    // After a rebuild the fields speak again: typing, and the default
    // button, reach the page.
    auto *a1 = qobject_cast<SSDCustomTextPropEditor *>(variable(QStringLiteral("A1"))->editor());
    QVERIFY(a1);
    QSignalSpy edited(a1->lineEdit(), &QLineEdit::textChanged);
    m_container->reports.clear();
    a1->lineEdit()->setText(QStringLiteral("typed"));
    QCOMPARE(edited.size(), 1);
    QVERIFY(a1->modified());
    QVERIFY(!a1->defaultButton()->isHidden());
    a1->defaultButton()->click();
    QCOMPARE(m_container->reports, QStringList({QStringLiteral("A1=typed"), QStringLiteral("A1=x")}));
    QCOMPARE(a1->lineEdit()->text(), QStringLiteral("x"));
    QCOMPARE(a1->lineEdit()->cursorPosition(), 0);
}

void TestPropertyTable::keptAttributesFollowTheElement()
{
    // What a parameter keeps of its element when bound must read as the
    // element itself does, "[array_index]" included, and follow a new
    // element wholly when bound again.
    QDomDocument document;
    QVERIFY(document.setContent(QByteArray(
        "<c>"
        "<variable key=\"A\" type=\"Integer\" help=\"some help\" default=\"7\" embeddedarray=\"TRUE\"/>"
        "<variable key=\"B\" type=\"[array_index]\" default=\"[array_index]\"/>"
        "<variable key=\"C\"/>"
        "</c>")));
    SVariable variable;
    variable.setArrayIndex(3);
    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        variable.setDescription(element);
        const QString key = variable.key();
        QCOMPARE(variable.typeAttribute(), variable.attribute(QStringLiteral("type")));
        QCOMPARE(variable.helpAttribute(), variable.attribute(QStringLiteral("help")));
        QCOMPARE(variable.defaultAttribute(), variable.attribute(QStringLiteral("default")));
        QCOMPARE(variable.isEmbeddedArray(), key == QLatin1String("A"));
    }
    variable.setDescription(document.documentElement().firstChildElement().nextSiblingElement());
    QCOMPARE(variable.defaultAttribute(), QStringLiteral("3"));
    variable.setArrayIndex(4);
    QCOMPARE(variable.typeAttribute(), QStringLiteral("4"));
}

void TestPropertyTable::parametersHiddenForTheElementGetNoRow()
{
    // The catalogue's "invisible" list names the element kinds a parameter
    // is kept from: bound to one of them, the table gives it no row.
    QDomDocument document;
    QVERIFY(document.setContent(QByteArray("<c>"
                                           "<variable key=\"SHOWN\" type=\"Text\" name=\"Shown\" default=\"\"/>"
                                           "<variable key=\"KEPT\" type=\"Text\" name=\"Kept\" default=\"\" "
                                           "invisible=\"Device,Hierarchy\"/>"
                                           "</c>")));
    std::vector<std::unique_ptr<SVariable>> variables;
    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        variables.push_back(std::make_unique<SVariable>());
        variables.back()->setDescription(element);
        variables.back()->setName(element.attribute(QStringLiteral("name")));
    }
    for (const char *kind : {"Device", "Switch"}) {
        SAbstractComponent element;
        element.setPropertyType(QString::fromLatin1(kind));
        SSDCustomTableWidgetPropEditor table;
        table.setPropertyDialog(m_container.get());
        for (const auto &variable : variables) {
            variable->setComponent(&element);
            table.addVariable(variable.get());
        }
        table.rebuild();
        QStringList keys;
        for (int row = 0; row < table.rowCount(); ++row)
            if (SVariable *variable = table.variableOfItem(table.item(row, 0)))
                keys.append(variable->key());
        QCOMPARE(keys, qstrcmp(kind, "Device") == 0 ? QStringList{"SHOWN"} : (QStringList{"SHOWN", "KEPT"}));
        for (const auto &variable : variables)
            variable->setComponent(nullptr);
    }
}

QTEST_MAIN(TestPropertyTable)
#include "tst_propertytable.moc"
