/*
 * Keeps the values read from one trace file and fetches a record's text on demand instead of
 * storing it. A record number goes through the line mapper to a pair of line numbers, and the
 * random access file yields the text between them. The setters write to a block shared by the
 * copies of an object, so a change made through one copy shows in the others. The record count
 * must be set before a record can be fetched, and the layout summary before the layout check can
 * report a record.
 */
#include "PacketTracer/Readers/STraceFileData.h"

#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/SRandomAccessFile.h"

struct STraceFileData::Private
{
    QString path, fileName, version, scenario, comments, lastModified, error;
    ProtocolMap protocolMap;
    quint64 recordCount = 0;
    qint64 fileSize = 0;
    SRandomAccessFile lines;
    SRecordLineMapper recordLines;
    bool layoutKnown = false;
    qsizetype firstHeaderPieces = 0;
    // NoRecord is the largest quint64, so an unset position loses to a real record number when the
    // smaller one is taken.
    quint64 firstOtherCount = NoRecord;
    quint64 firstBadAction = NoRecord;
};

STraceRecordLayout traceRecordLayout(const QString &text)
{
    // Positions are QString::indexOf's, a missing tag included: a part runs
    // from the character after the opening tag and its one following
    // character, up to the next tag.
    auto pieces = [&text](qsizetype from, qsizetype to) {
        // Runs of blanks count as one separator, so extra padding does not change the number of
        // pieces.
        return text.mid(from, to - from).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    };
    const qsizetype a = text.indexOf(QLatin1String("<action>"));
    STraceRecordLayout layout;
    // The 9 is the eight characters of the tag and the one after it: "<rechdr> A B C <action>"
    // gives 3 pieces.
    layout.headerPieces = pieces(text.indexOf(QLatin1String("<rechdr>")) + 9, a);
    const qsizetype q = text.indexOf(QLatin1String("<queue>"));
    // With a queue part the action keeps one piece and the queue two, as in "<action> X <queue> 1
    // 2 </queue>"; without one the action itself must hold two.
    if (q >= 0)
        layout.actionOk = pieces(a + 9, q) == 1 && pieces(q + 8, text.indexOf(QLatin1String("</queue>"))) == 2;
    else
        layout.actionOk = pieces(a + 9, text.indexOf(QLatin1String("</action>"))) == 2;
    return layout;
}

STraceFileData::STraceFileData()
    : d(std::make_shared<Private>())
{
}

STraceFileData::~STraceFileData() = default;

QString STraceFileData::path() const { return d->path; }
void STraceFileData::setPath(const QString &path) { d->path = path; }
QString STraceFileData::fileName() const { return d->fileName; }
void STraceFileData::setFileName(const QString &name) { d->fileName = name; }
QString STraceFileData::version() const { return d->version; }
void STraceFileData::setVersion(const QString &text) { d->version = text; }
QString STraceFileData::scenario() const { return d->scenario; }
void STraceFileData::setScenario(const QString &text) { d->scenario = text; }
QString STraceFileData::comments() const { return d->comments; }
void STraceFileData::setComments(const QString &text) { d->comments = text; }
const STraceFileData::ProtocolMap &STraceFileData::protocolMap() const { return d->protocolMap; }
// Entries keep the order of the calls and a number may occur twice, so a look-up by number depends
// on that order.
void STraceFileData::addProtocol(int number, const QString &name) { d->protocolMap.append({number, name}); }
quint64 STraceFileData::recordCount() const { return d->recordCount; }
void STraceFileData::setRecordCount(quint64 count) { d->recordCount = count; }
qint64 STraceFileData::fileSize() const { return d->fileSize; }
void STraceFileData::setFileSize(qint64 size) { d->fileSize = size; }
QString STraceFileData::lastModified() const { return d->lastModified; }
void STraceFileData::setLastModified(const QString &text) { d->lastModified = text; }
SRandomAccessFile *STraceFileData::lines() const { return &d->lines; }
SRecordLineMapper *STraceFileData::recordLines() const { return &d->recordLines; }
QString STraceFileData::errorString() const { return d->error; }
void STraceFileData::setErrorString(const QString &text) { d->error = text; }

void STraceFileData::setLayoutSummary(qsizetype firstHeaderPieces, quint64 firstOtherCount, quint64 firstBadAction)
{
    d->layoutKnown = true;
    d->firstHeaderPieces = firstHeaderPieces;
    d->firstOtherCount = firstOtherCount;
    d->firstBadAction = firstBadAction;
}

void STraceFileData::forgetLayoutSummary()
{
    // The three stored values stay but are not read while the flag is off.
    d->layoutKnown = false;
}

bool STraceFileData::hasLayoutSummary() const
{
    return d->layoutKnown;
}

quint64 STraceFileData::firstBadLayout(qsizetype expected) const
{
    if (!d->layoutKnown || d->recordCount == 0)
        return NoRecord;
    // Record 0 itself has the wrong count then, so no later record can come before it.
    if (expected != d->firstHeaderPieces)
        return 0;
    // With 12 as the first other count and no bad action, the smaller of 12 and NoRecord is 12;
    // with neither, NoRecord comes out.
    return qMin(d->firstOtherCount, d->firstBadAction);
}

QString STraceFileData::recordText(quint64 record) const
{
    if (record >= d->recordCount)
        return {};
    // The end is the next record's line, so the mapper must also answer for the number
    // recordCount, one past the last record.
    return d->lines.text(d->recordLines.line(record), d->recordLines.line(record + 1));
}

QByteArray STraceFileData::recordBytes(quint64 record) const
{
    if (record >= d->recordCount)
        return {};
    return d->lines.bytes(d->recordLines.line(record), d->recordLines.line(record + 1));
}

// Empties the shared block in place, so the other copies of this object become empty too.
void STraceFileData::clear()
{
    d->path.clear();
    d->fileName.clear();
    d->version.clear();
    d->scenario.clear();
    d->comments.clear();
    d->lastModified.clear();
    d->protocolMap.clear();
    d->recordCount = 0;
    d->fileSize = 0;
    d->lines.reset();
    d->recordLines.clear();
    d->layoutKnown = false;
}
