// Typed multicast group addresses through the parameter's own check: any
// text is either kept in an accepted form or taken back to the last value
// that passed; nothing crashes, hangs or reads past a buffer.
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Rules/SAddressChangeValidation.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QApplication>
#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// A group parameter of an application whose source sits on a subnet, so
// that the broadcast test has a network to look at.
SVariable *fuzzMulticastVariable()
{
    static SVariable *variable = nullptr;
    if (variable)
        return variable;
    static int argc = 1;
    static char name[] = "fuzz_multicast_value";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    QDomDocument description;
    description.setContent(QByteArray("<root><category name=\"M\" propertytype=\"FuzzGroup\">"
                                      "<variable key=\"MULTICAST-GROUP-ADDRESS\" name=\"Group\" type=\"Text\" "
                                      "default=\"225.0.0.1\"/></category></root>"));
    SPropertyDialogRegistry::instance()->createPropertyDialog(QStringLiteral("FuzzGroup"), new QDomDocument(description));
    SVisualizerApp *visualizer = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
    auto *source = new SNode3D(0, scenario->rootHierarchy());
    scenario->addNode(source);
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
    scenario->subnetAddressManager()->assignPointAddress(subnet);
    scenario->addSubnet(subnet);
    auto *link = new SLink3D(source, subnet, SComponentKind::NoLink, true);
    if (scenario->subnetAddressManager()->assignLinkAddress(link))
        scenario->addLink(link, false);
    else
        delete link;
    auto *application = new SApplicationLink(source, nullptr, QString());
    application->setPropertyType(QStringLiteral("FuzzGroup"));
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("FuzzGroup"));
    dialog->setComponent(application);
    variable = dialog->page()->variablesOfKey(QStringLiteral("MULTICAST-GROUP-ADDRESS"))->first();
    return variable;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SVariable *variable = fuzzMulticastVariable();
    const QStringList texts =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    for (const QString &text : texts) {
        const QString before = variable->lastValidValue().isEmpty() ? QStringLiteral("225.0.0.1")
                                                                    : variable->lastValidValue();
        variable->setValue(text);
        variable->validateValue();
        QString again = text.trimmed();
        QString message;
        const bool accepted = checkMulticastGroupAddress(again, variable->component(), message);
        // Accepted: the kept form, which passes again unchanged. Refused:
        // the last value that passed, and a message to show.
        if (accepted) {
            QString kept = variable->value();
            if (kept != again || !checkMulticastGroupAddress(kept, variable->component(), message) || kept != again)
                abort();
        } else if (variable->value() != before || message.isEmpty()) {
            abort();
        }
    }
    return 0;
}
