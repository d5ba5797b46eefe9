// Export as delimited text and images, printing, the recent-file list and
// the user manual tab of the analyzer.
#include "Analyzer/SAnalyzerApp.h"

#include "Analyzer/SAnalyzerWidgets.h"
#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SGraphView.h"
#include "Analyzer/SMetricTree.h"
#include "Analyzer/SStatFileData.h"
#include "Analyzer/STextBrowser.h"
#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"

#include <QAction>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QSet>
#include <QTextStream>
#include <QToolBox>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Title shared by the message boxes raised in these functions; it is Latin-1 text and goes through
// QString::fromLatin1() at each use.
const char kTitle[] = "Kelio";

// Six significant digits, the shorter of fixed and exponent notation,
// whatever the user's locale.
QString number(double value)
{
    // Trailing zeros go and larger values switch to an exponent: 2.50 gives "2.5" and 1234567
    // gives "1.23457e+06", so an exported value can carry fewer digits than the one in memory.
    return QString::number(value, 'g', 6);
}

// Changes the written name alone. buildExportTable() still hands the raw key to the legend
// builder, because the segment ids are derived from the keys.
QString seriesName(const QString &key)
{
    return key == QLatin1String("[-1]") ? QStringLiteral("[no interface]") : key;
}

// The folder a chooser starts in: the remembered one while it can take a
// file, else the home folder.
QString startFolder(const QString &folder)
{
    // An empty folder, as before the first export, is not a directory and so also falls back to
    // the home folder.
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() ? folder : QDir::homePath();
}

// Cuts at the last slash: "/data/run/a.txt" gives "/data/run". A bare name gives an empty string,
// which startFolder() later turns into the home folder.
QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The recent-file list as stored: non-empty lines, in order.
bool readRecentList(const QString &path, QStringList *lines)
{
    QFile file(path);
    // A missing file counts as an empty list and a success. False is kept for a file that exists
    // but cannot be read, so that callers stop there and do not replace a list they have not seen.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    // The writer ends each line with a newline, so "a\nb\n" splits into "a", "b" and an empty
    // piece; the test below drops that last piece as well as blank lines.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            lines->append(line);
    }
    return true;
}

// Replaces the list whole, or not at all.
bool writeRecentList(const QString &path, const QStringList &lines)
{
    // The bytes are put together first so that the write can be checked against one known size.
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    BUFSaveFile file(path);
    // The order is the guarantee: a failed open or a short write ends the chain before commit(),
    // so an incomplete list is never committed.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// ---------------------------------------------------------------------------
// Delimited text

int SAnalyzerApp::entryIndexOf(const SGraphData *graph) const
{
    // Gives -1 for a null graph or one without a tool widget. The table writers read a negative
    // index as the current entry.
    const SToolWidget *toolWidget = graph ? graph->toolWidget() : nullptr;
    return toolWidget ? toolWidget->fileIndex() : -1;
}

// Works in three stages: settle which graph or protocol is meant, ask for the file name, then
// build the whole text in memory and hand it to saveExport(). The refusals that depend on the
// graph or the tree come before the chooser, so the user is not asked for a name in vain.
bool SAnalyzerApp::exportDelimited(int orientation, int scope)
{
    // The tab index doubles as the index into m_state->graphs. The Help tab adds a tab but no
    // graph, so an index at or past the end of the list means that there is no graph to export.
    const int current = m_graphTabs ? m_graphTabs->currentIndex() : -1;
    if (current < 0 || current >= m_state->graphs.size())
        return false;
    const SGraphData *graph = m_state->graphs[current];
    // A merged graph has no table of its own metric; its export is disabled.
    if (scope == 0 && graph->graphType() == 2)
        return false;
    // A copy, because the protocol-wide export below overwrites its layer and protocol; the open
    // graph must keep its own key.
    SGraphKey key = graph->keyCopy();
    bool binWidthLine = false;

    if (scope == 2) {
        // An empty metric group box means no metric tree is on show, so there is nothing to pick a
        // protocol from.
        if (!m_metricGroupBox || !m_metricGroupBox->layout() || m_metricGroupBox->layout()->count() == 0)
            return false;
        auto *tree = m_metricToolBox ? qobject_cast<QTreeWidget *>(m_metricToolBox->currentWidget()) : nullptr;
        // The tree has protocols at the top and metrics below them, and either may be selected.
        QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
        if (!item) {
            SMessageBox::information(mainWindow(), QString::fromLatin1(kTitle), tr("No Protocol Selected."),
                                     QMessageBox::Ok);
            return false;
        }
        // The stored names, not the texts shown for them.
        QTreeWidgetItem *protocolItem = item->parent() ? item->parent() : item;
        // The stored names are read from a metric item: the selected one, or the first child when
        // a protocol is selected. With a protocol that has no children, the tool box page title
        // and the item's own text have to serve.
        const QTreeWidgetItem *metricItem = item->parent() ? item : item->child(0);
        if (metricItem) {
            std::get<0>(key) = metricItem->data(0, SMetricTree::RawLayerRole).toString();
            std::get<1>(key) = metricItem->data(0, SMetricTree::RawProtocolRole).toString();
        } else {
            std::get<0>(key) = m_metricToolBox->itemText(m_metricToolBox->currentIndex());
            std::get<1>(key) = protocolItem->text(0);
        }
        // Bins mean nothing for bar graphs, so the width line is written for histograms alone.
        binWidthLine = m_state->graphKind == 1;
    }

    QString name = BUFDialogSeam::saveFile(nullptr, tr("Export delimited text to..."),
                                           startFolder(m_textExportDir),
                                           tr("Text Files (*.txt);;All Files (*)"));
    if (name.isEmpty())
        return false;
    // A path that ends in a slash, such as "/tmp/", has an empty file name and is refused here.
    if (QFileInfo(name).fileName().isEmpty()) {
        SMessageBox::information(mainWindow(), QString::fromLatin1(kTitle), tr("Enter Valid File name"),
                                 QMessageBox::Ok);
        return false;
    }
    // Any dot in the name counts as an extension: "result" becomes "result.txt", while "run.v2"
    // stays as typed.
    if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
        name += QLatin1String(".txt");
    // Remembered before anything is written, so the next chooser starts here even if this write
    // fails.
    m_textExportDir = folderOf(name);

    // The text is collected in memory, so the target file is not opened until all tables have been
    // built.
    QByteArray bytes;
    QTextStream out(&bytes);
    out.setEncoding(QStringConverter::Utf8);
    const auto &[layer, protocol, metric] = key;
    // The "Value" cell written in each branch is the top left corner of a table. The writers carry
    // on in the same line with their column headings, so nothing may be put between the two.
    if (scope == 0) {
        out << protocol << '\t' << metric << "\n\n" << "\n\nValue\t";
        writeTable(key, &out, orientation, graph->graphType(), graph->binWidth(), entryIndexOf(graph));
    } else if (scope == 1) {
        const QString merged = tr("Merged Graph");
        // Each open graph is written with its own type and bin width, not with the options now in
        // force for new graphs.
        for (int i = 0; i < m_state->graphs.size(); ++i) {
            const SGraphData *open = m_state->graphs[i];
            if (open->metric() == merged)
                continue;
            const int type = open->graphType();
            out << open->protocol() << '\t' << open->metric() << '\n' << "\n\nValue\t";
            // The index has two meanings: for a line graph it is the position in m_state->graphs,
            // where the writers find the finished lines; for the other types it is the entry whose
            // files are read again.
            const int index = type == 2 ? i : entryIndexOf(open);
            if (orientation == 0)
                writeRows(open->keyCopy(), &out, type, open->binWidth(), index, 1);
            else
                writeColumns(open->keyCopy(), &out, type, open->binWidth(), index, 1);
            out << '\n';
        }
    } else {
        // A negative index falls back to the current entry here and again in the writers, so the
        // metric names and the values come from the same entry.
        const int entryIndex = entryIndexOf(graph);
        const QList<SStatFileData *> entry = entryAt(entryIndex < 0 ? m_currentEntry : entryIndex);
        // With several files in the entry, the first one supplies the list of metrics. The table
        // is picked by compareBy, so the names come from the node or the IP address view that is
        // in force.
        const StatProtocolMap *protocols =
            entry.isEmpty() || !entry.first() ? nullptr : entry.first()->table(m_state->compareBy).protocols(layer);
        const StatMetricMap *metrics = protocols ? protocols->find(protocol) : nullptr;
        if (metrics) {
            const QStringList names = metrics->keys();
            for (const QString &each : names) {
                // These metrics need not have an open graph and so have no width of their own.
                // Histograms are binned with 1.0 throughout, and the width line reads "Bin Width :
                // 1".
                out << protocol << '\t' << each << '\n';
                if (binWidthLine)
                    out << "Bin Width : " << number(1.0);
                out << "\n\nValue\t";
                writeTable({layer, protocol, each}, &out, orientation, m_state->graphKind, 1.0, entryIndex);
                out << "\n\n";
            }
        }
    }
    // QTextStream holds text back in its own buffer. Without this flush, bytes could lack the end
    // of the export when it is saved below.
    out.flush();
    return saveExport(name, bytes);
}

// Picks the layout alone: orientation 0 puts the series in rows, any other value puts them in
// columns. The index is passed on unchanged.
void SAnalyzerApp::writeTable(const SGraphKey &key, QTextStream *out, int orientation, int type, double binWidth,
                              int index)
{
    if (orientation == 0)
        writeRows(key, out, type, binWidth, index, 0);
    else
        writeColumns(key, out, type, binWidth, index, 0);
}

bool SAnalyzerApp::saveExport(const QString &path, const QByteArray &bytes)
{
    // Writes, checks the size and commits in that order; a short write skips the commit. The user
    // is told the reason here, so callers need no message of their own and just pass the result
    // on.
    BUFSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (file.write(bytes) != bytes.size() || !file.commit())
        reason = file.errorString();
    if (reason.isEmpty())
        return true;
    SMessageBox::information(mainWindow(), QString::fromLatin1(kTitle),
                             tr("Could not write %1:\n%2").arg(path, reason), QMessageBox::Ok);
    return false;
}

namespace {

// The bars of a bar table, or the bins of a histogram table, with their
// column headings and series names.
struct ExportTable
{
    // For a histogram the bars are replaced by the bins, so heading() and cell() work on either
    // kind.
    GraphDataVector bars;
    // Bins are headed by their middle; bars by their label.
    double binWidth = 0.0;
    // Runs parallel to ids: series[j] is the name printed for the segments whose id is ids[j].
    QStringList series;
    // The segment id each series is drawn with, or -1 for a series whose id
    // an earlier series took ("[-1]" shares interface 0's).
    QVector<int> ids;

    // A bin's label is its number, counted in widths. With width 2, label "3" gives 3 * 2 - 1 = 5,
    // the middle of the range 4 to 6. A width of 0 marks a bar table, whose labels are used as
    // they are.
    QString heading(qsizetype b) const
    {
        return binWidth > 0 ? number(bars[b].label.toDouble() * binWidth - binWidth / 2) : bars[b].label;
    }

    // The value of series j in bar b, when the bar has one.
    const PortConData *cell(qsizetype b, qsizetype j) const
    {
        // Without this test a series that shares its id with an earlier one would show the same
        // values a second time. Null makes the writers print a zero.
        if (ids[j] < 0)
            return nullptr;
        for (const PortConData &segment : bars[b].segments) {
            if (segment.portConId == ids[j])
                return &segment;
        }
        return nullptr;
    }
};

} // namespace

// Builds the values again from the parsed files rather than reading them off
// the views, which hold only what their markers show.
static ExportTable buildExportTable(SAnalyzerApp *app, const SGraphKey &key, int type, double binWidth, int index,
                                    const QList<SStatFileData *> &entry)
{
    // The entry's files are passed in by the member functions, because entryAt() is private and
    // this function is not a member.
    ExportTable table;
    QStringList keys;
    const auto &[layer, protocol, metric] = key;
    app->buildGraphData(layer, protocol, metric, table.bars, keys, index);
    // A bar holds segments only for the interfaces it has, so a value is
    // found by its segment id, as the views colour it, not by its place.
    const bool byIndex = type == 1 && entry.size() > 1;
    // The test is written as !(binWidth > 0) so that it catches NaN as well as zero and negative
    // widths; infinity is caught separately. The fallback of 1.0 also keeps the stored width
    // positive, which heading() relies on to recognise bins.
    if (type == 1) {
        // Each histogram is binned with its own width: the control shows only
        // the current graph's.
        if (!(binWidth > 0) || !std::isfinite(binWidth))
            binWidth = 1.0;
        // The bins go into a separate vector since the bars are the input of the same call; they
        // take the place of the bars only afterwards.
        GraphDataVector bins;
        double maxValue = 0.0;
        SGraphBuilder::buildHistogramData(table.bars, keys, bins, maxValue, entry.size() > 1, binWidth);
        table.bars = bins;
        table.binWidth = binWidth;
    }
    LegendDataVector legend;
    // The legend is built just for its ids. The colours are therefore default ones, one per key,
    // and no names are given.
    SGraphBuilder::buildLegend(keys, legend, {}, byIndex, QList<QColor>(keys.size()));
    // The first series with an id keeps it and later ones get -1: legend ids 0, 0, 2 are stored as
    // 0, -1, 2. Names and ids are added in the same pass, so the two lists stay the same length.
    QSet<int> taken;
    for (qsizetype j = 0; j < keys.size(); ++j) {
        table.series << seriesName(keys[j]);
        const int id = legend[j].id;
        table.ids << (taken.contains(id) ? -1 : id);
        taken.insert(id);
    }
    return table;
}

// Writes one line per series and one column per bar, bin or point. Merged line graphs are read
// from the open graph, while bar and histogram tables are built again through buildExportTable().
void SAnalyzerApp::writeRows(const SGraphKey &key, QTextStream *out, int type, double binWidth, int index, int scope)
{
    Q_UNUSED(scope)
    if (!out)
        return;
    if (type == 2) {
        // For this type the index is a position among the open graphs. The range check and the
        // cast leave line null for a stale index or another kind of graph, and then nothing is
        // written.
        auto *line = index >= 0 && index < m_state->graphs.size()
                         ? dynamic_cast<SLineGraphData *>(m_state->graphs[index])
                         : nullptr;
        if (!line)
            return;
        const QList<LineData> &lines = line->lines();
        const LegendDataVector legend = line->legend();
        *out << "\nValue\t";
        // The headings come from the first line's points, so first() must not be reached with an
        // empty list.
        if (!lines.isEmpty()) {
            for (const LinePoint &point : lines.first().points)
                *out << point.label << '\t';
        }
        *out << '\n';
        for (int i = 0; i < lines.size(); ++i) {
            *out << (i < legend.size() ? legend[i].text : QString()) << '\t';
            for (const LinePoint &point : lines[i].points)
                *out << number(point.y) << '\t';
            *out << '\n';
        }
        return;
    }
    // A negative index selects the current entry's files, but buildExportTable() still receives
    // the index as it was given.
    const ExportTable table = buildExportTable(this, key, type, binWidth, index, entryAt(index < 0 ? m_currentEntry : index));
    // Without bars the caller's heading cell stays alone, with no series names below it.
    if (table.bars.isEmpty())
        return;
    for (qsizetype b = 0; b < table.bars.size(); ++b)
        *out << table.heading(b) << '\t';
    *out << '\n';
    // Each series gets a cell under each heading. A bar without that interface yields a zero, so
    // that later values stay in their columns.
    for (qsizetype j = 0; j < table.series.size(); ++j) {
        *out << table.series[j] << '\t';
        for (qsizetype b = 0; b < table.bars.size(); ++b) {
            if (const PortConData *cell = table.cell(b, j))
                *out << number(cell->value) << '\t';
            else
                *out << "0\t";
        }
        *out << '\n';
    }
}

// The same data as writeRows(), turned round: the series names form the heading line and each bar,
// bin or point starts a line of its own.
void SAnalyzerApp::writeColumns(const SGraphKey &key, QTextStream *out, int type, double binWidth, int index,
                                int scope)
{
    Q_UNUSED(scope)
    if (!out)
        return;
    if (type == 2) {
        // As in writeRows(), the index is a position among the open graphs here, not an entry.
        auto *line = index >= 0 && index < m_state->graphs.size()
                         ? dynamic_cast<SLineGraphData *>(m_state->graphs[index])
                         : nullptr;
        if (!line)
            return;
        const QList<LineData> &lines = line->lines();
        *out << "\nValue\t";
        for (const LegendData &entry : line->legend())
            *out << entry.text << '\t';
        *out << '\n';
        // The first line supplies both the labels and the number of output lines. With no lines
        // the count is 0, so first() in the loop is never called on an empty list.
        const qsizetype points = lines.isEmpty() ? 0 : lines.first().points.size();
        for (qsizetype j = 0; j < points; ++j) {
            *out << lines.first().points[j].label << '\t';
            for (const LineData &each : lines) {
                if (j < each.points.size())
                    *out << number(each.points[j].y) << '\t';
            }
            *out << '\n';
        }
        return;
    }
    const ExportTable table = buildExportTable(this, key, type, binWidth, index, entryAt(index < 0 ? m_currentEntry : index));
    // The names follow the order of table.series, and the inner loop below asks cell() for the
    // same positions, which keeps the values under their names.
    for (const QString &name : table.series)
        *out << name << '\t';
    *out << '\n';
    for (qsizetype b = 0; b < table.bars.size(); ++b) {
        *out << table.heading(b) << '\t';
        for (qsizetype j = 0; j < table.series.size(); ++j) {
            if (const PortConData *cell = table.cell(b, j))
                *out << number(cell->value) << '\t';
            else
                *out << "0 \t";
        }
        *out << '\n';
    }
}

// The six export slots differ in the two arguments: 0 or 1 for rows or columns, then the scope.
// The status text appears only after a true result, so a cancelled or failed export does not
// report success.
void SAnalyzerApp::slotExportRowOne()
{
    if (exportDelimited(0, 0))
        showStatus(tr("Row wise Graph Data Exported"));
}

void SAnalyzerApp::slotExportColOne()
{
    if (exportDelimited(1, 0))
        showStatus(tr("COlumn wise Graph Data Exported"));
}

void SAnalyzerApp::slotExportRowOpened()
{
    if (exportDelimited(0, 1))
        showStatus(tr("Row wise Graph Data Exported"));
}

void SAnalyzerApp::slotExportColOpened()
{
    if (exportDelimited(1, 1))
        showStatus(tr("COlumn wise Graph Data Exported"));
}

void SAnalyzerApp::slotExportRowAll()
{
    if (exportDelimited(0, 2))
        showStatus(tr("Row wise Graph Data Exported"));
}

void SAnalyzerApp::slotExportColAll()
{
    if (exportDelimited(1, 2))
        showStatus(tr("Column wise Graph Data Exported"));
}

// ---------------------------------------------------------------------------
// Images and printing

QPixmap SAnalyzerApp::currentGraphPixmap() const
{
    // Stays null when there is no tab or the current one is not a graph view, such as the Help
    // tab. Callers have to test isNull() before using it.
    QPixmap pixmap;
    if (auto *view = m_graphTabs ? qobject_cast<SGraphView *>(m_graphTabs->currentWidget()) : nullptr)
        view->slotCreateGraphPixmap(pixmap);
    return pixmap;
}

void SAnalyzerApp::slotExportAsImage()
{
    QStringList filters;
    // Qt may list a format under two spellings. "jpeg" and "tiff" are skipped because the "jpg"
    // and "tif" filters already cover both endings. Other formats get a plain filter, for example
    // "BMP files (*.bmp)".
    for (const QByteArray &each : QImageWriter::supportedImageFormats()) {
        const QString format = QString::fromLatin1(each);
        if (format == QLatin1String("jpg"))
            filters << QStringLiteral("JPEG files (*.jpg *.jpeg)");
        else if (format == QLatin1String("tif"))
            filters << QStringLiteral("TIFF files (*.tif *.tiff)");
        else if (format == QLatin1String("png"))
            filters << QStringLiteral("PNG files (*.png)");
        else if (format != QLatin1String("jpeg") && format != QLatin1String("tiff"))
            filters << QStringLiteral("%1 files (*.%2)").arg(format.toUpper(), format);
    }
    // Goes in as the filter used last time and comes back as the one picked. It is remembered only
    // once a name has been given, so cancelling keeps the old choice.
    QString chosen = m_imageExportFilter;
    QString name = BUFDialogSeam::saveFile(nullptr, tr("Export to Image..."), startFolder(m_imageExportDir),
                                           filters.join(QLatin1String(";;")), &chosen);
    if (name.isEmpty())
        return;
    m_imageExportFilter = chosen;
    // The extension typed decides the format; the filter only when the name
    // has no image extension, which then gets the filter's.
    QString format = QFileInfo(name).suffix().toLower();
    // An ending that Qt cannot write is treated as part of the name: "graph.v2" with the PNG
    // filter becomes "graph.v2.png".
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format.toLatin1())) {
        // The first word of the filter text is the format, so "PNG files (*.png)" gives "png". The
        // filter texts built above must therefore keep the format name first and follow it with a
        // space.
        format = chosen.section(QLatin1Char(' '), 0, 0).toLower();
        if (format == QLatin1String("jpeg"))
            format = QStringLiteral("jpg");
        if (!format.isEmpty())
            name += QLatin1Char('.') + format;
    }
    m_imageExportDir = folderOf(name);

    // Taken before the file is opened, so that with no graph on show no file is created.
    const QPixmap pixmap = currentGraphPixmap();
    QString reason;
    if (pixmap.isNull()) {
        reason = tr("There is no graph to save.");
    } else {
        BUFSaveFile file(name);
        // The image is encoded straight into the save file, and commit() is reached only if that
        // succeeded.
        if (!file.open(QIODevice::WriteOnly))
            reason = file.errorString();
        else if (!pixmap.save(&file, format.isEmpty() ? nullptr : qPrintable(format)))
            reason = tr("The image could not be written as %1.").arg(format);
        else if (!file.commit())
            reason = file.errorString();
    }
    if (!reason.isEmpty()) {
        SMessageBox::information(mainWindow(), QString::fromLatin1(kTitle),
                                 tr("Could not write %1:\n%2").arg(name, reason), QMessageBox::Ok);
        return;
    }
    showStatus(tr("Graph Exported as image"));
}

// Created on first use and then kept, so the choices made in the page setup dialog still hold when
// slotPrintGraph() asks for the printer. The application object owns it; callers must not delete
// it.
QPrinter *SAnalyzerApp::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

void SAnalyzerApp::slotPageSetUp()
{
    BUFDialogSeam::pageSetup(printer(), mainWindow());
}

void SAnalyzerApp::slotPrintGraph()
{
    QPrinter *target = printer();
    if (!BUFDialogSeam::print(target, nullptr))
        return;
    QPainter painter;
    // Starting the painter opens the print job, and this fails when the printer or output file
    // cannot be used. The message names the output file when the printer has no name, as when
    // printing to a file.
    if (!painter.begin(target)) {
        SMessageBox::information(mainWindow(), QString::fromLatin1(kTitle),
                                 tr("Could not print to %1.").arg(target->printerName().isEmpty()
                                                                      ? target->outputFileName()
                                                                      : target->printerName()),
                                 QMessageBox::Ok);
        return;
    }
    const QPixmap pixmap = currentGraphPixmap();
    if (!pixmap.isNull()) {
        // The printable area in device pixels at the printer's resolution. Keeping the aspect
        // ratio, an 800 x 600 graph on a 4800 x 6600 area is enlarged six times to 4800 x 3600.
        const QRect page = target->pageLayout().paintRectPixels(target->resolution());
        const QImage image =
            pixmap.toImage().scaled(page.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // Source and target rectangle are the same, so the image is not scaled a second time. It
        // sits at the top left of the area.
        painter.drawImage(image.rect(), image, image.rect());
    }
    // Ends the print job before the status line reports it.
    painter.end();
    showStatus(tr("Graph Printed."));
}

// ---------------------------------------------------------------------------
// Recent files

QString SAnalyzerApp::recentFilesPath()
{
    return BorvaleManagerApp::userFilePath(QStringLiteral("AnalyzerRecentFiles.txt"));
}

// This is where the stored list is cut to MaxRecentFiles; addRecentFile() writes it at whatever
// length it has. Stored lines a, b, a, c, d, e, f are shown, and written back, as a, b, c, d, e.
void SAnalyzerApp::fillRecentFilesMenu(QMenu *target)
{
    const QString path = recentFilesPath();
    QStringList stored;
    if (path.isEmpty() || !readRecentList(path, &stored))
        return;
    QStringList shown;
    for (const QString &line : std::as_const(stored)) {
        if (shown.size() == MaxRecentFiles)
            break;
        // A list edited by hand may name a file twice: one item is enough.
        if (!shown.contains(line))
            shown << line;
    }
    // The item text is the stored line itself, unshortened.
    for (const QString &line : std::as_const(shown))
        target->addAction(line);
    // The list keeps what the menu shows.
    if (shown != stored)
        writeRecentList(path, shown);
}

void SAnalyzerApp::addRecentFile(const QStringList &files)
{
    // Only a load of a single file is remembered; an entry made of several files leaves the list
    // alone.
    if (files.size() == 1) {
        const QString path = recentFilesPath();
        QStringList stored;
        if (path.isEmpty() || !readRecentList(path, &stored))
            return;
        // Relative paths are resolved against the current working directory now, since that may
        // differ when the line is used later.
        const QString added = QFileInfo(files.first()).isRelative() ? QFileInfo(files.first()).absoluteFilePath()
                                                                     : files.first();
        // The newest file comes first and its older copy is left out: adding a to b, a, c gives a,
        // b, c. The order matters because fillRecentFilesMenu() keeps the lines at the front.
        QStringList list{added};
        for (const QString &line : std::as_const(stored)) {
            if (line != added)
                list << line;
        }
        // A failed write keeps the old list.
        writeRecentList(path, list);
    }
    if (m_entryCount > 0) {
        m_forceEntryReload = false;
        action("Analyzer.MN.CloseStatFile")->setEnabled(true);
        action("Analyzer.MN.CloseAllStatFile")->setEnabled(true);
    }
}

void SAnalyzerApp::removeRecentFile(const QString &path)
{
    const QString listPath = recentFilesPath();
    QStringList stored;
    if (listPath.isEmpty() || !readRecentList(listPath, &stored))
        return;
    // A hand-edited list may hold a relative line; the menu shows it as
    // written, so that text goes as well as its absolute form.
    const QString removed = QFileInfo(path).isRelative() ? QFileInfo(path).absoluteFilePath() : path;
    QStringList list;
    for (const QString &line : std::as_const(stored)) {
        if (line != removed && line != path)
            list << line;
    }
    // The file is rewritten only if a line was really removed.
    if (list != stored)
        writeRecentList(listPath, list);
}

// ---------------------------------------------------------------------------
// The user manual

void SAnalyzerApp::slotOpenUserManual()
{
    // The flag prevents a second manual tab while one is open. Both the tabs and the thumbnail
    // stack must exist, because a page is added to each.
    if (!m_helpTabOpen && m_graphTabs && m_thumbnailStack) {
        auto *browser = new STextBrowser(nullptr, QString());
        // The text panes keep file lines whole; the manual reads as prose.
        browser->setLineWrapMode(QTextEdit::WidgetWidth);
        // The path is built from the KELIO_HOME environment variable. If no file is found there,
        // the tab still opens, but empty.
        const QString manual =
            qEnvironmentVariable("KELIO_HOME") + QLatin1String("/gui/icons/Analyzer/AnalyzerUserManual.html");
        if (QFile::exists(manual))
            browser->setSource(QUrl::fromLocalFile(manual));
        // Set before the tab is added and made current, so a slot that runs on the tab change
        // already sees the manual as open.
        m_helpTabOpen = true;
        m_helpTab = browser;
        const int tab = m_graphTabs->addTab(browser, tr("Help"));
        // An empty page for the thumbnail stack, so that the manual has a partner there as the
        // graphs have their strips.
        auto *page = new STextBrowser(nullptr, QString());
        m_thumbnailStack->addWidget(page);
        m_graphTabs->setCurrentIndex(tab);
        m_thumbnailStack->setCurrentWidget(page);
        m_graphTabs->setTabToolTip(tab, tr("Analyzer User Manual"));
    }
    showStatus(tr("Help Avaiable."));
}
