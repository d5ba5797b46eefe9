#pragma once

#include <QTextBrowser>
#include <QUrl>

class QHelpEngineCore;

// The page view of the help viewer: every page, image and style sheet of
// the collection comes from the help engine, never from the network;
// addresses of other kinds open with the desktop's program.
class BHCHelpViewer : public QTextBrowser
{
    Q_OBJECT
public:
    explicit BHCHelpViewer(QHelpEngineCore *engine, QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;

    // The first address the viewer was given.
    QUrl homeUrl() const { return m_homeUrl; }
    void setHomeUrl(const QUrl &url) { m_homeUrl = url; }
    // The text size multiplier that Ctrl with the wheel changes; never below
    // 0.5.
    qreal textSizeMultiplier() const { return m_textSizeMultiplier; }

    static bool isHelpScheme(const QUrl &url);

signals:
    // A page has been set; false when it could not be.
    void loadFinished(bool ok);

public slots:
    void home() override;
    void backward() override;

protected:
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void applyTextSize();

    QHelpEngineCore *m_helpEngine;
    QUrl m_homeUrl;
    qreal m_textSizeMultiplier = 1.0;
    qreal m_basePointSize = 0.0;
};
