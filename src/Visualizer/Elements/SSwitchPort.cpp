/*
 * Stores a switch port's number as a text variable that each read parses again, and keeps the link
 * that ends there.
 */
#include "Visualizer/Elements/SSwitchPort.h"

#include "Visualizer/Elements/SLink3D.h"

SSwitchPort::SSwitchPort()
{
    setType(SComponentKind::SwitchPort);
    setPropertyType(QStringLiteral("SwitchPort"));
}

void SSwitchPort::setLink(SLink3D *link)
{
    m_link = link;
}

void SSwitchPort::setPortIdentifier(qint32 number)
{
    addVariable(QStringLiteral("SWITCH-PORT-IDENTIFIER"), QString::number(number));
}

// Missing or non-numeric text gives 0, which stays distinct from the numbers addPort assigns,
// since those start at 1.
int SSwitchPort::portIdentifier() const
{
    QString value;
    if (!getVariable(QStringLiteral("SWITCH-PORT-IDENTIFIER"), 0, value))
        return 0;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}
