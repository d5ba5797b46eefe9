#include "Manager/ManagerCentralCanvas.h"

#include "Manager/LogoStream.h"
#include "Manager/StartUp.h"

#include <QImage>
#include <QPainter>
#include <QTimerEvent>

ManagerCentralCanvas::ManagerCentralCanvas(QWidget *parent)
    : ManagerCentralCanvas(parent, defaultLogoPath())
{
}

ManagerCentralCanvas::ManagerCentralCanvas(QWidget *parent, const QString &logoPath)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CentralCanvas"));
    logoFile.setFileName(logoPath);
    // A missing or unreadable stream leaves the page black; nothing to say.
    if (logoFile.open(QIODevice::ReadOnly))
        logoStream.setDevice(&logoFile);
    logoStream.setVersion(kLogoStreamVersion);
    m_timerId = startTimer(30);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    setMinimumSize(200, 500);
}

ManagerCentralCanvas::~ManagerCentralCanvas()
{
    logoStream.setDevice(nullptr);
    logoFile.close();
}

QString ManagerCentralCanvas::defaultLogoPath()
{
    // The manager's icon folder, as the framework forms it for every mode.
    return kelioHome() + QLatin1String("/gui/icons/ManagerApplication/BorvaleLogo.iga");
}

QPoint ManagerCentralCanvas::frameOrigin(const QSize &area)
{
    return QPoint(static_cast<int>((area.width() - kLogoFrameWidth) * 0.5),
                  static_cast<int>((area.height() - kLogoFrameHeight) * 0.5));
}

void ManagerCentralCanvas::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // A damaged record ends the pass as the end of the file does; left as
    // it is, the stream would refuse every later read and stay black.
    if (logoStream.device() && (logoStream.atEnd() || logoStream.status() != QDataStream::Ok)) {
        logoFile.seek(0);
        logoStream.resetStatus();
        // Later passes start with the second frame.
        QImage dropped;
        logoStream >> dropped;
    }
    update();
}

void ManagerCentralCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_timerId)
        m_timerId = startTimer(30);
}

void ManagerCentralCanvas::hideEvent(QHideEvent *event)
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    QWidget::hideEvent(event);
}

void ManagerCentralCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter;
    if (!painter.begin(this))
        return;
    // Every paint consumes a frame, whatever caused it.
    QImage frame;
    if (logoStream.device() && logoStream.status() == QDataStream::Ok)
        logoStream >> frame;
    // The black area and the frame straight onto the widget: the same
    // picture as composing them in an image first, without the copies.
    painter.fillRect(rect(), Qt::black);
    if (!frame.isNull())
        painter.drawImage(frameOrigin(size()), frame);
}
