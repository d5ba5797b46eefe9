#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"

#include <QPointer>

class SInterface;
class SLink3D;

// One fault entry of an interface or a positioned element; its fault
// parameters are its parameter list.
class SFaults : public SAbstractComponent
{
    Q_OBJECT
public:
    SFaults();
    // Copies the parameters; the copy belongs to no interface.
    SFaults(const SFaults &other);

    SInterface *interface() const { return m_interface.data(); }
    void setInterface(SInterface *interface) { m_interface = interface; }

private:
    QPointer<SInterface> m_interface;
};

// One background-traffic entry of a link, defined at an interface.
class SBackgroundTraffic : public SAbstractComponent
{
    Q_OBJECT
public:
    SBackgroundTraffic();
    // Copies the parameters; neither interface nor link is copied.
    SBackgroundTraffic(const SBackgroundTraffic &other);
    ~SBackgroundTraffic() override;

    SInterface *interface() const { return m_interface.data(); }
    void setInterface(SInterface *interface) { m_interface = interface; }
    SLink3D *link() const { return m_link.data(); }
    void setLink(SLink3D *link) { m_link = link; }

private:
    QPointer<SInterface> m_interface;
    QPointer<SLink3D> m_link;
};
