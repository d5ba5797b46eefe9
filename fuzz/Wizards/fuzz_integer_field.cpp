// The integer editor's field driven by fuzzed bounds, default and keys:
// after leaving the field its text is acceptable for the range, or the
// placeholder or other text the program put there is left as it was.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Editors/SSDCustomIntegerPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <QApplication>
#include <QDomDocument>
#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Cuts one text off the front of the input and moves data and size past it, so the order of calls
// decides which bytes each text gets. The first byte modulo 12 is the length, capped by what is
// left: with 6 bytes starting with 14, the text is 2 bytes long and 3 bytes remain.
QString takeText(const uint8_t *&data, size_t &size)
{
    // With size 0 the subtraction would wrap around, so an empty input gives an empty text and
    // uses nothing.
    const size_t length = size ? std::min<size_t>(data[0] % 12, size - 1) : 0;
    QString text = size ? QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(length)) : QString();
    const size_t used = size ? length + 1 : 0;
    data += used;
    size -= used;
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_integer_field";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    }
    const QString min = takeText(data, size);
    const QString max = takeText(data, size);
    const QString fallback = takeText(data, size);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("variable"));
    element.setAttribute(QStringLiteral("key"), QStringLiteral("N"));
    element.setAttribute(QStringLiteral("type"), QStringLiteral("Integer"));
    // An empty text leaves the attribute out altogether, so missing bounds are tried too; the
    // default is set even when empty.
    if (!min.isEmpty())
        element.setAttribute(QStringLiteral("min"), min);
    if (!max.isEmpty())
        element.setAttribute(QStringLiteral("max"), max);
    element.setAttribute(QStringLiteral("default"), fallback);
    document.appendChild(element);
    SVariable variable;
    variable.setDescription(document.documentElement());
    // Declared after the variable, so it is destroyed before the variable it was given.
    SSDCustomIntegerPropEditor editor;
    editor.setVariable(&variable);
    SSDCustomLineEditPropEditor *field = editor.lineEdit();
    bool typed = false;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte == 0xff) {
            // sendEvent delivers at once, so the field has handled the loss of focus before its
            // text is checked.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(field, &out);
            // Judged only if the user edited since the last leave. Besides an acceptable text, the
            // default or the validator's lower bound may stand there.
            if (typed && !field->isAcceptable(field->text()) && field->text() != fallback
                && field->text() != QString::number(editor.validator()->bottom()))
                abort();
            typed = false;
            continue;
        }
        // Fourteen keys, index 0 to 13: byte 10 gives "-", byte 27 gives 27 % 14 = 13, the
        // backspace.
        const char c = "0123456789-+ \b"[byte % 14];
        // Qt's key codes for these printable characters equal their character codes; backspace has
        // a code of its own and carries no text.
        const int key = c == '\b' ? Qt::Key_Backspace : int(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == '\b' ? QString() : QString(QLatin1Char(c)));
        QApplication::sendEvent(field, &press);
        // Once set, this stays set until the next 0xff, even if a later key leaves userEdited()
        // false.
        typed = typed || field->userEdited();
    }
    return 0;
}
