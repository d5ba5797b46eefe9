#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QList>
#include <QPair>
#include <QPointer>

class QObject;

// Base of every element that joins two others: the links of every kind and
// the applications. The ends are guarded: a destroyed end reads as missing.
class SAbstractLink : public SAbstractComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Membership READ membershipText)
    Q_PROPERTY(QString SourceId READ sourceText)
    Q_PROPERTY(QString Destination READ destinationText)
public:
    SAbstractLink();
    SAbstractLink(SAbstractComponent *source, SAbstractComponent *destination);
    // Copies the component part only; the copy has no ends.
    SAbstractLink(const SAbstractLink &other);
    ~SAbstractLink() override;

    virtual void setSource(SAbstractComponent *element);
    virtual void setDestination(SAbstractComponent *element);

    SAbstractComponent *source() const { return m_source.data(); }
    SAbstractComponent *destination() const { return m_destination.data(); }
    int sourceId() const { return m_sourceId; }
    int destinationId() const { return m_destinationId; }
    int sourceEndNumber() const { return m_sourceEndNumber; }
    int destinationEndNumber() const { return m_destinationEndNumber; }
    // The type codes of the ends as they were set, Unset for none. A code is
    // fixed when its element is made, so a walk over thousands of links can
    // tell which ends to visit without touching every element at an end.
    SComponentKind sourceType() const { return m_sourceType; }
    SComponentKind destinationType() const { return m_destinationType; }
    // Both ends as source() and destination() give them.
    void currentEnds(SAbstractComponent *&source, SAbstractComponent *&destination) const;

    QString membershipText() const;
    QString sourceText() const;
    QString destinationText() const;
    // Own value, scenario level, catalogue default; empty when none.
    QString effectiveVariable(const QString &keyword) const;
    // What effectiveVariable gives without an own value: it depends only on
    // lookupScenario() and propertyType(), so a walk over many links may
    // keep it per pair.
    QString inheritedVariable(const QString &keyword) const;

    // The scene objects that draw the link, kept by the views; destroying
    // the link removes them from their scenes.
    struct Drawing
    {
        QPointer<QObject> scene;
        QPointer<QObject> object;
    };
    QList<Drawing> &drawing() { return m_drawing; }
    // Takes every drawing object out of its scene, repaints those scenes'
    // views and empties the record.
    void removeLinkObjects();

private:
    int m_sourceId = 0;
    int m_destinationId = 0;
    int m_sourceEndNumber = 0;
    int m_destinationEndNumber = 0;
    SComponentKind m_sourceType = SComponentKind::Unset;
    SComponentKind m_destinationType = SComponentKind::Unset;
    QPointer<SAbstractComponent> m_source;
    QPointer<SAbstractComponent> m_destination;
    QList<Drawing> m_drawing;
};
