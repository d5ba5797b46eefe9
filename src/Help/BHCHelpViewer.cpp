#include "Help/BHCHelpViewer.h"

#include "Framework/BUFUrlOpener.h"

#include <QHelpEngineCore>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr qreal kZoomStep = 0.5;
constexpr qreal kSmallestZoom = 0.5;
} // namespace

BHCHelpViewer::BHCHelpViewer(QHelpEngineCore *engine, QWidget *parent)
    : QTextBrowser(parent)
    , m_helpEngine(engine)
{
    // Links are followed here, so help addresses stay inside the collection
    // and the others go to the desktop.
    setOpenLinks(true);
    setOpenExternalLinks(false);
    m_basePointSize = font().pointSizeF();
}

bool BHCHelpViewer::isHelpScheme(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("qthelp") || scheme == QLatin1String("about");
}

QVariant BHCHelpViewer::loadResource(int type, const QUrl &name)
{
    QUrl url = name;
    if (url.isRelative()) {
        const QUrl base = source().isValid() ? source() : document()->baseUrl();
        url = base.resolved(name);
    }
    if (isHelpScheme(url)) {
        // Whatever the file, its bytes; an address the collection lacks
        // shows as an empty page.
        return m_helpEngine ? m_helpEngine->fileData(url) : QByteArray();
    }
    return QTextBrowser::loadResource(type, name);
}

void BHCHelpViewer::doSetSource(const QUrl &name, QTextDocument::ResourceType type)
{
    QUrl url = name;
    if (url.isRelative() && source().isValid())
        url = source().resolved(name);
    if (!url.isEmpty() && !isHelpScheme(url) && !url.isRelative()) {
        BUFUrlOpener::open(url);
        return;
    }
    if (!m_homeUrl.isValid())
        m_homeUrl = url;
    QTextBrowser::doSetSource(url, type);
    emit loadFinished(true);
}

void BHCHelpViewer::home()
{
    if (m_homeUrl.isValid())
        setSource(m_homeUrl);
}

void BHCHelpViewer::backward()
{
    QTextBrowser::backward();
}

void BHCHelpViewer::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QTextBrowser::wheelEvent(event);
        return;
    }
    // Away from the user shrinks the text, towards the user enlarges it; the
    // multiplier never reaches zero, where the text would vanish.
    const int delta = event->angleDelta().y();
    if (delta > 0)
        m_textSizeMultiplier = std::max(kSmallestZoom, m_textSizeMultiplier - kZoomStep);
    else if (delta < 0)
        m_textSizeMultiplier += kZoomStep;
    applyTextSize();
    event->accept();
}

void BHCHelpViewer::applyTextSize()
{
    if (m_basePointSize <= 0)
        return;
    QFont scaled = font();
    scaled.setPointSizeF(m_basePointSize * m_textSizeMultiplier);
    setFont(scaled);
}
