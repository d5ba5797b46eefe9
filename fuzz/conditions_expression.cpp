// Fuzzed word lists and ranges through the CONDITIONS checker.
#include "ScenarioIO/SFileIOHandler.h"

#include <QString>
#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The int8_t cast makes bytes from 0x80 up negative, so 0xFF becomes -1. The bounds may thus
    // be negative, reversed or past the last word.
    const int first = int(int8_t(data[0]));
    const int last = int(int8_t(data[1]));
    QStringList words = QString::fromLatin1(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2))
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int used = 0;
    bool error = false;
    QString message;
    SFileIOHandler::checkConditionsExpression(words, first, last, used, error, message);
    // Using every word is legal, so used may equal the list size but not pass it.
    if (used < 0 || used > words.size())
        __builtin_trap();
    return 0;
}
