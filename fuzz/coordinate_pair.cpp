// Fuzzed values and pasted texts through the coordinate pair editor: no
// crash or hang; a field never keeps a comma; after a field changed, the
// stored text is the pair of the two fields.

#include "PropertyDialog/Editors/SSDCustomCoordinatesPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"

#include <QApplication>
#include <QDoubleValidator>

#include <cstddef>
#include <cstdint>

namespace {

QString pairOf(const SSDCustomCoordinatesPropEditor &editor)
{
    return QStringLiteral("(") + editor.firstField()->text() + QStringLiteral(", ") + editor.secondField()->text()
           + QStringLiteral(")");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_coordinate_pair";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
    }
    if (size == 0)
        return 0;
    // The first byte picks where the rest goes: the value, or one field.
    const uint8_t mode = data[0] % 3;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    SSDCustomCoordinatesPropEditor editor;
    editor.setValue(QStringLiteral("(1, 2)"));
    if (mode == 0) {
        editor.setValue(text);
        const bool shown = !editor.firstField()->text().isEmpty() || !editor.secondField()->text().isEmpty();
        if (!shown && editor.currentValue() != text)
            __builtin_trap();
    } else {
        SSDCustomLineEditPropEditor *field = mode == 1 ? editor.firstField() : editor.secondField();
        const QString before = mode == 1 ? editor.secondField()->text() : editor.firstField()->text();
        field->setText(text);
        const QString other = mode == 1 ? editor.secondField()->text() : editor.firstField()->text();
        if (other != before)
            __builtin_trap();
        if (editor.currentValue() != pairOf(editor))
            __builtin_trap();
        // A pasted text goes through the field's check first.
        QString probe = text;
        int position = 0;
        (void)editor.firstValidator()->validate(probe, position);
    }
    if (editor.firstField()->text().contains(QLatin1Char(',')) || editor.secondField()->text().contains(QLatin1Char(',')))
        __builtin_trap();
    return 0;
}
