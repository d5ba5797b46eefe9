/*
 * Keeps the two ends of a link as pointers with matching ids and turns them into display text. The
 * setters change pointer and id together; destinationText falls back on the link's variables,
 * which effectiveVariable looks up in the link, then the scenario, then the property registry.
 */
#include "Visualizer/SAbstractLink.h"

#include "PropertyDialog/SPropertyDialogRegistry.h"
#include "PropertyDialog/SVariable.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SConfigGlobal.h"

SAbstractLink::SAbstractLink() = default;

SAbstractLink::SAbstractLink(SAbstractComponent *source, SAbstractComponent *destination)
{
    // A null end is skipped, leaving its members at their initial values. The qualified calls
    // spell out that no derived override runs during construction.
    if (source)
        SAbstractLink::setSource(source);
    if (destination)
        SAbstractLink::setDestination(destination);
}

SAbstractLink::SAbstractLink(const SAbstractLink &other)
    : SAbstractComponent(other)
{
}

SAbstractLink::~SAbstractLink()
{
    // The scene objects are the views' to remove; without a scene there is
    // nothing drawn.
    m_drawing.clear();
}

void SAbstractLink::setSource(SAbstractComponent *element)
{
    m_source = element;
    m_sourceId = element ? element->id() : 0;
}

void SAbstractLink::setDestination(SAbstractComponent *element)
{
    m_destination = element;
    m_destinationId = element ? element->id() : 0;
}

QString SAbstractLink::membershipText() const
{
    // Uses the cached ids: ends 3 and 7 give {3, 7}, and an end set to null shows as 0.
    return QStringLiteral("{%1, %2}").arg(m_sourceId).arg(m_destinationId);
}

QString SAbstractLink::sourceText() const
{
    if (!m_source)
        return {};
    return QStringLiteral("%1").arg(m_source->id());
}

QString SAbstractLink::destinationText() const
{
    if (m_destination)
        return QStringLiteral("%1").arg(m_destination->id());
    // Without a destination component, a multicast group wins over a URL.
    QString text = effectiveVariable(QStringLiteral("MULTICAST-GROUP-ADDRESS"));
    if (!text.isEmpty())
        return text;
    text = effectiveVariable(QStringLiteral("DESTINATION-URL"));
    if (!text.isEmpty())
        return text;
    return QStringLiteral("N/A");
}

QString SAbstractLink::effectiveVariable(const QString &keyword) const
{
    QString value;
    if (getVariable(keyword, 0, value))
        return value;
    if (S3DVisualizerScenario *scenario = lookupScenario())
        if (scenario->configGlobal()->getVariable(keyword, 0, value))
            return value;
    // The registry's default comes last, so a value set in the link or the scenario overrides it.
    const QList<SVariable *> *variables = SPropertyDialogRegistry::instance()->getVariables(propertyType(), keyword);
    if (variables && !variables->isEmpty())
        return variables->first()->attribute(QStringLiteral("default"));
    return {};
}
