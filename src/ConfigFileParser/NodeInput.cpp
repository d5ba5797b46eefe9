/*
 * Reads keyword configuration files into the slot arrays of a NodeInput, one parsed line per slot,
 * and loads the side files that "-FILE" lines name. A keyword file is held in memory and gone
 * through twice: the first pass is mainly for a leading VERSION line and the "-FILE" lines, the
 * second takes the remaining lines and follows INCLUDE. A line is parsed into slot lineCount and
 * joins the store when lineCount is raised; until then it can be discarded. Side files become raw
 * lines in stores of their own and may name further side files. The state of a running read hangs
 * on file-level pointers to stack objects, which nested reads share.
 */
#include "ConfigFileParser/NodeInput.h"

#include "ConfigFileParser/CachedLineValidation.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/ParameterMigration.h"
#include "ConfigFileParser/TextUtilities.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

// The outermost file counts too, so with 32 files open the next INCLUDE is refused.
constexpr int MaxIncludeDepth = 32;
constexpr int MaxSideFileDepth = 8;
// Counts side files over all branches below one outermost side file. The depth limit alone would
// not hold the total down: four names per file give 4^7 = 16384 files at the eighth level.
constexpr int SideFileBudget = 4096;

// Blank and the codes 9 to 13, whatever the locale. Unlike std::isspace it also takes a negative
// char, so bytes above 127 can be passed as they are.
bool nodeInputIsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Latin-1 maps each byte to one character, so text in an unknown encoding can still be shown in a
// message. Null gives an empty string.
QString nodeInputLatin(const char *text)
{
    return QString::fromLatin1(text ? text : "");
}

QString local(const char *text)
{
    return QString::fromLocal8Bit(text ? text : "");
}

// What one top-level read shares with the files it pulls in.
struct ReadState
{
    QStringList openFiles;     // canonical paths of the keyword files being read
    QString currentFile;       // path text of the file being read
    QString currentCanonical;  // its canonical path
    QStringList openSideFiles; // canonical paths of the side files being read
    int sideFilesRead = 0;
};

// Set while a keyword file is being read, null otherwise. It points at a ReadState on the stack of
// the public call, so that call must reset it before it returns, also when an exception passes
// through.
ReadState *g_state = nullptr;
// The side files being read, shared by every level of side files naming side
// files (also outside a keyword-file read).
ReadState *g_sideState = nullptr;
QSet<const NodeInput *> g_filling;

// The caller owns the copy and frees it with delete[]. The text need not end in NUL; one is added
// after length bytes.
char *newText(const char *text, size_t length)
{
    char *copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char *newText(const char *text)
{
    return newText(text, std::strlen(text));
}

// Opens a keyword or side file: the path with "\" read as "/", only regular
// files (a device or pipe would never end).
bool openRegularFile(const QString &path, QFile &file)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(p);
    if (!info.isFile())
        return false;
    file.setFileName(p);
    return file.open(QIODevice::ReadOnly);
}

// Tries the path as given first, then the same path below the bin folder of the home directory
// named in the environment.
bool openSideFile(const char *path, QFile &file)
{
    if (openRegularFile(local(path), file))
        return true;
    return openRegularFile(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/bin/") + local(path), file);
}

// Two spellings of one file, or a link to it, give the same text here, which the checks for files
// already being read depend on. When no canonical path can be had, the absolute path stands in, so
// those lists do not collect empty entries.
QString canonical(const QFile &file)
{
    const QString c = QFileInfo(file.fileName()).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(file.fileName()).absoluteFilePath() : c;
}

// Eight bytes at a time: a byte of the word equal to '\n' becomes 0x80 in
// the mask, and the per-byte tallies are summed before they can overflow.
qsizetype nodeInputCountNewlines(const char *begin, const char *end)
{
    constexpr uint64_t lows = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t newlines = 0x0A0A0A0A0A0A0A0Aull;
    qsizetype count = 0;
    while (end - begin >= 8) {
        uint64_t tallies = 0;
        // A byte tally grows by at most 1 per round, so 255 rounds are the most it can hold; one
        // more could carry into its neighbour.
        for (int round = 0; round < 255 && end - begin >= 8; ++round, begin += 8) {
            uint64_t word;
            std::memcpy(&word, begin, 8);
            // The XOR turns a newline byte into zero and leaves other bytes non-zero. Adding 0x7F
            // to the low seven bits then sets the top bit of a non-zero byte without a carry into
            // the next one, so after the inversion 0x80 is left just for newlines, and the shift
            // makes it 1.
            const uint64_t x = word ^ newlines;
            tallies += (~(((x & lows) + lows) | x | lows)) >> 7;
        }
        // Neighbouring tallies are added into four 16-bit lanes of at most 510. The multiplication
        // then gathers the four lanes in the top 16 bits, at most 2040, so nothing is lost before
        // the shift.
        const uint64_t pairs = (tallies & 0x00FF00FF00FF00FFull) + ((tallies >> 8) & 0x00FF00FF00FF00FFull);
        count += qsizetype((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; begin < end; ++begin)
        count += *begin == '\n';
    return count;
}

// True when no byte is NUL or above 127 (eight bytes at a time).
bool nodeInputIsPlainText(const char *text, size_t length)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        // The second term is non-zero exactly when some byte is zero: subtracting 1 from 0 borrows
        // and sets a top bit that the original byte did not have. Only whether there is such a
        // byte matters here, not its place.
        if ((word & highs) || ((word - ones) & ~word & highs))
            return false;
    }
    for (; i < length; ++i) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u == 0 || u > 127)
            return false;
    }
    return true;
}

// The first "-FILE" in [p, end), or null.
const char *nodeInputFindFileMark(const char *p, const char *end)
{
    while (end - p >= 5) {
        // The search is for 'F' and starts one byte after p, so f[-1] can be read even at the
        // first hit.
        const char *f = static_cast<const char *>(std::memchr(p + 1, 'F', size_t(end - p - 1)));
        if (!f || end - f < 4)
            return nullptr;
        if (f[-1] == '-' && std::memcmp(f, "FILE", 4) == 0)
            return f - 1;
        p = f;
    }
    return nullptr;
}

// Length of the longest line without its newline, plus 2. For "ab\nabcd" that is 4 + 2 = 6; empty
// content gives 2.
int longestLineOf(const QByteArray &content)
{
    int longest = 0;
    const char *p = content.constData();
    const char *end = p + content.size();
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        longest = std::max<int>(longest, int(std::min<qsizetype>(lineEnd - p, 1 << 30)));
        p = nl ? nl + 1 : end;
    }
    return longest + 2;
}

template <typename T>
T *grownArray(T *old, int oldSize, int newSize)
{
    // Only the new part needs clearing; the old part is copied over.
    T *fresh = new T[size_t(newSize)];
    // A null old array may come with a non-zero oldSize, so the size is set to 0 and the whole new
    // array is cleared.
    if (old)
        std::copy(old, old + oldSize, fresh);
    else
        oldSize = 0;
    std::fill(fresh + oldSize, fresh + newSize, T());
    delete[] old;
    return fresh;
}

// Just the arrays of pointers move. The text blocks stay where they are, so field pointers into a
// raw line remain valid, while a saved copy of store->rawLines itself does not.
void nodeInputResizeSlots(NodeInput *store, int newSize)
{
    const int oldSize = store->slotCapacity;
    store->rawLines = grownArray(store->rawLines, oldSize, newSize);
    store->prefixGroups = grownArray(store->prefixGroups, oldSize, newSize);
    store->qualifierTexts = grownArray(store->qualifierTexts, oldSize, newSize);
    store->parameterNames = grownArray(store->parameterNames, oldSize, newSize);
    store->instanceIndexes = grownArray(store->instanceIndexes, oldSize, newSize);
    store->valueTexts = grownArray(store->valueTexts, oldSize, newSize);
    // grownArray cleared the new indexes to 0, but -1 is the mark for a name without an index.
    std::fill(store->instanceIndexes + oldSize, store->instanceIndexes + newSize, -1);
    store->slotCapacity = newSize;
}

// Grows the store to at least `needed` slots in one step (never less than
// the geometric step would give).
void nodeInputReserveSlots(NodeInput *store, int needed)
{
    if (needed <= store->slotCapacity)
        return;
    const int oldSize = store->slotCapacity;
    // Takes the larger of the request and a doubling, so many small requests do not copy the
    // arrays each time.
    nodeInputResizeSlots(store, std::max(needed, oldSize + std::max(IO_SlotStep, oldSize)));
}

// Does not free the raw line. Callers clear the fields whenever that block is freed or replaced,
// since the fields point into it.
void clearSlot(NodeInput *store, int slot)
{
    store->prefixGroups[slot] = nullptr;
    store->qualifierTexts[slot] = nullptr;
    store->parameterNames[slot] = nullptr;
    store->valueTexts[slot] = nullptr;
    store->instanceIndexes[slot] = -1;
}

// Drops the uncommitted line in slot lineCount.
void discardCurrent(NodeInput *store)
{
    // The slot may lie one past the arrays when the store is exactly full, hence the check before
    // it is touched.
    const int slot = store->lineCount;
    if (slot < store->slotCapacity && store->rawLines) {
        delete[] store->rawLines[slot];
        store->rawLines[slot] = nullptr;
        clearSlot(store, slot);
    }
}

void ensureArrays(NodeInput *store)
{
    // The argument is worked out before the call, so a store that had a router model store gets a
    // fresh one although the old one is deleted inside.
    if (!store->rawLines)
        IO_InitNodeInput(store, store->routerModelStore != nullptr);
}

// strchr for the short spans of a keyword line (a qualifier, an index).
char *nodeInputFindChar(char *text, char c)
{
    for (; *text; ++text) {
        if (*text == c)
            return text;
    }
    return nullptr;
}

// The keyword-line grammar over a writable copy; null or the syntax error.
const char *parseInPlace(char *s, char **prefix, char **qualifier, char **name, int32_t *index,
                         char **value, bool *emptyQualifiers)
{
    // The form is "[prefix][qualifier] NAME[index] value", with the brackets optional. "[a][b]
    // NAME[2] 5 S" gives prefix "a", qualifier "b", name "NAME", index 2 and value "5 S". The
    // outputs point into s, where NULs cut the fields apart, so s must outlive them.
    char *p = s;
    *emptyQualifiers = false;
    if (*p == '[') {
        if (p[1] == ']') {
            *emptyQualifiers = true;
            return "Qualifiers are empty";
        }
        char *close = nodeInputFindChar(p + 1, ']');
        if (!close)
            return "Unterminated qualifier";
        *close = '\0';
        *qualifier = p + 1;
        p = close + 1;
        // A single bracket is the qualifier. When a second one follows with no blank between, the
        // first moves to prefix and the second becomes the qualifier.
        if (*p == '[') {
            char *second = nodeInputFindChar(p + 1, ']');
            if (!second)
                return "Unterminated qualifier";
            *second = '\0';
            *prefix = *qualifier;
            *qualifier = p + 1;
            p = second + 1;
        }
        if (!nodeInputIsSpace(*p))
            return "White space required after qualifier";
        while (nodeInputIsSpace(*p))
            ++p;
        if (!*p)
            return "Parameter name does not follow node qualifier";
    } else if (!*p) {
        return "Parameter name does not follow node qualifier";
    }
    *name = p;
    while (*p && !nodeInputIsSpace(*p) && *p != '[')
        ++p;
    if (*p == '[') {
        *p = '\0';
        char *close = nodeInputFindChar(p + 1, ']');
        if (!close)
            return "Invalid variable index syntax";
        // Unsigned arithmetic makes a very long index wrap instead of overflowing a signed type.
        // "[12]" runs 1, then 1 * 10 + 2 = 12, and "[]" gives 0. Without brackets *index is left
        // alone and keeps the -1 from clearSlot.
        uint32_t v = 0;
        for (char *d = p + 1; d < close; ++d)
            v = v * 10u + uint32_t(int(static_cast<unsigned char>(*d)) - '0');
        *index = int32_t(v);
        p = close + 1;
    }
    if (!*p)
        return "Parameter has no value";
    if (!nodeInputIsSpace(*p))
        return "White space must follow parameter name";
    *p++ = '\0';
    while (nodeInputIsSpace(*p))
        ++p;
    // The value runs to the end of the text with its inner blanks. Trailing blanks are not cut
    // here; prepareLine has done so for lines read from a file.
    if (!*p)
        return "Parameter has no value";
    *value = p;
    return nullptr;
}

bool parseIntoSlot(NodeInput *store, int slot, const char *lineText)
{
    // The old block goes before the new text is copied, so lineText must not point into this
    // slot's own raw line.
    delete[] store->rawLines[slot];
    // One allocation: the line as read, then the copy the parser cuts into
    // fields, so the raw text stays whole.
    const size_t length = std::strlen(lineText);
    // For "AB" the block has 2 * 3 = 6 bytes, with the raw text at offset 0 and the copy to be cut
    // at offset 3. Freeing the raw line therefore frees its fields as well.
    char *both = new char[2 * (length + 1)];
    std::memcpy(both, lineText, length + 1);
    std::memcpy(both + length + 1, lineText, length + 1);
    store->rawLines[slot] = both;
    clearSlot(store, slot);
    bool emptyQualifiers = false;
    const char *error = parseInPlace(both + length + 1, &store->prefixGroups[slot],
                                     &store->qualifierTexts[slot], &store->parameterNames[slot],
                                     &store->instanceIndexes[slot], &store->valueTexts[slot],
                                     &emptyQualifiers);
    if (!error)
        return true;
    // Empty qualifiers just give a warning, other syntax errors go to the error report. Either way
    // the slot is emptied again, so the caller can reuse it for the next line.
    if (emptyQualifiers)
        ConfigLog::warning(QStringLiteral("Qualifiers are empty: %1\n").arg(nodeInputLatin(lineText)));
    else
        IO_ReportConfigurationError(error, lineText);
    delete[] store->rawLines[slot];
    store->rawLines[slot] = nullptr;
    clearSlot(store, slot);
    return false;
}

// Something must stand before the ending: "APP-FILE" counts, "-FILE" alone does not.
bool endsWithFile(const char *name)
{
    const size_t n = name ? std::strlen(name) : 0;
    return n > 5 && std::memcmp(name + n - 5, "-FILE", 5) == 0;
}


bool slot0IsVersion(const NodeInput *store)
{
    return store->lineCount > 0 && store->parameterNames[0]
           && std::strcmp(store->parameterNames[0], "VERSION") == 0;
}

// Prepares one physical line: trimmed, comment cut, no-break spaces as
// blanks. False for a line to skip silently.
enum class Prepared { Skip, Empty, NotSevenBit, Line };

Prepared prepareLine(const char *begin, const char *end, std::string &out)
{
    while (begin < end && nodeInputIsSpace(*begin))
        ++begin;
    while (end > begin && nodeInputIsSpace(end[-1]))
        --end;
    // A blank line or a pure comment line is dropped here, before any report is possible.
    if (begin == end || *begin == '#')
        return Prepared::Skip;
    // The cut can uncover blanks before the '#', which is one reason for the second trim below.
    if (const char *hash = static_cast<const char *>(std::memchr(begin, '#', size_t(end - begin))))
        end = hash;
    out.assign(begin, end);
    // Nearly every line is plain 7-bit text: a quick look spares the
    // byte-by-byte pass below.
    bool sevenBit = true;
    if (!nodeInputIsPlainText(out.data(), out.size())) {
        for (char &c : out) {
            const unsigned char u = static_cast<unsigned char>(c);
            // A no-break space is the byte A0 in Latin-1 and the pair C2 A0 in UTF-8, so both
            // bytes become blanks. This too can leave new blanks at the ends.
            if (u == 0xA0 || u == 0xC2)
                c = ' ';
            else if (u == 0 || u > 127)
                sevenBit = false;
        }
    }
    // Trimmed in place: the buffer is reused from line to line.
    size_t first = 0;
    while (first < out.size() && nodeInputIsSpace(out[first]))
        ++first;
    size_t last = out.size();
    while (last > first && nodeInputIsSpace(out[last - 1]))
        --last;
    out.resize(last);
    out.erase(0, first);
    // Reached when the line held nothing but no-break spaces: an ordinary blank line or a comment
    // has already returned Skip above.
    if (out.empty())
        return Prepared::Empty;
    return sevenBit ? Prepared::Line : Prepared::NotSevenBit;
}

// Ties the end of the report scope to leaving the block, so the calls stay paired when an
// exception passes.
class ReportScope
{
public:
    ReportScope() { ConfigLog::beginReportScope(); }
    ~ReportScope() { ConfigLog::endReportScope(); }
};

// Restores the read position and current file of an outer file.
class PositionGuard
{
public:
    PositionGuard()
        : m_file(ConfigLog::currentFile())
        , m_line(ConfigLog::currentLine())
        , m_current(g_state ? g_state->currentFile : QString())
        , m_canonical(g_state ? g_state->currentCanonical : QString())
    {
    }
    ~PositionGuard()
    {
        ConfigLog::setReadPosition(m_file, m_line);
        if (g_state) {
            g_state->currentFile = m_current;
            g_state->currentCanonical = m_canonical;
        }
    }

private:
    QString m_file;
    int m_line;
    QString m_current;
    QString m_canonical;
};

void readPass(NodeInput *store, const QByteArray &content, bool firstPass, int bufferSize);

// One keyword file, both passes; nested for INCLUDE.
bool cacheFile(NodeInput *store, const char *path)
{
    QFile file;
    if (!openRegularFile(local(path), file)) {
        ConfigLog::error(QStringLiteral("ERROR: Can't open input file: ") + local(path));
        return false;
    }
    const QString canonicalPath = canonical(file);
    SFileIOHandler::instance()->showStatusMessage(
        QStringLiteral("Loading: \t Caching configuration file(*.config) information."));
    store->filePath = path;
    // The whole file is in memory and closed before parsing, so a chain of INCLUDE lines does not
    // hold one open handle per level.
    const QByteArray content = file.readAll();
    file.close();

    // Declared before the state is changed, so that it saves the outer file's values. It is
    // destroyed last, after the path has been popped and the report scope has ended.
    PositionGuard position;
    ReportScope scope;
    g_state->openFiles.append(canonicalPath);
    g_state->currentFile = local(path);
    g_state->currentCanonical = canonicalPath;
    struct Pop
    {
        ~Pop() { g_state->openFiles.removeLast(); }
    } pop;
    const int bufferSize = longestLineOf(content);
    // The first pass must cover the whole file before the second starts: a ROUTER-MODEL line looks
    // up its model file among the loaded side files and may stand above the line that names it.
    readPass(store, content, true, bufferSize);
    readPass(store, content, false, bufferSize);
    return true;
}

void includeFile(NodeInput *store, const std::string &target, int lineNumber)
{
    const QString includer = g_state->currentFile;
    QString path = local(target.c_str());
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(path);
    const QString canonicalPath = info.canonicalFilePath();
    // Just the files open now are compared, so a file may be included twice one after the other
    // but not from within itself. A missing file has an empty canonical path and passes on to
    // cacheFile, which reports it.
    if (!canonicalPath.isEmpty() && g_state->openFiles.contains(canonicalPath)) {
        ConfigLog::error(QStringLiteral("ERROR: INCLUDE of %1 at line %2 of %3 leads back to a file being read; it is skipped.")
                             .arg(local(target.c_str()), QString::number(lineNumber), includer));
        return;
    }
    if (g_state->openFiles.size() >= MaxIncludeDepth) {
        ConfigLog::error(QStringLiteral("ERROR: INCLUDE of %1 at line %2 of %3 is nested more than %4 deep; it is skipped.")
                             .arg(local(target.c_str()), QString::number(lineNumber), includer,
                                  QString::number(MaxIncludeDepth)));
        return;
    }
    cacheFile(store, target.c_str());
}

// Loads the side file that value names into a new store, at most once per name. On an early return
// without tooMany the caller still keeps the "-FILE" line.
void cacheSideFileOf(NodeInput *store, const char *value, const char *name, const ParameterChanges *commands,
                     bool &tooMany)
{
    for (int i = 0; i < store->sideFileCount; ++i) {
        if (store->sideFileNames[i] && std::strcmp(store->sideFileNames[i], value) == 0)
            return;
    }
    {
        // A keyword file may name itself in a "-FILE" line. Compared by canonical path, it is then
        // not loaded as its own side file.
        QFile probe;
        if (openSideFile(value, probe) && canonical(probe) == g_state->currentCanonical)
            return;
    }
    if (store->sideFileCount >= IO_MaxSideFiles) {
        ConfigLog::error(QStringLiteral("ERROR: Too many input files"));
        tooMany = true;
        return;
    }
    // The unique_ptr frees the half-built store if reading or migrating throws; ownership passes
    // to the parent store at release().
    std::unique_ptr<NodeInput> side(IO_NewNodeInput(false));
    IO_OpenIncludeFile(side.get(), value);
    if (std::strcmp(name, "ROUTER-MODEL-CONFIG-FILE") == 0)
        IO_ApplyParameterChanges(side.get(), commands, IO_StoreVersion(store));
    store->sideFileNames[store->sideFileCount] = newText(value);
    store->sideFileStores[store->sideFileCount] = side.release();
    ++store->sideFileCount;
}

// Runs one pass over content and adds to whatever the store already holds. It needs g_state to be
// set. lineCount is the sole mark of what is kept: a branch below either raises it or leaves the
// slot free for the next line.
void readPass(NodeInput *store, const QByteArray &content, bool firstPass, int bufferSize)
{
    const std::unique_ptr<ParameterChanges> commands = IO_LoadParameterChanges();
    // Room for every line of the file at once (the migration may add a few,
    // which grow the store as usual).
    if (!firstPass)
        nodeInputReserveSlots(store, store->lineCount + 2 + int(std::min<qsizetype>(
                                         nodeInputCountNewlines(content.cbegin(), content.cend()) + 1, 1 << 29)));
    const QString fileText = g_state->currentFile;
    ConfigLog::setReadPosition(fileText, 0);

    const char *p = content.constData();
    const char *const end = p + content.size();
    int lineNumber = 0;
    std::string text;
    while (p < end) {
        // Once slot 0 holds the VERSION line the first pass keeps only
        // "-FILE" lines: the others need not even be looked at, so go
        // straight to the next line holding that text.
        if (firstPass && slot0IsVersion(store)) {
            const char *hit = nodeInputFindFileMark(p, end);
            if (!hit)
                break;
            // Goes back from the mark to the start of its line, but not before p, since the text
            // before p is already dealt with.
            const char *lineStart = static_cast<const char *>(memrchr(p, '\n', size_t(hit - p)));
            lineStart = lineStart ? lineStart + 1 : p;
            lineNumber += int(nodeInputCountNewlines(p, lineStart));
            p = lineStart;
        }
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        const char *lineBegin = p;
        p = nl ? nl + 1 : end;
        ++lineNumber;
        ConfigLog::setReadLine(lineNumber);

        switch (prepareLine(lineBegin, lineEnd, text)) {
        case Prepared::Skip:
            continue;
        case Prepared::Empty:
            IO_ReportConfigurationError("Parameter name does not follow node qualifier", "");
            continue;
        // Both passes can meet this line; warning in the second one alone keeps it to one message.
        case Prepared::NotSevenBit:
            if (!firstPass)
                ConfigLog::warning(QStringLiteral("Warning: Line %1 of %2 holds characters outside 7-bit ASCII and is skipped.")
                                       .arg(QString::number(lineNumber), fileText));
            continue;
        case Prepared::Line:
            break;
        }
        // Makes sure slot lineCount exists before the line is parsed into it.
        if (store->lineCount == store->slotCapacity)
            IO_GrowNodeInput(store);
        if (!firstPass && !IO_ValidateCachedLines(text.c_str(), lineNumber))
            continue;
        if (!IO_ParseParameterLine(text.c_str(), store))
            continue;
        // Replaced just when this file's buffer size exceeds the stored value, so the largest file
        // decides. A size of 6 stores 8, and a later size of 7 changes nothing.
        if (store->longestLine < bufferSize)
            store->longestLine = bufferSize + 2;

        // In the first pass this ends once VERSION sits in slot 0. The "-FILE" lines found after
        // that are migrated no further here, since the second pass drops them anyway.
        if (!firstPass || !slot0IsVersion(store)) {
            bool handled = false;
            bool drop = false;
            IO_MigrateParameterLine(store, commands.get(), handled, drop);
            if (handled) {
                if (drop)
                    discardCurrent(store);
                else
                    ++store->lineCount;
                continue;
            }
        }

        // Slot and name are taken after the migration call, which is given the store and may have
        // changed what it holds.
        const int slot = store->lineCount;
        const char *name = store->parameterNames[slot];
        if (firstPass) {
            // VERSION counts here just while no other line has been kept. If a "-FILE" line came
            // first, slot 0 stays taken, the quick jump above is not used and the pass looks at
            // the remaining lines one by one.
            if (slot == 0 && name && std::strcmp(name, "VERSION") == 0) {
                ++store->lineCount;
                if (!commands && IO_StoreVersion(store) < 5)
                    ConfigLog::warning(QStringLiteral("File %1 is missing. The scenario may not run properly if it uses some obsolete parameters ")
                                           .arg(IO_ParameterChangesPath()));
                continue;
            }
            if (!endsWithFile(name)) {
                discardCurrent(store);
                continue;
            }
            bool tooMany = false;
            cacheSideFileOf(store, store->valueTexts[slot], name, commands.get(), tooMany);
            if (tooMany) {
                discardCurrent(store);
                // Leaves the line loop, not just this line: with the side file table full, the
                // rest of the first pass has nothing to add. The second pass still runs.
                break;
            }
            ++store->lineCount;
            ConfigLog::processPendingEvents();
            continue;
        }

        if (name[0] == 'R' && std::strcmp(name, "ROUTER-MODEL") == 0) {
            IO_ReadRouterModelConfig(store, store->valueTexts[slot], store->qualifierTexts[slot]);
            ++store->lineCount;
        } else if (name[0] == 'I' && std::strcmp(name, "INCLUDE") == 0) {
            // The target is copied because discarding the line frees the text it points to.
            // Discarding must come before the nested read, which fills the same slot, so the
            // included lines take the place of the INCLUDE line.
            const std::string target = store->valueTexts[slot];
            discardCurrent(store);
            includeFile(store, target, lineNumber);
            ConfigLog::setReadPosition(fileText, lineNumber);
        } else if (endsWithFile(name)) {
            // The first pass has dealt with these lines; keeping them again would store them
            // twice.
            discardCurrent(store);
        } else {
            ++store->lineCount;
        }
        ConfigLog::processPendingEvents();
    }
}

} // namespace

// Goes over the full capacity, not lineCount, because a parsed but uncommitted line may still sit
// in the slot after the last one.
NodeInput::~NodeInput()
{
    if (rawLines) {
        for (int i = 0; i < slotCapacity; ++i)
            delete[] rawLines[i];
    }
    // Just the arrays themselves are freed: the field texts lie inside the raw line blocks or in
    // ownedTexts. Deleting the side stores below repeats all this for their own side files.
    delete[] rawLines;
    delete[] prefixGroups;
    delete[] qualifierTexts;
    delete[] parameterNames;
    delete[] instanceIndexes;
    delete[] valueTexts;
    for (int i = 0; i < IO_MaxSideFiles; ++i) {
        delete[] sideFileNames[i];
        delete sideFileStores[i];
    }
    delete routerModelStore;
}

// For field texts that do not lie in a raw line's block. The pointer stays valid until the store's
// lines are released. Null is passed through, so a missing qualifier stays missing.
char *IO_StoreText(NodeInput *store, const char *text)
{
    if (!text)
        return nullptr;
    store->ownedTexts.emplace_back(newText(text));
    return store->ownedTexts.back().get();
}

// Gives the store empty arrays of IO_SlotStep slots and drops what it held before, side files and
// router model store included. The old pointers are read and freed, so the store must have been
// constructed properly.
void IO_InitNodeInput(NodeInput *store, bool withRouterModel)
{
    IO_ReleaseNodeInputLines(store);
    store->slotCapacity = IO_SlotStep;
    store->rawLines = new char *[IO_SlotStep]();
    store->prefixGroups = new char *[IO_SlotStep]();
    store->qualifierTexts = new char *[IO_SlotStep]();
    store->parameterNames = new char *[IO_SlotStep]();
    // Zero here, not -1; parseIntoSlot clears the slot to -1 before it parses, so a line without
    // an index still ends up with -1.
    store->instanceIndexes = new int32_t[IO_SlotStep]();
    store->valueTexts = new char *[IO_SlotStep]();
    store->lineCount = 0;
    store->longestLine = 0;
    for (int i = 0; i < IO_MaxSideFiles; ++i) {
        delete[] store->sideFileNames[i];
        delete store->sideFileStores[i];
        store->sideFileNames[i] = nullptr;
        store->sideFileStores[i] = nullptr;
    }
    store->sideFileCount = 0;
    delete store->routerModelStore;
    // The inner store is made without a router model store of its own, which ends the recursion
    // with IO_NewNodeInput after one step.
    store->routerModelStore = withRouterModel ? IO_NewNodeInput(false) : nullptr;
}

NodeInput *IO_NewNodeInput(bool withRouterModel)
{
    NodeInput *store = new NodeInput;
    IO_InitNodeInput(store, withRouterModel);
    return store;
}

// Frees nothing. Calling it while these pointers still own memory would lose that memory, so the
// lines must be released first.
void IO_ClearNodeInputCounts(NodeInput *store)
{
    // A freshly constructed store is already clear; this only forgets what a
    // release has given back.
    store->lineCount = 0;
    store->longestLine = 0;
    store->rawLines = nullptr;
    store->prefixGroups = nullptr;
    store->qualifierTexts = nullptr;
    store->parameterNames = nullptr;
    store->instanceIndexes = nullptr;
    store->valueTexts = nullptr;
    store->sideFileCount = 0;
    store->routerModelStore = nullptr;
    store->slotCapacity = 0;
}

// Frees the lines, their fields and the owned texts, but keeps side files and the router model
// store. With rawLines null, the next ensureArrays call sets the store up anew and then drops
// those as well.
void IO_ReleaseNodeInputLines(NodeInput *store)
{
    if (store->rawLines) {
        for (int i = 0; i < store->slotCapacity; ++i)
            delete[] store->rawLines[i];
    }
    delete[] store->rawLines;
    delete[] store->prefixGroups;
    delete[] store->qualifierTexts;
    delete[] store->parameterNames;
    delete[] store->instanceIndexes;
    delete[] store->valueTexts;
    store->rawLines = nullptr;
    store->prefixGroups = nullptr;
    store->qualifierTexts = nullptr;
    store->parameterNames = nullptr;
    store->instanceIndexes = nullptr;
    store->valueTexts = nullptr;
    store->ownedTexts.clear();
    store->lineCount = 0;
    store->slotCapacity = 0;
}

// Capacity goes from 0 to IO_SlotStep, then doubles. Callers must fetch the array pointers from
// the store again afterwards.
void IO_GrowNodeInput(NodeInput *store)
{
    // Geometric growth: reading a large file stays linear.
    const int oldSize = store->slotCapacity;
    nodeInputResizeSlots(store, oldSize + std::max(IO_SlotStep, oldSize));
}

// Entry point for a whole keyword file. Returns false for a null argument, for a read already
// running or for a file that cannot be opened; lines rejected during the read do not change the
// result.
bool IO_CacheConfigurationFile(NodeInput *store, const char *path)
{
    if (!store || !path)
        return false;
    if (g_state) {
        // Only an INCLUDE line may read into a store that is being filled.
        ConfigLog::error(QStringLiteral("ERROR: A configuration file is being read already; %1 is not read.")
                             .arg(local(path)));
        return false;
    }
    ensureArrays(store);
    ReadState state;
    g_state = &state;
    g_filling.insert(store);
    // Declared after state, so it runs first and g_state is cleared before the object it points to
    // is gone, also when a copy check throws in the middle of a read.
    struct Reset
    {
        NodeInput *store;
        ~Reset()
        {
            g_state = nullptr;
            g_filling.remove(store);
            ConfigLog::setReadPosition(QString(), 0);
        }
    } reset{store};
    return cacheFile(store, path);
}

// Runs a single pass over an open device, from its start. A caller that wants the full result
// calls it with firstPass true and then false, because the second pass relies on the side files
// loaded by the first.
void IO_ReadConfigurationFile(NodeInput *store, QIODevice *file, bool firstPass)
{
    if (!store || !file)
        return;
    ensureArrays(store);
    file->seek(0);
    const QByteArray content = file->readAll();
    // Inside a running read the outer state is shared, so its INCLUDE checks and current file stay
    // in force.
    if (g_state) {
        readPass(store, content, firstPass, longestLineOf(content));
        return;
    }
    ReadState state;
    state.currentFile = QString::fromStdString(store->filePath);
    g_state = &state;
    struct Reset
    {
        ~Reset() { g_state = nullptr; }
    } reset;
    readPass(store, content, firstPass, longestLineOf(content));
}

// Reads a side file as trimmed raw lines without comments; names and values are not split into the
// field arrays. Side files named inside it are loaded by recursion into stores owned by this one.
void IO_OpenIncludeFile(NodeInput *store, const char *path)
{
    if (!store || !path)
        return;
    ensureArrays(store);
    // A path ending in ".bin" is left unread and the store stays without lines; the comparison is
    // case-sensitive.
    if (const char *dot = std::strrchr(path, '.')) {
        if (std::strcmp(dot + 1, "bin") == 0)
            return;
    }
    store->sideFileCount = 0;
    QFile file;
    if (!openSideFile(path, file)) {
        ConfigLog::warning(QStringLiteral("Can't open input file ") + local(path));
        ConfigLog::error(QStringLiteral("ERROR: ") + local(path) + QStringLiteral(" file not found."));
        return;
    }
    const QString canonicalPath = canonical(file);
    const QByteArray content = file.readAll();
    file.close();
    const int bufferSize = longestLineOf(content);
    store->filePath = path;

    // Side files may name side files; a file already being read is not read
    // again, and the nesting and total are bounded.
    ReadState outermost;
    // The first call owns the shared state and the nested ones borrow it. A keyword file naming
    // several side files therefore starts a new depth and budget for each of them.
    const bool first = g_sideState == nullptr;
    if (first)
        g_sideState = &outermost;
    ReadState *state = g_sideState;
    state->openSideFiles.append(canonicalPath);
    // Undoes the entry for this file on every way out. It is destroyed before outermost, so
    // g_sideState does not outlive its target.
    struct Pop
    {
        ReadState *state;
        bool first;
        ~Pop()
        {
            state->openSideFiles.removeLast();
            if (first)
                g_sideState = nullptr;
        }
    } pop{state, first};

    bool tooMany = false;
    const char *p = content.constData();
    const char *const end = p + content.size();
    std::string text;
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        const char *lineBegin = p;
        p = nl ? nl + 1 : end;
        if (const char *hash = static_cast<const char *>(std::memchr(lineBegin, '#', size_t(lineEnd - lineBegin))))
            lineEnd = hash;
        while (lineBegin < lineEnd && nodeInputIsSpace(*lineBegin))
            ++lineBegin;
        while (lineEnd > lineBegin && nodeInputIsSpace(lineEnd[-1]))
            --lineEnd;
        if (lineBegin == lineEnd)
            continue;
        if (store->lineCount == store->slotCapacity)
            IO_GrowNodeInput(store);
        text.assign(lineBegin, lineEnd);
        // A NUL inside a line would cut it short; the text stays as read.
        store->rawLines[store->lineCount] = newText(text.c_str());
        ++store->lineCount;
        ConfigLog::processPendingEvents();

        std::string word;
        const char *next = nullptr;
        if (!IO_NextWord(&word, text.c_str(), &next))
            continue;
        // A first word starting with '[' is taken as a qualifier, so the parameter name is looked
        // for in the next word. The raw line is already kept, whatever the checks from here on
        // decide.
        if (word[0] == '[' && !IO_NextWord(&word, next, &next))
            continue;
        if (!endsWithFile(word.c_str()))
            continue;
        std::string target;
        if (!IO_NextWord(&target, next, &next))
            continue;
        bool known = false;
        for (int i = 0; i < store->sideFileCount; ++i)
            known = known || std::strcmp(store->sideFileNames[i], target.c_str()) == 0;
        // Once the limit is hit, further names are ignored but the loop goes on, so the remaining
        // lines of this file are still stored.
        if (known || tooMany)
            continue;
        char checked[IO_MaxSideFiles + 1];
        // Called for its length check: a name of more than IO_MaxSideFiles characters throws. The
        // buffer has one byte more for the closing NUL.
        IO_SafeStringCopy(checked, IO_MaxSideFiles, target.c_str());
        if (store->sideFileCount >= IO_MaxSideFiles) {
            ConfigLog::error(QStringLiteral("ERROR: Too many input files"));
            tooMany = true;
            continue;
        }
        QFile probe;
        const bool exists = openSideFile(target.c_str(), probe);
        const QString targetCanonical = exists ? canonical(probe) : QString();
        probe.close();
        // Stops a side file that names itself, directly or through others. A file finished earlier
        // is no longer in the list and may be read again from another branch.
        if (exists && state->openSideFiles.contains(targetCanonical)) {
            ConfigLog::error(QStringLiteral("ERROR: %1 names %2, which is being read already; it is not read again.")
                                 .arg(local(path), local(target.c_str())));
            continue;
        }
        // The list holds the current file too, so a file at the eighth level cannot open another
        // one.
        if (state->openSideFiles.size() >= MaxSideFileDepth || state->sideFilesRead >= SideFileBudget) {
            ConfigLog::error(QStringLiteral("ERROR: Too many input files"));
            tooMany = true;
            continue;
        }
        ++state->sideFilesRead;
        std::unique_ptr<NodeInput> side(IO_NewNodeInput(false));
        IO_OpenIncludeFile(side.get(), target.c_str());
        store->sideFileNames[store->sideFileCount] = newText(target.c_str());
        store->sideFileStores[store->sideFileCount] = side.release();
        ++store->sideFileCount;
    }
    if (store->longestLine < bufferSize)
        store->longestLine = bufferSize + 2;
}

// Copies the block of one router model into the store's router model store, giving the lines the
// qualifier of the ROUTER-MODEL line. A block runs from its "ROUTER-MODEL name" line to the next
// such line. With the lines "ROUTER-MODEL A", "X 1", "ROUTER-MODEL B", "Y 2" and model B, just "Y
// 2" is copied.
void IO_ReadRouterModelConfig(NodeInput *store, const char *modelName, const char *qualifier)
{
    if (!store || !store->routerModelStore || !modelName)
        return;
    bool found = false;
    const NodeInput *models = nullptr;
    IO_ReadCachedFile(IO_AnyNode, IO_AnyAddress, store, "ROUTER-MODEL-CONFIG-FILE", &found, &models);
    if (!found || !models) {
        ConfigLog::warning(QStringLiteral("ROUTER-MODEL specified but ROUTER-MODEL-CONFIG-FILE was not found.\n"
                                          "Hence, default values are used for all the non-specified router parameters.\n"));
        return;
    }
    NodeInput *target = store->routerModelStore;
    ensureArrays(target);
    bool inBlock = false;
    bool blockFound = false;
    for (int i = 0; i < models->lineCount; ++i) {
        std::string first, second;
        const char *next = nullptr;
        // The file is expected to hold two words per line. A shorter line ends the work at once,
        // even outside the wanted block, while lines already copied stay.
        if (!IO_NextWord(&first, models->rawLines[i], &next) || !IO_NextWord(&second, next, &next)) {
            ConfigLog::error(QStringLiteral("ERROR: Format error in router model file\n"));
            return;
        }
        if (first == "ROUTER-MODEL") {
            // The next header after the wanted block ends the search, so a second block of the
            // same name further down is not read.
            if (inBlock)
                break;
            if (second == modelName) {
                inBlock = true;
                blockFound = true;
            }
            continue;
        }
        if (!inBlock)
            continue;
        if (target->lineCount == target->slotCapacity)
            IO_GrowNodeInput(target);
        const int slot = target->lineCount;
        // Words after the second are dropped; the raw line is rebuilt from the two that were kept.
        const std::string raw = first + ' ' + second;
        delete[] target->rawLines[slot];
        target->rawLines[slot] = newText(raw.c_str());
        target->prefixGroups[slot] = nullptr;
        // The fields need copies of their own, as the qualifier belongs to another store and the
        // words are local to this loop.
        target->qualifierTexts[slot] = IO_StoreText(target, qualifier);
        target->parameterNames[slot] = IO_StoreText(target, first.c_str());
        target->instanceIndexes[slot] = 0;
        target->valueTexts[slot] = IO_StoreText(target, second.c_str());
        ++target->lineCount;
    }
    if (!blockFound)
        ConfigLog::warning(QStringLiteral("ROUTER-MODEL not found.\n"));
}

// Does not raise lineCount. The caller commits the line by doing so, otherwise the next parse
// overwrites it.
bool IO_ParseParameterLine(const char *lineText, NodeInput *store)
{
    if (!store || !lineText)
        return false;
    ensureArrays(store);
    if (store->lineCount >= store->slotCapacity)
        IO_GrowNodeInput(store);
    return parseIntoSlot(store, store->lineCount, lineText);
}

// size counts characters without the NUL, so the destination needs size + 1 bytes: with size 4,
// "abcd" fits and 5 bytes are written. Longer text or a negative size warns and throws. A null
// argument returns a shared empty string and leaves the destination alone.
char *IO_SafeStringCopy(char *destination, int size, const char *source)
{
    static char empty[1] = {'\0'};
    if (!destination || !source)
        return empty;
    const size_t length = std::strlen(source);
    if (size >= 0 && length <= size_t(size)) {
        std::memcpy(destination, source, length + 1);
        return destination;
    }
    const QString text = QStringLiteral("Error: Destination Buffer size small for source to be copied\n"
                                        "                                      Source String: %1")
                             .arg(nodeInputLatin(source));
    ConfigLog::warning(text);
    throw SFileIOException(text, SFileIOException::CorruptFile);
}

// Copies at most count characters, but the whole source must still fit into size, or it throws as
// above. The destination needs size + 1 bytes.
char *IO_SafeStringCopyN(char *destination, const char *source, int count, int size)
{
    static char empty[1] = {'\0'};
    if (!destination || !source)
        return empty;
    const size_t length = std::strlen(source);
    if (size < 0 || length > size_t(size)) {
        IO_SafeStringCopy(destination, size, source); // reports and throws
        return destination;
    }
    const size_t limit = std::min<size_t>(size_t(std::max(count, 0)), size_t(size));
    const size_t n = std::min(length, limit);
    std::memcpy(destination, source, n);
    // Pads with NULs up to the limit and adds the closing one. "ab" with count 5 and size 8 copies
    // 2 bytes and clears 4, so bytes 0 to 5 are set.
    std::memset(destination + n, 0, limit - n + 1);
    return destination;
}

// Prefers the value noted while reading. A store without one is measured from its raw lines plus
// 2, and with no text at all the fallback is 30002.
int IO_GetMaxLineLength(const NodeInput *store)
{
    if (!store)
        return 30002;
    if (store->longestLine > 0)
        return store->longestLine;
    int longest = 0;
    for (int i = 0; i < store->lineCount; ++i) {
        if (store->rawLines[i])
            longest = std::max<int>(longest, int(std::strlen(store->rawLines[i])));
    }
    return longest > 0 ? longest + 2 : 30002;
}

// Same measure as longestLineOf, but read line by line from a device: "abc\n" gives 3 + 2 = 5. A
// null device gives 0, which an open one cannot return.
int IO_GetFileMaxLineLength(QIODevice *file)
{
    if (!file) {
        ConfigLog::warning(QStringLiteral("Invalid FILE handler passed"));
        return 0;
    }
    const qint64 position = file->pos();
    file->seek(0);
    int longest = 0;
    while (!file->atEnd()) {
        QByteArray line = file->readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        // The cap keeps the conversion to int, and the 2 added at the end, in range.
        longest = std::max<int>(longest, int(std::min<qsizetype>(line.size(), 1 << 30)));
        ConfigLog::processPendingEvents();
    }
    // Puts the device back where the caller had it.
    file->seek(position);
    return longest + 2;
}

int IO_GetSideFileMaxLineLength(const char *path)
{
    QFile file;
    if (!path || !openSideFile(path, file)) {
        ConfigLog::warning(QStringLiteral("Can't open input file ") + local(path));
        return 0;
    }
    return IO_GetFileMaxLineLength(&file);
}

void IO_TrimLeft(char *text)
{
    if (!text)
        return;
    char *p = text;
    while (nodeInputIsSpace(*p))
        ++p;
    // The two ranges overlap, which memmove allows and memcpy does not. The extra byte carries the
    // closing NUL along.
    if (p != text)
        std::memmove(text, p, std::strlen(p) + 1);
}

// Shortens the text in place by writing NULs from the end; a text of blanks alone becomes empty.
void IO_TrimRight(char *text)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    while (n > 0 && nodeInputIsSpace(text[n - 1]))
        text[--n] = '\0';
}

// Null and empty text count as seven-bit. The bytes are read as unsigned, since a plain char above
// 127 may be negative and would pass the comparison.
bool IO_IsSevenBitText(const char *text)
{
    if (!text)
        return true;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p > 127)
            return false;
    }
    return true;
}
