// Fuzzed condition texts over fuzzed parameter values: nothing crashes or
// hangs; a broken condition only holds.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SNode3D.h"

#include <QApplication>
#include <QDomDocument>

#include <cstddef>
#include <cstdint>

namespace {
// The first call builds the application, the dialog and one node, and later calls hand back the
// same objects, so state that one input leaves on them is still there for the next. The variable
// is returned and the node comes back through device, which is set on each call.
SVariable *fuzzConditionsVariable(SNode3D *&device)
{
    static QApplication *app = nullptr;
    static SVariable *variable = nullptr;
    static SNode3D *node = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_conditions";
        static char *argv[] = {name, nullptr};
        // Qt picks its platform plugin while QApplication is constructed, so the variable has to
        // be set before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        // A broken condition is reported in a box: answer it, never block.
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        QDomDocument description;
        description.setContent(QByteArray("<root><category name=\"F\" propertytype=\"FuzzType\">"
                                          "<variable key=\"A-KEY\" name=\"A\" default=\"1\"/>"
                                          "<variable key=\"B\" name=\"B\" type=\"Time\" default=\"1S\"/>"
                                          "</category></root>"));
        // The dialog is looked up by type name further down, so the description has to be
        // registered under that name first.
        SPropertyDialogRegistry::instance()->createPropertyDialog(QStringLiteral("FuzzType"), new QDomDocument(description));
        node = new SNode3D(1);
        node->setPropertyType(QStringLiteral("FuzzType"));
        SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("FuzzType"));
        dialog->setComponent(node);
        variable = dialog->page()->variablesOfKey(QStringLiteral("A-KEY"))->first();
    }
    device = node;
    return variable;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SNode3D *device = nullptr;
    SVariable *variable = fuzzConditionsVariable(device);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Only the first newline splits: "5\nx == 5" gives the value "5" and the condition "x == 5",
    // and later newlines stay in the condition. Without a newline the whole input is the condition
    // and the value is empty.
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    const QString value = split < 0 ? QString() : text.left(split);
    const QString condition = split < 0 ? text : text.mid(split + 1);
    // The node and the variable are given the same text, replacing what the previous input left on
    // them.
    device->addVariable(QStringLiteral("A-KEY"), value);
    variable->setValue(value);
    variable->evaluateCondition(condition);
    return 0;
}
