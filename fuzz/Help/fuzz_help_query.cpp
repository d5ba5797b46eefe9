// Any text through the help viewer's keyword split, query escaping and
// query splitting: words are never empty, only phrases hold blanks, and ten
// times the text takes at most about fifteen times as long.
#include "Help/BHCAdvancedHelpDialog.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace {
QStringList queryOf(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    const QString keyword = colon > 0 ? text.left(colon) : text;
    return BHCAdvancedHelpDialog::splitQuery(BHCAdvancedHelpDialog::escapeQuery(keyword));
}

qint64 timed(const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    const QStringList words = queryOf(text);
    const qint64 elapsed = timer.nsecsElapsed();
    for (const QString &word : words) {
        if (word.isEmpty())
            __builtin_trap();
        // A phrase keeps its two quotes; every other word has none, and no
        // blank.
        const bool phrase = word.size() >= 2 && word.startsWith(u'"') && word.endsWith(u'"')
                            && word.count(u'"') == 2;
        static const QRegularExpression blank(QStringLiteral("\\s"));
        if (!phrase && (word.contains(u'"') || word.contains(blank)))
            __builtin_trap();
    }
    return elapsed;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // The keyword is what a split gives; ":" inside is escaped, not split again.
    const qint64 once = timed(text);
    if (text.size() < 256)
        return 0;
    const qint64 tenfold = timed(text.repeated(10));
    // Only a clear quadratic blow-up counts, not the noise of short runs.
    if (tenfold > 15 * once && tenfold > 50'000'000)
        __builtin_trap();
    return 0;
}
