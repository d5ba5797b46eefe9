// Any text as a create-subnet, create-hierarchy or create-weather-pattern
// record of a recorded file being loaded, and as attributes for the
// hierarchy records' tokenizer: no crash, hang or overrun, and
// - a member list never names more ids than one range may (plus the single
//   ids its bounded text can hold);
// - an IPv4 subnet's mask is all ones shifted by the host bits modulo 32;
// - a bad IPv6 address gives no subnet and exactly one message;
// - hierarchy ids stay unique and the parent chain has no cycle;
// - the tokenizer always moves on and ends.

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The input's first byte picks which kind of create record the rest is played as, on a small
// scenario made anew for each input, after the same text has gone through the tokenizer check.
// These two counters are raised by the handlers the entry point installs once, and checkSubnet
// zeroes them before its record, so there they count that record's messages alone.
int s_hostMessages = 0;
int s_boxes = 0;

std::unique_ptr<S3DVisualizerScenario> smallScenario()
{
    auto scenario = std::make_unique<S3DVisualizerScenario>();
    SHierarchy *root = scenario->rootHierarchy();
    root->setBounds(0, 0, 1000, 1000);
    // Ids 1 to 3 exist at x 100, 200 and 300, so member lists such as {1 2} can name real devices.
    for (int id = 1; id <= 3; ++id) {
        auto *device = new SNode3D(id, root);
        scenario->addNode(device);
        device->setPosition(100.0 * id, 100.0, 0);
    }
    scenario->eventProcessor()->setRunMode(0);
    return scenario;
}

void checkTokenizer(const QString &text)
{
    qsizetype position = 0;
    QString token;
    qsizetype calls = 0;
    while (true) {
        const qsizetype before = position;
        if (!SHierarchyEventHandler::nextAttributeToken(text, position, token))
            break;
        // Each successful call must consume at least one character, so a text of n characters
        // allows at most n of them; a position that stands still would loop forever.
        if (++calls > text.size() + 1 || position <= before || position > text.size())
            std::abort();
        // A token is cut from the characters just consumed and cannot be longer than they are.
        if (token.size() > position - before)
            std::abort();
    }
    // The call that reports the end must also clear the token, or a caller could take the last one
    // twice.
    if (!token.isEmpty())
        std::abort();
}

void checkSubnet(S3DVisualizerScenario *scenario, const QString &text)
{
    const qsizetype subnetsBefore = scenario->subnets().size();
    s_hostMessages = 0;
    s_boxes = 0;
    SCreateSubnetEvent(scenario->eventProcessor(), text).process();
    const qsizetype added = scenario->subnets().size() - subnetsBefore;
    if (added < 0 || added > 1)
        std::abort();

    // The kind is worked out here apart from the event's own parsing. Text inside the braces is
    // left out, so a colon there does not count as an IPv6 address. An empty head has no field 0,
    // which gives an empty string and no proper kind.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const QString head = open >= 0 ? text.left(open) : text;
    const QStringList fields = head.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    bool kindOk = false;
    const int kind = fields.value(0).toInt(&kindOk);
    const bool properKind = kindOk && kind >= 0 && kind <= 2;
    // Tested before the kind, since a text with "Default" anywhere in it adds no subnet and raises
    // no box even when its kind is bad.
    if (text.contains(QLatin1String("Default"))) {
        if (added || s_boxes)
            std::abort();
        return;
    }
    if (!properKind) {
        if (added || s_boxes != 1)
            std::abort();
        return;
    }
    if (head.contains(QLatin1Char(':')) && !added && s_hostMessages != 1)
        std::abort();
    if (!added)
        return;

    SSubnet3D *subnet = scenario->subnets().last();
    if (subnet->runtimeMembers().size() > IO_MaxRangeIds + 10001)
        std::abort();
    if (subnet->runtimeAddressFamily() == 1) {
        // With 8 host bits the mask is 0xFFFFFF00 and the host part 0xFF; 0xFF & 0x100 is 0, so it
        // passes. A mask with a hole, 0xFF00FF00, leaves 0x00FF0000 and fails. Zero needs its own
        // test, because its host part plus one wraps to 0 and would pass.
        const quint32 mask = subnet->runtimeAddress()[4];
        const quint32 hostPart = ~mask;
        // All ones shifted left by 0 to 31 places.
        if (mask == 0 || (hostPart & (hostPart + 1u)) != 0)
            std::abort();
    } else if (subnet->runtimeAddressFamily() != 2 || subnet->runtimeAddress()[4] > 128) {
        std::abort();
    }
    if (!subnet->runtimeAddressText().startsWith(QLatin1Char('N')))
        std::abort();
}

void checkHierarchies(S3DVisualizerScenario *scenario, const QString &text)
{
    // The same text goes in twice, by the handler and by the event, so the second pass meets ids
    // the first may already have taken.
    scenario->eventProcessor()->hierarchyEventHandler()->processCreateHierarchy(text);
    SCreateHierarchyEvent(scenario->eventProcessor(), text).process();
    const QList<QPointer<SHierarchy>> &all = scenario->hierarchies();
    QSet<int> ids;
    for (const QPointer<SHierarchy> &h : all) {
        // A QPointer turns null when its object is deleted, so the list may hold empty entries.
        if (!h)
            continue;
        if (ids.contains(h->id()))
            std::abort();
        ids.insert(h->id());
        // A chain without a cycle passes each hierarchy at most once, so more steps than list
        // entries means it loops.
        qsizetype steps = 0;
        for (SHierarchy *up = h->parentHierarchy(); up; up = up->parentHierarchy())
            if (++steps > all.size())
                std::abort();
    }
}

void checkWeather(S3DVisualizerScenario *scenario, const QString &text, int runMode)
{
    SEventProcessor *p = scenario->eventProcessor();
    // The first record is played in run mode 0, so the move has a pattern to act on; the count is
    // taken after it.
    p->setRunMode(0);
    SCreateWeatherPatternEvent(p, text).process();
    const qsizetype count = scenario->weatherPatterns().size();
    p->setRunMode(runMode);
    // Both coordinates fit a double, but their difference, 2e308, overflows to infinity.
    SMoveWeatherPatternEvent(p, {QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("(1e308,-1e308)")})
        .process();
    SCreateWeatherPatternEvent(p, text).process();
    // The second record adds a pattern in run mode 0 only: a count of 1 becomes 2 there and stays
    // 1 in modes 1 to 6.
    if (scenario->weatherPatterns().size() != (runMode == 0 ? count + 1 : count))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Must run before the QApplication below, which reads the platform name when it is
    // constructed; HOME moves to a temporary folder.
    static QTemporaryDir *work = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        return dir;
    }();
    Q_UNUSED(work)
    static QApplication app(argc, argv);
    static SVisualizerHost *host = [] {
        auto *made = new SVisualizerHost;
        QObject::connect(made, &SVisualizerHost::messageLogged, made, [](const QString &, bool) { ++s_hostMessages; });
        SMessageBox::setUnattended(true);
        SMessageBox::setUnattendedSink([](const QString &, const QString &) { ++s_boxes; });
        ConfigLog::setSink([](const QString &, bool) {});
        return made;
    }();
    Q_UNUSED(host)

    if (size < 1)
        return 0;
    // Latin-1 maps each byte to one character, so no input is rejected as badly encoded. A single
    // byte gives an empty text.
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    checkTokenizer(text);
    const std::unique_ptr<S3DVisualizerScenario> scenario = smallScenario();
    switch (data[0] % 4) {
    case 0:
        checkSubnet(scenario.get(), text);
        break;
    case 1:
        checkHierarchies(scenario.get(), text);
        // A subnet named by the hierarchy's members joins it.
        checkSubnet(scenario.get(), QStringLiteral("0 3232235776 8 {1 2} 1 2 3 4"));
        break;
    case 2:
        // Dividing by 4 takes the run mode from bits the switch does not use: byte 14 gives case 2
        // and run mode 3.
        checkWeather(scenario.get(), text, (data[0] / 4) % 7);
        break;
    default:
        // The hierarchy first, so the subnet may join one it names.
        checkHierarchies(scenario.get(), text.section(QLatin1Char('\n'), 0, 0));
        // Without a newline this part is empty, and checkSubnet then expects one box and no
        // subnet.
        checkSubnet(scenario.get(), text.section(QLatin1Char('\n'), 1));
        break;
    }
    return 0;
}
