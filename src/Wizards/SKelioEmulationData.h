#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QString>
#include <QStringList>

// The advanced emulation settings of one scenario: one parameter entry per
// key, always index 0. Owned by the scenario root; never drawn.
class SKelioAdvancedEmulationData : public SAbstractComponent
{
public:
    SKelioAdvancedEmulationData() = default;
};

// The virtual node mappings of one scenario: emulated interface addresses
// paired, position by position, with operational host addresses.
class SKelioVirtualNodeData
{
public:
    void addMapping(const QString &emulatedAddress, const QString &hostAddress)
    {
        m_emulatedAddresses.append(emulatedAddress);
        m_hostAddresses.append(hostAddress);
    }
    void clear()
    {
        m_emulatedAddresses.clear();
        m_hostAddresses.clear();
    }
    int count() const { return int(m_emulatedAddresses.size()); }
    QString emulatedAddressAt(int i) const { return m_emulatedAddresses.value(i); }
    QString hostAddressAt(int i) const { return m_hostAddresses.value(i); }
    QString key() const { return m_key; }

private:
    QStringList m_emulatedAddresses;
    QStringList m_hostAddresses;
    QString m_key = QStringLiteral("KELIO-EXTERNAL-NODE");
};
