#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QPointer>

class SLink3D;

// One port of a switch: the link it serves and its SWITCH-PORT-IDENTIFIER.
class SSwitchPort : public SAbstractComponent
{
    Q_OBJECT
public:
    SSwitchPort();

    SLink3D *link() const { return m_link.data(); }
    void setLink(SLink3D *link);
    void setPortIdentifier(qint32 number);
    // 0 when the identifier is absent or no number.
    int portIdentifier() const;

private:
    QPointer<SLink3D> m_link;
};
