// Random bytes as the favourite folders file: reading it, removing one of its
// lines and adding a folder keep every other line as it was, whatever the
// bytes (NUL, CR, very long lines).

#include "Manager/SCustomDirectoryView.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const QStringList lines = SFavoriteFolders::parse(data);
    // Remove the line the input's first byte picks, or a name that is not
    // there at all.
    const QString removed = lines.isEmpty() ? QStringLiteral("/none") : lines.at((size ? bytes[0] : 0) % lines.size());
    QStringList expected = lines;
    expected.removeAll(removed);
    if (SFavoriteFolders::parse(SFavoriteFolders::withoutFolder(data, removed)) != expected)
        std::abort();
    const QString added = QStringLiteral("/added/folder \u00fc");
    if (SFavoriteFolders::parse(SFavoriteFolders::withFolder(data, added)) != lines + QStringList{added})
        std::abort();
    return 0;
}
