#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SVector3.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVarLengthArray>

#include <list>
#include <memory>
#include <utility>

class SAbstractLink;
class SFaults;
class SInterface;
class SLink3D;
class SSubnetAddress;

// How many of a point's links count each network. Most points are on one
// or two networks, so the counts sit in the point itself, where the link
// that changes them has just been; a table of their own cost every point
// an allocation and a cache miss once a scenario outgrows the caches. A
// point on many networks (a router in a star) counts them in a table.
class SNetworkLinkCounts
{
public:
    int value(const SSubnetAddress *network) const;
    qsizetype size() const { return m_many.isEmpty() ? m_few.size() : m_many.size(); }
    bool isEmpty() const { return size() == 0; }
    // Adds delta to the network's count; a count that falls to 0 or below
    // goes, and an absent network is only entered by a positive delta.
    void add(SSubnetAddress *network, int delta);
    // Calls f with each network counted, in no particular order.
    template<typename F>
    void forEachNetwork(F f) const
    {
        if (m_many.isEmpty()) {
            for (const auto &entry : m_few)
                f(entry.first);
            return;
        }
        for (auto it = m_many.cbegin(); it != m_many.cend(); ++it)
            f(it.key());
    }

private:
    static constexpr qsizetype kFew = 8;
    QVarLengthArray<std::pair<SSubnetAddress *, int>, 2> m_few;
    // Used instead of m_few once more networks than kFew are counted.
    QHash<SSubnetAddress *, int> m_many;
};

// Base of every element that sits at a point of a canvas. It keeps the
// display position (the owning hierarchy's coordinates) and the scenario
// position and converts between them lazily; every live positioned element
// is listed in one process-wide registry.
class SAbstractPoint : public SAbstractComponent
{
    Q_OBJECT
    Q_PROPERTY(QString DeviceType READ deviceTypeText)
public:
    // Which position is the authority.
    enum CacheState { BothAgree = 0, DisplaySetLast = 1, ScenarioSetLast = 2 };

    SAbstractPoint();
    SAbstractPoint(const SAbstractPoint &other);
    ~SAbstractPoint() override;

    // The device model the element was built from while it still carries
    // that model's parameters, else the kind's type name.
    QString deviceTypeText() const;

    virtual QPointer<SInterface> defaultInterface();
    virtual void setDefaultInterface(SInterface *interface);
    virtual void updateInterfaces();
    virtual void setDisplayPosition(double x, double y, double z);
    virtual void moveBy(double dx, double dy, double dz);
    virtual SVector3 displayPosition();
    virtual void setPosition(double x, double y, double z);

    SVector3 storedDisplayPosition() const { return m_displayPosition; }
    void setDisplayPositionOnGround(double x, double y, double z);
    SVector3 absolutePosition();
    int cacheState() const { return m_cacheState; }
    bool canChangeAltitude() const;
    void resetDisplayAltitude() { m_displayPosition.z = m_baseAltitude; }
    double baseAltitude() const { return m_baseAltitude; }
    void setBaseAltitude(double altitude) { m_baseAltitude = altitude; }

    QString iconPath() const { return m_iconPath; }
    void setIconPath(const QString &path) { m_iconPath = path; }
    QString modelPath() const { return m_modelPath; }
    void setModelPath(const QString &path) { m_modelPath = path; }
    QString modelAndIconText() const;
    double scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(double factor) { m_scaleFactor = factor; }

    // The networks this element's links are on (each link counted on the
    // network it names while that network lists it), kept by the links.
    const SNetworkLinkCounts &networkLinks() const { return m_networkLinks; }
    void countNetworkLink(SSubnetAddress *network, int delta);
    QList<SLink3D *> &links() { return m_links; }
    const QList<SLink3D *> &links() const { return m_links; }
    QList<SAbstractLink *> &applicationLinks() { return m_applicationLinks; }
    const QList<SFaults *> &faults() const { return m_faults; }
    const QList<SFaults *> &tempFaults() const { return m_tempFaults; }

    // Own value, waypoint owner, scenario level, the ground-node rule, the
    // catalogue default; empty when nothing gives one.
    QString effectiveVariable(const QString &keyword) const;
    void collectInterfaces(QList<SInterface *> &out);

    void addFault(SFaults *fault);
    void removeFault(SFaults *fault);
    void copyFaultsToTemp();
    void restoreFaultsFromTemp();
    void clearTempFaults();

    // Every live positioned element, in order of construction.
    static QList<SAbstractPoint *> allPoints();

    // The views place application icons in rows beside their node: the
    // 0-based row of an attached application among those with an icon
    // (multicast, loopback or star), -1 when it is not attached here.
    int applicationIconIndex(const SAbstractLink *application) const;
    int applicationIconCount() const;

public slots:
    virtual void slotCheckForRouterModel();

protected:
    // Sets the cache state without touching the positions (used by
    // overrides that keep their own position rules).
    void setCacheState(int state) { m_cacheState = state; }
    void setStoredDisplayPosition(const SVector3 &p) { m_displayPosition = p; }
    void setStoredScenarioPosition(const SVector3 &p) { m_scenarioPosition = p; }
    SVector3 storedScenarioPosition() const { return m_scenarioPosition; }

private:
    void registerPoint();
    void unregisterPoint();

    QList<SAbstractLink *> m_applicationLinks;
    QList<SFaults *> m_faults;
    QList<SFaults *> m_tempFaults;
    SVector3 m_displayPosition;
    QString m_iconPath;
    QString m_modelPath;
    double m_scaleFactor = 1.0;
    double m_baseAltitude = 0.0;
    SVector3 m_scenarioPosition;
    int m_cacheState = DisplaySetLast;
    // Links of the live-element registry, kept in the element itself so
    // that joining and leaving it allocate nothing.
    SAbstractPoint *m_previousPoint = nullptr;
    SAbstractPoint *m_nextPoint = nullptr;
    // Last, next to a device's default interface: a new link reads and
    // writes these of a device made long before.
    QList<SLink3D *> m_links;
    SNetworkLinkCounts m_networkLinks;
};
