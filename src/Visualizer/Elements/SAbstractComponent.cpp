/*
 * Keeps what scene elements have in common: kind, id, name, labels and the hierarchy they belong
 * to. The hierarchy is the link to the scenario, from which ids and order numbers are drawn.
 * Changes of membership, on copying, moving and destruction, are reported to SHierarchy so that
 * its member index matches m_hierarchy. Default names depend on the kind and on whether the host
 * is in the middle of a paste or a cut.
 */
#include "Visualizer/Elements/SAbstractComponent.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

SAbstractComponent::SAbstractComponent(QObject *parent)
{
    setParent(parent);
}

SAbstractComponent::SAbstractComponent(const SAbstractComponent &other)
    : SModVariables(other)
    , m_name(other.m_name)
    , m_propertyType(other.m_propertyType)
    , m_networkProtocol(other.m_networkProtocol)
    , m_type(other.m_type)
    , m_id(other.m_id)
    , m_hierarchy(other.m_hierarchy)
{
    // The copy enters the same hierarchy as its source. It was in none before, hence the null as
    // previous hierarchy.
    SHierarchy::noteMembership(this, nullptr, m_hierarchy.data());
}

SAbstractComponent::~SAbstractComponent()
{
    // Counted as a hole of the member index rather than found by a walk.
    if (m_memberSlot >= 0)
        if (SHierarchy *h = m_hierarchy.data())
            SHierarchy::noteMembership(this, h, nullptr);
}

SAbstractComponent::Labels *SAbstractComponent::labelsToHold(const QString &text)
{
    // A null text is what an element without the block reads.
    if (!m_labels && !text.isNull())
        m_labels = std::make_unique<Labels>();
    return m_labels.get();
}

void SAbstractComponent::setCaption(const QString &caption)
{
    if (Labels *labels = labelsToHold(caption))
        labels->caption = caption;
}

void SAbstractComponent::setKindLabel(const QString &label)
{
    if (Labels *labels = labelsToHold(label))
        labels->kindLabel = label;
}

SHierarchy *SAbstractComponent::hierarchy() const
{
    return m_hierarchy.data();
}

void SAbstractComponent::setHierarchy(SHierarchy *hierarchy)
{
    if (m_hierarchy.data() != hierarchy) {
        // Read before the assignment, since the index needs both the old and the new hierarchy.
        SHierarchy *previous = m_hierarchy.data();
        m_hierarchy = hierarchy;
        // The hierarchy's own member index, so that moving a hierarchy's
        // members never walks every element of the process.
        SHierarchy::noteMembership(this, previous, hierarchy);
    }
}

void SAbstractComponent::setNetworkProtocol(const QString &protocol)
{
    m_networkProtocol = protocol;
}

QString SAbstractComponent::typeNameOf(SComponentKind type, bool defaultSubnet)
{
    // Names are not unique: AtmLink and RuntimeAtmLink both give "ATM Link", so a name cannot be
    // turned back into a kind. Kinds without a case, such as WeatherPattern, give a null string.
    switch (type) {
    case SComponentKind::Device: return QStringLiteral("Default Device");
    case SComponentKind::Switch: return QStringLiteral("Switch");
    case SComponentKind::AtmDevice: return QStringLiteral("ATM Device");
    case SComponentKind::Satellite: return QStringLiteral("Satellite");
    case SComponentKind::Hierarchy: return QStringLiteral("Hierarchy");
    case SComponentKind::WiredSubnet: return QStringLiteral("Wired Subnet");
    case SComponentKind::WirelessSubnet:
        return defaultSubnet ? QStringLiteral("Default Wireless Subnet") : QStringLiteral("Wireless Subnet");
    case SComponentKind::Link: return QStringLiteral("Link");
    case SComponentKind::AtmLink: return QStringLiteral("ATM Link");
    case SComponentKind::BgpLink: return QStringLiteral("BGPLink");
    case SComponentKind::SatelliteLink: return QStringLiteral("SatelliteLink");
    case SComponentKind::SubnetLink: return QStringLiteral("SubnetLink");
    case SComponentKind::WirelessSubnetLink: return QStringLiteral("WirelessSubnetLink");
    case SComponentKind::ScenarioLevel: return QStringLiteral("ScenarioLevel");
    case SComponentKind::Interface: return QStringLiteral("Interface");
    case SComponentKind::NodeGroup: return QStringLiteral("GroupLevel");
    case SComponentKind::WiredLink: return QStringLiteral("WiredLink");
    case SComponentKind::WirelessLink: return QStringLiteral("WirelessLink");
    case SComponentKind::MicrowaveLink: return QStringLiteral("MicrowaveLink");
    case SComponentKind::RuntimeAtmLink: return QStringLiteral("ATM Link");
    default: return {};
    }
}

QString SAbstractComponent::typeName() const
{
    return typeNameOf(m_type, isDefaultSubnetElement());
}

bool SAbstractComponent::isDeviceOrSubnet() const
{
    // Hierarchies, links, interfaces and other kinds not listed here give false.
    switch (m_type) {
    case SComponentKind::Device: case SComponentKind::Switch: case SComponentKind::AtmDevice:
    case SComponentKind::Satellite: case SComponentKind::WiredSubnet: case SComponentKind::WirelessSubnet:
        return true;
    default:
        return false;
    }
}

S3DVisualizerScenario *SAbstractComponent::owningScenario() const
{
    SHierarchy *h = m_hierarchy.data();
    return h ? h->scenario() : nullptr;
}

S3DVisualizerScenario *SAbstractComponent::lookupScenario() const
{
    // The host's current scenario is used only for an element without a hierarchy. If there is a
    // hierarchy, its answer stands even when it is null; owningScenario() has no such fallback.
    if (SHierarchy *h = m_hierarchy.data())
        return h->scenario();
    SVisualizerHost *host = SVisualizerHost::instance();
    return host ? host->currentScenario() : nullptr;
}

int SAbstractComponent::newComponentId(SComponentKind type) const
{
    S3DVisualizerScenario *scenario = owningScenario();
    if (!scenario)
        return 0;
    // The kinds draw from separate sources: nodes from one, subnets and plain links from a shared
    // one, special links from another. 0 means that no id was assigned, either for lack of a
    // hierarchy with a scenario or because the kind has no source.
    switch (type) {
    case SComponentKind::Device: case SComponentKind::Switch: case SComponentKind::AtmDevice:
    case SComponentKind::Satellite:
        return scenario->nextFreeNodeId();
    case SComponentKind::WiredSubnet: case SComponentKind::WirelessSubnet: case SComponentKind::Link:
        return scenario->nextSubnetOrLinkId();
    case SComponentKind::WeatherPattern:
        return scenario->nextWeatherId();
    case SComponentKind::AtmLink: case SComponentKind::SatelliteLink: case SComponentKind::SubnetLink:
    case SComponentKind::WirelessSubnetLink:
        return scenario->nextSpecialLinkId();
    default:
        return 0;
    }
}

void SAbstractComponent::assignNetworkOrderNumber()
{
    if (S3DVisualizerScenario *scenario = lookupScenario())
        m_networkOrderNumber = scenario->nextNetworkOrderNumber();
}

void SAbstractComponent::setDefaultName()
{
    SVisualizerHost *host = SVisualizerHost::instance();
    S3DVisualizerScenario *current = host ? host->currentScenario() : nullptr;
    const QString idText = QString::number(m_id);
    if (!current) {
        // Without a current scenario only a hierarchy with id 0 is named, as "Hierarchy0"; other
        // elements keep the name they have.
        if (m_type == SComponentKind::Hierarchy && m_id == 0)
            m_name = QStringLiteral("Hierarchy") + idText;
        return;
    }
    const bool paste = host->isPasteInProgress();
    const bool cut = host->isCutInProgress();

    auto nameByRule = [&](const QString &prefix, const QStringList &taken) {
        // A pasted element keeps its name unless it is taken, ignoring letter case: "East" with id
        // 7 becomes "Hierarchy7" if "east" exists. During a cut the name stays, and otherwise it
        // is replaced. The paste test comes first, so it wins if both flags are set.
        if (paste) {
            if (taken.contains(m_name, Qt::CaseInsensitive))
                m_name = prefix + idText;
        } else if (!cut) {
            m_name = prefix + idText;
        }
        if (m_name.isEmpty())
            m_name = prefix + idText;
    };

    switch (m_type) {
    case SComponentKind::Device: case SComponentKind::Switch: case SComponentKind::AtmDevice:
    case SComponentKind::Satellite: {
        // A paste names thousands of devices: the scenario's names are kept
        // as a set for the paste rather than listed again for each device.
        if (paste) {
            SVisualizerHost::PasteNames &known = host->pasteNames();
            const QList<SNode3D *> &nodes = current->nodes();
            // The set is started afresh for another scenario, or when the node list has become
            // shorter than the part already read, since the count would then point past its end.
            if (known.scenario != current || known.known > nodes.size()) {
                known = SVisualizerHost::PasteNames();
                known.scenario = current;
            }
            // Continues where the previous call stopped: with 3 nodes read and 5 present, only
            // those at 3 and 4 are added. Names are case-folded here and in the lookup below, so
            // the two must stay alike.
            for (; known.known < nodes.size(); ++known.known)
                if (static_cast<const SAbstractComponent *>(nodes.at(known.known)) != this)
                    known.names.insert(nodes.at(known.known)->name().toCaseFolded());
            if (known.names.contains(m_name.toCaseFolded()))
                m_name = QStringLiteral("host") + idText;
        } else if (!cut) {
            m_name = QStringLiteral("host") + idText;
        }
        if (m_name.isEmpty())
            m_name = QStringLiteral("host") + idText;
        break;
    }
    case SComponentKind::Hierarchy: {
        QStringList taken;
        // Collected only for a paste, the one case in which nameByRule looks at it. The element
        // itself is left out, or its own name would count as taken.
        if (paste)
            for (const QPointer<SHierarchy> &h : current->hierarchies())
                if (h && static_cast<SAbstractComponent *>(h.data()) != this)
                    taken.append(h->name());
        nameByRule(QStringLiteral("Hierarchy"), taken);
        break;
    }
    // Weather patterns, links and ports are renamed from their id unconditionally, even during a
    // paste or a cut.
    case SComponentKind::WeatherPattern:
        m_name = QStringLiteral("Weather") + idText;
        break;
    case SComponentKind::Link: case SComponentKind::AtmLink: case SComponentKind::SatelliteLink:
    case SComponentKind::SubnetLink: case SComponentKind::WirelessSubnetLink:
        m_name = QStringLiteral("Link") + idText;
        break;
    case SComponentKind::SwitchPort:
        m_name = QStringLiteral("Port") + idText;
        break;
    default:
        break;
    }
}

S3DVisualizerScenario *SAbstractComponent::scenarioToMarkModified() const
{
    if (SHierarchy *h = m_hierarchy.data())
        return h->scenario();
    // A hierarchy without a parent still knows its scenario, so it answers for itself. Other
    // elements outside a hierarchy give null, with no fallback to the host's current scenario.
    if (m_type == SComponentKind::Hierarchy)
        if (auto *self = qobject_cast<const SHierarchy *>(this))
            return self->scenario();
    return nullptr;
}
