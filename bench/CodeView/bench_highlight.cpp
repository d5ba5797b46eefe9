// Opening a ".config" of 10,000 and 100,000 lines with every line coloured
// by the shipped catalogue's rules, against loading the same text into a
// plain document; and one typed character, which recolours one line only.

#include "CatalogueVariables.h"

#include "CodeView/SCVSmartDB.h"
#include "CodeView/SCVSyntaxHighlighter.h"
#include "CodeView/SCodeViewApp.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// Both statics are built on the first call, which the benchmarks make before their timed loops.
// The order matters: db is built from the pointers in variables, and statics are destroyed in
// reverse, so db goes first.
const SCVSmartDB &model()
{
    static const CatalogueVariables variables;
    static const SCVSmartDB db(variables.list());
    return db;
}

// Lines as a scenario holds them: qualifiers, keywords with values, quoted
// paths, lists and comments.
QString configText(int lines)
{
    // The model needs at least one row, because the row count is used as a divisor below.
    const QStandardItemModel *m = model().model();
    QString text;
    for (int i = 0; i < lines; ++i) {
        QStandardItem *keyword = m->item(i % m->rowCount());
        // Keywords and their values are both taken in rotation; a keyword without child rows gets
        // "1".
        const QString value = keyword->rowCount() ? keyword->child(i % keyword->rowCount())->text() : QStringLiteral("1");
        switch (i % 8) {
        case 0:
            text += QStringLiteral("# section %1\n").arg(i);
            break;
        case 1:
            text += QStringLiteral("[%1] %2 \"/tmp/file%1.txt\"\n").arg(i).arg(keyword->text());
            break;
        case 2:
            // The two-argument arg() fills both places in one pass, so a percent sign in the
            // keyword's text is not taken for a place marker.
            text += QStringLiteral("[N8-%1 thru %2] %3 %4\n").arg(i).arg(i + 3).arg(keyword->text(), value);
            break;
        case 3:
            text += QStringLiteral("%1 {1, 2, 3} %2\n").arg(keyword->text(), value);
            break;
        default:
            text += QStringLiteral("%1 %2\n").arg(keyword->text(), value);
        }
    }
    return text;
}

void BM_PlainLoad(benchmark::State &state)
{
    const QString text = configText(int(state.range(0)));
    // A new document each time makes every load start from empty; its destruction is timed as
    // well.
    for (auto _ : state) {
        QTextDocument document;
        document.setPlainText(text);
        benchmark::DoNotOptimize(document.blockCount());
    }
    state.SetComplexityN(state.range(0));
}

void BM_HighlightedLoad(benchmark::State &state)
{
    SCodeViewApp::setSyntaxHighlightOn(true);
    const QString text = configText(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument document;
        SCVSyntaxHighlighter highlighter(&document);
        highlighter.setRules(model().highlightingRules());
        document.setPlainText(text);
        // Called directly because no event loop runs here: colouring left to a queued event would
        // fall outside the measurement.
        highlighter.rehighlight();
        benchmark::DoNotOptimize(document.lastBlock().layout());
    }
    state.SetComplexityN(state.range(0));
}

void BM_TypedCharacter(benchmark::State &state)
{
    SCodeViewApp::setSyntaxHighlightOn(true);
    QTextDocument document;
    SCVSyntaxHighlighter highlighter(&document);
    highlighter.setRules(model().highlightingRules());
    document.setPlainText(configText(int(state.range(0))));
    highlighter.rehighlight();
    // The final line feed adds an empty block, so 10,000 lines give 10,001 blocks and the cursor
    // goes to block 5,004. As 5,004 % 8 = 4, that is a plain keyword line; 100,000 lines give
    // block 50,004, also a plain one.
    QTextCursor cursor(document.findBlockByNumber(document.blockCount() / 2 + 4));
    for (auto _ : state) {
        // The deletion restores the line, so each iteration starts from the same text. One
        // iteration therefore times two edits.
        cursor.insertText(QStringLiteral("X"));
        cursor.deletePreviousChar();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_PlainLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightedLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedCharacter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, which is when Qt chooses its platform plugin.
    // The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
