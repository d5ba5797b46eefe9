#pragma once

#include <QObject>
#include <QString>

// A scenario's display switches and run-control state.
class SGuiStates : public QObject
{
    Q_OBJECT
public:
    SGuiStates();
    ~SGuiStates() override;

    // 1 in the design mode; other values while a run is animated.
    int guiMode() const { return m_guiMode; }
    void setGuiMode(int mode) { m_guiMode = mode; }
    int animationState() const { return m_animationState; }
    void setAnimationState(int state) { m_animationState = state; }
    int runState() const { return m_runState; }
    void setRunState(int state) { m_runState = state; }

    bool showIpAddresses() const { return m_showIpAddresses; }
    void setShowIpAddresses(bool on) { m_showIpAddresses = on; }
    bool showInterfaceNames() const { return m_showInterfaceNames; }
    void setShowInterfaceNames(bool on) { m_showInterfaceNames = on; }

    QString currentToolsetItem() const { return m_currentToolsetItem; }
    void setCurrentToolsetItem(const QString &item) { m_currentToolsetItem = item; }
    QString currentToolsetItemDetail() const { return m_currentToolsetItemDetail; }
    // An empty text clears the detail flag but keeps the previous text.
    void setCurrentToolsetItemDetail(const QString &detail);
    bool hasToolsetItemDetail() const { return m_hasToolsetItemDetail; }

private:
    int m_guiMode = 1;
    int m_runState = 1;
    int m_animationState = 2;
    bool m_showIpAddresses = false;
    bool m_showInterfaceNames = false;
    bool m_hasToolsetItemDetail = false;
    QString m_currentToolsetItem = QStringLiteral("Select");
    QString m_currentToolsetItemDetail;
};
