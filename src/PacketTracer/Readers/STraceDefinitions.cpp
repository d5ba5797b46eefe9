/*
 * Loads two XML definition files into one process-wide store and hands out the registries and the
 * record header kept there. A load reads the data types first and the header definitions second,
 * because a field names its type by its element tag and the lookup finds only what was added
 * before. The methods for single elements build one object each and return null when the element
 * cannot be used; the file loops add what they get to a registry. Constructing an
 * STraceDefinitions triggers the load, and as the reader itself holds one, a flag in the store
 * stops the recursion.
 */
#include "PacketTracer/Readers/STraceDefinitions.h"

#include "PacketTracer/Readers/SDataType.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cstdio>
#include <limits>
#include <memory>

namespace {

// Every STraceDefinitions and SHeaderDefReader works on this one store, so a forced load changes
// what all of them return. The paths are bare file names, relative to the working directory, until
// setTraceDefinitionFolder puts a folder in front.
struct STraceDefinitionsStore
{
    SDataTypeRegistry dataTypes;
    SDataTypeRegistry protocolHeaders;
    std::unique_ptr<SRecordHeader> recordHeader;
    QString dataTypePath = QStringLiteral("Datatype.xml");
    QString headerDefPath = QStringLiteral("HeaderDef.xml");
    bool loading = false;
    bool loaded = false;
    int fileReads = 0;
    // Members go in reverse order: the headers before the data types they use.
};

// The function-local static is built on first use, so it is ready even when another static object
// asks for definitions during start-up.
STraceDefinitionsStore &traceDefinitionsStore()
{
    static STraceDefinitionsStore d;
    return d;
}

// Group and header definitions nest; a bound keeps hostile files from
// exhausting the stack.
constexpr int kTraceDefinitionsMaxNesting = 32;
int s_traceDefinitionsNesting = 0;
// Element depth a definition file may reach at most (files nest a few levels).
constexpr int kTraceDefinitionsMaxElementDepth = 256;

// Counts by lifetime, so the count drops again on every way out of a function, early returns
// included. The guard counts itself: the 32nd live one still passes and the 33rd is too deep.
struct NestingGuard
{
    NestingGuard() { ++s_traceDefinitionsNesting; }
    ~NestingGuard() { --s_traceDefinitionsNesting; }
    bool tooDeep() const { return s_traceDefinitionsNesting > kTraceDefinitionsMaxNesting; }
};

// The match is exact and case-sensitive: "yes" is true, while "Yes", "1" and a missing attribute
// are false.
bool flagText(const QString &text)
{
    return text == QLatin1String("yes") || text == QLatin1String("true") || text == QLatin1String("on");
}

// A missing attribute gives a null string. readGroup and readTexts test for that with isNull, and
// number parsing fails on it, which is how a missing bitlength is refused.
QString attr(const QDomElement &e, const char *name)
{
    const QString key = QLatin1String(name);
    return e.hasAttribute(key) ? e.attribute(key) : QString();
}

void diagnostic(int check)
{
    std::printf("%s: %d\n", "STraceDefinitions.cpp", check);
    std::fflush(stdout);
}

// Returns a null element when the file cannot be opened, nests too deeply, is not well-formed or
// has another root tag. The callers' loops then run zero times and leave their freshly cleared
// registry empty.
QDomElement readRoot(const QString &path, const char *rootName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Counted as soon as the file is open, so a file refused further down still counts and a
    // missing one does not.
    ++traceDefinitionsStore().fileReads;
    // The document parser slows down with the square of the element depth,
    // so a hostile file nested far deeper than any definition is refused
    // before it reaches it.
    const QByteArray bytes = file.readAll();
    {
        QXmlStreamReader scan(bytes);
        int depth = 0;
        while (!scan.atEnd()) {
            const QXmlStreamReader::TokenType token = scan.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // The root element has depth 1, so an element at depth 256 passes and one at 257
                // gives up the whole file.
                if (++depth > kTraceDefinitionsMaxElementDepth)
                    return {};
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
    }
    QDomDocument doc;
    // Malformed XML merely ends the scan above without a verdict; it is refused here.
    if (!doc.setContent(bytes))
        return {};
    QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String(rootName))
        return {};
    // The element outlives the local document because QDom nodes share their data by reference
    // count.
    return root;
}

} // namespace

// ---- STraceDefinitions

STraceDefinitions::STraceDefinitions()
{
    loadTraceDefinitions(false);
    m_currentRegistry = nullptr;
}

SRecordHeader *STraceDefinitions::recordHeader() const
{
    return traceDefinitionsStore().recordHeader.get();
}

SProtocolHeader *STraceDefinitions::findProtocolHeader(const QString &name) const
{
    // The cast gives null both for an unknown name and for an entry that is not a protocol header.
    return dynamic_cast<SProtocolHeader *>(traceDefinitionsStore().protocolHeaders.find(name));
}

SDataTypeRegistry *STraceDefinitions::dataTypes() const
{
    return &traceDefinitionsStore().dataTypes;
}

SDataTypeRegistry *STraceDefinitions::protocolHeaders() const
{
    return &traceDefinitionsStore().protocolHeaders;
}

SDataTypeRegistry *STraceDefinitions::currentRegistry() const
{
    // Null stands for the shared data types, so an object whose registry was never set looks names
    // up there.
    return m_currentRegistry ? m_currentRegistry : &traceDefinitionsStore().dataTypes;
}

QString STraceDefinitions::dataTypeFile()
{
    return traceDefinitionsStore().dataTypePath;
}

QString STraceDefinitions::headerDefFile()
{
    return traceDefinitionsStore().headerDefPath;
}

// The reader's STraceDefinitions member calls back into this function from its constructor. The
// loading flag makes that inner call return at once; without it, construction would recurse
// without end. The flag must therefore be raised before the reader is built.
void loadTraceDefinitions(bool force)
{
    STraceDefinitionsStore &d = traceDefinitionsStore();
    if (d.loading)
        return;
    d.loading = true;
    {
        SHeaderDefReader reader;
        reader.load(force);
    }
    d.loading = false;
}

// The folder is joined as plain text and has to end with a separator: "defs/" gives
// "defs/Datatype.xml", but "defs" gives "defsDatatype.xml". Definitions already loaded stay as
// they are until a load with force.
void setTraceDefinitionFolder(const QString &folder)
{
    STraceDefinitionsStore &d = traceDefinitionsStore();
    d.dataTypePath = folder + QFileInfo(d.dataTypePath).fileName();
    d.headerDefPath = folder + QFileInfo(d.headerDefPath).fileName();
}

// ---- SHeaderDefReader

SHeaderDefReader::SHeaderDefReader() = default;
SHeaderDefReader::~SHeaderDefReader() = default;

int SHeaderDefReader::fileReadCount()
{
    return traceDefinitionsStore().fileReads;
}

void SHeaderDefReader::load(bool force)
{
    STraceDefinitionsStore &d = traceDefinitionsStore();
    if (d.loaded && !force)
        return;
    readDataTypeFile();
    readHeaderDefFile();
    // Set whatever the two files gave, so a missing file is not tried again until someone loads
    // with force.
    d.loaded = true;
}

void SHeaderDefReader::readDataTypeFile()
{
    STraceDefinitionsStore &d = traceDefinitionsStore();
    d.dataTypes.clear();
    m_definitions.setCurrentRegistry(&d.dataTypes);
    const QDomElement root = readRoot(d.dataTypePath, "data_type");
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Added at once rather than after the loop, so that a later group can use this type. A
        // group that uses a type defined further down is dropped.
        if (SDataType *type = readDataType(e))
            d.dataTypes.add(type);
    }
}

void SHeaderDefReader::readHeaderDefFile()
{
    STraceDefinitionsStore &d = traceDefinitionsStore();
    d.protocolHeaders.clear();
    m_definitions.setCurrentRegistry(&d.dataTypes);
    const QDomElement root = readRoot(d.headerDefPath, "protocol_header_def");
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("protocolheader")) {
            if (SProtocolHeader *h = readProtocolHeader(e))
                d.protocolHeaders.add(h);
        } else if (tag == QLatin1String("record_header")) {
            // The store gives up the old header before the new one is read, so reset has nothing
            // left to delete. With several record_header elements the last one counts, and if that
            // one fails to read, the store is left with none.
            SDataTypeRegistry::retire(d.recordHeader.release());
            d.recordHeader.reset(readRecordHeader(e));
        } else if (SDataType *type = readDataType(e)) {
            d.dataTypes.add(type);
        }
        m_definitions.setCurrentRegistry(&d.dataTypes);
    }
}

// Null means either an unknown tag or a definition that was refused. readFields relies on this to
// tell an inline definition from a field.
SDataType *SHeaderDefReader::readDataType(const QDomElement &e)
{
    if (e.isNull())
        return nullptr;
    const QString tag = e.tagName();
    if (tag == QLatin1String("basic"))
        return readBasic(e);
    if (tag == QLatin1String("enum"))
        return readEnum(e);
    if (tag == QLatin1String("group"))
        return readGroup(e);
    if (tag == QLatin1String("string"))
        return readString(e);
    if (tag == QLatin1String("char"))
        return readChar(e);
    if (tag == QLatin1String("float"))
        return readFloat(e);
    return nullptr;
}

SDataType *SHeaderDefReader::readBasic(const QDomElement &e)
{
    if (e.tagName() != QLatin1String("basic") || !e.hasAttribute(QStringLiteral("name")))
        return nullptr;
    bool ok = false;
    const int bits = attr(e, "bitlength").toInt(&ok);
    // A missing or non-numeric bitlength leaves ok false and is refused like 0 or 65.
    if (!ok || bits < 1 || bits > 64)
        return nullptr;
    auto type = std::make_unique<SBasicType>();
    type->setName(attr(e, "name"));
    type->setBitLengthChecked(bits);
    // Signed is the default; only the exact text "false" turns it off.
    type->setSigned(attr(e, "signed") != QLatin1String("false"));
    return type.release();
}

SDataType *SHeaderDefReader::readEnum(const QDomElement &e)
{
    if (e.tagName() != QLatin1String("enum") || !e.hasAttribute(QStringLiteral("name")))
        return nullptr;
    if (!e.hasChildNodes()) {
        diagnostic(1);
        return nullptr;
    }
    auto type = std::make_unique<SEnumType>();
    if (e.hasAttribute(QStringLiteral("label")))
        type->setLabel(attr(e, "label"));
    if (e.hasAttribute(QStringLiteral("postlabel")))
        type->setPostLabel(attr(e, "postlabel"));
    type->setName(attr(e, "name"));
    type->setHelp(attr(e, "help"));
    // The length is optional, but one that is present must be a number from 1 to 64, or the whole
    // enum is dropped.
    if (e.hasAttribute(QStringLiteral("length"))) {
        bool ok = false;
        const int bits = attr(e, "length").toInt(&ok);
        if (!ok)
            return nullptr;
        if (bits < 1 || bits > 64) {
            diagnostic(2);
            return nullptr;
        }
        type->setBitLength(bits);
    }
    int accepted = 0;
    for (QDomElement item = e.firstChildElement(QStringLiteral("enumitem")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("enumitem"))) {
        if (!item.hasAttribute(QStringLiteral("enumvalue")) || !item.hasAttribute(QStringLiteral("postlabel")))
            continue;
        bool ok = false;
        const int value = item.attribute(QStringLiteral("enumvalue")).toInt(&ok);
        // Values are read as decimal, so "7" is accepted and "0x10" is skipped. A bad item costs
        // only itself; the enum fails only when no item is left.
        if (ok && type->addItem(value, item.attribute(QStringLiteral("postlabel")), attr(item, "help")))
            ++accepted;
    }
    if (accepted == 0) {
        diagnostic(3);
        return nullptr;
    }
    return type.release();
}

// Goes through the child elements in order and turns each into a field. Inside a protocol or
// record header a child may instead define a type, which joins the header's local registry and
// serves the fields after it. In a plain group every child is a field.
bool SHeaderDefReader::readFields(SGroupType *group, const QDomElement &e, bool recordHeader)
{
    const bool header = group->isA(QStringLiteral("ProtocolHeader")) || recordHeader;
    SDataTypeRegistry *local = nullptr;
    if (auto *ph = dynamic_cast<SProtocolHeader *>(group))
        local = ph->localTypes();
    else if (auto *rh = dynamic_cast<SRecordHeader *>(group))
        local = rh->localTypes();
    for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (header) {
            if (SDataType *type = readDataType(child)) {
                local->add(type);
                continue;
            }
        }
        // The tag is the type's name: an element node_id is a field of the type called node_id.
        // One unknown type fails the whole group, and the caller then discards what was built so
        // far.
        SDataType *type = m_definitions.currentRegistry()->find(child.tagName());
        if (!type)
            return false;
        const QString name = attr(child, "name");
        const QString label = attr(child, "label");
        const QString help = attr(child, "help");
        if (recordHeader) {
            const QString index = attr(child, "display_index");
            // A record field without a display_index gets -1, which keeps it apart from index 0.
            const int display = index.isEmpty() ? -1 : index.toInt();
            static_cast<SRecordHeader *>(group)->addRecordField(
                display, flagText(attr(child, "use_protocol_map")), type, name, label, help);
        } else {
            group->addField(type, name, label, attr(child, "postlabel"), help);
        }
    }
    return true;
}

SDataType *SHeaderDefReader::readGroup(const QDomElement &e)
{
    NestingGuard guard;
    if (guard.tooDeep() || e.tagName() != QLatin1String("group") || !e.hasAttribute(QStringLiteral("name")))
        return nullptr;
    auto type = std::make_unique<SGroupType>();
    // Label and postlabel become empty strings instead of null ones when the attribute is missing,
    // while help may stay null.
    type->setLabel(attr(e, "label").isNull() ? QStringLiteral("") : attr(e, "label"));
    type->setPostLabel(attr(e, "postlabel").isNull() ? QStringLiteral("") : attr(e, "postlabel"));
    type->setHelp(attr(e, "help"));
    type->setName(attr(e, "name"));
    type->setRepeated(flagText(attr(e, "contents_repeat")));
    if (!readFields(type.get(), e, false))
        return nullptr;
    return type.release();
}

static void readTexts(SDataType *type, const QDomElement &e)
{
    type->setLabel(attr(e, "label").isNull() ? QStringLiteral("") : attr(e, "label"));
    type->setPostLabel(attr(e, "postlabel").isNull() ? QStringLiteral("") : attr(e, "postlabel"));
    type->setHelp(attr(e, "help"));
    type->setName(attr(e, "name"));
}

SDataType *SHeaderDefReader::readString(const QDomElement &e)
{
    if (e.tagName() != QLatin1String("string") || !e.hasAttribute(QStringLiteral("name")))
        return nullptr;
    auto type = std::make_unique<SStringType>();
    readTexts(type.get(), e);
    if (e.hasAttribute(QStringLiteral("length"))) {
        bool ok = false;
        const uint length = attr(e, "length").toUInt(&ok);
        // The limit is 268435455, so that eight times the length, at most 2147483640, still fits
        // an int.
        if (!ok || length > uint(std::numeric_limits<int>::max() / 8))
            return nullptr;
        type->setLength(int(length));
    }
    if (e.hasAttribute(QStringLiteral("validation")))
        type->setValidation(attr(e, "validation"));
    return type.release();
}

SDataType *SHeaderDefReader::readChar(const QDomElement &e)
{
    if (e.tagName() != QLatin1String("char") || !e.hasAttribute(QStringLiteral("name")))
        return nullptr;
    auto type = std::make_unique<SCharType>();
    readTexts(type.get(), e);
    return type.release();
}

SDataType *SHeaderDefReader::readFloat(const QDomElement &e)
{
    if (e.tagName() != QLatin1String("float") || !e.hasAttribute(QStringLiteral("name")))
        return nullptr;
    auto type = std::make_unique<SFloatType>();
    readTexts(type.get(), e);
    type->setFormat(attr(e, "format"));
    return type.release();
}

SProtocolHeader *SHeaderDefReader::readProtocolHeader(const QDomElement &e)
{
    if (e.tagName() != QLatin1String("protocolheader") || !e.hasAttribute(QStringLiteral("name")))
        return nullptr;
    auto header = std::make_unique<SProtocolHeader>();
    readTexts(header.get(), e);
    header->setLayer(SProtocolHeader::layerFromText(attr(e, "layer")));
    header->setColor(attr(e, "color"));
    header->setHeaderType(SProtocolHeader::headerTypeFromText(attr(e, "type")));
    header->localTypes()->setParent(&traceDefinitionsStore().dataTypes);
    // Fields and inline groups now look their types up in the header's own registry, which was
    // given the shared one as parent just before.
    m_definitions.setCurrentRegistry(header->localTypes());
    const bool ok = readFields(header.get(), e, false);
    // Switched back before the result is looked at: on failure the header is destroyed on return,
    // and its registry must not stay the current one.
    m_definitions.setCurrentRegistry(&traceDefinitionsStore().dataTypes);
    return ok ? header.release() : nullptr;
}

// Works like readProtocolHeader but needs no name, and the true passed to readFields sends the
// fields through addRecordField.
SRecordHeader *SHeaderDefReader::readRecordHeader(const QDomElement &e)
{
    if (e.tagName() != QLatin1String("record_header"))
        return nullptr;
    auto header = std::make_unique<SRecordHeader>();
    header->localTypes()->setParent(&traceDefinitionsStore().dataTypes);
    m_definitions.setCurrentRegistry(header->localTypes());
    const bool ok = readFields(header.get(), e, true);
    m_definitions.setCurrentRegistry(&traceDefinitionsStore().dataTypes);
    return ok ? header.release() : nullptr;
}
