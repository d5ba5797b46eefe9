#pragma once

#include "Visualizer/Elements/SComponentKind.h"
#include "Visualizer/Scene/S3DObject.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

class QAction;
class QMenu;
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
    // layer: the protocol layer whose event colours the line takes; the
    // scene finds an object again by layer, end ids and link type.
    SLinkObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale, const QColor &color,
                bool visible, int kind, int resourceKind, int layer, SAbstractPoint *first, SAbstractPoint *second,
                int lineWidth, int stippleFactor, quint16 stipplePattern, uchar lineFlag, SComponentKind linkType);
    ~SLinkObject() override;

    // The object as a line, or null, read from the object's own first line.
    static SLinkObject *cast(S3DObject *object)
    {
        return object && object->isLinkObject() ? static_cast<SLinkObject *>(object) : nullptr;
    }
    static const SLinkObject *cast(const S3DObject *object)
    {
        return object && object->isLinkObject() ? static_cast<const SLinkObject *>(object) : nullptr;
    }

    // "Width n", "Factor n" or "Pattern n"; the text itself is not kept.
    bool setAttribute(const QString &text) override;

    // The ends given at construction, null once destroyed.
    SAbstractPoint *sourceNode() const;
    SAbstractPoint *destinationNode() const;
    int sourceId() const { return m_firstId; }
    int destinationId() const { return m_secondId; }
    int firstId() const { return m_firstId; }
    int secondId() const { return m_secondId; }
    int layer() const { return m_linkNumber; }
    int linkNumber() const { return m_linkNumber; }
    SComponentKind linkType() const { return m_linkType; }
    unsigned int width() const { return m_lineWidth; }
    int lineWidth() const { return int(m_lineWidth); }
    int stippleFactor() const { return m_stippleFactor; }
    quint16 stipplePattern() const { return m_stipplePattern; }
    void setStipplePattern(quint16 pattern) { m_stipplePattern = pattern; }
    uchar lineFlag() const { return m_lineFlag; }

    // The element that stands for each end in the given hierarchy: the end
    // itself when it lies there (or when the hierarchy display is off), else
    // the outermost enclosing hierarchy that lies there; null when the end
    // is not inside the hierarchy at all, and for the loose end of a line
    // being drawn.
    SAbstractPoint *sourceVisibleIn(SHierarchy *hierarchy) const;
    SAbstractPoint *destinationVisibleIn(SHierarchy *hierarchy) const;

    // The loose end of a line being drawn with the mouse.
    void setFreeEnd(const SVector3 &point) { m_point = point; }
    SVector3 freeEnd() const { return m_point; }
    void setHasFreeEnd(bool on) { m_rubberBand = on; }
    bool hasFreeEnd() const { return m_rubberBand; }
    void setPoint(const SVector3 &point) { m_point = point; }
    SVector3 point() const { return m_point; }
    void setRubberBand(bool on) { m_rubberBand = on; }
    bool isRubberBand() const { return m_rubberBand; }

    SLinkObjectGroup *group() const { return m_group; }

    static SAbstractPoint *visibleIn(SAbstractPoint *end, SHierarchy *hierarchy);
    // Both ends at once, as sourceVisibleIn and destinationVisibleIn give
    // them; the draw pass asks this of every link in every frame.
    void visibleEnds(SHierarchy *hierarchy, SAbstractPoint *&first, SAbstractPoint *&second) const;

private:
    // The group's alone: it names itself here on adding the object and
    // clears itself on letting it go, which keeps the plain pointer true.
    friend class SLinkObjectGroup;
    void setGroup(SLinkObjectGroup *group);

    SAbstractPoint *startElement(bool source) const;
    void startElements(SAbstractPoint *&source, SAbstractPoint *&destination) const;

    int m_linkNumber;
    QPointer<SAbstractPoint> m_first;
    QPointer<SAbstractPoint> m_second;
    SVector3 m_point;
    // Set only by a group's addLinkObject and cleared by the group when it
    // lets the object go or is destroyed, so it never names a dead group.
    SLinkObjectGroup *m_group = nullptr;
    int m_firstId;
    int m_secondId;
    unsigned int m_lineWidth;
    int m_stippleFactor;
    SComponentKind m_linkType;
    quint16 m_stipplePattern;
    uchar m_lineFlag;
    bool m_rubberBand = false;
};

// The link objects of one scene drawn between the same two shown ends: one
// of them is shown at a time, and the "Links and Applications" menu picks
// which. The group does not own its objects; the scene does.
class SLinkObjectGroup : public QObject
{
    Q_OBJECT
public:
    explicit SLinkObjectGroup(S3DScene *scene = nullptr, QObject *parent = nullptr);
    ~SLinkObjectGroup() override;

    void addLinkObject(SLinkObject *object);
    void removeLinkObject(SLinkObject *object);
    void setShownLink(SLinkObject *object);
    // After the display switches changed: keeps the shown object when its
    // kind is still shown, else shows the first object of a shown kind.
    void ensureShownKind();
    void updateShownLink() { ensureShownKind(); }
    int count() const { return int(m_links.size()); }
    QList<SLinkObject *> links() const;
    SLinkObject *shownLink() const { return m_shown.data(); }

    // A new menu owned by the caller. Its entries are the group's own
    // actions, made once per position and refreshed on every opening, so
    // opening the menu again and again never adds actions to the window or
    // to the mode's action list.
    QMenu *buildContextMenu();
    // Actions made so far for the menu (one per position ever listed).
    int menuActionCount() const { return int(m_actions.size()); }

    static bool isLinkTypeShown(const SLinkObject *object);
    static QString entryText(const SLinkObject *object);

    // The ends the scene filed the group under, in the scene's order. Kept
    // here because an end may have gone or moved by the time the group is
    // dropped; the pointers only name the entry and are never followed.
    using Key = QPair<SAbstractPoint *, SAbstractPoint *>;
    Key key() const { return m_key; }
    void setKey(Key key) { m_key = key; }

public slots:
    void slotActivateLink();

private:
    void repaintEnds(SLinkObject *object);

    QList<QPointer<SLinkObject>> m_links;
    QPointer<SLinkObject> m_shown;
    QPointer<S3DScene> m_scene;
    QList<QPointer<QAction>> m_actions;
    Key m_key;
};
