// Any text typed into the note editor and applied: the note holds it
// without its trailing line feeds and nothing else changed; Cancel after
// more typing brings back exactly what was applied.

#include "Visualizer/Scenario/SAnnotation.h"
#include "Wizards/SAnnotationDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_note_text";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
    }
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    SAnnotation note(nullptr);
    note.setText(QStringLiteral("held"));
    SAnnotationDialog dialog(&note);
    dialog.setText(note.text());
    dialog.textEdit()->setPlainText(typed);
    const QString shown = dialog.editorText();
    dialog.applyButton()->click();
    QString expected = shown;
    while (expected.endsWith(QLatin1Char('\n')))
        expected.chop(1);
    if (note.text() != expected || dialog.storedText() != expected || dialog.applyButton()->isEnabled())
        std::abort();
    dialog.textEdit()->setPlainText(QStringLiteral("more"));
    dialog.cancelButton()->click();
    if (dialog.editorText() != expected || note.text() != expected)
        std::abort();
    return 0;
}
