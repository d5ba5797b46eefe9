#include "ScenarioIO/SFileIOException.h"

SFileIOException::SFileIOException(const QString &message, int code)
    : m_message(message)
    , m_code(code)
    , m_what(message.toStdString())
{
}
