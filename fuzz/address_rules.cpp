// Fuzzed address keywords and values pending on a subnet, a link and an
// interface, then Apply. Nothing crashes, hangs or leaks out as an
// exception, and a refused Apply leaves the table of addresses in use as
// it was.
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QApplication>
#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace {

// The key byte of an input line indexes this list, and each page built at start declares a
// variable for every key in it.
const char *const kKeys[] = {"SUBNET-IP-ADDRESS",    "IP-SUBNET-MASK", "IP-ADDRESS",
                             "SUBNET-IP-V6-ADDRESS", "IPV6-ADDRESS",   "SUBNET-IP-V6-PREFIX-LENGTH"};
// In the order of the target byte: 0 subnet, 1 link, 2 interface. The targets array in the entry
// function must keep the same order.
const char *const kTypes[] = {"FuzzSubnet", "FuzzLink", "FuzzInterface"};

// Sets up the application and the three property pages once per process; later calls return at the
// flag. The application object is never deleted, so it stays available to every run.
void fuzzAddressRulesStart()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static int argc = 1;
    static char name[] = "fuzz_address_rules";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    QByteArray variables;
    // One block of variables is reused for all three pages. This is why the lookup by key further
    // down can take the first variable whichever page and key the input picks.
    for (const char *key : kKeys)
        variables += QByteArray("<variable key=\"") + key + "\" name=\"" + key + "\" type=\"Text\" default=\"\"/>";
    for (const char *type : kTypes) {
        QDomDocument description;
        description.setContent(QByteArray("<root><category name=\"") + type + "\" propertytype=\"" + type + "\">"
                               + variables + "</category></root>");
        // Passes a heap copy, as the local document ends with this pass of the loop.
        SPropertyDialogRegistry::instance()->createPropertyDialog(QLatin1String(type), new QDomDocument(description));
    }
}

// Gives the addresses in use in a fixed order, so that two lists compare equal when they hold the
// same texts, whatever order the table returns them in.
QStringList sortedUsed(S3DVisualizerScenario *scenario)
{
    QStringList texts = scenario->subnetAddressManager()->usedAddresses().texts();
    texts.sort();
    return texts;
}

} // namespace

// Input: lines of a target byte (subnet, link, interface), a key byte and
// the value; a NUL-free text per line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzAddressRulesStart();
    SVisualizerApp *visualizer = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
    manager->assignPointAddress(subnet);
    scenario->addSubnet(subnet);
    SNode3D *devices[3];
    // A reference to the array element, so the assignment fills the array itself.
    for (SNode3D *&device : devices) {
        device = new SNode3D(0, scenario->rootHierarchy());
        scenario->addNode(device);
    }
    QList<SLink3D *> links;
    // Devices 0 and 1 are joined to the subnet, and devices 1 and 2 directly to each other. The
    // direct link comes last and is the one fuzzed as the link target.
    for (auto [a, b] : {std::pair<SAbstractPoint *, SAbstractPoint *>{devices[0], subnet}, {devices[1], subnet},
                        {devices[1], devices[2]}}) {
        auto *link = new SLink3D(a, b, SComponentKind::NoLink, true);
        // A link that gets no address has not been added to the scenario yet, so it is deleted
        // here.
        if (!manager->assignLinkAddress(link)) {
            delete link;
            continue;
        }
        scenario->addLink(link, false);
        links.append(link);
    }
    QList<SInterface *> interfaces;
    devices[0]->collectInterfaces(interfaces);
    // value() gives null where the list is too short, for instance when a link was refused above,
    // and the loop skips a null target.
    SAbstractComponent *targets[3] = {subnet, links.value(2), interfaces.value(0)};

    const QList<QByteArray> lines =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    // One page per target, so that each Apply sees its own element only.
    for (int t = 0; t < 3; ++t) {
        if (!targets[t])
            continue;
        targets[t]->setPropertyType(QLatin1String(kTypes[t]));
        SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QLatin1String(kTypes[t]));
        dialog->setComponent(targets[t]);
        for (const QByteArray &line : lines) {
            // A line needs its target and key bytes, but the value may be empty. "1A64" has target
            // 49 % 3 = 1, the link, key 65 % 6 = 5, the prefix length, and value "64".
            if (line.size() < 2 || uint8_t(line[0]) % 3 != uint(t))
                continue;
            // The cast keeps the index from going negative for bytes above 127 where char is
            // signed.
            const char *key = kKeys[uint8_t(line[1]) % std::size(kKeys)];
            SVariable *variable = dialog->page()->variablesOfKey(QLatin1String(key))->first();
            dialog->valueChanged(variable, new SModVariableEntry(QLatin1String(key), QString::fromLatin1(line.mid(2)), 0));
        }
        // Taken after the values are pending and just before Apply, so a difference can come only
        // from Apply itself. The second list is read only when Apply refuses.
        const QStringList before = sortedUsed(scenario);
        if (!dialog->page()->validateForApply() && sortedUsed(scenario) != before)
            abort();
        // The dialog belongs to the registry and is used again by the next run, so it must let go
        // of this element before the scenario is removed.
        dialog->setComponent(nullptr);
    }
    visualizer->removeScenario(scenario);
    return 0;
}
