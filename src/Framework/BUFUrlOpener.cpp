/*
 * Passes a URL to a replaceable handler or, when none is set, to the desktop, and words the
 * message for a failed open. The handler is one process-wide value, so a replacement serves every
 * caller until setOpener() runs again.
 */
#include "Framework/BUFUrlOpener.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {
BUFUrlOpener::Opener &currentOpener()
{
    static BUFUrlOpener::Opener opener;
    return opener;
}
} // namespace

bool BUFUrlOpener::open(const QUrl &url)
{
    if (currentOpener())
        return currentOpener()(url);
    return QDesktopServices::openUrl(url);
}

void BUFUrlOpener::setOpener(Opener opener)
{
    currentOpener() = std::move(opener);
}

QString BUFUrlOpener::failureReason(const QUrl &url)
{
    // The desktop fails only when it has no program for the kind at all.
    QString kind;
    if (!url.isLocalFile()) {
        kind = QStringLiteral("web pages");
    } else {
        const QFileInfo file(url.toLocalFile());
        const QString suffix = file.suffix().toLower();
        // The folder test comes before the suffix tests, so a directory named "notes.txt" gives
        // "folders"; a file "a.tar.GZ" gives "".gz" files".
        if (file.isDir())
            kind = QStringLiteral("folders");
        else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
            kind = QStringLiteral("HTML documents");
        else if (suffix == QLatin1String("pdf"))
            kind = QStringLiteral("PDF documents");
        else if (suffix == QLatin1String("txt"))
            kind = QStringLiteral("text files");
        else if (suffix.isEmpty())
            kind = QStringLiteral("such files");
        else
            kind = QStringLiteral("\".%1\" files").arg(suffix);
    }
    return QStringLiteral("No program to open %1 is installed.").arg(kind);
}
