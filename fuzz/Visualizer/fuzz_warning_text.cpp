// The escaping of warning texts: whatever comes in, the only tag that comes
// out (inside the wrapping) is "<br>".
#include "Visualizer/App/S3DGui.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString html = S3DGui::warningHtml(text);
    if (!html.startsWith(QLatin1String("<html>")) || !html.endsWith(QLatin1String("</html>")))
        std::abort();
    html = html.mid(6, html.size() - 13);
    html.remove(QLatin1String("<br>"));
    if (html.contains(u'<') || html.contains(u'>'))
        std::abort();
    return 0;
}
