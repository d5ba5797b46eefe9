// Builds the help projects of the installation's help collection:
//   kelio_helpgen project <settings> <manual> <api> <work> <database>
//     writes the user manual, the command and configuration reference
//     (generated from the parameter catalogue) and the API reference as Qt
//     help projects under <work>, with the collection project that puts the
//     help files into <database>;
//   kelio_helpgen filters <collection>
//     defines the collection's documentation filters.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHelpEngineCore>
#include <QHelpFilterData>
#include <QHelpFilterEngine>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QUrl>
#include <QXmlStreamWriter>

#include <cstdio>

namespace {

// One page of a help project. projectXml turns it into a contents section titled with title and
// one index entry per keyword, both leading to file, which is relative to the project's own
// folder.
struct Topic
{
    QString title;
    QString file;
    QStringList keywords;
};

// One choice of a catalogue variable. value goes into the page's anchor and the identifier list,
// while name is shown beside it in the options table.
struct Option
{
    QString value;
    QString name;
};

// A configuration keyword gathered from the whole catalogue. The first variable element met with a
// key fills the fields up to options; later elements with the same key add to places alone. file
// stays empty until commandReference picks the page name.
struct Keyword
{
    QString key;
    QString name;
    QString type;
    QString defaultValue;
    QString minimum;
    QString maximum;
    QList<Option> options;
    // Distinct texts from placeFor, in the order the catalogue files mention them.
    QStringList places;
    QString file;
};

// Ends the process with status 1 and never returns. Callers depend on that: copyPages, for
// example, reads straight on after the failed-open check with no return of its own.
void fail(const QString &message)
{
    std::fprintf(stderr, "kelio_helpgen: %s\n", qPrintable(message));
    std::exit(1);
}

// Creates missing parent folders, then writes through QSaveFile, which replaces the target only at
// commit. A failed write therefore leaves an earlier file as it was, and callers get false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result can go unchecked here because commit() fails once a write has failed.
    file.write(bytes);
    return file.commit();
}

// Takes the first title element, which may span several lines, and trims it. The lazy group stops
// at the nearest closing tag. A page without a title yields an empty string, which then becomes
// its section title.
QString pageTitle(const QString &html)
{
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = title.match(html);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// Every <meta name="keyword" content="..."> of a page is an index entry.
QStringList pageKeywords(const QString &html)
{
    // Matches name before content, with double quotes around both values, so pages must write
    // their keyword tags in that form to be indexed.
    static const QRegularExpression meta(
        QStringLiteral("<meta\\s+name=\"keyword\"\\s+content=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    QStringList keywords;
    for (auto it = meta.globalMatch(html); it.hasNext();) {
        QString keyword = it.next().captured(1);
        keyword.replace(QLatin1String("&quot;"), QLatin1String("\""));
        keyword.replace(QLatin1String("&lt;"), QLatin1String("<"));
        keyword.replace(QLatin1String("&gt;"), QLatin1String(">"));
        // The ampersand must be decoded last. "&amp;lt;" has to become the text "&lt;"; decoding
        // the ampersand first would let the "&lt;" step turn it into "<".
        keyword.replace(QLatin1String("&amp;"), QLatin1String("&"));
        keywords << keyword;
    }
    return keywords;
}

// Copies the pages of a folder into the project folder and reads their
// titles and keywords; "index.html" first, then by name.
QList<Topic> copyPages(const QString &source, const QString &target, QStringList *files)
{
    QList<Topic> topics;
    QDir dir(source);
    if (!dir.exists())
        fail(QStringLiteral("no such folder: %1").arg(source));
    QStringList entries;
    // Subfolders are kept in the relative path, so a page at "a/b.html" is copied to the same
    // place under the target and links between pages still resolve.
    for (QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        entries << dir.relativeFilePath(it.next());
    // Directory iteration has no fixed order; sorting keeps the contents tree the same from run to
    // run.
    entries.sort();
    // Taken out of its sorted place and put back in front, because projectXml uses the first topic
    // as the target of the project's top section. An "index.html" in a subfolder is a different
    // entry and keeps its sorted place.
    entries.removeAll(QStringLiteral("index.html"));
    if (QFileInfo(source + QStringLiteral("/index.html")).isFile())
        entries.prepend(QStringLiteral("index.html"));
    for (const QString &entry : entries) {
        QFile in(source + u'/' + entry);
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(in.fileName()));
        const QByteArray bytes = in.readAll();
        if (!writeFile(target + u'/' + entry, bytes))
            fail(QStringLiteral("cannot write %1").arg(target + u'/' + entry));
        // Images, style sheets and other files are listed too, since the help file packs what the
        // project lists. The check below then limits topics to HTML pages.
        files->append(entry);
        if (!entry.endsWith(QLatin1String(".html")))
            continue;
        const QString html = QString::fromUtf8(bytes);
        topics.append({pageTitle(html), entry, pageKeywords(html)});
    }
    return topics;
}

// What projectXml needs to describe one help file, filled either by copyPages or by
// commandReference.
struct Project
{
    QString nameSpace;
    // Used as the virtual folder, the filter attribute, the subfolder of the work folder and the
    // base name of the .qhp file. The same words appear in the outputs list of writeProjects and
    // in defineFilters, so a rename has to reach those as well.
    QString folder;
    QString title;
    QList<Topic> topics;
    // Index entries with an identifier: name, identifier, reference.
    QList<std::tuple<QString, QString, QString>> identifiers;
    // Relative to the folder holding the .qhp file, which is also where the pages are written.
    QStringList files;
};

// Serializes a project as a Qt help project. toc, keywords and files are all children of
// filterSection, so the closing calls must keep their order. The writer escapes attribute values,
// which lets titles and keywords hold characters such as "<" or "&" unescaped.
QByteArray projectXml(const Project &project)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("QtHelpProject"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeTextElement(QStringLiteral("namespace"), project.nameSpace);
    xml.writeTextElement(QStringLiteral("virtualFolder"), project.folder);
    xml.writeStartElement(QStringLiteral("filterSection"));
    xml.writeTextElement(QStringLiteral("filterAttribute"), project.folder);
    xml.writeStartElement(QStringLiteral("toc"));
    xml.writeStartElement(QStringLiteral("section"));
    xml.writeAttribute(QStringLiteral("title"), project.title);
    // The top section opens the first topic, or has an empty reference when the project has no
    // pages. That first topic is also listed again as a child below.
    xml.writeAttribute(QStringLiteral("ref"), project.topics.isEmpty() ? QString() : project.topics.first().file);
    for (const Topic &topic : project.topics) {
        xml.writeEmptyElement(QStringLiteral("section"));
        xml.writeAttribute(QStringLiteral("title"), topic.title);
        xml.writeAttribute(QStringLiteral("ref"), topic.file);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("keywords"));
    for (const Topic &topic : project.topics) {
        for (const QString &keyword : topic.keywords) {
            xml.writeEmptyElement(QStringLiteral("keyword"));
            xml.writeAttribute(QStringLiteral("name"), keyword);
            xml.writeAttribute(QStringLiteral("ref"), topic.file);
        }
    }
    // These entries carry an id besides the visible name, so a page can be looked up by
    // identifier. Several entries may share an id when different keywords offer the same option
    // value.
    for (const auto &[name, id, ref] : project.identifiers) {
        xml.writeEmptyElement(QStringLiteral("keyword"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeAttribute(QStringLiteral("id"), id);
        xml.writeAttribute(QStringLiteral("ref"), ref);
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("files"));
    for (const QString &file : project.files)
        xml.writeTextElement(QStringLiteral("file"), file);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Where a user meets the keyword: the dialog (titled by the category; the
// global one is the scenario's properties) and its tab, then the groups
// inside the tab. Catalogue file names mean nothing to a user.
QString placeFor(const QStringList &path)
{
    // A variable outside any category has no place; collectVariables leaves the empty text out of
    // the list.
    if (path.isEmpty())
        return {};
    const QString dialog = path.first() == QLatin1String("General") ? QStringLiteral("Scenario Properties")
                                                                    : path.first();
    // The path {"General", "A", "B", "C"} becomes "Scenario Properties dialog, A tab: B > C", and
    // {"X"} alone becomes "X dialog".
    QString place = dialog + QStringLiteral(" dialog");
    if (path.size() > 1)
        place += QStringLiteral(", ") + path.at(1) + QStringLiteral(" tab");
    if (path.size() > 2)
        place += QStringLiteral(": ") + path.mid(2).join(QStringLiteral(" > "));
    return place;
}

// Walks the element tree depth first and merges its variables into keywords, which the caller
// shares across catalogue files. Calling it again with another document adds new keys and new
// places but never changes a keyword's type, default or options.
void collectVariables(const QDomElement &parent, const QStringList &path, QMap<QString, Keyword> &keywords)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // A copy per child, so that a category's name applies to its own descendants and not to
        // the siblings after it.
        QStringList here = path;
        if (e.tagName() == QLatin1String("category") || e.tagName() == QLatin1String("subcategory"))
            here << e.attribute(QStringLiteral("name"));
        if (e.tagName() == QLatin1String("variable")) {
            const QString key = e.attribute(QStringLiteral("key")).trimmed();
            if (!key.isEmpty()) {
                const QString place = placeFor(here);
                auto it = keywords.find(key);
                // The first definition wins, which makes the order of the source files matter:
                // master.xml is read before the others.
                if (it == keywords.end()) {
                    Keyword k;
                    k.key = key;
                    k.name = e.attribute(QStringLiteral("name"));
                    k.type = e.attribute(QStringLiteral("type"));
                    k.defaultValue = e.attribute(QStringLiteral("default"));
                    k.minimum = e.attribute(QStringLiteral("min"));
                    k.maximum = e.attribute(QStringLiteral("max"));
                    for (QDomElement o = e.firstChildElement(QStringLiteral("option")); !o.isNull();
                         o = o.nextSiblingElement(QStringLiteral("option")))
                        k.options.append({o.attribute(QStringLiteral("value")), o.attribute(QStringLiteral("name"))});
                    it = keywords.insert(key, k);
                }
                // Runs for repeated keys too, so a keyword set in two dialogs lists both, while a
                // repeated place is listed once.
                if (!place.isEmpty() && !it->places.contains(place))
                    it->places << place;
            }
        }
        // Descends into elements of any tag, variables included, so a variable nested inside
        // another variable or its options is found as well, under the path of the enclosing
        // categories.
        collectVariables(e, here, keywords);
    }
}

// Turns a key into a page name not yet in used, and records it there. Letters, digits, "-", "."
// and "_" stay; other characters become "_". "A B" gives "A_B.html", and "A/B" after it gives
// "A_B_2.html".
QString fileNameFor(const QString &key, QSet<QString> &used)
{
    QString base;
    for (QChar c : key)
        base.append(c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_' ? c : QChar(u'_'));
    QString name = base + QStringLiteral(".html");
    // Compared in lower case, so two keys differing only in case still get separate files on a
    // file system that ignores case.
    for (int n = 2; used.contains(name.toLower()); ++n)
        name = base + u'_' + QString::number(n) + QStringLiteral(".html");
    used.insert(name.toLower());
    return name;
}

// Used for both the anchor in the options table and the reference to it, so the two texts stay
// equal. A blank becomes "%20", and the result needs no HTML escaping.
QString anchorFor(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Embedded in each generated page, which spares the project a separate style sheet among its
// files.
const char *kStyle = "<style>body{font-family:sans-serif} table{border-collapse:collapse} "
                     "td,th{border:1px solid #999;padding:2px 6px} th{background:#e8eef2;text-align:left}</style>";

// Reads the whole catalogue before writing any page, because a keyword's places may come from
// several files. It then writes one page per keyword and, last, the index page whose list grew
// along the way.
Project commandReference(const QString &settings, const QString &target)
{
    // Sorted by key, which fixes the order of the pages, the contents and the numbered file names.
    QMap<QString, Keyword> keywords;
    QStringList sources{QStringLiteral("master.xml")};
    for (const char *sub : {"protocol_models", "components"}) {
        // A missing subfolder gives an empty list and adds nothing, whereas a missing master.xml
        // ends the program below.
        QStringList names = QDir(settings + u'/' + QLatin1String(sub)).entryList(QDir::Files, QDir::Name);
        for (const QString &n : names)
            sources << QLatin1String(sub) + u'/' + n;
    }
    for (const QString &source : sources) {
        QFile file(settings + u'/' + source);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(file.fileName()));
        QDomDocument document;
        if (!document.setContent(&file))
            fail(QStringLiteral("not well-formed: %1").arg(file.fileName()));
        collectVariables(document.documentElement(), {}, keywords);
    }

    Project project;
    project.nameSpace = QStringLiteral("com.kelio.commandconfig.51");
    project.folder = QStringLiteral("commandconfig");
    project.title = QStringLiteral("Command and Configuration Reference");
    // Reserves the index page's name: a keyword called "index" gets "index_2.html" instead of
    // overwriting it.
    QSet<QString> used{QStringLiteral("index.html")};
    QString index = QStringLiteral("<html><head><title>Command and Configuration Reference</title>") + QLatin1String(kStyle)
                    + QStringLiteral("</head><body><h1>Command and Configuration Reference</h1>"
                                     "<p>Every configuration keyword of the parameter catalogue, with its type, "
                                     "default value and options.</p><ul>");
    // Must stay the first topic, as the top section of the contents links to it.
    project.topics.append({project.title, QStringLiteral("index.html"), {project.title}});
    project.files << QStringLiteral("index.html");
    for (Keyword &k : keywords) {
        k.file = fileNameFor(k.key, used);
        // Arguments are filled into each fragment before it is joined to the page, so a "%1"
        // inside catalogue text already added is never taken for a placeholder.
        QString page = QStringLiteral("<html><head><title>%1</title>").arg(k.key.toHtmlEscaped()) + QLatin1String(kStyle)
                       + QStringLiteral("</head><body><h1>%1</h1>").arg(k.key.toHtmlEscaped());
        page += QStringLiteral("<table><tr><th>Name</th><td>%1</td></tr>").arg(k.name.toHtmlEscaped());
        page += QStringLiteral("<tr><th>Type</th><td>%1</td></tr>").arg(k.type.toHtmlEscaped());
        page += QStringLiteral("<tr><th>Default</th><td>%1</td></tr>").arg(k.defaultValue.toHtmlEscaped());
        if (!k.minimum.isEmpty())
            page += QStringLiteral("<tr><th>Minimum</th><td>%1</td></tr>").arg(k.minimum.toHtmlEscaped());
        if (!k.maximum.isEmpty())
            page += QStringLiteral("<tr><th>Maximum</th><td>%1</td></tr>").arg(k.maximum.toHtmlEscaped());
        page += QStringLiteral("</table>");
        if (!k.options.isEmpty()) {
            page += QStringLiteral("<h2>Options</h2><table><tr><th>Value</th><th>Shown as</th></tr>");
            for (const Option &o : k.options) {
                // The three values go in with a single arg call on purpose. Chained calls would
                // scan the inserted text again and could mistake the "%20" of an encoded anchor
                // for a placeholder.
                page += QStringLiteral("<tr><td><a name=\"%1\"></a>%2</td><td>%3</td></tr>")
                            .arg(anchorFor(o.value), o.value.toHtmlEscaped(), o.name.toHtmlEscaped());
                if (!o.value.isEmpty()) {
                    // Value "ON" of keyword "X-MODE" gives the name "ON (X-MODE)", the id "ON" and
                    // the reference "X-MODE.html#ON". The keyword in parentheses tells equal
                    // values apart in the index.
                    project.identifiers.append({o.value + QStringLiteral(" (") + k.key + u')', o.value,
                                                k.file + u'#' + anchorFor(o.value)});
                }
            }
            page += QStringLiteral("</table>");
        }
        page += QStringLiteral("<h2>Where it is set</h2><ul>");
        for (const QString &place : k.places)
            page += QStringLiteral("<li>%1</li>").arg(place.toHtmlEscaped());
        page += QStringLiteral("</ul><p><a href=\"index.html\">All keywords</a></p></body></html>\n");
        if (!writeFile(target + u'/' + k.file, page.toUtf8()))
            fail(QStringLiteral("cannot write %1").arg(k.file));
        project.topics.append({k.key, k.file, {k.key}});
        project.files << k.file;
        index += QStringLiteral("<li><a href=\"%1\">%2</a> %3</li>").arg(k.file, k.key.toHtmlEscaped(),
                                                                         k.name.toHtmlEscaped());
    }
    index += QStringLiteral("</ul></body></html>\n");
    if (!writeFile(target + QStringLiteral("/index.html"), index.toUtf8()))
        fail(QStringLiteral("cannot write the reference index"));
    return project;
}

// Expects exactly five arguments, which main checks before calling. The projects are written
// first, then the collection project that names them.
int writeProjects(const QStringList &args)
{
    const QString settings = args.at(0);
    const QString manual = args.at(1);
    const QString api = args.at(2);
    const QString work = args.at(3);
    const QString database = args.at(4);
    // Clears pages left by an earlier run. The folder is deleted with everything in it, so the
    // settings, manual and api folders must lie outside it.
    QDir(work).removeRecursively();

    Project user;
    user.nameSpace = QStringLiteral("com.kelio.usermanual.51");
    user.folder = QStringLiteral("usermanual");
    user.title = QStringLiteral("Kelio User Manual");
    user.topics = copyPages(manual, work + QStringLiteral("/usermanual"), &user.files);

    Project reference = commandReference(settings, work + QStringLiteral("/commandconfig"));

    Project apiProject;
    apiProject.nameSpace = QStringLiteral("com.kelio.api.51");
    apiProject.folder = QStringLiteral("api");
    apiProject.title = QStringLiteral("Kelio API Reference");
    apiProject.topics = copyPages(api, work + QStringLiteral("/api"), &apiProject.files);

    // The path built here, "<folder>/<folder>.qhp", has to match the input elements written below.
    for (const Project *p : {&user, &reference, &apiProject}) {
        if (!writeFile(work + u'/' + p->folder + u'/' + p->folder + QStringLiteral(".qhp"), projectXml(*p)))
            fail(QStringLiteral("cannot write the %1 project").arg(p->folder));
    }

    // The main help file and the command reference are registered in the
    // collection; the API reference lies beside them for the program to
    // register on its first start.
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("QHelpCollectionProject"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("docFiles"));
    xml.writeStartElement(QStringLiteral("generate"));
    const QList<std::pair<QString, QString>> outputs = {
        {QStringLiteral("usermanual"), QStringLiteral("BorvaleMainHelp.qch")},
        {QStringLiteral("commandconfig"), QStringLiteral("KelioCommandReference.qch")},
        {QStringLiteral("api"), QStringLiteral("KelioApiReference.qch")},
    };
    for (const auto &[folder, output] : outputs) {
        xml.writeStartElement(QStringLiteral("file"));
        // Relative to the collection project, which is written directly into the work folder.
        xml.writeTextElement(QStringLiteral("input"), folder + u'/' + folder + QStringLiteral(".qhp"));
        xml.writeTextElement(QStringLiteral("output"), database + u'/' + output);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("register"));
    xml.writeTextElement(QStringLiteral("file"), database + QStringLiteral("/BorvaleMainHelp.qch"));
    xml.writeTextElement(QStringLiteral("file"), database + QStringLiteral("/KelioCommandReference.qch"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (!writeFile(work + QStringLiteral("/BorvaleMainHelp.qhcp"), bytes))
        fail(QStringLiteral("cannot write the collection project"));
    return 0;
}

// Works on an existing collection, after the help files have been generated and registered, and
// defines one named filter per documentation set.
int defineFilters(const QString &collection)
{
    QHelpEngineCore engine(collection);
    engine.setUsesFilterEngine(true);
    // The collection has to be set up before the filter engine can be used; the engine's own error
    // text explains a failure.
    if (!engine.setupData())
        fail(QStringLiteral("cannot open %1: %2").arg(collection, engine.error()));
    // Filter name first, then the component it selects, which is the virtual folder the help
    // project declared.
    const QList<std::pair<QString, QString>> filters = {
        {QStringLiteral("User-Manual"), QStringLiteral("usermanual")},
        {QStringLiteral("Command-Config"), QStringLiteral("commandconfig")},
        {QStringLiteral("API"), QStringLiteral("api")},
    };
    for (const auto &[name, component] : filters) {
        // No versions are set, so the filter restricts by component alone.
        QHelpFilterData data;
        data.setComponents({component});
        if (!engine.filterEngine()->setFilterData(name, data))
            fail(QStringLiteral("cannot define the filter %1").arg(name));
    }
    return 0;
}

} // namespace

// Picks the job from the first argument and an exact argument count. Status 0 means done, 1 comes
// from fail, and 2 means the arguments fit neither form.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Six counts the word "project" and its five paths; mid(1) drops the word, so writeProjects
    // sees the paths from index 0.
    if (args.size() == 6 && args.first() == QLatin1String("project"))
        return writeProjects(args.mid(1));
    if (args.size() == 2 && args.first() == QLatin1String("filters"))
        return defineFilters(args.at(1));
    std::fprintf(stderr, "usage: kelio_helpgen project <settings> <manual> <api> <work> <database>\n"
                         "       kelio_helpgen filters <collection>\n");
    return 2;
}
