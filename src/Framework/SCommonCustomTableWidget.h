#pragma once

#include <QTableWidget>

// A row-selecting table whose context menu offers "Remove Selected" and
// "Remove All"; the owner decides what removing means for its rows.
class SCommonCustomTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit SCommonCustomTableWidget(QWidget *parent = nullptr);
    ~SCommonCustomTableWidget() override;

    // The menu the next context-menu request shows; built fresh each time.
    QMenu *createRemoveMenu(QWidget *parent);

signals:
    void signalRemoveSelected();
    void signalRemoveAll();

public slots:
    void slotRemoveSelected();
    void slotRemoveAll();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};
