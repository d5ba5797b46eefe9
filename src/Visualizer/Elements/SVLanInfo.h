#pragma once

#include <QString>

class SSwitch3D;

// One VLAN of a switch: the ports that are members of it and those of them
// that send its frames untagged. Sets are texts such as "{1,2,5}"; reading
// a set puts it into its canonical form first.
class SVLanInfo
{
public:
    SVLanInfo() = default;

    QString memberSet();
    QString untaggedMemberSet();
    void setMemberSet(const QString &set) { m_memberSet = set; }
    void setUntaggedMemberSet(const QString &set) { m_untaggedMemberSet = set; }

    SSwitch3D *owner() const { return m_owner; }
    void setOwner(SSwitch3D *owner) { m_owner = owner; }

    // The canonical text of a set for this record's owner: markup and
    // braces removed, parts split at commas (else blanks), with an owner
    // only the identifiers of its ports kept.
    QString normalizeSet(const QString &set) const;

private:
    QString m_memberSet = QStringLiteral("{}");
    QString m_untaggedMemberSet = QStringLiteral("{}");
    SSwitch3D *m_owner = nullptr;
};
