/*
 * Records messages sent to ConfigLog for as long as an object lives. The constructor swaps in a
 * sink that appends to the entry list, and the destructor puts the former sink back. The queries
 * read that one list in logging order, sorted by the error flag where asked. Captures may nest if
 * the inner one dies first.
 */
#pragma once

#include "ConfigFileParser/ConfigLog.h"

#include <QList>
#include <QString>
#include <QStringList>

// Collects what the parsing core logs while it exists.
class LogCapture
{
public:
    struct Entry
    {
        QString text;
        bool isError;
    };

    LogCapture()
    {
        // The sink holds this object's address, so a copied capture would leave the sink filling
        // the first list; copying is therefore deleted.
        m_previous = ConfigLog::setSink([this](const QString &text, bool isError) {
            m_entries.append({text, isError});
        });
    }
    ~LogCapture() { ConfigLog::setSink(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QList<Entry> &entries() const { return m_entries; }
    QStringList texts() const
    {
        QStringList out;
        for (const Entry &e : m_entries)
            out << e.text;
        return out;
    }
    QStringList errors() const
    {
        QStringList out;
        for (const Entry &e : m_entries) {
            if (e.isError)
                out << e.text;
        }
        return out;
    }
    QStringList warnings() const
    {
        QStringList out;
        for (const Entry &e : m_entries) {
            if (!e.isError)
                out << e.text;
        }
        return out;
    }
    bool contains(const QString &text) const { return texts().contains(text); }
    bool containsPart(const QString &part) const
    {
        for (const Entry &e : m_entries) {
            if (e.text.contains(part))
                return true;
        }
        return false;
    }
    void clear() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
    ConfigLog::Sink m_previous;
};
