#include "PacketTracer/Readers/STraceSnapshotReader.h"

#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/SRandomAccessFile.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceGlobals.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSnapshotMaxNameLength = 128;
constexpr qsizetype kSnapshotMaxCapture = 1 << 20;

// The open element names inside a record, packed in one buffer: a record
// opens and closes a dozen elements, and a string per element would cost an
// allocation each.
class STraceSnapshotNameStack
{
public:
    bool empty() const { return m_starts.empty(); }
    void push(std::string_view name)
    {
        m_starts.push_back(m_names.size());
        m_names.append(name);
    }
    void pop()
    {
        m_names.resize(m_starts.back());
        m_starts.pop_back();
    }
    void reset(std::string_view name)
    {
        m_names.clear();
        m_starts.clear();
        push(name);
    }
    bool topIs(std::string_view name) const { return std::string_view(m_names).substr(m_starts.back()) == name; }

private:
    std::string m_names;
    std::vector<size_t> m_starts;
};

// Follows the element structure of a trace file byte by byte, across block
// boundaries: tags with quoted attributes, comments, CDATA sections,
// processing instructions and declarations. Only what the index needs is
// kept: a stack of names outside records and a depth counter inside one.
class STraceStructureScanner
{
public:
    explicit STraceStructureScanner(STraceFileData data)
        : m_data(std::move(data))
    {
    }

    bool feed(const SRandomAccessFile::Block &block);
    bool finish();
    QString error() const { return m_error; }
    QByteArray encoding() const { return m_encoding; }

private:
    enum Lex { Text, Lt, StartName, InTag, InQuote, SlashInTag, EndName, EndTail, PI, Bang, Comment, CData, Decl, DeclQuote };
    enum State { Outside = 1, InTraceFile, InHead, InBody, InScenario, InComments, InProtocolMap, InVersion, InRecord };

    bool fail(const QString &why)
    {
        m_error = why;
        m_failed = true;
        return false;
    }
    quint64 lineAt(qint64 pos);
    bool startElement(qint64 endPos, bool empty);
    bool endElement(qint64 endPos);
    // The element name after its prefix, viewed in m_name.
    std::string_view localName() const;
    void beginCapture(qint64 from);
    QString endCapture();
    // Appends the captured bytes of the current block up to the file offset.
    void captureUpTo(qint64 to);
    void checkDeclaration(const char *data, qint64 size);

    STraceFileData m_data;
    Lex m_lex = Text;
    State m_state = Outside;
    char m_quote = 0;
    std::string m_name;
    QByteArray m_bang;
    int m_dashes = 0;
    int m_brackets = 0;
    int m_declDepth = 0;
    bool m_piQuestion = false;
    qint64 m_ltPos = 0;
    std::vector<std::string> m_stack;
    STraceSnapshotNameStack m_recordStack;
    int m_recordDepth = 0;
    bool m_rootClosed = false;
    bool m_sawRoot = false;
    bool m_failed = false;
    QString m_error;
    QByteArray m_encoding;
    bool m_declChecked = false;
    // Line lookup within the current block.
    const SRandomAccessFile::Block *m_block = nullptr;
    size_t m_startCursor = 0;
    // Text capture of head values and protocol map entries.
    bool m_capturing = false;
    qint64 m_captureStart = 0;
    qint64 m_captureFrom = 0;
    QByteArray m_capture;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

quint64 STraceStructureScanner::lineAt(qint64 pos)
{
    const std::vector<qint64> &starts = *m_block->lineStarts;
    while (m_startCursor < starts.size() && starts[m_startCursor] <= pos)
        ++m_startCursor;
    return m_block->firstLine + m_startCursor;
}

std::string_view STraceStructureScanner::localName() const
{
    const std::string_view name(m_name);
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void STraceStructureScanner::beginCapture(qint64 from)
{
    m_capturing = true;
    m_captureStart = from;
    m_captureFrom = from;
    m_capture.clear();
}

QString STraceStructureScanner::endCapture()
{
    m_capturing = false;
    if (m_block)
        captureUpTo(qMin(m_ltPos, m_block->offset + m_block->size));
    const qint64 keep = m_ltPos - m_captureStart;
    if (keep >= 0 && keep < m_capture.size())
        m_capture.truncate(keep);
    // The raw content may hold entities, CDATA or markup: let the XML reader
    // resolve it as the text of one element.
    const QString raw = m_decoder.isValid() ? QString(m_decoder.decode(m_capture)) : QString::fromUtf8(m_capture);
    QXmlStreamReader xml(QStringLiteral("<x>") + raw + QStringLiteral("</x>"));
    QString text;
    if (xml.readNextStartElement())
        text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    if (xml.hasError())
        text = raw;
    m_capture.clear();
    return text;
}

void STraceStructureScanner::captureUpTo(qint64 to)
{
    const qint64 from = qMax(m_captureFrom, m_block->offset);
    if (to > from && m_capture.size() < kSnapshotMaxCapture)
        m_capture.append(m_block->data + (from - m_block->offset), int(qMin<qint64>(to - from, kSnapshotMaxCapture)));
}

bool STraceStructureScanner::startElement(qint64 endPos, bool empty)
{
    if (m_state == InRecord) {
        if (++m_recordDepth > STraceSnapshotReader::MaxDepth)
            return fail(QStringLiteral("Elements are nested too deeply."));
        if (empty)
            --m_recordDepth;
        else
            m_recordStack.push(m_name);
        return true;
    }
    const std::string_view name = localName();
    if (m_stack.empty()) {
        if (m_rootClosed)
            return fail(QStringLiteral("More than one root element."));
        m_sawRoot = true;
    }
    if (m_stack.size() >= size_t(STraceSnapshotReader::MaxDepth))
        return fail(QStringLiteral("Elements are nested too deeply."));
    const quint64 line = lineAt(endPos);
    switch (m_state) {
    case Outside:
        if (name == "trace_file")
            m_state = InTraceFile;
        break;
    case InTraceFile:
        if (name == "head")
            m_state = InHead;
        else if (name == "body")
            m_state = InBody;
        break;
    case InHead:
        if (name == "scenario")
            m_state = InScenario;
        else if (name == "version")
            m_state = InVersion;
        else if (name == "comments")
            m_state = InComments;
        if (m_state != InHead)
            beginCapture(endPos + 1);
        break;
    case InBody:
        if (name == "rec") {
            m_data.setRecordCount(m_data.recordCount() + 1);
            if (!m_data.recordLines()->append(line))
                return fail(m_data.recordLines()->errorString());
            m_state = InRecord;
            m_recordDepth = 1;
            m_recordStack.reset(m_name);
            if (empty) {
                m_recordDepth = 0;
                m_state = InBody;
            }
            return true;
        }
        if (name == "protocol_map") {
            m_state = InProtocolMap;
            beginCapture(endPos + 1);
        }
        break;
    default:
        break;
    }
    if (empty) {
        // An empty element ends where it starts.
        m_stack.push_back(m_name);
        m_ltPos = endPos + 1;
        return endElement(endPos);
    }
    m_stack.push_back(m_name);
    return true;
}

bool STraceStructureScanner::endElement(qint64 endPos)
{
    if (m_state == InRecord) {
        // Only the record tags themselves must pair up here; any other
        // mismatch inside a record shows when that record is decoded.
        const bool closesRec = localName() == "rec";
        const bool topIsRec = !m_recordStack.empty() && m_recordStack.topIs(m_name);
        if (m_recordDepth == 1 && !closesRec)
            return fail(QStringLiteral("Record element closed by </%1>.").arg(QString::fromUtf8(m_name.data(), qsizetype(m_name.size()))));
        if (closesRec && !topIsRec)
            return fail(QStringLiteral("Record element closed too early."));
        if (!m_recordStack.empty())
            m_recordStack.pop();
        if (--m_recordDepth == 0)
            m_state = InBody;
        return true;
    }
    if (m_stack.empty() || m_stack.back() != m_name)
        return fail(QStringLiteral("Mismatched end tag </%1>.").arg(QString::fromUtf8(m_name.data(), qsizetype(m_name.size()))));
    m_stack.pop_back();
    if (m_stack.empty())
        m_rootClosed = true;
    const std::string_view name = localName();
    switch (m_state) {
    case InTraceFile:
        if (name == "trace_file")
            m_state = Outside;
        break;
    case InHead:
        if (name == "head")
            m_state = InTraceFile;
        break;
    case InBody:
        if (name == "body") {
            if (!m_data.recordLines()->append(lineAt(endPos)))
                return fail(m_data.recordLines()->errorString());
            m_state = InTraceFile;
        }
        break;
    case InScenario:
    case InVersion:
    case InComments: {
        if (m_capturing && m_stack.size() != 2)
            break; // an element inside the value
        const QString text = endCapture();
        if (m_state == InScenario)
            m_data.setScenario(text);
        else if (m_state == InVersion)
            m_data.setVersion(text);
        else
            m_data.setComments(text);
        m_state = InHead;
        break;
    }
    case InProtocolMap:
        if (name == "protocol_map" && m_stack.size() == 2) {
            const QString text = endCapture();
            const int blank = text.indexOf(QLatin1Char(' '));
            bool ok = false;
            const int number = text.left(blank < 0 ? text.size() : blank).toInt(&ok);
            m_data.addProtocol(ok ? number : 0, blank < 0 ? QString() : text.mid(blank + 1));
            m_state = InBody;
        }
        break;
    default:
        break;
    }
    return true;
}

void STraceStructureScanner::checkDeclaration(const char *data, qint64 size)
{
    m_declChecked = true;
    const QByteArray head = QByteArray::fromRawData(data, int(qMin<qint64>(size, 256)));
    if (!head.startsWith("<?xml"))
        return;
    const int end = head.indexOf("?>");
    const QByteArray decl = end > 0 ? head.left(end) : head;
    const int at = decl.indexOf("encoding");
    if (at < 0)
        return;
    int q = at + 8;
    while (q < decl.size() && decl[q] != '"' && decl[q] != '\'')
        ++q;
    if (q >= decl.size())
        return;
    const int close = decl.indexOf(decl[q], q + 1);
    if (close < 0)
        return;
    const QByteArray name = decl.mid(q + 1, close - q - 1).trimmed();
    QStringDecoder decoder(name.constData());
    if (decoder.isValid() && name.toLower() != "utf-8") {
        m_encoding = name;
        m_decoder = QStringDecoder(name.constData());
    }
}

static bool snapshotIsNameStart(unsigned char c)
{
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

static bool snapshotIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static bool snapshotEndsStartName(char c)
{
    return snapshotIsSpace(c) || c == '/' || c == '>' || c == '<' || c == '"' || c == '\'' || c == '=';
}

// Names are kept up to a fixed length; the rest of a longer one is dropped.
static void snapshotAppendName(std::string &name, const char *from, qint64 count)
{
    const qint64 room = kSnapshotMaxNameLength - qint64(name.size());
    if (room > 0)
        name.append(from, size_t(qMin(room, count)));
}

bool STraceStructureScanner::feed(const SRandomAccessFile::Block &block)
{
    if (m_failed)
        return false;
    m_block = &block;
    m_startCursor = 0;
    if (!m_declChecked)
        checkDeclaration(block.data, block.size);
    const char *data = block.data;
    const qint64 n = block.size;
    qint64 i = 0;
    while (i < n) {
        const char c = data[i];
        switch (m_lex) {
        case Text: {
            const void *lt = std::memchr(data + i, '<', size_t(n - i));
            const qint64 stop = lt ? static_cast<const char *>(lt) - data : n;
            if (m_stack.empty() && m_state != InRecord) {
                for (qint64 k = i; k < stop; ++k) {
                    if (!snapshotIsSpace(data[k]) && !(block.offset + k < 3 && uchar(data[k]) >= 0xBB))
                        return fail(QStringLiteral("Text outside the root element."));
                }
            }
            if (!lt) {
                i = n;
                continue;
            }
            m_ltPos = block.offset + stop;
            m_lex = Lt;
            i = stop + 1;
            continue;
        }
        case Lt:
            if (c == '/') {
                m_lex = EndName;
                m_name.clear();
            } else if (c == '?') {
                m_lex = PI;
                m_piQuestion = false;
            } else if (c == '!') {
                m_lex = Bang;
                m_bang.clear();
            } else if (snapshotIsNameStart(uchar(c))) {
                m_lex = StartName;
                m_name.clear();
                m_name.push_back(c);
            } else {
                return fail(QStringLiteral("Malformed markup."));
            }
            break;
        case StartName: {
            // The run of name bytes in one go; the byte that ends it is
            // looked at below on the next turn.
            qint64 k = i;
            while (k < n && !snapshotEndsStartName(data[k]))
                ++k;
            if (k > i) {
                snapshotAppendName(m_name, data + i, k - i);
                i = k;
                continue;
            }
            if (snapshotIsSpace(c)) {
                m_lex = InTag;
            } else if (c == '/') {
                m_lex = SlashInTag;
            } else if (c == '>') {
                m_lex = Text;
                if (!startElement(block.offset + i, false))
                    return false;
            } else {
                return fail(QStringLiteral("Malformed start tag."));
            }
            break;
        }
        case InTag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_lex = InQuote;
            } else if (c == '/') {
                m_lex = SlashInTag;
            } else if (c == '>') {
                m_lex = Text;
                if (!startElement(block.offset + i, false))
                    return false;
            } else if (c == '<') {
                return fail(QStringLiteral("Malformed start tag."));
            }
            break;
        case InQuote: {
            const void *q = std::memchr(data + i, m_quote, size_t(n - i));
            if (!q) {
                i = n;
                continue;
            }
            i = static_cast<const char *>(q) - data;
            m_lex = InTag;
            break;
        }
        case SlashInTag:
            if (c != '>')
                return fail(QStringLiteral("Malformed empty element."));
            m_lex = Text;
            if (!startElement(block.offset + i, true))
                return false;
            break;
        case EndName: {
            qint64 k = i;
            while (k < n && data[k] != '>' && !snapshotIsSpace(data[k]))
                ++k;
            if (k > i) {
                snapshotAppendName(m_name, data + i, k - i);
                i = k;
                continue;
            }
            if (c == '>') {
                m_lex = Text;
                if (!endElement(block.offset + i))
                    return false;
            } else {
                m_lex = EndTail;
            }
            break;
        }
        case EndTail:
            if (c == '>') {
                m_lex = Text;
                if (!endElement(block.offset + i))
                    return false;
            } else if (!snapshotIsSpace(c)) {
                return fail(QStringLiteral("Malformed end tag."));
            }
            break;
        case PI:
            if (c == '>' && m_piQuestion)
                m_lex = Text;
            m_piQuestion = c == '?';
            break;
        case Bang:
            m_bang.append(c);
            if (m_bang == "--") {
                m_lex = Comment;
                m_dashes = 0;
            } else if (m_bang == "[CDATA[") {
                m_lex = CData;
                m_brackets = 0;
            } else if (!QByteArray("--").startsWith(m_bang) && !QByteArray("[CDATA[").startsWith(m_bang)) {
                if (m_stack.empty() && m_state != InRecord && std::isalpha(uchar(m_bang[0]))) {
                    m_lex = Decl;
                    m_declDepth = 0;
                    continue; // look at this byte again as part of the declaration
                }
                return fail(QStringLiteral("Malformed markup."));
            }
            break;
        case Comment:
            if (c == '>' && m_dashes >= 2)
                m_lex = Text;
            m_dashes = c == '-' ? m_dashes + 1 : 0;
            break;
        case CData:
            if (c == '>' && m_brackets >= 2)
                m_lex = Text;
            m_brackets = c == ']' ? m_brackets + 1 : 0;
            break;
        case Decl:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_lex = DeclQuote;
            } else if (c == '[') {
                ++m_declDepth;
            } else if (c == ']') {
                --m_declDepth;
            } else if (c == '>' && m_declDepth <= 0) {
                m_lex = Text;
            }
            break;
        case DeclQuote:
            if (c == m_quote)
                m_lex = Decl;
            break;
        }
        ++i;
    }
    if (m_capturing) {
        captureUpTo(block.offset + n);
        m_captureFrom = block.offset + n;
    }
    return true;
}

bool STraceStructureScanner::finish()
{
    if (m_failed)
        return false;
    if (m_lex != Text)
        return fail(QStringLiteral("The file ends inside markup."));
    if (!m_stack.empty() || m_state == InRecord)
        return fail(QStringLiteral("The file ends before its elements are closed."));
    if (!m_sawRoot)
        return fail(QStringLiteral("The file holds no element."));
    return true;
}

} // namespace

STraceSnapshotReader::STraceSnapshotReader(const QString &path, STraceFile *target)
    : m_path(path)
{
    if (target)
        connect(this, &STraceSnapshotReader::readProgress, target, &STraceFile::readProgress);
}

STraceSnapshotReader::~STraceSnapshotReader() = default;

void STraceSnapshotReader::emitProgressSignal(int percent)
{
    percent = qBound(0, percent, 100);
    if (percent <= m_lastProgress)
        return;
    m_lastProgress = percent;
    emit readProgress(percent);
}

STraceFileData STraceSnapshotReader::read()
{
    STraceFileData data;
    data.clear();
    STraceLoad::setAborted(false);
    auto failed = [&](const QString &why) {
        data.clear();
        data.setErrorString(why);
        STraceLoad::setAborted(false);
        return data;
    };

    QFileInfo info(m_path);
    QFile probe(m_path);
    if (m_path.isEmpty() || !probe.open(QIODevice::ReadOnly))
        return failed(probe.errorString());
    probe.close();
    if (!data.recordLines()->isValid())
        return failed(data.recordLines()->errorString());

    data.setPath(m_path);
    data.setFileName(info.fileName());
    data.setFileSize(info.size());
    data.setLastModified(info.lastModified().toString(Qt::TextDate));

    SRandomAccessFile *lines = data.lines();
    lines->setFileName(m_path);
    m_lastProgress = -1;
    emitProgressSignal(0);
    // The line index reports the percentage of bytes read; the same pass
    // drives the structure scanner, so one figure covers both.
    QMetaObject::Connection progress =
        connect(lines, &SRandomAccessFile::readProgress, this, [this](int p) {
            if (p > 0)
                emitProgressSignal(p == 100 ? 99 : p);
        });
    STraceStructureScanner scanner(data);
    const SRandomAccessFile::IndexResult result =
        lines->indexLines([&scanner](const SRandomAccessFile::Block &block) { return scanner.feed(block); });
    disconnect(progress);

    if (result == SRandomAccessFile::Aborted || STraceLoad::isAborted())
        return failed(QStringLiteral("The load was cancelled."));
    if (result != SRandomAccessFile::Indexed)
        return failed(scanner.error().isEmpty() ? lines->errorString() : scanner.error());
    if (!scanner.finish())
        return failed(scanner.error());
    if (!data.recordLines()->isValid())
        return failed(data.recordLines()->errorString());
    lines->setEncoding(scanner.encoding());
    if (!lines->open())
        return failed(lines->errorString());
    emitProgressSignal(100);
    return data;
}
