// Fuzzed values, typing, pasting and focus loss through the typed value
// editors. The first byte picks the editor; the next bytes, up to a NUL,
// are its catalogue attributes (units or bounds); the rest is a list of
// steps. No crash, hang or overrun; a refused entry gets its message and
// the committed value back; an inline array's rows stay its own.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDArrayTagPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomCoordinatesPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomDottedDecimalPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomDoublePropEditor.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierLineEdit.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTickBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDNetworkCheckBoxPropEditor.h"
#include "Visualizer/Elements/SModVariableEntry.h"

#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Never set back to zero, so a step compares the count from before it with the one after; a
// difference means it raised a message.
int g_boxes = 0;

// Plays the property page's part: it commits what an editor reports straight to the variable and
// frees the entry, which belongs to the receiver.
class FuzzContainer : public SSDAbstractPropEditorWidgetContainer
{
public:
    void valueChanged(SVariable *variable, SModVariableEntry *entry) override
    {
        variable->setValue(entry->value);
        delete entry;
    }
};

// The steps: each is a kind byte and, for those that take one, a text up
// to the next NUL.
struct Steps
{
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    // Takes the kind byte before it looks for a NUL, so a zero byte is a usable kind: 00 '7' 00
    // gives kind 0 with the text "7". The text is consumed even for a kind that ignores it. Both
    // outputs stay untouched once the input has run out.
    bool next(uint8_t *kind, QString *text)
    {
        if (at >= size)
            return false;
        *kind = data[at++];
        const size_t start = at;
        while (at < size && data[at] != 0)
            ++at;
        *text = QString::fromUtf8(reinterpret_cast<const char *>(data + start), qsizetype(at - start));
        if (at < size)
            ++at;
        return true;
    }
};

// Sends one key press per character, carrying it as the event's text, so the input passes through
// the validator as typing does and setText would not. The cut at 64 characters bounds the events
// of one step.
void typeInto(QWidget *field, const QString &text)
{
    for (const QChar c : text.left(64)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// Delivers the focus loss directly, so the field need not have the focus. sendEvent returns after
// the handlers have run, which lets the caller compare g_boxes and the texts right away.
void leave(QWidget *field)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &event);
}

// The caller owns the result and has to keep it alive longer than the editor bound to it, which is
// given a plain pointer.
std::unique_ptr<SVariable> variableOf(const QString &type, const QString &attributes)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("variable"));
    element.setAttribute(QStringLiteral("key"), QStringLiteral("K"));
    element.setAttribute(QStringLiteral("name"), QStringLiteral("K"));
    element.setAttribute(QStringLiteral("type"), type);
    // "name=value" pairs separated by ';'.
    for (const QString &pair : attributes.split(QLatin1Char(';'))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Only the attributes the editors read: conditions have fuzz
        // targets of their own.
        static const QStringList read{"unit", "maxunit", "minunit", "min", "max", "default"};
        // A pair without "=" or without a name is dropped. The split is at the first "=", so
        // "default=a=b" sets default to "a=b", and a name given twice keeps its last value.
        if (equals > 0 && read.contains(pair.left(equals)))
            element.setAttribute(pair.left(equals), pair.mid(equals + 1));
    }
    document.appendChild(element);
    auto variable = std::make_unique<SVariable>();
    variable->setDescription(element);
    variable->setName(QStringLiteral("K"));
    return variable;
}

// The steps every editor understands; the line edit, when the editor has
// one, takes typing, pasting and focus loss.
bool commonStep(SSDAbstractCustomWidgetPropEditor *editor, QLineEdit *field, uint8_t kind, const QString &text)
{
    switch (kind % 6) {
    case 0: editor->setValue(text); return true;
    case 1: editor->setValueSilently(text); return true;
    case 2: editor->slotSwitchToDefaultValue(); return true;
    case 3: if (field) typeInto(field, text); return true;
    // The insert replaces the selection, so this acts like a paste over the whole text, and the
    // result has to pass the validator.
    case 4: if (field) { field->selectAll(); field->insert(text.left(256)); } return true;
    case 5: if (field) leave(field); return true;
    default: return false;
    }
}

void fixedMultiplier(const QString &attributes, Steps steps)
{
    auto variable = variableOf(QStringLiteral("Fixed Multiplier"), attributes);
    variable->setLastValidValue(QStringLiteral("1000"));
    FuzzContainer container;
    SSDCustomFixedMultiplierPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setUnit(variable->attribute(QStringLiteral("unit")));
    editor.setValue(QStringLiteral("1000"));
    uint8_t kind = 0;
    QString text;
    while (steps.next(&kind, &text)) {
        // Six modulo eight is the unit step, taken out before commonStep sees it. The quotient
        // picks the unit: with three units in the box, kind 14 gives index 1 and kind 30 gives 3 %
        // 3 = 0. An empty box is left alone, as a remainder by zero is undefined.
        if (kind % 8 == 6) {
            if (editor.unitBox()->count() > 0)
                editor.unitBox()->setCurrentIndex(int(kind / 8) % editor.unitBox()->count());
            continue;
        }
        const int before = g_boxes;
        // Validation moves the committed value on; a refusal goes back to
        // the one before the step.
        const QString committed = variable->committedValue();
        commonStep(&editor, editor.lineEdit(), kind, text);
        // A refused number shows the committed value again.
        if (g_boxes != before && kind % 6 == 5 && !editor.lineEdit()->text().isEmpty()) {
            // The shown text may be in another unit than the committed value, so it is brought to
            // the editor's own unit before the two are compared as numbers.
            const double shown = SSDCustomFixedMultiplierLineEdit::toPlainValue(editor.lineEdit()->text(),
                                                                                editor.unitBox()->currentText(),
                                                                                editor.unit(), nullptr)
                                     .toDouble();
            const double expected = committed.toDouble();
            // The tolerance is relative above 1 and absolute below, as converting between units
            // rounds: for a committed 1000 it is 1e-6.
            if (std::fabs(shown - expected) > 1e-9 * std::fmax(1.0, std::fabs(expected)))
                __builtin_trap();
        }
    }
}

void dottedDecimal(const QString &attributes, Steps steps)
{
    auto variable = variableOf(QStringLiteral("Dotted decimal"), attributes);
    variable->setLastValidValue(QStringLiteral("10.1.2.3"));
    FuzzContainer container;
    SSDCustomDottedDecimalPropEditor editor(nullptr);
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("10.1.2.3"));
    uint8_t kind = 0;
    QString text;
    while (steps.next(&kind, &text)) {
        // The kind byte carries two choices: the quotient picks one of the four fields and the
        // remainder the step. Kind 17 gives 17 / 6 = 2, the third field, and 17 % 6 = 5, a focus
        // loss.
        const int index = int(kind / 6) % 4;
        SSDCustomLineEditPropEditor *field = editor.field(index);
        const int before = g_boxes;
        const QString typedBefore = field->text();
        // Taken before the step because an accepted edit moves the committed value on. The parts
        // are used only when there are exactly four, which keeps the index within the list.
        const QStringList committed = variable->committedValue().split(QLatin1Char('.'));
        commonStep(&editor, field, kind, text);
        if (g_boxes != before && kind % 6 == 5 && committed.size() == 4 && field->text() != committed.at(index))
            __builtin_trap();
        // An edited field composes a value of four parts.
        if (kind % 6 > 2 && field->text() != typedBefore && editor.currentValue().count(QLatin1Char('.')) != 3)
            __builtin_trap();
    }
}

void floatingPoint(const QString &attributes, Steps steps)
{
    auto variable = variableOf(QStringLiteral("Fixed"), attributes);
    variable->setLastValidValue(QStringLiteral("1.5"));
    FuzzContainer container;
    SSDCustomDoublePropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("1.5"));
    uint8_t kind = 0;
    QString text;
    while (steps.next(&kind, &text)) {
        const int before = g_boxes;
        const QString committed = variable->committedValue();
        commonStep(&editor, editor.lineEdit(), kind, text);
        if (g_boxes != before && kind % 6 == 5 && !committed.isEmpty() && editor.lineEdit()->text() != committed)
            __builtin_trap();
    }
}

void coordinates(const QString &attributes, Steps steps)
{
    auto variable = variableOf(QStringLiteral("Coordinates"), attributes);
    variable->setLastValidValue(QStringLiteral("(1, 2)"));
    FuzzContainer container;
    SSDCustomCoordinatesPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("(1, 2)"));
    uint8_t kind = 0;
    QString text;
    while (steps.next(&kind, &text)) {
        // Kinds 0 to 5 act on the first field, 6 to 11 on the second, and so on in turn; kind 11
        // is a focus loss in the second.
        const bool first = (kind / 6) % 2 == 0;
        SSDCustomLineEditPropEditor *field = first ? editor.firstField() : editor.secondField();
        const int before = g_boxes;
        const QString committed = variable->committedValue();
        commonStep(&editor, field, kind, text);
        // A refused number shows the committed pair's part of the field.
        if (g_boxes != before && kind % 6 == 5) {
            const QString part = first ? SSDCustomCoordinatesPropEditor::firstPart(committed)
                                       : SSDCustomCoordinatesPropEditor::secondPart(committed);
            if (!committed.isEmpty() && field->text() != part)
                __builtin_trap();
        }
        // The comma separates the two parts in the value text, as in "(1, 2)", so one inside a
        // field would make the pair split in the wrong place.
        if (editor.firstField()->text().contains(QLatin1Char(','))
            || editor.secondField()->text().contains(QLatin1Char(',')))
            __builtin_trap();
    }
}

// Box has to offer checkBox() besides the common calls. Kinds 3 to 5 click the box, as there is no
// line edit; no values are compared here.
template<typename Box>
void tickBox(const QString &type, const QString &attributes, Steps steps)
{
    auto variable = variableOf(type, attributes);
    FuzzContainer container;
    Box editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    uint8_t kind = 0;
    QString text;
    while (steps.next(&kind, &text)) {
        if (kind % 6 >= 3)
            editor.checkBox()->click();
        else
            commonStep(&editor, nullptr, kind, text);
    }
}


// Makes the element variables an inline array asks for, as a page does.
class FuzzArrayPage : public QWidget, public SSDAbstractPropEditorWidgetContainer
{
public:
    void valueChanged(SVariable *variable, SModVariableEntry *entry) override
    {
        variable->setValue(entry->value);
        delete entry;
    }
    // The description has to be set before the name and the default are read from it. The name F
    // at index 2 becomes "F [2]". The page keeps no pointer to the new variable.
    SVariable *createVariable(const QDomNode &node, SSDCustomTableWidgetPropEditor *, QList<SVariable *> *list,
                              SAbstractComponent *, int arrayIndex, bool) override
    {
        auto *variable = new SVariable;
        variable->setDescription(node);
        variable->setArrayIndex(arrayIndex);
        variable->setName(QStringLiteral("%1 [%2]").arg(variable->attribute(QStringLiteral("name"))).arg(arrayIndex));
        variable->setValue(variable->attribute(QStringLiteral("default")));
        if (list)
            list->append(variable);
        return variable;
    }
};

// Counts and folding of an inline array whose element holds a text field
// and an inline array of its own. The counts are kept small by the "max"
// given (at most 16, 3 inside): the rows stay few.
void inlineArray(const QString &attributes, Steps steps)
{
    // Stays at 16 unless the input gives a whole number of at most 16: "max=5" is taken, while
    // "max=20" and "max=abc" change nothing. The last accepted pair wins.
    QString max = QStringLiteral("16");
    for (const QString &pair : attributes.split(QLatin1Char(';')))
        if (pair.startsWith(QLatin1String("max="))) {
            bool ok = false;
            const int given = pair.mid(4).toInt(&ok);
            if (ok && given <= 16)
                max = pair.mid(4);
        }
    QDomDocument document;
    // An outer element needs at most five rows: F, B and up to three of G. Sixteen elements make
    // 80, and with the array's own row the table can reach 81, the limit checked after the steps
    // below.
    document.setContent(QStringLiteral("<variable key=\"A\" name=\"A\" type=\"Array\" embeddedarray=\"true\" "
                                       "default=\"1\" max=\"%1\"><variable key=\"F\" name=\"F\" type=\"Text\" "
                                       "default=\"f\"/><variable key=\"B\" name=\"B\" type=\"Array\" "
                                       "embeddedarray=\"true\" default=\"1\" max=\"3\"><variable key=\"G\" "
                                       "name=\"G\" type=\"Text\" default=\"g\"/></variable></variable>")
                            .arg(max.toHtmlEscaped()));
    // Declared ahead of the page and the table because locals are destroyed in reverse order, so
    // the variable is still there while the table goes.
    SVariable array;
    array.setDescription(document.documentElement());
    array.setName(QStringLiteral("A"));
    array.setValue(QStringLiteral("1"));
    FuzzArrayPage page;
    SSDCustomTableWidgetPropEditor table;
    table.setOwnerDialog(&page);
    table.setRowCount(1);
    table.createEditor(&array, 0);
    // A guarded pointer turns null when the editor is deleted, which ends the loop below instead
    // of leaving it a dangling pointer.
    QPointer<SSDArrayTagPropEditor> editor = qobject_cast<SSDArrayTagPropEditor *>(array.editor());
    if (!editor)
        __builtin_trap();
    uint8_t kind = 0;
    QString text;
    while (steps.next(&kind, &text) && editor) {
        // The remainder by 9 picks out the array's own steps, while commonStep takes the same byte
        // by 6: kind 9 reaches the default arm and types, as 9 % 6 = 3.
        switch (kind % 9) {
        case 6: editor->slotExpandButtonClicked(true); break;
        case 7: editor->slotExpandItem(); break;
        case 8:
            // The first element's own array.
            if (const QList<SVariable *> *elements = array.arrayElements())
                for (SVariable *element : *elements)
                    if (auto *inner = qobject_cast<SSDArrayTagPropEditor *>(element->editor())) {
                        inner->setValue(text);
                        break;
                    }
            break;
        default: commonStep(editor, editor->countField(), kind, text); break;
        }
        // Every row below the array's is one of its own, and no count above
        // the bound made any.
        if (table.rowCount() != 1 + table.countDescendantRows(&array) || table.rowCount() > 1 + 16 * 5)
            __builtin_trap();
        // No event loop runs here, so objects given to deleteLater would pile up. Deleting them
        // now also lets the guarded pointer notice a deleted editor before the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Qt allows one application per process, so it is made on the first input and reused. It keeps
    // references to argc and argv, which therefore have to be static too.
    static QApplication *app = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_typed_editors";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        // Answers a box with Ok at once; a modal box would otherwise wait for a user who is not
        // there.
        SMessageBox::setResponder([](QMessageBox &) {
            ++g_boxes;
            return int(QMessageBox::Ok);
        });
    }
    if (size < 1 || size > 4096)
        return 0;
    // Attributes up to the first NUL after the selector byte.
    size_t end = 1;
    // With the bytes 02 "min=1" 00 05 the loop stops at index 6: the attributes are the five bytes
    // from index 1, and the steps start at index 7 with kind 5. Without a NUL there are no steps.
    while (end < size && data[end] != 0)
        ++end;
    const QString attributes = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(end - 1));
    const size_t stepsAt = end < size ? end + 1 : size;
    const Steps steps{data + stepsAt, size - stepsAt};
    // One arm per editor: a new editor is one more case.
    switch (data[0] % 7) {
    case 0: fixedMultiplier(attributes, steps); break;
    case 1: dottedDecimal(attributes, steps); break;
    case 2: floatingPoint(attributes, steps); break;
    case 3: tickBox<SSDCustomTickBoxPropEditor>(QStringLiteral("TickBox"), attributes, steps); break;
    case 4: tickBox<SSDNetworkCheckBoxPropEditor>(QStringLiteral("NetworkCheckBox"), attributes, steps); break;
    case 5: coordinates(attributes, steps); break;
    case 6: inlineArray(attributes, steps); break;
    default: break;
    }
    return 0;
}
