#pragma once

#include <QList>
#include <QString>

// The tree of the simulator's dynamic objects during a run; a root level
// with an empty name until the run reports objects.
class SDHierarchy
{
public:
    explicit SDHierarchy(int kind = 2);
    int kind() const { return m_kind; }
    QString rootName() const { return m_rootName; }

private:
    int m_kind;
    QString m_rootName;
};
