// Random record commands over a small trace made from the input: the first
// bytes give the records' originating nodes and message numbers, the rest
// are steps (a row selection, a Mark box click, a command). After each step
// the table's rows are the file's shown records, the records hidden by Hide
// or by the filter are not shown, and each Mark box says marked or related.
#include "Manager/SMessageBox.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "PacketTracer/SRecordTableData.h"
#include "PacketTracer/SRecordTableWidget.h"

#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Flag = STraceFile::RecordFlag;

// The entry point turns the input into a trace on disk, loads it and drives a record table over
// it, and this check runs after every step. Both work on one shared current file: the check makes
// its own STraceFile yet sees the records the entry point loaded. The application is set up once
// per process, while the trace file is added and removed again within a run.
void fuzzTableCommandsCheck(SRecordTableWidget &table)
{
    STraceFile file;
    SRecordTableData *model = table.tableData();
    if (quint64(model->rowCount()) != file.visibleRecordCount())
        std::abort();
    for (quint64 r = 0; r < file.recordCount(); ++r) {
        const bool shown = file.isRecordVisible(r);
        if (shown && (file.hasFlag(Flag::HiddenByHide, r) || file.hasFlag(Flag::HiddenByFilter, r)))
            std::abort();
        // Going from record to row and back proves that no two shown records share a row. With the
        // equal counts above and the row loop below, the rows are exactly the shown records.
        if (shown && model->recordForRow(model->rowForRecord(r)) != r)
            std::abort();
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const quint64 record = model->recordForRow(quint64(row));
        if (!file.isRecordVisible(record))
            std::abort();
        const bool on = model->index(row, SRecordTableData::MarkColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        if (on != (file.isRecordMarked(record) || file.isRecordRelated(record)))
            std::abort();
    }
    // Only the upper bound is checked. In an empty table even row 0 is too high.
    if (table.currentRow() >= model->rowCount())
        std::abort();
}

} // namespace

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// Byte 0 gives the record count, one byte per record follows, then pairs of op and arg. With
// data[0] = 2 there are 3 records in bytes 1 to 3 and steps start at byte 4; an odd last byte is
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz_table_commands";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        // Qt reads the platform when the application is constructed, so this must come first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QApplication(argc, argv);
        setTraceDefinitionFolder(qEnvironmentVariable("KELIO_HOME", QStringLiteral(KELIO_SOURCE_DATA))
                                 + QStringLiteral("/gui/settings/"));
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        return a;
    }();
    Q_UNUSED(app)
    static QTemporaryDir dir;
    if (size < 2)
        return 0;
    // One to 24 records; node and message number each from 4 values, so
    // relations repeat.
    const size_t records = 1 + data[0] % 24;
    if (size < 1 + records)
        return 0;
    QByteArray text = "<?xml version=\"1.0\"?>\n<trace_file>\n<head><scenario>s</scenario></head>\n<body>\n"
                      "<protocol_map>1 cbr</protocol_map>\n";
    for (size_t i = 0; i < records; ++i) {
        const uint8_t b = data[1 + i];
        // Bits 0-1 are the node and bits 2-3 the message number: b = 14 gives node 2, message 3.
        // The upper four bits have no effect.
        text += "<rec><rechdr> 1 1 0." + QByteArray::number(qulonglong(i + 1)) + ' '
                + QByteArray::number(b & 3) + ' ' + QByteArray::number((b >> 2) & 3) + " 1 <action> 0 1</action>"
                  "</rechdr><recbody></recbody></rec>\n";
    }
    text += "</body>\n</trace_file>\n";
    const QString path = dir.filePath(QStringLiteral("input.trace"));
    {
        // The inner block closes the file, so its buffered bytes are on disk before load() reads
        // it.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(text);
    }
    STraceFile file;
    file.addFile();
    file.setCurrentIndex(file.fileCount() - 1);
    if (file.load(path)) {
        // Scoped to this block so that the widget is gone before the records are cleared below.
        SRecordTableWidget table;
        table.resize(800, 600);
        // The names are looked up at run time, so each must match an invokable method;
        // invokeMethod only returns false for one that does not. Reordering the list changes what
        // saved inputs do.
        static const char *const commands[] = {
            "moveNext", "movePrevious", "moveFirst", "moveLast", "moveNextPage", "movePreviousPage",
            "moveFirstMarked", "moveLastMarked", "moveNextMarked", "movePreviousMarked", "moveFirstRelated",
            "moveLastRelated", "moveNextRelated", "movePreviousRelated", "moveFindFirst", "moveFindNext",
            "toggleMark", "markAll", "unmarkAll", "markRelated", "unmarkRelated", "hideRecords", "showAll",
            "showMarked", "hideMarked", "filter"};
        constexpr size_t commandCount = sizeof commands / sizeof commands[0];
        for (size_t i = 1 + records; i + 1 < size; i += 2) {
            const uint8_t op = data[i];
            const uint8_t arg = data[i + 1];
            // Read anew for each step, since the step before may have hidden every row; the modulo
            // below needs a nonzero count.
            const int rows = table.rowCount();
            if (op % 4 == 0) {
                if (rows > 0)
                    table.gotoRow(uint(arg % rows));
            } else if (op % 4 == 1) {
                if (rows > 0) {
                    SRecordPageModel *page = table.pageModel();
                    // The page model counts rows from its own first row. With 10 rows, arg 133
                    // picks table row 3: page row 3 if the page starts at 0, but -2 if it starts
                    // at 5, and then the click is skipped.
                    const int row = arg % rows - page->firstRow();
                    if (row >= 0 && row < page->rowCount())
                        page->setData(page->index(row, SRecordTableData::MarkColumn),
                                      (arg & 0x80) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
                }
            } else if (op % 4 == 2 && (arg & 1)) {
                // Replaces the rules without running the filter or a search; later commands do
                // that. Arg 29 filters on node 2 and finds message 3, within the 0 to 3 range the
                // records use.
                file.currentFilter()->clear();
                file.currentFilter()->addRule(QStringLiteral("{Header}{Originating Node}"),
                                              new SNumericalSearchCondition(SNumericalSearchCondition::EqualTo),
                                              QString::number((arg >> 1) & 3));
                file.currentFinder()->clear();
                file.currentFinder()->addRule(QStringLiteral("{Header}{Message Sequence Number}"),
                                              new SNumericalSearchCondition(SNumericalSearchCondition::EqualTo),
                                              QString::number((arg >> 3) & 3));
            } else {
                // Taken for op % 4 == 3, and for 2 when arg is even. Arg 47 gives index 21 of 26,
                // hideRecords.
                QMetaObject::invokeMethod(&table, commands[arg % commandCount]);
            }
            fuzzTableCommandsCheck(table);
        }
    }
    // The shared file list outlives this object, so the entry is taken out even after a failed
    // load.
    if (file.hasRecords())
        file.clearCurrentFile();
    file.removeFile(file.currentIndex());
    return 0;
}
