#pragma once

#include "Visualizer/S3DObject.h"

#include <QList>
#include <QPointer>

class S3DScene;
class SAbstractPoint;
class SHierarchy;
class SLinkObjectGroup;

// The line of a link, or of an application drawn as a line, between two
// elements (resource kind 23, tag 0).
class SLinkObject : public S3DObject
{
    Q_OBJECT
public:
    SLinkObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale, const QColor &color,
                bool visible, int kind, int resourceKind, int linkNumber, SAbstractPoint *first,
                SAbstractPoint *second, int lineWidth, int stippleFactor, quint16 stipplePattern, uchar lineFlag,
                int linkType);
    ~SLinkObject() override;

    SAbstractPoint *sourceNode() const { return m_first.data(); }
    SAbstractPoint *destinationNode() const { return m_second.data(); }
    int firstId() const { return m_firstId; }
    int secondId() const { return m_secondId; }
    int linkNumber() const { return m_linkNumber; }
    int linkType() const { return m_linkType; }
    int lineWidth() const { return m_lineWidth; }
    int stippleFactor() const { return m_stippleFactor; }
    quint16 stipplePattern() const { return m_stipplePattern; }
    void setStipplePattern(quint16 pattern) { m_stipplePattern = pattern; }
    uchar lineFlag() const { return m_lineFlag; }

    // The element that stands for each end in the given hierarchy: the end
    // itself when it lies there (or when the hierarchy display is off), else
    // the nested hierarchy of the hierarchy that contains it.
    SAbstractPoint *sourceVisibleIn(SHierarchy *hierarchy) const;
    SAbstractPoint *destinationVisibleIn(SHierarchy *hierarchy) const;

    // The free end of a rubber-band line while a link is drawn.
    void setPoint(const SVector3 &point) { m_point = point; }
    SVector3 point() const { return m_point; }
    void setRubberBand(bool on) { m_rubberBand = on; }
    bool isRubberBand() const { return m_rubberBand; }

    SLinkObjectGroup *group() const { return m_group; }
    void setGroup(SLinkObjectGroup *group) { m_group = group; }

    static SAbstractPoint *visibleIn(SAbstractPoint *end, SHierarchy *hierarchy);

private:
    int m_linkNumber;
    QPointer<SAbstractPoint> m_first;
    QPointer<SAbstractPoint> m_second;
    int m_firstId;
    int m_secondId;
    int m_lineWidth;
    int m_stippleFactor;
    quint16 m_stipplePattern;
    uchar m_lineFlag;
    int m_linkType;
    SVector3 m_point;
    bool m_rubberBand = false;
    SLinkObjectGroup *m_group = nullptr;
};

// A record of (scene, link object) pairs. As a scene's group it holds the
// link objects drawn between the same two shown ends, one of which is the
// shown link; as a link's drawing record it lists every object drawing the
// link in every scene.
class SLinkObjectGroup
{
public:
    struct Entry
    {
        QPointer<S3DScene> scene;
        QPointer<SLinkObject> object;
    };

    explicit SLinkObjectGroup(S3DScene *scene = nullptr, QObject *owner = nullptr);
    ~SLinkObjectGroup();
    SLinkObjectGroup(const SLinkObjectGroup &) = delete;
    SLinkObjectGroup &operator=(const SLinkObjectGroup &) = delete;

    void appendEntry(S3DScene *scene, SLinkObject *object);
    int indexOfScene(S3DScene *scene) const;
    const QList<Entry> &entries() const { return m_entries; }
    void clear();

    void addLinkObject(SLinkObject *object);
    void removeLinkObject(SLinkObject *object);
    void updateShownLink();
    // Removes every object of the record from its scene and repaints those
    // scenes; the record is empty afterwards.
    void removeAll();
    int count() const { return int(m_entries.size()); }
    SLinkObject *shownLink() const { return m_shown.data(); }

    QObject *owner() const { return m_owner.data(); }
    int number() const { return m_number; }
    void setNumber(int n) { m_number = n; }

    static bool isLinkTypeShown(const SLinkObject *object);

private:
    QPointer<QObject> m_owner;
    int m_number = 0;
    QList<Entry> m_entries;
    QPointer<S3DScene> m_scene;
    QPointer<SLinkObject> m_shown;
};
