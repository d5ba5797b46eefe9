#include "Framework/BUFUrlOpener.h"

#include <QDesktopServices>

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
