#pragma once

#include "Visualizer/Elements/SComponentKind.h"
#include "Visualizer/Elements/SModVariables.h"

#include <QPointer>

#include <memory>

class SHierarchy;

// Base of every scenario element: identity (type code, id, name), the key
// of its property dialog, its network protocol and the hierarchy holding it.
class SAbstractComponent : public SModVariables
{
    Q_OBJECT
    Q_PROPERTY(int ComponentId READ id)
    Q_PROPERTY(QString ComponentName READ name)
    Q_PROPERTY(QString ComponentType READ typeName)
    Q_PROPERTY(int NetworkOrderNumber READ networkOrderNumber)
public:
    explicit SAbstractComponent(QObject *parent = nullptr);
    // Copies the parameters, type, id, name, property type, protocol and
    // hierarchy; caption, kind label, order number and flags start afresh.
    SAbstractComponent(const SAbstractComponent &other);
    ~SAbstractComponent() override;

    virtual void setDefaultName();
    virtual void setNetworkProtocol(const QString &protocol);

    SComponentKind type() const { return m_type; }
    void setType(SComponentKind type) { m_type = type; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString networkProtocol() const { return m_networkProtocol; }
    QString propertyType() const { return m_propertyType; }
    void setPropertyType(const QString &key) { m_propertyType = key; }
    QString caption() const { return m_labels ? m_labels->caption : QString(); }
    void setCaption(const QString &caption);
    QString kindLabel() const { return m_labels ? m_labels->kindLabel : QString(); }
    void setKindLabel(const QString &label);
    int networkOrderNumber() const { return m_networkOrderNumber; }
    SHierarchy *hierarchy() const;
    void setHierarchy(SHierarchy *hierarchy);
    bool isDeactivated() const { return m_deactivated; }
    void setDeactivated(bool on) { m_deactivated = on; }
    bool commandFlag() const { return m_commandFlag; }
    void setCommandFlag(bool on) { m_commandFlag = on; }

    QString typeName() const;
    static QString typeNameOf(SComponentKind type, bool defaultSubnet = false);
    bool isDeviceOrSubnet() const;
    // The next id of a type from the owning hierarchy's scenario; 0 without.
    int newComponentId(SComponentKind type) const;
    void assignNetworkOrderNumber();

    // The owning hierarchy's scenario, or null.
    S3DVisualizerScenario *owningScenario() const;
    // The owning hierarchy's scenario; the current one only without a
    // hierarchy.
    S3DVisualizerScenario *lookupScenario() const;

protected:
    S3DVisualizerScenario *scenarioToMarkModified() const override;
    // Whether this element is the hidden default wireless subnet.
    virtual bool isDefaultSubnetElement() const { return false; }

private:
    // Texts most elements never have (links drawn by hand, interfaces):
    // kept apart and made when one is set, so that every element is that
    // much smaller.
    struct Labels
    {
        QString caption;
        QString kindLabel;
    };
    std::unique_ptr<Labels> m_labels;
    // The block, made when a text that is not null is to be kept in it.
    Labels *labelsToHold(const QString &text);
    QString m_name;
    QString m_propertyType = QStringLiteral("AbstractComponent");
    QString m_networkProtocol = QStringLiteral("IP");
    // What a link or address change reads of every element it reaches
    // (identity, hierarchy, index places) lies together at the end, next to
    // the derived classes' most used fields: one cold line per element
    // rather than one per field once scenarios outgrow the caches.
    // This element's position in its hierarchy's member index, -1 when not
    // listed there.
    friend class SHierarchy;
    qsizetype m_memberSlot = -1;
    // This element's entry in its scenario's type registry: the scenario's
    // registry serial (0 when not registered), the type code it is listed
    // under and its position there. Kept here rather than in a table keyed
    // by element, whose look-ups miss the cache once scenarios grow large.
    friend class S3DVisualizerScenario;
    quint64 m_registrySerial = 0;
    qsizetype m_registryPosition = -1;
    int m_registryType = 0;
    SComponentKind m_type = SComponentKind::Unset;
    int m_id = 0;
    int m_networkOrderNumber = 0;
    bool m_commandFlag = false;
    bool m_deactivated = false;
    QPointer<SHierarchy> m_hierarchy;
};
