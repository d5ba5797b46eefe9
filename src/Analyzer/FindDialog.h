#pragma once

#include <QDialog>
#include <QStandardItemModel>

#include <memory>

class QStatusBar;
class QTextEdit;
namespace Ui {
class FindDialog;
}

// The find dialog's history of search texts. The combo box completes a typed
// text only from entries of the same letter case.
class CaseSensitiveModel : public QStandardItemModel
{
    Q_OBJECT
public:
    CaseSensitiveModel(int rows, int columns, QObject *parent = nullptr);

    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;
};

// Searches the text of one pane, forwards or backwards. Not modal: the pane
// stays usable, and the dialog keeps its options and history between uses.
class FindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FindDialog(QTextEdit *pane);
    ~FindDialog() override;

    QStatusBar *statusBar() const { return m_statusBar; }

public slots:
    void reset();
    void findButtonClicked();
    void doFind(bool forward);
    void statusMessage(const QString &text);

private:
    QTextEdit *m_pane;
    std::unique_ptr<Ui::FindDialog> m_form;
    QStatusBar *m_statusBar;
    QString m_lastText;
    bool m_foundOnce = false;
};
