// File names and paths from users and command lines: the save-name cleaning,
// the suffix dispatch and the batch mirror path on arbitrary text.
#include "Visualizer/App/SVisualizerApp.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {
bool isKept(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u' ' || c == u'.' || c == u'-';
}

// Letter case of ASCII letters only: other scripts may change length when
// their case changes, which would move the suffix.
QString asciiUpper(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return upper;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString cleaned = SVisualizerApp::cleanScenarioFileName(text);
    if (cleaned.size() != text.size())
        std::abort();
    for (const QChar c : cleaned) {
        if (!isKept(c))
            std::abort();
    }
    // Never a folder separator, never "." or "..", and stable.
    if (cleaned.contains(u'/') || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        std::abort();
    if (SVisualizerApp::cleanScenarioFileName(cleaned) != cleaned)
        std::abort();

    const SVisualizerApp::FileKind kind = SVisualizerApp::fileKindOf(text);
    if (SVisualizerApp::fileKindOf(asciiUpper(text)) != kind)
        std::abort();

    const QString mirror = SVisualizerApp::batchMirrorPath(text);
    const qsizetype at = text.indexOf(QLatin1String("/scenarios"));
    if (at < 0) {
        if (mirror != text)
            std::abort();
    } else if (mirror.size() != text.size() + 21 || !mirror.startsWith(text.left(at))
               || mirror.mid(at, 21) != QLatin1String("/scenarios_After_Save") || mirror.mid(at + 21) != text.mid(at)) {
        std::abort();
    }
    return 0;
}
