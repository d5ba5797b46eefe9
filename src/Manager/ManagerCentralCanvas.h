#pragma once

#include <QDataStream>
#include <QFile>
#include <QWidget>

// The start page: the logo animation on a black area. Every paint shows the
// next frame of the logo stream; a 30 ms timer asks for the paints and winds
// the stream back once it has been played through.
class ManagerCentralCanvas : public QWidget
{
    Q_OBJECT
public:
    // Plays "BorvaleLogo.iga" of the manager's icon folder.
    explicit ManagerCentralCanvas(QWidget *parent);
    // Plays the stream at logoPath.
    ManagerCentralCanvas(QWidget *parent, const QString &logoPath);
    ~ManagerCentralCanvas() override;

    // The stream's default file: the installation's manager icon folder.
    static QString defaultLogoPath();
    // Where the frame goes on an area of this size: centred as if the frame
    // measured 380 x 120, whatever its real size.
    static QPoint frameOrigin(const QSize &area);

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The animation runs while the page can be seen: a hidden start page
    // (another mode in front) would wake the program 33 times a second.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QFile logoFile;
    QDataStream logoStream;
    int m_timerId = 0;
};
