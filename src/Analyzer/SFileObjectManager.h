#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QListWidget;
class QListWidgetItem;
class SToolWidget;

// Ties each row of the analysed-file list to its entry's tool widget.
class SFileObjectManager : public QObject
{
    Q_OBJECT
public:
    static SFileObjectManager *instance();
    // Deletes the single instance (the analyzer does so when it ends).
    static void destroyInstance();

    void setListWidget(QListWidget *list) { m_listWidget = list; }
    QListWidget *listWidget() const { return m_listWidget; }
    // Registers a row's tool widget when both are given.
    void add(QListWidgetItem *item, SToolWidget *toolWidget);
    // The tool widget of a row; null when there is none.
    SToolWidget *toolWidgetAt(int row) const;
    int count() const { return int(m_map.size()); }

signals:
    void deleteFileInfo(int row);
    void closeGraphTabs(SToolWidget *toolWidget);

public slots:
    void slotRemoveFileInfo(QListWidgetItem *item);

private:
    SFileObjectManager() = default;
    ~SFileObjectManager() override;

    QHash<QListWidgetItem *, SToolWidget *> m_map;
    QPointer<QListWidget> m_listWidget;
};
