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
    void removeMapping(const QString &emulatedAddress)
    {
        const int i = indexOf(emulatedAddress);
        if (i < 0)
            return;
        m_emulatedAddresses.removeAt(i);
        m_hostAddresses.removeAt(i);
    }
    int indexOf(const QString &emulatedAddress) const { return int(m_emulatedAddresses.indexOf(emulatedAddress)); }
    bool contains(const QString &emulatedAddress) const { return indexOf(emulatedAddress) >= 0; }
    void setHostAddressAt(int i, const QString &hostAddress)
    {
        if (i >= 0 && i < m_hostAddresses.size())
            m_hostAddresses[i] = hostAddress;
    }
    // "[emulated] KELIO-EXTERNAL-NODE host", a line of the configuration file.
    QString configLineAt(int i) const
    {
        return QStringLiteral("[%1] %2 %3").arg(emulatedAddressAt(i), m_key, hostAddressAt(i));
    }
    // "KELIO-EXTERNAL-NODE action emulated host": 1 adds or changes, 0 removes.
    QString commandText(int action, const QString &emulatedAddress, const QString &hostAddress) const
    {
        return QStringLiteral("%1 %2 %3 %4").arg(m_key, QString::number(action), emulatedAddress, hostAddress);
    }
    QString commandTextAt(int i, int action) const
    {
        return commandText(action, emulatedAddressAt(i), hostAddressAt(i));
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
