#include "Visualizer/Elements/SAbstractComponent.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"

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

QString SAbstractComponent::typeNameOf(int type, bool defaultSubnet)
{
    switch (type) {
    case 0: return QStringLiteral("Default Device");
    case 1: return QStringLiteral("Switch");
    case 2: return QStringLiteral("ATM Device");
    case 3: return QStringLiteral("Satellite");
    case 4: return QStringLiteral("Hierarchy");
    case 5: return QStringLiteral("Wired Subnet");
    case 6: return defaultSubnet ? QStringLiteral("Default Wireless Subnet") : QStringLiteral("Wireless Subnet");
    case 13: return QStringLiteral("Link");
    case 14: return QStringLiteral("ATM Link");
    case 15: return QStringLiteral("BGPLink");
    case 16: return QStringLiteral("SatelliteLink");
    case 17: return QStringLiteral("SubnetLink");
    case 18: return QStringLiteral("WirelessSubnetLink");
    case 20: return QStringLiteral("ScenarioLevel");
    case 23: return QStringLiteral("Interface");
    case 34: return QStringLiteral("GroupLevel");
    case 36: return QStringLiteral("WiredLink");
    case 37: return QStringLiteral("WirelessLink");
    case 38: return QStringLiteral("MicrowaveLink");
    case 39: return QStringLiteral("ATM Link");
    default: return {};
    }
}

QString SAbstractComponent::typeName() const
{
    return typeNameOf(m_type, isDefaultSubnetElement());
}

bool SAbstractComponent::isDeviceOrSubnet() const
{
    switch (m_type) {
    case 0: case 1: case 2: case 3: case 5: case 6:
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
    if (SHierarchy *h = m_hierarchy.data())
        return h->scenario();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

int SAbstractComponent::newComponentId(int type) const
{
    S3DVisualizerScenario *scenario = owningScenario();
    if (!scenario)
        return 0;
    switch (type) {
    case 0: case 1: case 2: case 3:
        return scenario->nextFreeNodeId();
    case 5: case 6: case 13:
        return scenario->nextSubnetOrLinkId();
    case 7:
        return scenario->nextWeatherId();
    case 14: case 16: case 17: case 18:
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
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *current = app ? app->currentScenario() : nullptr;
    const QString idText = QString::number(m_id);
    if (!current) {
        if (m_type == 4 && m_id == 0)
            m_name = QStringLiteral("Hierarchy") + idText;
        return;
    }
    const bool paste = app->isPasteInProgress();
    const bool cut = app->isCutInProgress();

    auto nameByRule = [&](const QString &prefix, const QStringList &taken) {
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
    case 0: case 1: case 2: case 3: {
        QStringList taken;
        if (paste)
            for (SNode3D *node : current->nodes())
                if (static_cast<const SAbstractComponent *>(node) != this)
                    taken.append(node->name());
        nameByRule(QStringLiteral("host"), taken);
        break;
    }
    case 4: {
        QStringList taken;
        if (paste)
            for (const QPointer<SHierarchy> &h : current->hierarchies())
                if (h && static_cast<SAbstractComponent *>(h.data()) != this)
                    taken.append(h->name());
        nameByRule(QStringLiteral("Hierarchy"), taken);
        break;
    }
    case 7:
        m_name = QStringLiteral("Weather") + idText;
        break;
    case 13: case 14: case 16: case 17: case 18:
        m_name = QStringLiteral("Link") + idText;
        break;
    case 22:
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
    if (m_type == 4)
        if (auto *self = qobject_cast<const SHierarchy *>(this))
            return self->scenario();
    return nullptr;
}
