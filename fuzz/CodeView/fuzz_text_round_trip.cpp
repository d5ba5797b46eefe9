// Any bytes opened as a text file, coloured by rules made of arbitrary
// keywords and values (metacharacters, empty entries), asked for the
// completion prefix at arbitrary places, then saved: a file with one
// line-end style and no NUL comes back byte for byte.
#include "CodeView/SCVSmartDB.h"
#include "CodeView/SCVSyntaxHighlighter.h"
#include "CodeView/SCVTextFile.h"
#include "CodeView/SCodeViewApp.h"
#include "CodeView/SCustomTextEdit.h"

#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

namespace {

bool oneLineEndStyle(const QByteArray &bytes)
{
    const qsizetype cr = bytes.count('\r');
    const qsizetype lf = bytes.count('\n');
    if (cr == 0 || lf == 0)
        return true;
    return cr == lf && bytes.count("\r\n") == cr;
}

// Characters the text document reads as structure rather than text.
bool documentSafe(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x2028 || u == 0x2029 || u == 0xfdd0 || u == 0xfdd1 || u == 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_text_round_trip";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        SCodeViewApp::setSyntaxHighlightOn(true);
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    SCVTextFormat format;
    const QString text = SCVTextFile::decode(bytes, &format);
    SCustomTextEdit edit(nullptr, nullptr);
    auto *document = new QTextDocument(&edit);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setPlainText(text);
    edit.setDocument(document);
    edit.setTextFormat(format);

    // Rules from the words of the input itself, empty ones included.
    const QStringList words = text.left(400).split(QLatin1Char(' '));
    QVector<HighlightingRule> rules(2);
    rules[0].pattern = QRegularExpression(SCVSmartDB::keywordPattern(words));
    rules[1].pattern = QRegularExpression(SCVSmartDB::optionValuePattern(words));
    rules[1].format.setFontItalic(true);
    SCVSyntaxHighlighter highlighter(document);
    highlighter.setRules(rules);
    highlighter.rehighlight();

    for (qsizetype at = 0; at < text.size(); at += 1 + text.size() / 7) {
        const QString prefix = SCustomTextEdit::completionPrefix(text.left(at));
        if (prefix.size() > at)
            __builtin_trap();
    }

    const QByteArray saved = SCVTextFile::encode(edit.fileText(), edit.textFormat());
    if (!bytes.contains('\0') && oneLineEndStyle(bytes) && documentSafe(text) && saved != bytes)
        __builtin_trap();
    return 0;
}
