#include "PacketTracer/Readers/STraceSnapshotReader.h"

#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/SRandomAccessFile.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceGlobals.h"
#include "PacketTracer/Readers/STraceScan.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <atomic>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Off only where tests compare the readings of record tags. Atomic because
// a test may flip it while another thread reads a file.
std::atomic<bool> s_snapshotTagRuns{true};

constexpr int kSnapshotMaxNameLength = 128;
constexpr qsizetype kSnapshotMaxCapture = 1 << 20;
// Bytes of a record text kept across reads; a longer text is judged by
// reading the records again.
constexpr qint64 kSnapshotMaxTail = qint64(64) << 20;

// Bytes that end a name: in a start tag and in an end tag.
struct SnapshotNameEnds
{
    bool start[256] = {};
    bool end[256] = {};
    constexpr SnapshotNameEnds()
    {
        for (unsigned char c : {' ', '\t', '\n', '\r'})
            start[c] = end[c] = true;
        for (unsigned char c : {'/', '>', '<', '"', '\'', '='})
            start[c] = true;
        end[uchar('>')] = true;
        // An end tag with a '<' in its name is left to the byte-wise
        // reading, which hides its text from the quick judging of the
        // record: the open check reads a "<queue>" there as a tag.
        end[uchar('<')] = true;
    }
};
constexpr SnapshotNameEnds kSnapshotNameEnds;
constexpr const bool *kSnapshotEndsStartName = kSnapshotNameEnds.start;
constexpr const bool *kSnapshotEndsEndName = kSnapshotNameEnds.end;

// Counted here rather than by the builtin, which is a library call where no
// count instruction can be assumed.
static inline int snapshotBitCount(quint64 v)
{
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((v * 0x0101010101010101ull) >> 56);
}

// The bits of 16 at a time by two table reads, cheaper than the general
// count where no count instruction can be assumed.
struct SnapshotByteBits
{
    quint8 bits[256] = {};
    constexpr SnapshotByteBits()
    {
        for (int k = 1; k < 256; ++k)
            bits[k] = quint8((k & 1) + bits[k >> 1]);
    }
};
constexpr SnapshotByteBits kSnapshotByteBits;

static inline int snapshotBitCount16(unsigned v)
{
    return kSnapshotByteBits.bits[v & 0xFFu] + kSnapshotByteBits.bits[(v >> 8) & 0xFFu];
}

static inline bool snapshotIsRecName(std::string_view name)
{
    return name.size() >= 3 && name.compare(name.size() - 3, 3, "rec") == 0
           && (name.size() == 3 || name[name.size() - 4] == ':');
}

// The open elements named rec (with any prefix) inside a record, with
// their depth. Only such an element is ever compared with an end tag, so the
// dozen other elements a record opens cost nothing but the depth count.
class STraceSnapshotNameStack
{
public:
    void push(std::string_view name, int depth)
    {
        if (Q_UNLIKELY(snapshotIsRecName(name))) {
            m_open.push_back({depth, m_names.size()});
            m_names.append(name);
        }
    }
    // The element at the depth ends.
    void pop(int depth)
    {
        if (!m_open.empty() && m_open.back().depth == depth) {
            m_names.resize(m_open.back().start);
            m_open.pop_back();
        }
    }
    // Whether an element named rec is open inside the record.
    bool nested() const { return m_open.size() > 1; }
    void reset(std::string_view name)
    {
        m_names.clear();
        m_open.clear();
        push(name, 1);
    }
    // Whether the element open at the depth is named exactly so; a length
    // test and a memcmp, so that the short names of the fast paths cost no
    // call.
    bool topIs(std::string_view name, int depth) const
    {
        return !m_open.empty() && m_open.back().depth == depth && m_names.size() - m_open.back().start == name.size()
               && std::memcmp(m_names.data() + m_open.back().start, name.data(), name.size()) == 0;
    }

private:
    struct Open
    {
        int depth;
        size_t start;
    };
    std::string m_names;
    std::vector<Open> m_open;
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
    enum Mark { Rechdr, Action, Queue, QueueEnd, ActionEnd, MarkCount };
    enum Lex { Text, Lt, StartName, InTag, InQuote, SlashInTag, EndName, EndTail, PI, Bang, Comment, CData, Decl, DeclQuote };
    enum State { Outside = 1, InTraceFile, InHead, InBody, InScenario, InComments, InProtocolMap, InVersion, InRecord };

    void mark(Mark which, qint64 at)
    {
        if (m_marks[which] < 0)
            m_marks[which] = at;
        m_lastMarkAt = at;
    }
    bool fail(const QString &why)
    {
        m_error = why;
        m_failed = true;
        return false;
    }
    quint64 lineAt(qint64 pos);
    // The offset at which the line starts, for a line that starts in this
    // block or is the one running into it.
    qint64 lineStartOffset(quint64 line) const;
    bool startElement(std::string_view tag, qint64 endPos, bool empty);
    // A record's start tag, inside the body, ends on the line.
    void openRecord(std::string_view tag, quint64 line);
    // The same without the name stack, for a record read to its end at once.
    void openRecordUnstacked(quint64 line);
    bool endElement(std::string_view tag, qint64 endPos);
    // An element inside the record ends, the record itself at depth 1.
    void closeRecordLevel()
    {
        m_recordStack.pop(m_recordDepth);
        if (--m_recordDepth == 0)
            m_state = InBody;
    }
    // A whole tag at data[p] == '<' within the block, read in one go: the
    // index after it, or -1 when the tag needs the byte-wise reading (split
    // by the block end, attributes, comments and the like) or failed.
    qint64 quickTag(const char *data, qint64 n, qint64 p);
#if defined(KELIO_TRACE_LOOKS)
    // Inside a record, from a text position: reads the plain tags that
    // follow, 64 bytes at a time, and returns where the rest of the pass
    // takes over (a tag it leaves to the other readings, the end of the
    // record, or too near the end of the block).
    qint64 recordRun(const char *data, qint64 n, qint64 i);
    // Within one look of recordRun, from the '<' at bit `from`: reads the
    // tags that change nothing but the depth (and the marks of the open
    // check) in one go, from masks. Returns the bit at which the tag-by-tag
    // reading takes over, 64 when the look is done, or -1 when something in
    // the look is left to it (the state is then untouched).
    __attribute__((always_inline)) inline int tagRun(const char *data, qint64 n, qint64 i, const STraceScan::Chunk &c,
                                                     int from);
    // Just after a record's start tag "<rec>" (the record open at depth 1):
    // when the record's tags are byte for byte those of a record seen
    // before, or of one learnt here, the record is read to its end, and so
    // are the records that follow it on the next lines in the same way.
    // Returns where the rest of the pass takes over; a record the forms do
    // not cover is left open and untouched at its first byte after "<rec>".
    qint64 recordForms(const char *data, qint64 n, qint64 p);
    // The form the tags from p up to the record's end match, or -1; the
    // positions of its tags go to m_formAt.
    bool matchForm(const char *data, qint64 n, qint64 p);
    // Reads the record's tags from p as a new form when they are all plain
    // and close the record at its own level: its index, or -1.
    bool learnForm(const char *data, qint64 n, qint64 p);
#endif
    // A record start or the end of the records: the text of the record
    // before, up to this line, is judged for the open check.
    void recordBoundary(quint64 line, bool opensRecord);
    void judgeText(qint64 from, qint64 to, bool oneLine);
    void keepTail();
    void beginCapture(qint64 from);
    QString endCapture();
    // Appends the captured bytes of the current block up to the file offset.
    void captureUpTo(qint64 to);
    void checkDeclaration(const char *data, qint64 size);

    STraceFileData m_data;
#if defined(KELIO_TRACE_LOOKS)
    // Read once, so that a read sees one setting throughout.
    const bool m_tagRuns = s_snapshotTagRuns.load(std::memory_order_relaxed);
#endif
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
    QByteArray m_declHead; // the file's first bytes, until the declaration can be judged
    // Line lookup within the current block.
    const SRandomAccessFile::Block *m_block = nullptr;
    size_t m_startCursor = 0;
    // Text capture of head values and protocol map entries.
    bool m_capturing = false;
    qint64 m_captureStart = 0;
    qint64 m_captureFrom = 0;
    QByteArray m_capture;
    QStringDecoder m_decoder{QStringDecoder::Utf8};

    // The open check's view of each record's text, judged as the pass goes.
    // A text is read from the positions of the tags seen in it when nothing
    // in it hides a tag from the quick reading (a comment, CDATA, a quoted
    // attribute, a NUL byte, a second line); otherwise it is decoded whole.
    qint64 m_marks[MarkCount] = {-1, -1, -1, -1, -1};
    qint64 m_lastMarkAt = -1;
    bool m_layoutKnown = true;
    bool m_textOpen = false;
    bool m_textIrregular = false;
    qint64 m_textStart = 0;
    quint64 m_textLine = 0;
    quint64 m_textIndex = 0;
    int m_bodyEnds = 0;
    qint64 m_lastOpaqueEnd = -1;
    qint64 m_lastOddBefore = -1;  // the last odd byte before this block
    qint64 m_lineStartBefore = 0; // where the line running into this block starts
    qsizetype m_firstHeaderPieces = 0;
    quint64 m_firstOtherCount = STraceFileData::NoRecord;
    quint64 m_firstBadAction = STraceFileData::NoRecord;
    // Bytes of earlier blocks still needed for a record text.
    std::string m_tail;
    qint64 m_tailStart = 0;
    std::string m_scratch;
    // Record lines not yet in the paged array, and the count of records:
    // handed to the file data a block at a time.
    std::vector<quint64> m_pendingLines;
    quint64 m_recordCount = 0;

#if defined(KELIO_TRACE_LOOKS)
    // The tag sequences of recent records (a trace holds a few kinds of
    // records, each written the same way every time), newest use first.
    // Tags are compared as 16-byte patterns; the record's own start tag is
    // not part of a form, its end tag is the last one.
    static constexpr int kFormTagBytes = 16; // the width of one SSE2 compare
    static constexpr int kMaxFormTags = 64;
    static constexpr int kMaxForms = 8;
    static constexpr int kMaxFormDepth = 64;
    struct FormTag
    {
        std::array<char, kFormTagBytes> bytes;
        quint32 mask; // the bytes of the pattern that count
    };
    struct RecordForm
    {
        std::vector<FormTag> tags;
        int endLength = 0; // of the record's end tag, the last one
        int lastMark = -1;
        // The marks the form has, as (mark, tag), so that applying them
        // looks at no other.
        std::array<std::pair<int, int>, MarkCount> marks{};
        int markCount = 0;
    };
    std::vector<RecordForm> m_forms;
    qint64 m_formAt[kMaxFormTags] = {}; // where each tag of the matched form is
    // Records left to the general reading before learning is tried again,
    // after records that could not be learnt.
    int m_learnWait = 0;
    int m_learnBackoff = 0;
    // Records read by forms minus four times those they missed: a trace
    // whose records rarely repeat leaves them to the other readings for a
    // while, so that looking for forms costs it little.
    int m_formScore = 0;
    int m_formsOff = 0;
#endif
    bool storePendingLines()
    {
        m_data.setRecordCount(m_recordCount);
        if (m_pendingLines.empty())
            return true;
        const bool stored = m_data.recordLines()->append(m_pendingLines.data(), m_pendingLines.size());
        m_pendingLines.clear();
        return stored || fail(m_data.recordLines()->errorString());
    }

public:
    void storeLayoutSummary()
    {
        if (m_layoutKnown && m_bodyEnds <= 1)
            m_data.setLayoutSummary(m_firstHeaderPieces, m_firstOtherCount, m_firstBadAction);
        else
            m_data.forgetLayoutSummary();
    }
};

quint64 STraceStructureScanner::lineAt(qint64 pos)
{
    const std::vector<qint64> &starts = *m_block->lineStarts;
    while (m_startCursor < starts.size() && starts[m_startCursor] <= pos)
        ++m_startCursor;
    return m_block->firstLine + m_startCursor;
}

qint64 STraceStructureScanner::lineStartOffset(quint64 line) const
{
    const std::vector<qint64> &starts = *m_block->lineStarts;
    if (line <= m_block->firstLine)
        return m_lineStartBefore;
    const quint64 k = line - m_block->firstLine - 1;
    return k < starts.size() ? starts[size_t(k)] : starts.back();
}

static std::string_view snapshotLocalName(std::string_view name)
{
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

void STraceStructureScanner::openRecordUnstacked(quint64 line)
{
    ++m_recordCount;
    m_pendingLines.push_back(line);
    recordBoundary(line, true);
    m_state = InRecord;
    m_recordDepth = 1;
}

void STraceStructureScanner::openRecord(std::string_view tag, quint64 line)
{
    openRecordUnstacked(line);
    m_recordStack.reset(tag);
}

bool STraceStructureScanner::startElement(std::string_view tag, qint64 endPos, bool empty)
{
    if (m_state == InRecord) {
        if (++m_recordDepth > STraceSnapshotReader::MaxDepth)
            return fail(QStringLiteral("Elements are nested too deeply."));
        if (empty)
            --m_recordDepth;
        else
            m_recordStack.push(tag, m_recordDepth);
        return true;
    }
    const std::string_view name = snapshotLocalName(tag);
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
            openRecord(tag, line);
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
        m_stack.emplace_back(tag);
        m_ltPos = endPos + 1;
        return endElement(tag, endPos);
    }
    m_stack.emplace_back(tag);
    return true;
}

bool STraceStructureScanner::endElement(std::string_view tag, qint64 endPos)
{
    if (m_state == InRecord) {
        // Only the record tags themselves must pair up here; any other
        // mismatch inside a record shows when that record is decoded.
        const bool closesRec = snapshotLocalName(tag) == "rec";
        if (m_recordDepth == 1 && !closesRec)
            return fail(QStringLiteral("Record element closed by </%1>.").arg(QString::fromUtf8(tag.data(), qsizetype(tag.size()))));
        if (closesRec && !m_recordStack.topIs(tag, m_recordDepth))
            return fail(QStringLiteral("Record element closed too early."));
        closeRecordLevel();
        return true;
    }
    if (m_stack.empty() || m_stack.back() != tag)
        return fail(QStringLiteral("Mismatched end tag </%1>.").arg(QString::fromUtf8(tag.data(), qsizetype(tag.size()))));
    m_stack.pop_back();
    if (m_stack.empty())
        m_rootClosed = true;
    const std::string_view name = snapshotLocalName(tag);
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
            const quint64 line = lineAt(endPos);
            m_pendingLines.push_back(line);
            ++m_bodyEnds;
            recordBoundary(line, false);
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
        m_layoutKnown = false; // the quick judging reads UTF-8 bytes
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
    if (!m_declChecked) {
        // The declaration is judged on the same bytes whatever the read
        // size: gathered until it ends, or until it cannot be one.
        m_declHead.append(block.data, int(qMin<qint64>(block.size, 256 - m_declHead.size())));
        const QByteArray start = m_declHead.left(5);
        if (m_declHead.size() >= 256 || m_declHead.contains("?>") || !QByteArray("<?xml").startsWith(start))
            checkDeclaration(m_declHead.constData(), m_declHead.size());
    }
    const char *data = block.data;
    const qint64 n = block.size;
    qint64 i = 0;
    while (i < n) {
        const char c = data[i];
        switch (m_lex) {
        case Text: {
#if defined(KELIO_TRACE_LOOKS)
            if (m_state == InRecord) {
                i = recordRun(data, n, i);
                if (m_failed)
                    return false;
                if (m_state != InRecord)
                    continue;
            }
#endif
            const char *lt = STraceScan::findLt(data + i, data + n);
            const qint64 stop = lt ? lt - data : n;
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
            const qint64 next = quickTag(data, n, stop);
            if (next >= 0) {
                i = next;
                continue;
            }
            if (m_failed)
                return false;
            // Read byte by byte from here; what it covers is hidden from
            // the quick judging of record texts.
            m_lastOpaqueEnd = qMax(m_lastOpaqueEnd, m_ltPos + 1);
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
                if (!startElement(m_name, block.offset + i, false))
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
                if (!startElement(m_name, block.offset + i, false))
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
            if (!startElement(m_name, block.offset + i, true))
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
                if (!endElement(m_name, block.offset + i))
                    return false;
            } else {
                m_lex = EndTail;
            }
            break;
        }
        case EndTail:
            if (c == '>') {
                m_lex = Text;
                if (!endElement(m_name, block.offset + i))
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
        if (m_lex == Text)
            m_lastOpaqueEnd = block.offset + i;
    }
    if (m_capturing) {
        captureUpTo(block.offset + n);
        m_captureFrom = block.offset + n;
    }
    keepTail();
    return storePendingLines();
}

qint64 STraceStructureScanner::quickTag(const char *data, qint64 n, qint64 p)
{
    if (p + 2 >= n)
        return -1;
    bool end = data[p + 1] == '/';
    bool empty = false;
    qint64 k = -1; // the '>'
#if defined(KELIO_TRACE_LOOKS)
    if (n - p >= 16) {
        // A tag within 16 bytes, in one look: where its '>' is, and whether
        // any byte before it would need the byte-wise reading.
        const STraceScan::TagLook look = STraceScan::tagLook(data + p);
        if (look.gt) {
            const int j = __builtin_ctz(look.gt);
            const unsigned inside = ((1u << j) - 1) & ~1u;
            if (!(look.odd & inside)) {
                if (end) {
                    if (j > 2 && !(look.slash & inside & ~2u))
                        k = p + j;
                } else {
                    empty = (look.slash >> (j - 1)) & 1u;
                    const unsigned name = empty ? inside & ~(1u << (j - 1)) : inside;
                    if (name && !(look.slash & name) && snapshotIsNameStart(uchar(data[p + 1])))
                        k = p + j;
                }
            }
        }
    }
#endif
    if (k < 0) {
        empty = false;
        if (end) {
            k = p + 2;
            while (k < n && !kSnapshotEndsEndName[uchar(data[k])])
                ++k;
            if (k >= n || k == p + 2 || data[k] != '>')
                return -1;
        } else {
            if (!snapshotIsNameStart(uchar(data[p + 1])))
                return -1;
            k = p + 2;
            while (k < n && !kSnapshotEndsStartName[uchar(data[k])])
                ++k;
            if (k >= n)
                return -1;
            if (data[k] == '/' && k + 1 < n && data[k + 1] == '>')
                ++k, empty = true;
            else if (data[k] != '>')
                return -1;
        }
    }
    const qint64 base = m_block->offset;
    if (end) {
        const std::string_view tag(data + p + 2, size_t(qMin<qint64>(k - p - 2, kSnapshotMaxNameLength)));
        if (tag.size() == 5 && tag == "queue")
            mark(QueueEnd, base + p);
        else if (tag.size() == 6 && tag == "action")
            mark(ActionEnd, base + p);
        if (m_state == InRecord && m_recordDepth > 1 && !snapshotIsRecName(tag)) {
            // The common end tag inside a record: nothing to compare.
            m_recordStack.pop(m_recordDepth);
            --m_recordDepth;
            return k + 1;
        }
        m_ltPos = base + p;
        if (!endElement(tag, base + k))
            return -1;
        return k + 1;
    }
    const std::string_view tag(data + p + 1, size_t(qMin<qint64>(k - p - 1 - (empty ? 1 : 0), kSnapshotMaxNameLength)));
    if (!empty) {
        if (tag.size() == 6 && tag == "rechdr")
            mark(Rechdr, base + p);
        else if (tag.size() == 6 && tag == "action")
            mark(Action, base + p);
        else if (tag.size() == 5 && tag == "queue")
            mark(Queue, base + p);
    }
    if (m_state == InRecord && m_recordDepth < STraceSnapshotReader::MaxDepth) {
        if (!empty) {
            ++m_recordDepth;
            m_recordStack.push(tag, m_recordDepth);
        }
        return k + 1;
    }
    if (!startElement(tag, base + k, empty))
        return -1;
    return k + 1;
}

#if defined(KELIO_TRACE_LOOKS)
// The first eight bytes of the tags the open check looks for, as a
// little-endian load reads them.
constexpr quint64 snapshotWord(const char (&text)[9])
{
    quint64 w = 0;
    for (int k = 7; k >= 0; --k)
        w = (w << 8) | uchar(text[k]);
    return w;
}
constexpr quint64 kSnapshotRechdr = snapshotWord("<rechdr>");
constexpr quint64 kSnapshotAction = snapshotWord("<action>");
constexpr quint64 kSnapshotQueue = snapshotWord("<queue>\0");
constexpr quint64 kSnapshotQueueEnd = snapshotWord("</queue>");
constexpr quint64 kSnapshotActionEndHead = snapshotWord("</action");
constexpr quint64 kSnapshotRec = snapshotWord("<rec>\0\0\0");

int STraceStructureScanner::tagRun(const char *data, qint64 n, qint64 i, const STraceScan::Chunk &c, int from)
{
    // The tags from the '<' at bit `from` up to the first one that needs
    // more than the depth count: one named ...rec (the record's own end, or
    // a nested one the name stack follows; any name ending in "c" stops the
    // run), or one running past this look.
    const quint64 window = ~quint64(0) << from;
    quint64 lt = c.lt & window;
    const int lastLt = 63 - __builtin_clzll(lt);
    int cut = (c.gt >> lastLt) != 0 ? 64 : lastLt;
    const quint64 recEnds = c.gt & window & (c.c << 1);
    if (recEnds) {
        const quint64 before = lt & ((quint64(1) << __builtin_ctzll(recEnds)) - 1);
        if (!before)
            return -1;
        cut = qMin(cut, 63 - __builtin_clzll(before));
    }
    if (cut <= from)
        return from;
    const quint64 run = window & (cut == 64 ? ~quint64(0) : (quint64(1) << cut) - 1);
    lt &= run;
    const quint64 gt = c.gt & run;
    // Every '<' closed by the next '>' before another '<': then the bytes
    // from each '<' up to its '>' are gt - lt, the pairs' differences added
    // without carries. Conversely, runs of ones that start exactly at the
    // '<' and stop exactly at the '>' can only come from such pairs.
    const quint64 open = gt - lt;
    if (((open & ~(open << 1)) ^ lt) | ((~open & (open << 1)) ^ gt) | (open >> 63))
        return -1;
    const quint64 inside = open & ~lt;
    if (c.odd & inside)
        return -1;
    const quint64 ends = lt & (c.slash >> 1);
    const quint64 starts = lt & ~ends;
    const quint64 emptyGt = gt & (c.slash << 1);
    // The '>' of each end tag: adding a run's first bit carries through the run.
    const quint64 endGt = ((open + ends) ^ open) & gt;
    if ((c.slash & inside & ~((ends << 1) | (emptyGt >> 1))) || (emptyGt & endGt) || ((starts << 1) & ~c.letter))
        return -1;
    const int opened = snapshotBitCount(starts);
    if (m_recordDepth + opened >= STraceSnapshotReader::MaxDepth || m_recordStack.nested())
        return -1;
    // No end tag in the run may close the record or anything at its level.
    const int closed = snapshotBitCount(ends);
    if (m_recordDepth - closed < 1) {
        for (quint64 e = ends; e; e &= e - 1) {
            const quint64 below = (e & -e) - 1;
            if (m_recordDepth + snapshotBitCount(starts & below) - snapshotBitCount((emptyGt | ends) & below) < 2)
                return -1;
        }
    }
    // The tags of the open check, by their first eight bytes.
    quint64 marks = (starts & (c.raq >> 1)) | (ends & (c.raq >> 2));
    if (marks && n - (i + 63 - __builtin_clzll(marks)) < 8)
        return -1;
    const qint64 base = m_block->offset;
    for (; marks; marks &= marks - 1) {
        const qint64 p = i + __builtin_ctzll(marks);
        quint64 word;
        std::memcpy(&word, data + p, sizeof word);
        if (word == kSnapshotRechdr)
            mark(Rechdr, base + p);
        else if (word == kSnapshotAction)
            mark(Action, base + p);
        else if ((word & 0x00FFFFFFFFFFFFFFull) == kSnapshotQueue)
            mark(Queue, base + p);
        else if (word == kSnapshotQueueEnd)
            mark(QueueEnd, base + p);
        else if (word == kSnapshotActionEndHead && data[p + 8] == '>')
            mark(ActionEnd, base + p);
    }
    m_recordDepth += opened - snapshotBitCount(emptyGt) - closed;
    return cut;
}

qint64 STraceStructureScanner::recordRun(const char *data, qint64 n, qint64 i)
{
    const qint64 base = m_block->offset;
    const char *patterns = STraceScan::patterns();
    while (n - i >= 64) {
        STraceScan::Chunk c;
        STraceScan::look(data + i, patterns, c);
        quint64 lts = c.lt;
        qint64 next = i + 64; // where the next look starts when every tag here was read
        bool runs = m_tagRuns;
        while (lts) {
            if (runs && m_state == InRecord) {
                const int upTo = tagRun(data, n, i, c, __builtin_ctzll(lts));
                if (upTo == 64) {
                    next = i + 64;
                    break;
                }
                if (upTo < 0)
                    runs = false; // something here wants the tag-by-tag reading
                else
                    lts &= ~quint64(0) << upTo;
            }
            const int a = __builtin_ctzll(lts);
            const quint64 after = a == 63 ? 0 : c.gt & (~quint64(0) << (a + 1));
            if (!after || a == 63) {
                // The tag runs past this look: the next one starts at it,
                // unless it is this look's first (a tag longer than a look).
                if (a == 0)
                    return i;
                next = i + a;
                break;
            }
            const int j = __builtin_ctzll(after);
            const quint64 inside = (j == 64 ? ~quint64(0) : ((quint64(1) << j) - 1)) & ~((quint64(2) << a) - 1);
            if ((c.lt | c.odd) & inside)
                return i + a;
            const qint64 p = i + a;
            const qint64 k = i + j;
            // The tags the open check looks for, by the bytes they start with.
            if (n - p < 8)
                return p;
            quint64 word;
            std::memcpy(&word, data + p, sizeof word);
            if (m_state != InRecord) {
                // Between records: the next record's start tag is read
                // here too, anything else by the rest of the pass.
                if ((word & 0xFFFFFFFFFFull) != kSnapshotRec || j != a + 4)
                    return p;
                // What startElement does with it in the body, where the
                // nesting limit is the only other thing it checks.
                m_ltPos = base + p;
                if (m_state == InBody && m_stack.size() < size_t(STraceSnapshotReader::MaxDepth)) {
                    openRecord(std::string_view(data + p + 1, 3), lineAt(base + k));
                    if (m_tagRuns) {
                        const qint64 after = recordForms(data, n, k + 1);
                        if (after > k + 1) {
                            next = after;
                            break;
                        }
                    }
                } else if (!startElement(std::string_view(data + p + 1, 3), base + k, false) || m_state != InRecord) {
                    return k + 1;
                }
                lts &= j == 63 ? 0 : ~quint64(0) << (j + 1);
                next = lts ? k + 1 : i + 64;
                continue;
            }
            if ((c.slash >> (a + 1)) & 1) {
                if (j == a + 2 || (c.slash & inside & ~(quint64(2) << a)))
                    return p;
                if (Q_UNLIKELY(word == kSnapshotQueueEnd))
                    mark(QueueEnd, base + p);
                else if (Q_UNLIKELY(word == kSnapshotActionEndHead && j == a + 8))
                    mark(ActionEnd, base + p);
                const bool recName = data[k - 1] == 'c' && data[k - 2] == 'e' && data[k - 3] == 'r';
                if (m_recordDepth > 1 && !recName) {
                    closeRecordLevel();
                } else if (recName && j == a + 5 && m_recordDepth == 1 && m_recordStack.topIs("rec", 1)) {
                    // The record's own plain end tag, as endElement reads it.
                    closeRecordLevel();
                } else {
                    const std::string_view tag(data + p + 2, size_t(qMin<qint64>(j - a - 2, kSnapshotMaxNameLength)));
                    m_ltPos = base + p;
                    if (!endElement(tag, base + k) || (m_state != InRecord && m_state != InBody))
                        return k + 1;
                }
            } else {
                if (!snapshotIsNameStart(uchar(data[p + 1])))
                    return p;
                const bool empty = (c.slash >> (j - 1)) & 1;
                const quint64 name = empty ? inside & ~(quint64(1) << (j - 1)) : inside;
                if (c.slash & name || m_recordDepth >= STraceSnapshotReader::MaxDepth)
                    return p;
                if (!empty) {
                    if (Q_UNLIKELY(word == kSnapshotRechdr))
                        mark(Rechdr, base + p);
                    else if (Q_UNLIKELY(word == kSnapshotAction))
                        mark(Action, base + p);
                    else if (Q_UNLIKELY((word & 0x00FFFFFFFFFFFFFFull) == kSnapshotQueue))
                        mark(Queue, base + p);
                    ++m_recordDepth;
                    if (Q_UNLIKELY(data[k - 1] == 'c' && data[k - 2] == 'e' && data[k - 3] == 'r'))
                        m_recordStack.push(std::string_view(data + p + 1, size_t(qMin<qint64>(j - a - 1, kSnapshotMaxNameLength))),
                                           m_recordDepth);
                }
            }
            // Every '<' up to this tag's end is read.
            lts &= j == 63 ? 0 : ~quint64(0) << (j + 1);
            next = k + 1;
            if (!lts)
                next = i + 64;
        }
        i = next;
    }
    return i;
}
#endif

#if defined(KELIO_TRACE_LOOKS)
__attribute__((always_inline)) static inline int snapshotMatchForms(const char *data, qint64 n, qint64 p, const auto *forms,
                                                                    size_t formCount, qint64 *positions)
{
    if (n - p < 64 + 16)
        return -1;
    // Every '<' from p, a window of 64 bytes at a time: a form's tags hold
    // no other '<' than their first byte, so each set bit is the next tag.
    const quint64 first = STraceScan::ltMask64(data + p);
    for (size_t f = 0; f < formCount; ++f) {
        const auto &tags = forms[f].tags;
        const size_t count = tags.size();
        qint64 window = p;
        quint64 lts = first;
        size_t s = 0;
        for (; s < count; ++s) {
            while (!lts) {
                window += 64;
                // Room for the look and for a pattern at its last byte.
                if (n - window < 64 + 16)
                    return -1; // too near the end of the block for any form
                lts = STraceScan::ltMask64(data + window);
            }
            const qint64 at = window + __builtin_ctzll(lts);
            lts &= lts - 1;
            if (~STraceScan::equalMask(data + at, tags[s].bytes.data()) & tags[s].mask)
                break;
            positions[s] = at;
        }
        if (s == count)
            return int(f);
    }
    return -1;
}

bool STraceStructureScanner::matchForm(const char *data, qint64 n, qint64 p)
{
    const int f = snapshotMatchForms(data, n, p, m_forms.data(), m_forms.size(), m_formAt);
    if (f > 0)
        std::rotate(m_forms.begin(), m_forms.begin() + f, m_forms.begin() + f + 1);
    return f >= 0;
}

bool STraceStructureScanner::learnForm(const char *data, qint64 n, qint64 p)
{
    RecordForm form;
    int firstMark[MarkCount] = {-1, -1, -1, -1, -1};
    int depth = 1;
    qint64 q = p;
    for (int t = 0; t < kMaxFormTags; ++t) {
        const char *lt = STraceScan::findLt(data + q, data + n);
        if (!lt || (lt - data) + kFormTagBytes > n)
            return false;
        const qint64 at = lt - data;
        const unsigned gt = STraceScan::gtMask(data + at);
        if (!gt)
            return false;
        const int length = __builtin_ctz(gt) + 1;
        const bool end = data[at + 1] == '/';
        const bool empty = !end && data[at + length - 2] == '/';
        const char *name = data + at + (end ? 2 : 1);
        const qint64 nameLength = (data + at + length - (empty ? 2 : 1)) - name;
        if (nameLength < 1)
            return false;
        // Plain names only, so that every reading of the tag agrees on it;
        // no prefixes, so that "rec" is the only record name.
        if (!((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[0] != '_')
            return false;
        for (qint64 k = 1; k < nameLength; ++k) {
            const char c = name[k];
            if (!(((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'))
                return false;
        }
        const bool rec = std::string_view(name, size_t(nameLength)) == "rec";
        if (rec && !(end && depth == 1))
            return false;
        if (end && !rec && depth == 1)
            return false; // the record closed by another name fails the load there
        const std::string_view tag(data + at, size_t(length));
        int markKind = -1;
        if (tag == "<rechdr>")
            markKind = Rechdr;
        else if (tag == "<action>")
            markKind = Action;
        else if (tag == "<queue>")
            markKind = Queue;
        else if (tag == "</queue>")
            markKind = QueueEnd;
        else if (tag == "</action>")
            markKind = ActionEnd;
        if (markKind >= 0) {
            if (firstMark[markKind] < 0)
                firstMark[markKind] = t;
            form.lastMark = t;
        }
        FormTag &pattern = form.tags.emplace_back();
        std::memcpy(pattern.bytes.data(), data + at, size_t(length));
        pattern.mask = (1u << length) - 1;
        form.endLength = length;
        m_formAt[t] = at;
        q = at + length;
        if (end) {
            if (--depth == 0)
                break;
        } else if (!empty && ++depth >= kMaxFormDepth) {
            return false;
        }
    }
    if (depth != 0)
        return false;
    for (int k = 0; k < MarkCount; ++k) {
        if (firstMark[k] >= 0)
            form.marks[size_t(form.markCount++)] = {k, firstMark[k]};
    }
    if (m_forms.size() >= size_t(kMaxForms))
        m_forms.pop_back();
    m_forms.insert(m_forms.begin(), std::move(form));
    return true;
}

qint64 STraceStructureScanner::recordForms(const char *data, qint64 n, qint64 p)
{
    const qint64 base = m_block->offset;
    // The records opened here leave the name stack alone until one is left
    // to the other readings.
    bool stacked = true;
    auto leave = [&](qint64 at) {
        if (!stacked)
            m_recordStack.reset("rec");
        return at;
    };
    for (;;) {
        if (m_formsOff > 0) {
            --m_formsOff;
            return leave(p);
        }
        if (matchForm(data, n, p)) {
            m_formScore = qMin(m_formScore + 1, 64);
        } else {
            m_formScore -= 4;
            if (m_formScore <= -64) {
                m_formScore = 0;
                m_formsOff = 1024;
            }
            if (m_learnWait > 0) {
                --m_learnWait;
                return leave(p);
            }
            if (!learnForm(data, n, p)) {
                // Records that are not plain tend to come in numbers:
                // learning is tried less often while they do.
                m_learnBackoff = qMin(2 * m_learnBackoff + 1, 255);
                m_learnWait = m_learnBackoff;
                return leave(p);
            }
            m_learnBackoff = 0;
        }
        // What the tag readings do with these tags: the marks of the open
        // check, and the record closed at its own level.
        const RecordForm &form = m_forms.front();
        for (int k = 0; k < form.markCount; ++k) {
            const auto [which, tag] = form.marks[size_t(k)];
            if (m_marks[which] < 0)
                m_marks[which] = base + m_formAt[tag];
        }
        if (form.lastMark >= 0)
            m_lastMarkAt = base + m_formAt[form.lastMark];
        p = m_formAt[form.tags.size() - 1] + form.endLength;
        closeRecordLevel();
        // The next record, when its start tag follows on the next line.
        qint64 q = p;
        if (q < n && data[q] == '\r')
            ++q;
        if (q < n && data[q] == '\n')
            ++q;
        if (n - q < 8 || std::memcmp(data + q, "<rec>", 5) != 0 || m_stack.size() >= size_t(STraceSnapshotReader::MaxDepth))
            return p;
        m_ltPos = base + q;
        openRecordUnstacked(lineAt(base + q + 4));
        stacked = false;
        p = q + 5;
    }
}
#endif

void STraceStructureScanner::recordBoundary(quint64 line, bool opensRecord)
{
    const qint64 end = lineStartOffset(line);
    // A tag of these on the new record's line but before its start tag
    // belongs to the new text, not to the one that ends here.
    const bool spilled = m_lastMarkAt >= end;
    for (qint64 &at : m_marks) {
        if (at >= end)
            at = -1;
    }
    if (m_textOpen && m_layoutKnown)
        judgeText(m_textStart, end, line == m_textLine + 1 && !m_textIrregular);
    std::fill(std::begin(m_marks), std::end(m_marks), -1);
    m_textOpen = opensRecord;
    m_textStart = end;
    m_textLine = line;
    m_textIrregular = spilled;
}

void STraceStructureScanner::judgeText(qint64 from, qint64 to, bool oneLine)
{
    const quint64 index = m_textIndex++;
    const qint64 offset = m_block->offset;
    const qint64 length = qMax<qint64>(0, to - from);
    const char *t = nullptr;
    if (length == 0) {
        t = "";
    } else if (from >= offset) {
        t = m_block->data + (from - offset);
    } else if (from < m_tailStart || length > qint64(std::numeric_limits<int>::max() / 2)) {
        m_layoutKnown = false;
        return;
    } else if (to <= offset) {
        t = m_tail.data() + (from - m_tailStart);
    } else {
        m_scratch.assign(m_tail, size_t(from - m_tailStart), std::string::npos);
        m_scratch.append(m_block->data, size_t(to - offset));
        t = m_scratch.data();
    }

    bool quick = oneLine && length > 0 && m_lastOpaqueEnd <= from && m_lastOddBefore < from
                 && !m_block->oddBytesTruncated;
    if (quick) {
        const std::vector<qint64> &odd = *m_block->oddBytes;
        const auto at = std::lower_bound(odd.begin(), odd.end(), from);
        quick = at == odd.end() || *at >= to;
    }
    STraceRecordLayout layout;
    if (quick) {
        // One line, every '<' in it seen as a tag: the text is the line
        // without its line end, and the marks are where indexOf would look.
        qint64 n = length - 1;
        if (n > 0 && t[n - 1] == '\r')
            --n;
        qint64 m[MarkCount];
        for (int k = 0; k < MarkCount; ++k)
            m[k] = m_marks[k] >= from ? m_marks[k] - from : -1;
        // Character positions equal byte positions up to each part's start
        // when the skipped characters are single bytes.
        auto ascii = [t, n](qint64 at) { return at >= n || uchar(t[at]) < 0x80; };
        auto asciiHead = [t, n] {
            for (qint64 k = 0; k < qMin<qint64>(8, n); ++k) {
                if (uchar(t[k]) >= 0x80)
                    return false;
            }
            return true;
        };
        quick = (m[Rechdr] >= 0 ? ascii(m[Rechdr] + 8) : asciiHead())
                && (m[Action] >= 0 ? ascii(m[Action] + 8) : asciiHead())
                && (m[Queue] < 0 || ascii(m[Queue] + 7));
        if (quick) {
            auto pieces = [t, n](qint64 from, qint64 to) {
                if (from > n)
                    return qsizetype(0);
                if (to < from || to > n)
                    to = n;
                qsizetype count = 0;
                bool inPiece = false;
                qint64 k = from;
#if defined(KELIO_TRACE_LOOKS)
                // A piece starts at a non-blank after a blank (or the start).
                for (; to - k >= 16; k += 16) {
                    const unsigned blank = STraceScan::blankMask(t + k);
                    const unsigned afterBlank = ((blank << 1) | (inPiece ? 0u : 1u)) & 0xFFFFu;
                    count += snapshotBitCount16(~blank & afterBlank & 0xFFFFu);
                    inPiece = !(blank & 0x8000u);
                }
                if (k < to && to - from >= 16) {
                    // The rest in one look at the 16 bytes ending at `to`,
                    // of which the first `skip` were counted already.
                    const int skip = int(16 - (to - k));
                    const unsigned blank = STraceScan::blankMask(t + to - 16);
                    const unsigned afterBlank = ((blank << 1) & ~(1u << skip)) | ((inPiece ? 0u : 1u) << skip);
                    count += snapshotBitCount16(~blank & afterBlank & (0xFFFFu << skip) & 0xFFFFu);
                    k = to;
                }
#endif
                for (; k < to; ++k) {
                    const bool blank = t[k] == ' ';
                    count += !blank && !inPiece;
                    inPiece = !blank;
                }
                return count;
            };
            layout.headerPieces = pieces(m[Rechdr] + 9, m[Action]);
            if (m[Queue] >= 0)
                layout.actionOk = pieces(m[Action] + 9, m[Queue]) == 1 && pieces(m[Queue] + 8, m[QueueEnd]) == 2;
            else
                layout.actionOk = pieces(m[Action] + 9, m[ActionEnd]) == 2;
        }
    }
    if (!quick) {
        // Exactly as the record's text reads: up to a NUL, CR LF as LF,
        // line feeds removed.
        const char *nul = length > 0 ? static_cast<const char *>(std::memchr(t, '\0', size_t(length))) : nullptr;
        QString text = QString::fromUtf8(t, nul ? nul - t : length);
        if (text.contains(QLatin1Char('\r')))
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.remove(QLatin1Char('\n'));
        layout = traceRecordLayout(text);
    }

    if (index == 0) {
        m_firstHeaderPieces = layout.headerPieces;
        m_firstBadAction = layout.actionOk ? STraceFileData::NoRecord : 0;
    } else if (layout.headerPieces != m_firstHeaderPieces) {
        if (m_firstOtherCount == STraceFileData::NoRecord)
            m_firstOtherCount = index;
    } else if (!layout.actionOk && m_firstBadAction == STraceFileData::NoRecord) {
        m_firstBadAction = index;
    }
}

void STraceStructureScanner::keepTail()
{
    const qint64 offset = m_block->offset;
    const qint64 end = offset + m_block->size;
    const std::vector<qint64> &starts = *m_block->lineStarts;
    if (!starts.empty())
        m_lineStartBefore = starts.back();
    if (m_block->oddBytesTruncated)
        m_lastOddBefore = end - 1;
    else if (!m_block->oddBytes->empty())
        m_lastOddBefore = m_block->oddBytes->back();
    // A later record's text starts no earlier than the line the pass is in.
    const qint64 keep = m_textOpen ? m_textStart : m_lineStartBefore;
    if (!m_layoutKnown || end - keep > kSnapshotMaxTail || keep < m_tailStart) {
        // A line this long is judged by reading the records again.
        m_layoutKnown = false;
        m_tail.clear();
        m_tailStart = end;
        return;
    }
    if (keep >= offset) {
        m_tail.assign(m_block->data + (keep - offset), size_t(end - keep));
    } else {
        m_tail.erase(0, size_t(keep - m_tailStart));
        m_tail.append(m_block->data, size_t(m_block->size));
    }
    m_tailStart = keep;
}

bool STraceStructureScanner::finish()
{
    if (!m_declChecked)
        checkDeclaration(m_declHead.constData(), m_declHead.size());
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

void STraceSnapshotReader::setTagRuns(bool on)
{
    s_snapshotTagRuns.store(on, std::memory_order_relaxed);
}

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
    scanner.storeLayoutSummary();
    if (!data.recordLines()->isValid())
        return failed(data.recordLines()->errorString());
    lines->setEncoding(scanner.encoding());
    if (!lines->open())
        return failed(lines->errorString());
    emitProgressSignal(100);
    return data;
}
