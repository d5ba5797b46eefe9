// Node and address lists over a small scenario made from the input's first
// bytes: up to 8 devices with fuzzed ids, each on one subnet, so that their
// interfaces have addresses; "@k" in the text stands for the address of
// interface k. The rest of the input is the list. Checked: a checked list
// checks to itself without a notice, and the compact form of the list
// names the same ids, addresses and host names.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"
#include "PropertyDialog/Rules/SNodeAddressListValidation.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SRangeEditorDialog.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

namespace {

// Builds a fresh scenario for each input, then checks the list text against it in two ways:
// validation must be stable and independent of the optional index, and compaction must keep the
// meaning. Meaning is compared through a normal form, since two texts can name the same ids
// differently. The application and the log sink are set up once and shared by later calls. This
// counter is raised by that sink, so it has to be reset just before the validation whose notices
// matter.
int g_notices = 0;

// Safe to call for each input, as function statics run their initialisers once. The environment is
// set before the application is created because Qt picks its platform plugin then, and argc and
// argv are static because QApplication keeps referring to them.
void nodeAddressListSetUp()
{
    static int argc = 1;
    static char name[] = "fuzz_node_address_list";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return dir;
    }();
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(home)
    Q_UNUSED(app)
    static const bool sink = [] {
        // Counts only messages holding this text and drops the others, so unrelated log output
        // cannot fail the notice check.
        ConfigLog::setSink([](const QString &text, bool) {
            if (text.contains(QLatin1String("Node/Address with Ids")))
                ++g_notices;
        });
        return true;
    }();
    Q_UNUSED(sink)
}

// What a list names: ids as merged intervals, addresses in text order and
// host names in input order.
struct NodeAddressListMeaning
{
    // Sorted, with a gap of at least one id between neighbours, so equal sets of ids give equal
    // vectors.
    std::vector<std::pair<qint64, qint64>> ids;
    QStringList addresses;
    QStringList hostNames;
    bool operator==(const NodeAddressListMeaning &) const = default;
};

// Reduces a list to a form that can be compared. Single ids become intervals of length one and
// join the parsed spans, then sorting and merging remove order, repeats and overlaps. Addresses
// and host names keep their order and repeats, so a difference there counts.
NodeAddressListMeaning nodeAddressListMeaning(const QString &text)
{
    const SNodeAddressListEntries list =
        parseNodeAddressList(text, std::numeric_limits<int>::max(), IO_MaxRangeIds);
    std::vector<std::pair<qint64, qint64>> intervals;
    NodeAddressListMeaning meaning;
    for (const QString &entry : list.entries) {
        qint64 id = 0;
        if (nodeAddressListId(entry, id))
            intervals.push_back({id, id});
        else
            meaning.addresses.append(entry);
    }
    for (const auto &span : list.spans)
        intervals.push_back({span.first, span.second});
    std::sort(intervals.begin(), intervals.end());
    for (const auto &interval : intervals) {
        // The + 1 also joins neighbours: {1,2} and {3,5} become {1,5}. The maximum keeps the
        // longer end when one interval lies inside another, so {1,9} followed by {2,3} stays
        // {1,9}. In 64 bits the addition cannot overflow for ids of int size.
        if (!meaning.ids.empty() && interval.first <= meaning.ids.back().second + 1)
            meaning.ids.back().second = std::max(meaning.ids.back().second, interval.second);
        else
            meaning.ids.push_back(interval);
    }
    meaning.hostNames = list.hostNames;
    return meaning;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    nodeAddressListSetUp();
    if (size < 1)
        return 0;
    // Gives 0 to 8 devices, but no more than there are bytes left to supply ids: a first byte of
    // 20 asks for 2, and an input of two bytes allows only 1.
    const size_t devices = std::min<size_t>(data[0] % 9, size - 1);
    SVisualizerApp *visualizer = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
    manager->assignPointAddress(subnet);
    scenario->addSubnet(subnet);
    std::set<int> used;
    for (size_t i = 0; i < devices; ++i) {
        // Ids run from 1 to 256. A repeated id adds no device, though its byte is still consumed,
        // so the text always starts at offset 1 + devices.
        const int id = 1 + data[1 + i];
        if (!used.insert(id).second)
            continue;
        auto *device = new SNode3D(id, scenario->rootHierarchy());
        scenario->addNode(device);
        auto *link = new SLink3D(device, subnet, SComponentKind::NoLink);
        manager->assignLinkAddress(link);
        scenario->addLink(link, true);
    }
    QStringList addresses;
    for (SAbstractComponent *component : scenario->componentsOfType(SComponentKind::Interface))
        if (auto *interface = qobject_cast<SInterface *>(component))
            addresses.append(interface->addressText());

    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1 + devices), qsizetype(size - 1 - devices));
    // Stopping at 10 keeps each placeholder to one digit. With two or more addresses, "@10"
    // therefore becomes address 1 followed by "0".
    for (qsizetype k = 0; k < addresses.size() && k < 10; ++k)
        text.replace(QStringLiteral("@%1").arg(k), addresses.at(k));

    const QString checked = validateNodeAddressList(text, true, scenario);
    const SNodeAddressListIndex index(scenario);
    // Passing an index built from the finished scenario must not change the result.
    if (validateNodeAddressList(text, true, scenario, &index) != checked)
        std::abort();
    // The validations above may have raised notices for the raw text; only those for the already
    // checked list count.
    g_notices = 0;
    if (validateNodeAddressList(checked, true, scenario) != checked || g_notices != 0)
        std::abort();

    // Uses the raw text rather than the checked one, so compaction also meets entries that
    // validation might change.
    const QString compact = SRangeEditorDialog::compactRangeList(text);
    if (!(nodeAddressListMeaning(compact) == nodeAddressListMeaning(text)))
        std::abort();

    // The visualizer outlives this call, so the scenario is taken out before the next input adds
    // its own.
    visualizer->removeScenario(scenario);
    return 0;
}
