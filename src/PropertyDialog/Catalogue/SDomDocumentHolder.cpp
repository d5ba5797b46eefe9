/*
 * Builds the parameter catalogue in memory from the XML files under KELIO_HOME and answers lookups
 * on it. A load parses the master document, merges the protocol models into it in name order, then
 * files one document per component key. The merge rests on a path search that walks down the
 * master one category at a time. The holder owns the documents, and a new load sets the old ones
 * aside. The registry reads component descriptions back from here when it builds dialogs, so
 * loading comes first.
 */
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <memory>

namespace {
SDomDocumentHolder *s_domDocumentHolder = nullptr;

const QString kDomRoot = QStringLiteral("root");
const QString kDomCategory = QStringLiteral("category");
const QString kDomSubcategory = QStringLiteral("subcategory");
const QString kDomVariable = QStringLiteral("variable");
const QString kDomPromod = QStringLiteral("promod");
const QString kDomName = QStringLiteral("name");
// Element depth a catalogue file may reach at most (real files nest a few
// levels).
constexpr int kDomDocumentHolderMaxDepth = 256;

// Files of a folder with the given suffix (any case), sorted by name with
// letter case ignored.
QFileInfoList catalogueFiles(const QString &folder, const QString &suffix)
{
    QFileInfoList out;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    // The listing includes folders, so isFile drops one named "old.prt". The suffix is the text
    // after the last dot: "a.b.PRT" counts as "prt".
    for (const QFileInfo &entry : entries)
        if (entry.isFile() && entry.suffix().compare(suffix, Qt::CaseInsensitive) == 0)
            out.append(entry);
    return out;
}
} // namespace

SDomDocumentHolder *SDomDocumentHolder::instance()
{
    if (!s_domDocumentHolder)
        s_domDocumentHolder = new SDomDocumentHolder;
    return s_domDocumentHolder;
}

SDomDocumentHolder *SDomDocumentHolder::existingInstance()
{
    return s_domDocumentHolder;
}

SDomDocumentHolder::SDomDocumentHolder() = default;

SDomDocumentHolder::~SDomDocumentHolder()
{
    retireDocuments();
    qDeleteAll(m_retired);
    if (s_domDocumentHolder == this)
        s_domDocumentHolder = nullptr;
}

// Leaves no master and no components behind, so a load that then fails answers null instead of
// mixing old and new documents.
void SDomDocumentHolder::retireDocuments()
{
    if (m_master)
        m_retired.append(m_master);
    m_master = nullptr;
    // Key order keeps the retired list the same from run to run.
    const QStringList keys = componentKeys();
    for (const QString &key : keys)
        m_retired.append(m_components.value(key));
    m_components.clear();
}

void SDomDocumentHolder::reportToErrorLog(const QString &message, bool error)
{
    m_messages.append({message, error});
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui())
        app->gui()->writeToErrorLog(message, error);
}

QString SDomDocumentHolder::parseErrorMessage(const QString &path, const QString &error, int line, int column)
{
    return QStringLiteral("Not able to parse file: %1 <b>[XML Parsing Error: %2 at Line number: %3, Column: %4]</b>")
        .arg(path, error)
        .arg(line)
        .arg(column);
}

bool SDomDocumentHolder::readDocument(const QString &path, QDomDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportToErrorLog(QStringLiteral("Not able to read file: %1").arg(path), true);
        return false;
    }
    QString error;
    int line = 0;
    int column = 0;
    // The document parser slows down with the square of the element depth;
    // a file nested far deeper than any catalogue is refused before it.
    const QByteArray bytes = file.readAll();
    {
        // Counts open elements: depth 256 passes, the start of a 257th level is refused. Malformed
        // XML ends this scan without a message, because atEnd is also true after an error;
        // setContent below then reports it.
        QXmlStreamReader scan(bytes);
        int depth = 0;
        while (!scan.atEnd()) {
            const QXmlStreamReader::TokenType token = scan.readNext();
            if (token == QXmlStreamReader::EndElement)
                --depth;
            if (token != QXmlStreamReader::StartElement || ++depth <= kDomDocumentHolderMaxDepth)
                continue;
            reportToErrorLog(parseErrorMessage(path, QStringLiteral("elements nested too deeply"),
                                               int(scan.lineNumber()), int(scan.columnNumber())),
                             true);
            return false;
        }
    }
    if (!document.setContent(bytes, &error, &line, &column)) {
        reportToErrorLog(parseErrorMessage(path, error, line, column), true);
        return false;
    }
    return true;
}

bool SDomDocumentHolder::isTag(const QDomNode &node, const QString &tag)
{
    // The element test matters because a processing instruction has a node name too, and one named
    // "root" would otherwise match.
    return node.isElement() && node.nodeName().compare(tag, Qt::CaseInsensitive) == 0;
}

QDomDocument *SDomDocumentHolder::getComponentDocument(const QString &key) const
{
    return m_components.value(key, nullptr);
}

QStringList SDomDocumentHolder::componentKeys() const
{
    QStringList keys = m_components.keys();
    keys.sort();
    return keys;
}

void SDomDocumentHolder::loadAllXmlFiles()
{
    retireDocuments();
    m_messages.clear();

    const QString settings = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/settings");
    const QString masterPath = settings + QStringLiteral("/master.xml");
    const QString modelsPath = settings + QStringLiteral("/protocol_models");
    const QString componentsPath = settings + QStringLiteral("/components");

    auto master = std::make_unique<QDomDocument>();
    // Without a master there is nothing to merge into, so the load stops with no models and no
    // components.
    if (!readDocument(masterPath, *master))
        return;
    m_master = master.release();

    // A missing model folder ends the whole load, component files included.
    if (!QFileInfo(modelsPath).isDir())
        return;
    const QFileInfoList models = catalogueFiles(modelsPath, QStringLiteral("prt"));
    // Each merge sees the results of those before it: if a.prt adds category "X", b.prt finds it
    // and merges inside it.
    for (const QFileInfo &file : models) {
        // A bad model file costs that model only; the rest still loads.
        QDomDocument model;
        if (readDocument(file.absoluteFilePath(), model))
            mergeProtocolModel(model, file.absoluteFilePath());
    }

    if (!QFileInfo(componentsPath).isDir())
        return;
    const QFileInfoList components = catalogueFiles(componentsPath, QStringLiteral("cmp"));
    for (const QFileInfo &file : components) {
        auto document = std::make_unique<QDomDocument>();
        if (!readDocument(file.absoluteFilePath(), *document))
            continue;
        // Looks for the first category, stepping into the root on the way. A file without one is
        // freed at the end of this pass and leaves no entry.
        QDomNode node = document->firstChild();
        while (!node.isNull()) {
            if (isTag(node, kDomRoot)) {
                node = node.firstChild();
                continue;
            }
            if (isTag(node, kDomCategory)) {
                const QString key = node.toElement().attribute(QStringLiteral("propertytype"));
                // When two files share a key, the later file name wins. The map was empty when
                // this load began, so the earlier document is from this load and is deleted, not
                // retired.
                delete m_components.value(key, nullptr);
                m_components.insert(key, document.release());
                // The walk has to stop after release: a second category would file a null
                // document.
                break;
            }
            node = node.nextSibling();
        }
    }
}

// Walks forward only: a matching part leads down into that element and the search never comes back
// up. For "A+B+C", where B has children but none named C, matchedCount ends at 2 and element stays
// null. Among siblings of the same name the first is taken.
bool SDomDocumentHolder::findPathElement(const QString &path, QDomElement &element, int &matchedCount) const
{
    element = QDomElement();
    matchedCount = 0;
    if (!m_master)
        return false;
    const QStringList parts = path.split(QLatin1Char('+'));
    QDomNode node = m_master->firstChild();
    while (!node.isNull()) {
        if (isTag(node, kDomRoot)) {
            node = node.firstChild();
            continue;
        }
        if ((isTag(node, kDomCategory) || isTag(node, kDomSubcategory))
            && node.toElement().attribute(kDomName).compare(parts.at(matchedCount), Qt::CaseInsensitive) == 0) {
            ++matchedCount;
            if (matchedCount == parts.size()) {
                element = node.toElement();
                return true;
            }
            // A childless match is compared again with the next part.
            if (node.hasChildNodes())
                node = node.firstChild();
            continue;
        }
        node = node.nextSibling();
    }
    return false;
}

QDomElement SDomDocumentHolder::resolveRefPath(const QString &path) const
{
    QDomElement element;
    int matched = 0;
    findPathElement(path, element, matched);
    return element;
}

// Follows the model's nesting while path grows with it, "A" then "A+B", and looks each path up in
// the master. The first category or subcategory the master lacks is copied with everything below
// it and ends the merge; a promod ends it too.
void SDomDocumentHolder::mergeProtocolModel(const QDomDocument &document, const QString &source)
{
    if (!m_master)
        return;
    QString path;
    QDomElement cursor;
    int matched = 0;
    QDomNode node = document.firstChild();
    while (!node.isNull()) {
        if (isTag(node, kDomRoot)) {
            node = node.firstChild();
        } else if (isTag(node, kDomCategory)) {
            path = node.toElement().attribute(kDomName);
            if (!findPathElement(path, cursor, matched)) {
                // Appended beside the master's root it could never be found
                // again; as the root's last child it can.
                QDomElement root = m_master->documentElement();
                if (root.isNull()) {
                    m_master->appendChild(m_master->importNode(node, true));
                } else {
                    root.appendChild(m_master->importNode(node, true));
                }
                reportToErrorLog(QStringLiteral("Protocol model file %1: category \"%2\" is not in master.xml; it is added at "
                                   "the end of the catalogue.")
                        .arg(source, path),
                    false);
                return;
            }
            node = node.hasChildNodes() ? node.firstChild() : node.nextSibling();
        } else if (isTag(node, kDomSubcategory)) {
            path += QLatin1Char('+') + node.toElement().attribute(kDomName);
            if (!findPathElement(path, cursor, matched)) {
                // The failed search left cursor null, so the part that did match is searched again
                // to get the parent. With "A+B+C" and matched at 2 this finds "A+B", and C goes in
                // as B's last child. The shortened path is built before the call resets matched.
                if (matched > 0)
                    findPathElement(path.split(QLatin1Char('+')).mid(0, matched).join(QLatin1Char('+')), cursor, matched);
                if (!cursor.isNull())
                    cursor.appendChild(m_master->importNode(node, true));
                return;
            }
            node = node.hasChildNodes() ? node.firstChild() : node.nextSibling();
        } else if (isTag(node, kDomVariable)) {
            // Variables never change where a path leads, so the element of
            // the last search still stands for the current path.
            if (!cursor.isNull())
                cursor.insertBefore(m_master->importNode(node, true), cursor.firstChild());
            // Each variable goes in ahead of the first child, so v1 followed by v2 ends up as v2,
            // v1, then the older children. importNode makes a copy, which leaves the model's
            // sibling chain intact for this step.
            node = node.nextSibling();
        } else if (isTag(node, kDomPromod)) {
            if (!cursor.isNull())
                cursor.appendChild(m_master->importNode(node, true));
            return;
        } else {
            node = node.nextSibling();
        }
    }
}

void SDomDocumentHolder::slotLoadAllXmlFiles()
{
    loadAllXmlFiles();
    // Runs even when the load failed; with no keys it builds nothing but still emits the signal.
    slotLoadingFinished();
}

void SDomDocumentHolder::slotLoadingFinished()
{
    // The registry returns a dialog cached from an earlier load as it is, not rebuilt from the new
    // documents.
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    const QStringList keys = componentKeys();
    for (const QString &key : keys)
        if (SSDPropertyDialog *dialog = registry->getPropertyDialog(key))
            dialog->page()->registerDependents();
    emit signalLoadingFinished();
}
