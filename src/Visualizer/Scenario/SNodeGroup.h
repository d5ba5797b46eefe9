#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

// A node group: a numbered, named set of device ids. The scenario's group
// list owns its groups.
class SNodeGroup : public QObject
{
    Q_OBJECT
public:
    SNodeGroup() = default;

    int id() const { return m_id; }
    // Stores the id; an unnamed group is then named "Group<id>".
    void setId(int id);
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // A copy of the member set.
    QSet<int> members() const { return m_members; }
    // Replaces the member set as given, without touching the devices.
    void setMemberSet(const QSet<int> &members) { m_members = members; }
    // The members as formatMemberList writes them.
    QString memberListText() const { return formatMemberList(m_members); }
    // Ascending ids, ", " between, runs of three or more as "a thru b".
    static QString formatMemberList(const QSet<int> &ids);

    // ---- settings and member lists read from a scenario file ----
    // Group-mobility settings by keyword, as read.
    void setSetting(const QString &keyword, const QString &value) { m_settings.insert(keyword, value); }
    QString setting(const QString &keyword) const { return m_settings.value(keyword); }
    const QMap<QString, QString> &settings() const { return m_settings; }
    // Reads a member list (ids separated by non-word characters, "a thru b"
    // ranges of at most 100,000 ids) and replaces or extends the members.
    void setMembers(const QString &text, bool replace);

private:
    int m_id = 0;
    QString m_name;
    QSet<int> m_members;
    QMap<QString, QString> m_settings;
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
