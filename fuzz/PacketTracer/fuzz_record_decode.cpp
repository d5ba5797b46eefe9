// Any record text decoded with the installation's definitions, logging on.
#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"
#include "PacketTracer/Readers/SRecordReader.h"
#include "PacketTracer/Readers/STraceDefinitions.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

// Keeps the decoder's log in memory, so that the logging paths run without any widget.
class Sink : public SDataInstanceLogConsumer
{
public:
    QStringList lines;
    bool errors = false;
    void appendMessage(const QString &text) override
    {
        // The cap bounds the memory one record can take; later messages are dropped.
        if (lines.size() < 10000)
            lines.append(text);
    }
    void clearMessages() override { lines.clear(); }
    void moveCursorToTop() override {}
    void undoLastMessage() override
    {
        // An undo may arrive with nothing logged, and removeLast() needs a non-empty list.
        if (!lines.isEmpty())
            lines.removeLast();
    }
    bool errorsReported() const override { return errors; }
    void setErrorsReported(bool reported) override { errors = reported; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static because setCurrent() is given its address just once, while records are decoded on
    // every later run.
    static Sink sink;
    static bool once = [] {
        // The fallback applies only when KELIO_HOME is unset; a variable set to empty gives
        // "/gui/settings/".
        setTraceDefinitionFolder(qEnvironmentVariable("KELIO_HOME", QStringLiteral(KELIO_SOURCE_DATA)) + QStringLiteral("/gui/settings/"));
        SDataInstanceLogConsumer::setCurrent(&sink);
        return true;
    }();
    Q_UNUSED(once)
    sink.lines.clear();
    SRecordReader reader;
    reader.readRecord(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)), true);
    return 0;
}
