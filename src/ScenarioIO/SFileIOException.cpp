/*
 * Carries a message and a code for a failed file operation, and handle() turns the code into a
 * message box, a log line or both. It returns false for every code, including unlisted ones, which
 * are passed over silently.
 */
#include "ScenarioIO/SFileIOException.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"

SFileIOException::SFileIOException(const QString &message, int code)
    : m_message(message)
    , m_code(code)
    , m_what(message.toStdString())
{
}

bool SFileIOException::handle() const
{
    const QString title = QStringLiteral("Kelio");
    switch (m_code) {
    case CorruptFile:
    case CancelledByUser:
        // Both codes show the exception's own text in the box, while the log gets a fixed
        // roll-back line chosen by the code.
        SMessageBox::critical(BUFMainWindow::existingInstance(), title, m_message, SMessageBox::Ok);
        ConfigLog::warning(m_code == CorruptFile
                               ? QStringLiteral("Bad or Corrupt File, Rolling Back Loading....")
                               : QStringLiteral("Progress is aborted by user, Rolling Back Loaded File...."));
        break;
    case OutputWindow:
        ConfigLog::warning(m_message);
        break;
    case MessageBox:
        SMessageBox::warning(BUFMainWindow::existingInstance(), title, m_message, SMessageBox::Ok | SMessageBox::Cancel);
        break;
    default:
        break;
    }
    return false;
}
