// Any bytes as a trace file opened beside a good one: load, record checks,
// the record table's first page and a row selection. A bad file must end with
// its message and leave the other open file as it was.
#include "Manager/SMessageBox.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "PacketTracer/SRecordTableData.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char fuzzTraceOpenGoodFile[] =
    "<?xml version=\"1.0\"?>\n<trace_file>\n<head><scenario>s</scenario><version>5.1</version>"
    "<comments>c</comments></head>\n<body>\n<protocol_map>17 udp</protocol_map>\n"
    "<rec><rechdr> 1 17 0.000001 2 3 17 <action> 0 1</action></rechdr><recbody><udp> 1024 1024 532 0</udp></recbody></rec>\n"
    "<rec><rechdr> 2 17 0.000002 2 4 17 <action> 1 1</action></rechdr><recbody><udp> 1024 1024 532 0</udp></recbody></rec>\n"
    "</body>\n</trace_file>\n";

QString fuzzTraceOpenWrite(const QTemporaryDir &dir, const QString &name, const char *data, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(data, size);
    return path;
}

} // namespace

// The font library keeps a cache for the life of the process; it is no leak
// of ours, and the leak check at exit would report it for every run.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_trace_open";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QApplication(argc, argv);
        setTraceDefinitionFolder(qEnvironmentVariable("KELIO_HOME", QStringLiteral(KELIO_SOURCE_DATA))
                                 + QStringLiteral("/gui/settings/"));
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        return a;
    }();
    Q_UNUSED(app)
    static QTemporaryDir dir;
    static quint64 goodRecords = 0;
    static bool goodLoaded = [] {
        STraceFile file;
        file.addFile();
        file.setCurrentIndex(0);
        const QString path = fuzzTraceOpenWrite(dir, QStringLiteral("good.trace"), fuzzTraceOpenGoodFile,
                                                qint64(sizeof fuzzTraceOpenGoodFile - 1));
        const bool ok = file.load(path);
        goodRecords = file.recordCount();
        return ok;
    }();
    if (!goodLoaded)
        std::abort();

    const QString path = fuzzTraceOpenWrite(dir, QStringLiteral("input.trace"), reinterpret_cast<const char *>(data),
                                            qint64(size));
    STraceFile file;
    file.addFile();
    file.setCurrentIndex(file.fileCount() - 1);
    const bool loaded = file.load(path);
    if (!loaded && file.lastError().isEmpty())
        std::abort(); // a failed load must say why
    if (loaded && SPacketTracerApp::instance()->validateRecords(nullptr)) {
        SRecordTableData table;
        const int rows = qMin(table.rowCount(), 40);
        const int columns = table.columnCount();
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                table.data(table.index(row, column));
                table.toolTip(quint64(row), column);
            }
        }
        for (int column = 0; column < columns; ++column)
            table.headerData(column, Qt::Horizontal);
        if (rows > 0) {
            table.setCurrentRow(uint(size % uint(rows)));
            file.currentRecordData();
            file.currentRecordHeaders();
            file.currentProtocolHeaders();
        }
    }
    if (file.hasRecords())
        file.clearCurrentFile();
    file.removeFile(file.currentIndex());
    file.setCurrentIndex(0);
    if (file.fileCount() != 1 || file.recordCount() != goodRecords)
        std::abort(); // the other open file changed
    return 0;
}
