// Fuzzed typing through the text editor into a page: what is typed stays
// pending and is checked at Apply; nothing already applied is lost.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDCustomTextPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SNode3D.h"

#include <QApplication>
#include <QDomDocument>
#include <QLineEdit>

#include <cstddef>
#include <cstdint>

// Types the input into two text editors of one page, asks the page to validate, and on refusal
// checks that the node still reads as it did before the typing. The application, dialog and node
// are built on the first call and reused, so each run takes its own snapshot of the node instead
// of assuming the starting values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    static SSDPropertyDialog *dialog = nullptr;
    static SNode3D *node = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_text_editor";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        // Answers every message box with Ok, since a box waiting for a user would stall the run.
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        QDomDocument description;
        description.setContent(QByteArray("<root><category name=\"T\" propertytype=\"FuzzText\">"
                                          "<variable key=\"N\" name=\"N\" type=\"Text\" default=\"3\" "
                                          "requires=\"this.value &lt; 10\"/>"
                                          "<variable key=\"R\" name=\"R\" type=\"Text\" default=\"[Required]\"/>"
                                          "</category></root>"));
        SPropertyDialogRegistry::instance()->createPropertyDialog(QStringLiteral("FuzzText"), new QDomDocument(description));
        dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("FuzzText"));
        node = new SNode3D(1);
        node->setPropertyType(QStringLiteral("FuzzText"));
        // The node starts with N at 4, which meets the rule that N is below 10, and is given no
        // value for R here.
        node->addVariable(QStringLiteral("N"), QStringLiteral("4"));
    }
    dialog->setComponent(node);
    // The first line is typed into N, the rest into the required R.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    // "12\nabc" puts 12 into N and abc into R. Without a line break the whole input goes to N and
    // R is not typed at all.
    const QString typed[] = {split < 0 ? text : text.left(split), split < 0 ? QString() : text.mid(split + 1)};
    const QString keys[] = {QStringLiteral("N"), QStringLiteral("R")};
    QString before[2];
    bool held[2];
    for (int i = 0; i < 2; ++i) {
        // The snapshot is taken before the editor is touched, and it records both whether the key
        // is held and its text.
        held[i] = node->getVariable(keys[i], 0, before[i]);
        const QList<SVariable *> *variables = dialog->page()->variablesOfKey(keys[i]);
        if (!variables || variables->isEmpty())
            continue;
        auto *editor = qobject_cast<SSDCustomTextPropEditor *>(variables->first()->editor());
        if (!editor || (i == 1 && split < 0))
            continue;
        editor->lineEdit()->setText(typed[i]);
        // QLineEdit::setText does not emit editingFinished, so the slot is called directly to hand
        // the typed text on.
        editor->slotEditingFinished();
    }
    if (!dialog->page()->validateForApply()) {
        for (int i = 0; i < 2; ++i) {
            QString after;
            // If N is typed as 12 and refused, the node must still give the N it had before; a key
            // that appeared or vanished also traps.
            const bool holds = node->getVariable(keys[i], 0, after);
            if (holds != held[i] || after != before[i])
                __builtin_trap(); // a refused Apply must leave the element alone
        }
        // The page outlives this input, so refused text is cleared before the next one.
        dialog->page()->revertPendingEdits();
    }
    return 0;
}
