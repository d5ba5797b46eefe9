#pragma once

class QString;

// Where record decoding writes its parse log, without knowing who shows it.
class SDataInstanceLogConsumer
{
public:
    virtual ~SDataInstanceLogConsumer();

    virtual void appendMessage(const QString &text) = 0;
    virtual void clearMessages() = 0;
    virtual void moveCursorToTop() = 0;
    // Takes back the most recently appended message.
    virtual void undoLastMessage() = 0;
    virtual bool errorsReported() const = 0;
    virtual void setErrorsReported(bool reported) = 0;

    // The consumer decoding writes to now; none before a log pane exists.
    static SDataInstanceLogConsumer *current();
    static void setCurrent(SDataInstanceLogConsumer *consumer);
};
