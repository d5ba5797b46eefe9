// The recent-files list as read from the per-user folder: any junk in the
// file, and any path added to it or removed from it.
#include "Visualizer/App/SFileMenuEventHandler.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList lines = text.split(u'\n');
    const QString raw = lines.takeFirst();

    const QString added = SFileMenuEventHandler::normalisedRecentPath(raw);
    if (added.contains(u'\\') || QDir::isRelativePath(added))
        std::abort();
    if (SFileMenuEventHandler::normalisedRecentPath(added) != added)
        std::abort();

    const QStringList after = SFileMenuEventHandler::recentListWithAdded(lines, added);
    if (after.isEmpty() || after.size() > SFileMenuEventHandler::kMaxRecentFiles || after.first() != added)
        std::abort();
    // The older entries keep their order; only the added one's twins and
    // the overflow fall away.
    QStringList survivors;
    for (const QString &line : std::as_const(lines))
        if (line != added && survivors.size() < SFileMenuEventHandler::kMaxRecentFiles - 1)
            survivors << line;
    if (after.mid(1) != survivors)
        std::abort();

    const QStringList removed = SFileMenuEventHandler::recentListWithRemoved(after, added);
    if (removed != survivors)
        std::abort();
    return 0;
}
