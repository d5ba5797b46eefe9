#pragma once

#include "Visualizer/Elements/SAbstractLink.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class SAbstractPoint;

// An application (a traffic source of the scenario's application file): it
// joins the node that runs it (SOURCE) with the node it talks to
// (DESTINATION). Its property type is the application keyword.
class SApplicationLink : public SAbstractLink
{
    Q_OBJECT
    Q_PROPERTY(QString StartTime READ startTimeText)
    Q_PROPERTY(QString EndTime READ endTimeText)
    Q_PROPERTY(QString ApplicationName READ typeText)
public:
    // Either point may be null; the kind text marks dynamic-address
    // applications ("Dynamic Address Applications" from the palette,
    // "DEST_TYPE_DYNAMIC_ADDRESS" from the loader).
    SApplicationLink(SAbstractPoint *source, SAbstractPoint *destination, const QString &destinationKind);
    // Copies the parameters, the three flags and the label; no ends.
    SApplicationLink(const SApplicationLink &other);
    ~SApplicationLink() override;

    // The name shown on the line and in the links menu.
    QString applicationName() const { return name(); }
    // What kind of application this is: its name, or its keyword while it
    // has none (a loaded application, or one whose dialog has no title).
    QString typeText() const { return name().isEmpty() ? propertyType() : name(); }

    void setSource(SAbstractComponent *element) override;
    void setDestination(SAbstractComponent *element) override;
    void setVariable(SModVariableEntry *entry) override;

    QString startTimeText() const;
    QString endTimeText() const;
    // END-TIME = START-TIME + CALL-DURATION, in START-TIME's unit.
    void updateEndTime();

    bool isMulticast() const { return m_multicast; }
    bool isLoopback() const { return m_loopback; }
    bool isDynamicAddress() const { return m_dynamicAddress; }
    QString label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }

private:
    void listAt(SAbstractPoint *point);
    QString destinationValue(SAbstractComponent *destination) const;
    // A deleted web server leaves the server lists of the web clients:
    // only the entries that name it go, ranges and other names stay.
    void removeServerFromClients();
    struct ServerNames
    {
        int id = 0;
        QStringList addresses;
        QStringList hosts;
        bool names(const QString &token) const;
    };
    ServerNames serverNames() const;
    // The list without the server's entries, joined by single blanks; the
    // list itself when it names the server nowhere.
    static QString serverListWithout(const QString &list, const ServerNames &server);

    bool m_multicast = false;
    bool m_loopback = false;
    bool m_dynamicAddress = false;
    QString m_label;
    // Every point whose application list holds this application.
    QList<QPointer<SAbstractPoint>> m_listedAt;
};
