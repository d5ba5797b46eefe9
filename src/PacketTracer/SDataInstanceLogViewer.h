#pragma once

#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"

#include <QSyntaxHighlighter>
#include <QWidget>

#include <memory>

class QTextEdit;
class QToolButton;

// Colours the parse log: group openings, closings, failures and skips.
class SDataInstanceLogViewerHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit SDataInstanceLogViewerHighlighter(QTextEdit *parent);

protected:
    void highlightBlock(const QString &text) override;
};

// The parse log pane of the selected record, with a "Save Log" button.
class SDataInstanceLogViewer : public QWidget, public SDataInstanceLogConsumer
{
    Q_OBJECT
public:
    explicit SDataInstanceLogViewer(QWidget *parent = nullptr, const char *name = nullptr);
    ~SDataInstanceLogViewer() override;

    QSize sizeHint() const override;

    void appendMessage(const QString &text) override;
    void clearMessages() override;
    void moveCursorToTop() override;
    void undoLastMessage() override;
    bool errorsReported() const override;
    void setErrorsReported(bool reported) override;

    QTextEdit *textPane() const;
    QToolButton *saveButton() const;
    // Writes the log to the file (UTF-8, one message a line, no final line
    // feed); a failure names path and reason and leaves an existing file intact.
    bool saveLogTo(const QString &path, QString *error = nullptr);

    // The embedded 22 by 22 save icon.
    static QPixmap saveIcon();

public slots:
    void slotSaveLog();
    void slotClear();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
