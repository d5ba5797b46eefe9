/*
 * Splits typed text into one part per tree level and joins an index's ancestors back into such
 * text; a null separator leaves both jobs to QCompleter.
 */
#include "CodeView/SCVTreeModelCompleter.h"

SCVTreeModelCompleter::SCVTreeModelCompleter(QObject *parent)
    : QCompleter(parent)
{
}

QStringList SCVTreeModelCompleter::splitPath(const QString &path) const
{
    if (m_separator.isNull())
        return QCompleter::splitPath(path);
    // Empty parts are kept so that "KEY " gives "KEY" and "", and the empty part matches the
    // children of KEY.
    return path.split(m_separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString SCVTreeModelCompleter::pathFromIndex(const QModelIndex &index) const
{
    if (m_separator.isNull())
        return QCompleter::pathFromIndex(index);
    QStringList parts;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        parts.prepend(i.data(completionRole()).toString());
    return parts.join(m_separator);
}
