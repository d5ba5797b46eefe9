/*
 * Reads, filters and writes the palette's toolsets, held as an owning tree: a toolset deletes its
 * toolbars, and a toolbar its tools. A file's bytes are decoded and parsed into detached toolbars,
 * which join the record only when the whole text has parsed; on the way, a complete filter drops
 * tools whose user model is unknown. A failed read marks the record, and writeToolsetFile refuses
 * a marked one. Writing first checks the strings, then builds the whole text in memory and saves
 * it.
 */
#include "Wizards/SToolsetInfo.h"

#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SPlatformLibrary.h"
#include "Wizards/SRouterModelLibrary.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

SToolbarInfo::~SToolbarInfo()
{
    qDeleteAll(m_tools);
}

bool SToolbarInfo::addTool(SToolInfo *tool, bool replace)
{
    if (!tool)
        return true;
    if (!replace) {
        m_tools.append(tool);
        return true;
    }
    // With tools A, B, A, C and a new A, index 0 takes the new tool, the A at index 2 is removed,
    // and the step back lets the loop still see C.
    bool used = false;
    for (qsizetype i = 0; i < m_tools.size(); ++i) {
        if (m_tools.at(i) == tool || m_tools.at(i)->name != tool->name)
            continue;
        delete m_tools.at(i);
        if (!used) {
            m_tools[i] = tool;
            used = true;
        } else {
            // A tool can stand in one place only; further namesakes go.
            m_tools.removeAt(i);
            --i;
        }
    }
    // The toolbar owns the tool from the call on, so one that replaced nothing is freed here. The
    // result is true in this case too: it does not tell the caller that the pointer is still
    // usable.
    if (!used)
        delete tool;
    return true;
}

bool SToolbarInfo::removeTool(const QString &name)
{
    for (qsizetype i = 0; i < m_tools.size(); ++i) {
        if (m_tools.at(i)->name == name) {
            delete m_tools.takeAt(i);
            return true;
        }
    }
    return false;
}

SToolsetInfo::~SToolsetInfo()
{
    qDeleteAll(m_toolbars);
}

void SToolsetInfo::addToolbar(SToolbarInfo *toolbar)
{
    if (toolbar)
        m_toolbars.append(toolbar);
}

void SToolsetInfo::removeToolbar(const QString &name)
{
    // Going backwards keeps the indexes still to be visited valid after takeAt. Every toolbar of
    // that name goes, while removeTool stops at its first match.
    for (qsizetype i = m_toolbars.size() - 1; i >= 0; --i) {
        if (m_toolbars.at(i)->name() == name)
            delete m_toolbars.takeAt(i);
    }
}

SToolsetModelFilter toolsetModelFilterOfCurrentScenario()
{
    SToolsetModelFilter filter;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    // Without a scenario this is false before any library is asked, and readToolsetText then keeps
    // tools whose model it cannot find.
    filter.complete = scenario && scenario->routerModelLibrary()->allFilesRead()
                      && SPlatformLibrary::instance()->allFilesRead();
    if (scenario) {
        for (const SRouterModel *model : scenario->routerModelLibrary()->models()) {
            // Null and unnamed models are skipped. The duplicate test is case-sensitive, so names
            // differing only in case both stay in the list and merge later in the folded set.
            const QString name = model ? model->modelName() : QString();
            if (!name.isEmpty() && !filter.deviceModels.contains(name))
                filter.deviceModels.append(name);
        }
    }
    // The device models above are a snapshot, but platforms are looked up at each call and so
    // follow later changes of the library.
    filter.hasPlatform = [](const QString &name) { return SPlatformLibrary::instance()->platformByName(name) != nullptr; };
    return filter;
}

const QSet<QString> &SToolsetModelFilter::foldedDeviceModels() const
{
    // The set is refilled in place, so a caller holding the returned reference must be done with
    // it before deviceModels changes and this is called again.
    if (!m_foldedMade || m_foldedFrom != deviceModels) {
        m_folded.clear();
        m_folded.reserve(deviceModels.size());
        for (const QString &model : deviceModels)
            m_folded.insert(model.toCaseFolded());
        m_foldedFrom = deviceModels;
        m_foldedMade = true;
    }
    return m_folded;
}

void trimLibraryFileText(QByteArray &bytes)
{
    // Only line feeds are stripped, not spaces or carriage returns: "\n<root/>" becomes
    // "<root/>\n", and empty input becomes a single line feed.
    while (bytes.startsWith('\n'))
        bytes.remove(0, 1);
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    bytes.append('\n');
}

QString decodeLibraryFileText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of leaving it
    // pending for a next call. One invalid byte, such as a lone 0xE9, sends the whole text to the
    // ISO 8859-1 branch, which accepts every byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

bool readToolsetFile(SToolsetInfo &toolset, const SToolsetModelFilter &filter, QString *message)
{
    QFile file(toolset.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        if (message)
            *message = QStringLiteral("Cannot open file: ") + toolset.filePath();
        // Nothing in the reading functions clears this mark, not even a later successful read.
        toolset.setReadFailed(true);
        return false;
    }
    return readToolsetText(toolset, decodeLibraryFileText(file.readAll()), filter, message);
}

bool readToolsetText(SToolsetInfo &toolset, const QString &text, const SToolsetModelFilter &filter, QString *message)
{
    // Parsed whole before anything is added, so a broken file adds nothing.
    QList<SToolbarInfo *> read;
    // Looked up once per tool: a set keeps a large library from making the
    // read quadratic.
    const QSet<QString> &models = filter.foldedDeviceModels();
    QXmlStreamReader xml(text);
    // Element names are not checked: children of the document element become toolbars, and their
    // children tools. Text without any element, such as an empty file, gives false here and counts
    // as a failed read.
    bool ok = xml.readNextStartElement();
    while (ok && xml.readNextStartElement()) {
        auto *toolbar = new SToolbarInfo(xml.attributes().value(QLatin1String("name")).toString());
        read.append(toolbar);
        while (xml.readNextStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            auto *tool = new SToolInfo;
            tool->name = a.value(QLatin1String("name")).toString();
            tool->type = a.value(QLatin1String("type")).toString();
            tool->tooltip = a.value(QLatin1String("tooltip")).toString();
            tool->propertyType = a.value(QLatin1String("propertytype")).toString();
            tool->categoryType = a.value(QLatin1String("categorytype")).toString();
            tool->icon = a.value(QLatin1String("icon")).toString();
            tool->userModel = a.value(QLatin1String("usermodel")).toString();
            // Moves past the tool's end tag. Otherwise the inner loop would stop at that tag after
            // one tool, and the outer loop would take the next tool for a toolbar.
            xml.skipCurrentElement();
            // Device models match in any letter case, while the platform test gets the name as
            // written. With a complete filter and no hasPlatform set, only the device models
            // count.
            const bool kept = tool->userModel.isEmpty() || !filter.complete
                              || models.contains(tool->userModel.toCaseFolded())
                              || (filter.hasPlatform && filter.hasPlatform(tool->userModel));
            if (kept)
                toolbar->addTool(tool);
            else
                delete tool;
        }
    }
    if (ok) {
        // Whatever follows the document element must still be well-formed.
        while (!xml.atEnd())
            xml.readNext();
    }
    if (!ok || xml.hasError()) {
        // Deleting the detached toolbars frees their tools as well; the record keeps the toolbars
        // it had before.
        qDeleteAll(read);
        if (message)
            *message = QStringLiteral("Cannot Parse XML DOM Tree");
        toolset.setReadFailed(true);
        return false;
    }
    // Ownership passes to the record here. Toolbars are appended without comparing names, so
    // reading a file twice into one record doubles them.
    for (SToolbarInfo *toolbar : std::as_const(read))
        toolset.addToolbar(toolbar);
    return true;
}

QByteArray toolsetFileText(const SToolsetInfo &toolset)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    if (toolset.toolbars().isEmpty()) {
        xml.writeEmptyElement(QStringLiteral("root"));
    } else {
        xml.writeStartElement(QStringLiteral("root"));
        for (const SToolbarInfo *toolbar : toolset.toolbars()) {
            // An empty element takes attributes like a started one but must not be closed. The
            // same test therefore guards writeEndElement below; an extra call would close the root
            // early.
            if (toolbar->tools().isEmpty())
                xml.writeEmptyElement(QStringLiteral("category"));
            else
                xml.writeStartElement(QStringLiteral("category"));
            xml.writeAttribute(QStringLiteral("name"), toolbar->name());
            for (const SToolInfo *tool : toolbar->tools()) {
                xml.writeEmptyElement(QStringLiteral("subcategory"));
                xml.writeAttribute(QStringLiteral("name"), tool->name);
                xml.writeAttribute(QStringLiteral("icon"), tool->icon);
                xml.writeAttribute(QStringLiteral("tooltip"), tool->tooltip);
                xml.writeAttribute(QStringLiteral("type"), tool->type);
                xml.writeAttribute(QStringLiteral("propertytype"), tool->propertyType);
                xml.writeAttribute(QStringLiteral("categorytype"), tool->categoryType);
                // Left out when empty, since a missing attribute reads back as an empty string.
                if (!tool->userModel.isEmpty())
                    xml.writeAttribute(QStringLiteral("usermodel"), tool->userModel);
            }
            if (!toolbar->tools().isEmpty())
                xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    trimLibraryFileText(bytes);
    return bytes;
}

namespace {

// Whether XML 1.0 can hold the text: no control characters but tab, line
// feed and carriage return, no unpaired surrogates, no U+FFFE or U+FFFF.
// A name typed by the user may hold anything; written as it is, the file
// would no longer parse.
bool toolsetTextIsStorable(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xfffe || c == 0xffff)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            // Skips the low half just checked: D83D DE00 passes as one pair, while DE00 D83D fails
            // at its first unit.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

bool toolsetIsStorable(const SToolsetInfo &toolset)
{
    for (const SToolbarInfo *toolbar : toolset.toolbars()) {
        if (!toolsetTextIsStorable(toolbar->name()))
            return false;
        // These fields must match the attributes toolsetFileText writes; one added there needs
        // checking here too. The toolset's own name is not checked because it is not written to
        // the file.
        for (const SToolInfo *tool : toolbar->tools())
            for (const QString *text : {&tool->name, &tool->icon, &tool->tooltip, &tool->type, &tool->propertyType,
                                        &tool->categoryType, &tool->userModel})
                if (!toolsetTextIsStorable(*text))
                    return false;
    }
    return true;
}

} // namespace

bool writeToolsetFile(const SToolsetInfo &toolset, const QString &path, QString *error)
{
    if (toolset.readFailed()) {
        if (error)
            *error = QStringLiteral("Toolset '%1' was not read completely; '%2' is kept").arg(toolset.name(), path);
        return false;
    }
    if (!toolsetIsStorable(toolset)) {
        if (error)
            *error = QStringLiteral("Cannot write '%1': a toolbar or tool name holds characters a toolset file cannot store")
                         .arg(path);
        return false;
    }
    BUFSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = toolsetFileText(toolset);
    // A short write skips commit(), so success is reported only after the full text was written
    // and committed.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString userToolsetFolder()
{
    // A slash is added only where missing, so "/data/user" and "/data/user/" both give
    // "/data/user/Toolsets/". The folder is not created here.
    QString folder = QDir::fromNativeSeparators(BorvaleManagerApp::userFilePath(QString()));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Toolsets/");
}
