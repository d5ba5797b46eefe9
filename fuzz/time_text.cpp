// Fuzzed time texts and "min"/"max" bounds through the time editor: no
// crash, hang or undefined conversion; a negative, non-numeric or too large
// time is never in range; what the editor shows composes a text that splits
// back to it; Apply's rule and the editor's agree.

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDCustomTimeEditPropEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDomDocument>
#include <QLineEdit>
#include <QValidator>

#include <cstddef>
#include <cstdint>

namespace {

bool onlyNumberCharacters(const QString &text)
{
    for (QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_time_text";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
    }
    // Lines: the value, then "min", then "max".
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))
                                  .split(QLatin1Char('\n'));
    const QString value = lines.value(0);
    const QString min = lines.value(1);
    const QString max = lines.value(2);

    QString number;
    QString unit;
    SSDCustomTimeEditPropEditor::splitTimeText(value, &number, &unit);
    if (number.size() + unit.size() != value.size() || !onlyNumberCharacters(number))
        __builtin_trap();

    uint64_t nanoseconds = 0;
    const bool valid = SSDCustomTimeEditPropEditor::readNanoseconds(value, &nanoseconds)
                       == SSDCustomTimeEditPropEditor::Reading::Valid;
    const bool inRange = SSDCustomTimeEditPropEditor::isInRange(value, min, max);
    if (inRange && (!valid || nanoseconds > uint64_t(INT64_MAX)))
        __builtin_trap();
    (void)SSDCustomTimeEditPropEditor::toNanoseconds(value);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("variable"));
    element.setAttribute(QStringLiteral("key"), QStringLiteral("T"));
    element.setAttribute(QStringLiteral("type"), QStringLiteral("Time"));
    element.setAttribute(QStringLiteral("default"), max);
    if (!min.isEmpty())
        element.setAttribute(QStringLiteral("min"), min);
    if (!max.isEmpty())
        element.setAttribute(QStringLiteral("max"), max);
    document.appendChild(element);
    SVariable variable;
    variable.setDescription(element);
    SSDCustomTimeEditPropEditor editor;
    editor.setVariable(&variable);
    if (editor.isInRange(value) != inRange || SSDCustomTimeEditPropEditor::isInRange(&variable, value) != inRange)
        __builtin_trap();

    editor.setValue(value);
    const QString shown = editor.numberField()->text();
    const int index = editor.unitBox()->currentIndex();
    if (value.isEmpty()) {
        if (!shown.isEmpty() || index != -1 || !editor.currentValue().isEmpty())
            __builtin_trap();
        return 0;
    }
    // The field holds at most maxLength characters of the number.
    if (shown != number.left(editor.numberField()->maxLength()) || index < 0)
        __builtin_trap();
    const QString suffix = SSDCustomTimeEditPropEditor::unitSuffix(editor.unitBox()->itemText(index));
    QString again;
    QString againUnit;
    SSDCustomTimeEditPropEditor::splitTimeText(shown + suffix, &again, &againUnit);
    if (again != shown || againUnit != suffix)
        __builtin_trap();

    // What the number field lets through is a number part as it is.
    QString typed = value;
    int position = 0;
    if (editor.numberField()->validator()->validate(typed, position) != QValidator::Invalid
        && !onlyNumberCharacters(typed))
        __builtin_trap();
    return 0;
}
