#pragma once

#include <QHash>
#include <QString>

// The states of the simulator-defined filter switches by key: "page|button"
// for a button, "page|button|item" for an item of a button's menu. Drawn
// objects ask with a reference text; the answer is what a walk over the
// filter pages would give, found with at most three hash look-ups. The
// filter panel keeps one, and each scenario's record decoder a copy, so
// the reader thread answers alike without touching a widget.
class SDynamicFilterIndex
{
public:
    // A key seen for the first time with three or more parts makes its
    // button one with a menu.
    void setEnabled(const QString &key, bool on);
    // "never" and "never|..." false, "always" and "always|..." true (case
    // counts); a key set here answers its state; an item the button's menu
    // lacks, or a button or page never set, answers true; a reference naming
    // an item of a button without menu answers the button's state. A button
    // with a menu asked with two parts answers its own state.
    bool isEnabled(const QString &reference) const;
    // Forgets every key whose first part is the title.
    void removePage(const QString &title);
    void clear() { m_entries.clear(); }
    qsizetype size() const { return m_entries.size(); }
    bool operator==(const SDynamicFilterIndex &other) const;

private:
    struct Entry
    {
        bool on = true;
        // Items under this button: a button with any has a menu.
        int items = 0;
        bool operator==(const Entry &o) const { return on == o.on && items == o.items; }
    };
    // The entry of the reference's first characters, without a copy.
    const Entry *findPrefix(const QString &reference, qsizetype length) const;

    QHash<QString, Entry> m_entries;
};
