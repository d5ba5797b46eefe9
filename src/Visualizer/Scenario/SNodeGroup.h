#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

class S3DVisualizerScenario;

// A node group: a numbered, named set of device ids that share a group
// placement. The scenario's group list owns its groups.
class SNodeGroup : public QObject
{
    Q_OBJECT
public:
    // A group of that scenario (the current one when none is given). The
    // scenario's terrain constraint corners become pending settings.
    explicit SNodeGroup(S3DVisualizerScenario *scenario = nullptr);

    int id() const { return m_id; }
    // Stores the id; an unnamed group is then named "Group<id>".
    void setId(int id);
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // The group's own scenario; the current one only while it has none.
    S3DVisualizerScenario *scenario() const;
    void setScenario(S3DVisualizerScenario *scenario);

    // A copy of the member set.
    QSet<int> members() const { return m_members; }
    // Replaces the member set as given, without touching the devices.
    void setMemberSet(const QSet<int> &members) { m_members = members; }
    // The members as formatMemberList writes them.
    QString memberListText() const { return formatMemberList(m_members); }
    // Ascending ids, ", " between, runs of three or more as "a thru b".
    static QString formatMemberList(const QSet<int> &ids);
    // The ids of a member-list text: positive numbers, "thru" joining the
    // previous id to the next one. A range wider than the scenario loader
    // allows adds nothing and is logged with the group's name.
    static QSet<int> parseMemberList(const QString &text, const QString &groupName = QString());

    // Parses the text; keepAsIs makes it the member set untouched (a file
    // being read), otherwise setMembers places the devices.
    void setMemberListText(const QString &text, bool keepAsIs);
    void setMembersFromText(const QString &text) { setMemberListText(text, false); }
    // Replaces the members and writes the group placement into the member
    // devices; devices that leave go back to placement from file.
    void setMembers(const QSet<int> &ids);
    // setMembers with the current members: drops ids without a device.
    void reapplyMembers();

    // ---- pending group-level settings ----
    // Applied to the members by applySettings, in keyword order.
    void setSetting(const QString &keyword, const QString &value) { m_settings.insert(keyword, value); }
    QString setting(const QString &keyword) const { return m_settings.value(keyword); }
    const QMap<QString, QString> &settings() const { return m_settings; }
    // Every pending setting into every member device found; then none.
    void applySettings();
    // The file is read, but the settings stay pending and reach no member.
    void keepSettingsPending() { m_awaitingSettings = false; }

    // ---- area ----
    // Writes the members' bounds into every member device as the group area.
    void refreshArea();
    // The members' bounds in scenario coordinates, with a margin; false and
    // unchanged results without a scenario.
    bool groupArea(double &x, double &y, double &width, double &height) const;
    bool memberBounds(double &x, double &y, double &width, double &height) const
    {
        return groupArea(x, y, width, height);
    }
    // The two terrain constraint corners of the scenario's coordinate
    // system, as (keyword, "(a, b)") pairs; false and unchanged without one.
    bool constraintCorners(QPair<QString, QString> &first, QPair<QString, QString> &second) const;
    // How group texts write a number: exact, shortest.
    static QString pairText(double a, double b);

private:
    struct AreaBounds;
    // Devices of the previous members that are members no more go back to
    // placement from file.
    void releaseLeavers(S3DVisualizerScenario *scenario, const QSet<int> &previous);

    int m_id = 0;
    QString m_name;
    QSet<int> m_members;
    QMap<QString, QString> m_settings;
    QPointer<S3DVisualizerScenario> m_scenario;
    // Set while the members read from a file still wait for the file's
    // settings: the file's area then wins over one computed meanwhile.
    bool m_awaitingSettings = false;
};

// The scenario's list of node groups in order of creation; deletes its
// groups with it.
class SNodeGroupList : public QList<SNodeGroup *>
{
public:
    SNodeGroupList() = default;
    SNodeGroupList(const SNodeGroupList &) = delete;
    SNodeGroupList &operator=(const SNodeGroupList &) = delete;
    ~SNodeGroupList();
};
