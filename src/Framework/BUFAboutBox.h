#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// The framework's about box: the product title, the framework and every
// registered mode with its version, and an OK button.
class BUFAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit BUFAboutBox(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    QTreeWidget *applicationList() const { return m_list; }

public slots:
    // Appends a row after the last one; rows keep the order they came in.
    virtual void addApplication(const QString &name, const QString &version);

protected:
    void changeEvent(QEvent *event) override;

private:
    void languageChange();

    QLabel *m_appName;
    QLabel *m_info;
    QTreeWidget *m_list;
    QPushButton *m_ok;
};
