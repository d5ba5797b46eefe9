/*
 * Keeps buttons and menu items side by side in one hash and counts the items per button, which is
 * how isEnabled tells a plain button from one with a menu. setEnabled raises the count only when
 * an item's key first appears.
 */
#include "Visualizer/Monitoring/SDynamicFilterIndex.h"

namespace {

// The word must end the text or be followed by a separator: "never|x" matches, "nevermore" does
// not.
bool isFixedForm(const QString &reference, QLatin1String word)
{
    return reference.startsWith(word)
           && (reference.size() == word.size() || reference.at(word.size()) == QLatin1Char('|'));
}

} // namespace

void SDynamicFilterIndex::setEnabled(const QString &key, bool on)
{
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        it->on = on;
        return;
    }
    m_entries.insert(key, Entry{on, 0});
    const qsizetype first = key.indexOf(QLatin1Char('|'));
    const qsizetype second = first < 0 ? -1 : key.indexOf(QLatin1Char('|'), first + 1);
    // operator[] creates the button, switched on, if its item came first; setting the button later
    // changes only its state and keeps the count.
    if (second >= 0)
        ++m_entries[key.left(second)].items;
}

const SDynamicFilterIndex::Entry *SDynamicFilterIndex::findPrefix(const QString &reference, qsizetype length) const
{
    // A raw view of the characters: the look-up makes no copy of them.
    const QString prefix = QString::fromRawData(reference.constData(), length);
    const auto it = m_entries.constFind(prefix);
    return it == m_entries.cend() ? nullptr : &*it;
}

bool SDynamicFilterIndex::isEnabled(const QString &reference) const
{
    if (isFixedForm(reference, QLatin1String("never")))
        return false;
    if (isFixedForm(reference, QLatin1String("always")))
        return true;
    const auto exact = m_entries.constFind(reference);
    if (exact != m_entries.cend())
        return exact->on;
    const qsizetype first = reference.indexOf(QLatin1Char('|'));
    if (first < 0)
        return true;
    const qsizetype second = reference.indexOf(QLatin1Char('|'), first + 1);
    if (second < 0)
        return true;
    // Parts after the third belong to the item's key only.
    const qsizetype third = reference.indexOf(QLatin1Char('|'), second + 1);
    if (third >= 0) {
        if (const Entry *item = findPrefix(reference, third))
            return item->on;
    }
    const Entry *button = findPrefix(reference, second);
    if (!button || button->items > 0)
        return true;
    return button->on;
}

void SDynamicFilterIndex::removePage(const QString &title)
{
    // The separator keeps title "Cam" from also removing the keys of "Camera".
    const QString prefix = title + QLatin1Char('|');
    m_entries.removeIf([&prefix](const QHash<QString, Entry>::iterator &it) { return it.key().startsWith(prefix); });
}

bool SDynamicFilterIndex::operator==(const SDynamicFilterIndex &other) const
{
    return m_entries == other.m_entries;
}
