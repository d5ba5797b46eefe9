#pragma once

#include <QString>

#include <exception>
#include <string>

// The file layer's exception: a message and what to do with it.
class SFileIOException : public std::exception
{
public:
    enum Code {
        CorruptFile = 0,     // the partial load is rolled back
        CancelledByUser = 1, // the partial load is rolled back
        Silent = 2,
        OutputWindow = 3,
        MessageBox = 4
    };

    SFileIOException(const QString &message, int code);

    // Reports the exception by its code (0 and 1: critical box and an error
    // log line; 3: error log; 4: warning box; others: nothing) and returns
    // false, so a catcher can return it as the load's result.
    bool handle() const;

    QString message() const { return m_message; }
    int code() const { return m_code; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    int m_code;
    std::string m_what;
};
