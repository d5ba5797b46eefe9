/*
 * Sets up an ATM device on top of the general node: it turns the node's default interface into an
 * ATM one and sorts its links into plain and other. Whether it is an end system is read from a
 * variable on each call, so a changed parameter takes effect at once.
 */
#include "Visualizer/Elements/SATM.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"

SATM::SATM(int id, SHierarchy *hierarchy)
    : SNode3D(id, hierarchy)
{
    setType(SComponentKind::AtmDevice);
    setPropertyType(QStringLiteral("ATM"));
    // Unlike the renaming in the copy constructor, this also stores the name as a variable of the
    // interface.
    makeAtmInterface();
    const QString home = qEnvironmentVariable("KELIO_HOME");
    setModelPath(home + QStringLiteral("/gui/icons/3Dmodels/atm.3ds"));
    setIconPath(home + QStringLiteral("/gui/icons/3Dvisualizer/icons/atm.png"));
    // The ATM interface is not one of the scenario's plain interfaces.
    if (S3DVisualizerScenario *scenario = owningScenario())
        if (QPointer<SInterface> interface = defaultInterface())
            scenario->unregisterComponent(interface.data());
}

SATM::SATM(const SATM &other)
    : SNode3D(other)
{
    setType(other.type());
    if (QPointer<SInterface> interface = defaultInterface()) {
        // Built from the copy's own interface id, so an interface with id 5 is called
        // ATMInterface5.
        interface->setName(QStringLiteral("ATMInterface") + QString::number(interface->id()));
        interface->setPropertyType(QStringLiteral("ATMInterface"));
    }
}

void SATM::makeAtmInterface()
{
    QPointer<SInterface> interface = defaultInterface();
    if (!interface)
        return;
    const QString interfaceName = QStringLiteral("ATMInterface") + QString::number(interface->id());
    interface->setName(interfaceName);
    interface->setPropertyType(QStringLiteral("ATMInterface"));
    interface->setVariable(new SModVariableEntry(QStringLiteral("INTERFACE-NAME"), interfaceName, 0));
}

bool SATM::hasPlainLink() const
{
    return isEndSystem() && plainLinkCount() > 0;
}

int SATM::plainLinkCount() const
{
    int count = 0;
    for (const SLink3D *link : links())
        if (link->type() == SComponentKind::Link)
            ++count;
    return count;
}

int SATM::otherLinkCount() const
{
    // The complement of the plain links: 5 links with 2 plain ones give 3.
    return int(links().size()) - plainLinkCount();
}

bool SATM::isEndSystem() const
{
    QString value;
    // The comparison is case-sensitive, so "Yes" does not count, and neither does a failed lookup.
    return getVariable(QStringLiteral("ATM-END-SYSTEM"), 0, value) && value == QLatin1String("YES");
}
