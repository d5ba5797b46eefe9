/*
 * Checks an installed settings catalogue as a whole: it loads the master document through the
 * holder, parses the component and model files a second time by itself, and compares the two
 * views. initTestCase gathers the variable elements of the master and the component files into one
 * list, and the keyword, type, default and mask tests read that list without changing it. Other
 * tests ask the dialog registry for built dialogs, then edit a component through them or count
 * what a page shows. everyComponentBuilds is the one test that calls slotLoadingFinished, and it
 * is declared ahead of the tests that edit or query dialogs.
 */
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDCustomTimeEditPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SAntennaModelHandler.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Text and comment nodes are rejected first, so only elements can match. The name is compared
// without regard to case, so "Variable" and "variable" count as the same tag.
bool tagIs(const QDomNode &node, const char *tag)
{
    return node.isElement() && node.nodeName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

// A file that can't be opened gives back a document with no children. collectVariables then finds
// nothing in it, which is how everyModelIsReachable notices an unreadable model.
QDomDocument readXml(const QString &path)
{
    QDomDocument document;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        document.setContent(&file);
    return document;
}

// Appends in document order, depth first, and adds to whatever the list already holds, so several
// documents can be collected into one list. The starting node itself is not tested, only what lies
// below it.
void collectVariables(const QDomNode &node, QList<QDomElement> &out)
{
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (tagIs(n, "variable"))
            out.append(n.toElement());
        // The descent goes on below a variable that was just collected, because an option of a
        // variable can hold further variables of its own.
        collectVariables(n, out);
    }
}

// Accepts an unsigned number with an optional unit directly behind it: "10MS", "2.5s" and "0"
// pass, while "5 S", "-1S", "1." and an empty text do not. Blanks around the whole text are
// ignored.
bool isTime(const QString &text)
{
    // Static, so the expression is compiled once and not again for each default that is checked.
    static const QRegularExpression time(QStringLiteral("^\\d+(\\.\\d+)?(NS|US|MS|S|M|H|D)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return time.match(text.trimmed()).hasMatch();
}

} // namespace

// Qt Test runs the slots in the order they are declared, initTestCase before the others, and calls
// a function's _data slot to fill its table. Moving a declaration therefore changes the order of
// the tests.
class TestShippedCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsWithoutMessage();
    void everyModelIsReachable();
    void everyRefpathResolves();
    void everyComponentBuilds();
    void requiredKeywordsAndTypes();
    void defaultsFitTheirTypes();
    void antennaRequiredFields_data();
    void antennaRequiredFields();
    void antennaPlaceholdersNeverWritten();
    void channelListsAreMasks();
    void pagesShowParametersOnce_data();
    void pagesShowParametersOnce();

private:
    // Has no trailing slash, so each use adds its own before the folder name.
    QString m_settings;
    // The master's variables come first and the component files' variables after them. A search
    // from the front therefore meets the master's definition of a key before a component's.
    QList<QDomElement> m_variables;
    QList<QDomDocument> m_components;
    QList<QDomDocument> m_keep;
};

void TestShippedCatalogue::initTestCase()
{
    // Set before the holder is first touched, so whatever reads the variable from here on sees the
    // stage directory.
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    m_settings = KelioTest::stageDir() + QStringLiteral("/gui/settings");
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    // The pointer is dereferenced on the next line. A failure here returns at once, and Qt Test
    // then runs none of the other tests.
    QVERIFY(SDomDocumentHolder::instance()->masterDocument());
    collectVariables(*SDomDocumentHolder::instance()->masterDocument(), m_variables);
    // The filter picks files by suffix, so a component file added to the folder is covered without
    // a change here.
    const QStringList components = QDir(m_settings + QStringLiteral("/components")).entryList({QStringLiteral("*.cmp")});
    for (const QString &name : components) {
        m_components.append(readXml(m_settings + QStringLiteral("/components/") + name));
        collectVariables(m_components.last(), m_variables);
    }
}

void TestShippedCatalogue::loadsWithoutMessage()
{
    // QFAIL returns from the test, so only the first message is reported, and a single one is
    // enough to fail.
    for (const auto &entry : SDomDocumentHolder::instance()->loadMessages())
        QFAIL(qPrintable(entry.message));
    // A lower bound, so new components can be added freely while a drop to 21 is noticed.
    QVERIFY(SDomDocumentHolder::instance()->componentKeys().size() >= 22);
}

// Rebuilds, for each variable of a model file, the category path it sits under, resolves that path
// in the merged catalogue, and expects a variable of the same key somewhere below the result.
void TestShippedCatalogue::everyModelIsReachable()
{
    const QString folder = m_settings + QStringLiteral("/protocol_models");
    const QStringList models = QDir(folder).entryList({QStringLiteral("*.prt")});
    QVERIFY(models.size() >= 20);
    for (const QString &name : models) {
        const QDomDocument model = readXml(folder + QLatin1Char('/') + name);
        QList<QDomElement> variables;
        collectVariables(model, variables);
        // Without this an unreadable or empty model would pass, since the loop below would have
        // nothing to check.
        QVERIFY2(!variables.isEmpty(), qPrintable(name));
        for (const QDomElement &variable : std::as_const(variables)) {
            QStringList path;
            // Walks outward from the variable, prepending so that the outermost name ends up
            // first. An option drops the names gathered inside it: for category A, variable,
            // option, subcategory B, variable, the walk collects B, clears it at the option and
            // ends with just A.
            for (QDomNode n = variable.parentNode(); !n.isNull(); n = n.parentNode())
                if (tagIs(n, "category") || tagIs(n, "subcategory"))
                    path.prepend(n.toElement().attribute(QStringLiteral("name")));
                else if (tagIs(n, "option"))
                    path.clear();
            // No category lies outside the outermost option, so there is no path to look up.
            if (path.isEmpty())
                continue;
            // The names are joined with a plus sign, the same form that the refpath attributes
            // use, as in "General+Terrain".
            const QDomElement holder = SDomDocumentHolder::instance()->resolveRefPath(path.join(QLatin1Char('+')));
            QVERIFY2(!holder.isNull(), qPrintable(name + QLatin1Char(' ') + path.join(QLatin1Char('+'))));
            QList<QDomElement> merged;
            // The collection also reaches into options, which is what makes a nested variable
            // findable under the shortened path built above.
            collectVariables(holder, merged);
            const QString key = variable.attribute(QStringLiteral("key"));
            const bool found = std::any_of(merged.cbegin(), merged.cend(),
                                           [&](const QDomElement &e) { return e.attribute(QStringLiteral("key")) == key; });
            QVERIFY2(found, qPrintable(name + QLatin1Char(' ') + key));
        }
    }
}

// Visits the elements of each component file with an explicit stack instead of recursion. Siblings
// come off the stack last first, which does not matter because each refpath is checked by itself.
void TestShippedCatalogue::everyRefpathResolves()
{
    for (const QDomDocument &component : std::as_const(m_components)) {
        QList<QDomElement> stack{component.documentElement()};
        while (!stack.isEmpty()) {
            const QDomElement e = stack.takeLast();
            if (e.hasAttribute(QStringLiteral("refpath")))
                QVERIFY2(!SDomDocumentHolder::instance()->resolveRefPath(e.attribute(QStringLiteral("refpath"))).isNull(),
                         qPrintable(e.attribute(QStringLiteral("refpath"))));
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                stack.append(c);
        }
    }
}

void TestShippedCatalogue::everyComponentBuilds()
{
    // The spy has to exist before the slot is called, otherwise the emission would go uncounted.
    QSignalSpy finished(SDomDocumentHolder::instance(), &SDomDocumentHolder::signalLoadingFinished);
    SDomDocumentHolder::instance()->slotLoadingFinished();
    QCOMPARE(finished.count(), 1);
    // Keys that must have a dialog. A component that is added to the catalogue is not covered
    // until its key is put in here.
    const QStringList expected{"Device", "Switch", "SwitchPort", "ATM", "Satellite", "Hierarchy", "ConstrainedHierarchy",
                               "WiredSubnet", "WirelessSubnet", "PtPLink", "ATMLink", "BGPLink", "LinkCoverage",
                               "Interface", "ATMInterface", "Waypoint", "Weather", "Annotation", "ScenarioLevel",
                               "GroupLevel", "bgpNeighbor", "Antenna", "CBR", "FTP", "TELNET", "HTTP", "HTTPD", "VOIP",
                               "MCBR", "MGEN", "TRAFFIC-GEN", "TRAFFIC-TRACE", "SUPER-APPLICATION", "DOS", "JAMMER",
                               "ALE", "UMTS-CALL", "CNR-VOICE", "JVMF", "HTTPD-SINGLEHOST", "CBR-DYNAMICADDRESS"};
    for (const QString &key : expected) {
        SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(key);
        QVERIFY2(dialog, qPrintable(key));
        // A dialog without a single tab would pass the pointer check above, so the page content is
        // tested as well.
        QVERIFY2(dialog->page()->tabWidget()->count() > 0, qPrintable(key));
    }
    SSDPropertyDialogWidget *device = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Device"))->page();
    // variablesOfKey returns a pointer to a list, and it is the pointer that is tested here.
    QVERIFY(device->variablesOfKey(QStringLiteral("MAC-PROTOCOL")));
    QVERIFY(SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("HTTPD-SINGLEHOST"))->page()->isSingleHost());
}

// Each line of the keyword file is one demand. A bare KEY needs a variable of that key with a
// type, and KEY=VALUE needs an option of that value under the key. Blank lines and lines starting
// with # are skipped.
void TestShippedCatalogue::requiredKeywordsAndTypes()
{
    // Several variables may share a key, in the master and in components, and their option values
    // are pooled under it.
    QHash<QString, QStringList> options;
    QSet<QString> typed;
    QSet<QString> types;
    for (const QDomElement &v : std::as_const(m_variables)) {
        const QString key = v.attribute(QStringLiteral("key"));
        // A variable without a type does not satisfy a bare keyword, but its options are still
        // collected below.
        if (!v.attribute(QStringLiteral("type")).isEmpty()) {
            typed.insert(key);
            // Kept in lower case, and the expected names are lowered too, so the spelling of a
            // type in the catalogue may differ in case.
            types.insert(v.attribute(QStringLiteral("type")).toLower());
        }
        for (QDomElement o = v.firstChildElement(); !o.isNull(); o = o.nextSiblingElement())
            if (tagIs(o, "option"))
                options[key].append(o.attribute(QStringLiteral("value")));
    }
    QFile file(QStringLiteral(KELIO_TEST_DATA_DIR) + QStringLiteral("/PropertyDialog/data/required-keywords.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int count = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        ++count;
        // Only the first equals sign separates, so "A=B=C" asks for the value "B=C" under the key
        // "A".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            QVERIFY2(typed.contains(line), qPrintable(line));
        } else {
            // value() yields an empty list for an unknown key, so a missing key fails just like a
            // missing option. The comparison is case-sensitive.
            QVERIFY2(options.value(line.left(eq)).contains(line.mid(eq + 1)), qPrintable(line));
        }
    }
    // Keeps a file that was emptied or cut short from passing with next to nothing checked.
    QVERIFY(count > 200);
    // Each of these types has to be used by at least one variable in the catalogue.
    const QStringList factory{"Selection", "File", "Icon", "Time", "CheckBox", "TickBox", "NetworkCheckBox",
                              "Coordinates", "Dotted decimal", "Fixed Multiplier", "Integer", "SelectionDynamic",
                              "Array", "Text", "NodeList", "Mask", "Fixed", "NodeRange", "SlotFile",
                              "Link16GatewayFile", "AntennaModelTable", "BsInfo", "ChannelRange", "VLANMemberSet",
                              "NPGEditor", "Link16IPGateway"};
    for (const QString &type : factory)
        QVERIFY2(types.contains(type.toLower()), qPrintable(type));
}

// Placeholders are dealt with first and leave the loop, then the default is judged by its type. A
// type with no branch below, such as text, gets only the two substring checks.
void TestShippedCatalogue::defaultsFitTheirTypes()
{
    for (const QDomElement &v : std::as_const(m_variables)) {
        const QString key = v.attribute(QStringLiteral("key"));
        const QString type = v.attribute(QStringLiteral("type")).toLower();
        const QString value = v.attribute(QStringLiteral("default"));
        const QString what = key + QStringLiteral(" = ") + value;
        // Placeholders stand only where a value is free text or a file name:
        // the applications' ends, an antenna model's name, pattern files
        // and descriptions, and the files a chosen routing option reads.
        static const QStringList required{"SOURCE",
                                          "DESTINATION",
                                          "ANTENNA-MODEL-NAME",
                                          "ANTENNA-AZIMUTH-PATTERN-FILE",
                                          "ANTENNA-PATTERN-PATTERN-FILE",
                                          "OSPFv2-CONFIG-FILE",
                                          "DEFAULT-ROUTE-FILE"};
        // Matched exactly, unlike [Optional] below. Another spelling of the word falls through and
        // is judged as an ordinary default of its type.
        if (value == QLatin1String("[Required]")) {
            QVERIFY2(required.contains(key), qPrintable(what));
            continue;
        }
        if (value.compare(QLatin1String("[Optional]"), Qt::CaseInsensitive) == 0) {
            QVERIFY2(type == QLatin1String("text") || type == QLatin1String("file"), qPrintable(what));
            continue;
        }
        QVERIFY2(!value.contains(QLatin1String("$TERRAIN-")), qPrintable(what));
        if (value.contains(QLatin1String("[array_index]")))
            QVERIFY2(key == QLatin1String("PROPAGATION-CHANNEL-NAME"), qPrintable(what));
        if (type == QLatin1String("time")) {
            QVERIFY2(isTime(value), qPrintable(what));
            // A default out of its own range would be refused by Apply.
            const QString min = v.attribute(QStringLiteral("min"));
            const QString max = v.attribute(QStringLiteral("max"));
            QVERIFY2(min.isEmpty() || isTime(min), qPrintable(what));
            QVERIFY2(max.isEmpty() || isTime(max), qPrintable(what));
            // A missing bound arrives as an empty string, which is why the two checks above let
            // empty bounds pass.
            QVERIFY2(SSDCustomTimeEditPropEditor::isInRange(value, min, max), qPrintable(what));
        } else if (type == QLatin1String("integer") || type == QLatin1String("fixed")) {
            bool ok = false;
            // Integers are parsed as doubles too, so both types share the bounds checks. What sets
            // them apart is the dot: "5" passes as an integer and "5.0" does not.
            const double number = value.toDouble(&ok);
            QVERIFY2(ok, qPrintable(what));
            if (type == QLatin1String("integer"))
                QVERIFY2(!value.contains(QLatin1Char('.')), qPrintable(what));
            // Bounds are inclusive, so a default equal to its minimum or maximum passes.
            if (v.hasAttribute(QStringLiteral("min")))
                QVERIFY2(number >= v.attribute(QStringLiteral("min")).toDouble(), qPrintable(what));
            if (v.hasAttribute(QStringLiteral("max")))
                QVERIFY2(number <= v.attribute(QStringLiteral("max")).toDouble(), qPrintable(what));
        } else if (type == QLatin1String("coordinates")
                   && (v.hasAttribute(QStringLiteral("min")) || v.hasAttribute(QStringLiteral("max")))) {
            // Bounds that were not two numbers would silently bound nothing.
            QString pair = value;
            // "(0, 0)" becomes "0, 0" and splits into "0" and " 0"; the blank is trimmed when the
            // number is read. Bounds are split without this step, so they have to be written
            // without parentheses.
            pair.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
            const QStringList numbers = pair.split(QLatin1Char(','));
            QVERIFY2(numbers.size() == 2, qPrintable(what));
            for (const char *end : {"min", "max"}) {
                // Either end may stand alone, and an absent one is skipped.
                if (!v.hasAttribute(QLatin1String(end)))
                    continue;
                const QStringList bound = v.attribute(QLatin1String(end)).split(QLatin1Char(','));
                QVERIFY2(bound.size() == 2, qPrintable(what));
                for (int i = 0; i < 2; ++i) {
                    bool ok = false;
                    const double limit = bound.at(i).trimmed().toDouble(&ok);
                    QVERIFY2(ok, qPrintable(what));
                    const double number = numbers.at(i).trimmed().toDouble();
                    // Each half is compared with the matching half of the bound: for (34, -120)
                    // and a minimum of "-90,-180", 34 is held against -90 and -120 against -180.
                    QVERIFY2(qstrcmp(end, "min") == 0 ? number >= limit : number <= limit, qPrintable(what));
                }
            }
        } else if (type == QLatin1String("checkbox")) {
            // The Yes/No box shows only the configuration file's two flags.
            QVERIFY2(value == QLatin1String("YES") || value == QLatin1String("NO"), qPrintable(what));
        } else if (type == QLatin1String("selection")) {
            QStringList values;
            for (QDomElement o = v.firstChildElement(); !o.isNull(); o = o.nextSiblingElement())
                if (tagIs(o, "option"))
                    values.append(o.attribute(QStringLiteral("value")));
            // The default must name one of the variable's own options, in any case. An empty
            // default passes only if an option has an empty value.
            QVERIFY2(values.contains(value, Qt::CaseInsensitive), qPrintable(what));
        }
    }
}

namespace {

// Gives the first variable of the key, or null when the page has no list for it or the list is
// empty.
SVariable *variableOfKey(SSDPropertyDialog *dialog, const QString &key)
{
    const QList<SVariable *> *list = dialog->page()->variablesOfKey(key);
    return list && !list->isEmpty() ? list->first() : nullptr;
}

} // namespace

void TestShippedCatalogue::antennaRequiredFields_data()
{
    // A model's entries ("keyword value" items); the box Apply shows after
    // an edit of the gain, empty when Apply goes through.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("box");
    const QString nameMissing = QStringLiteral("Input value required for Antenna Model Name field.");
    QTest::newRow("no name") << QStringList{"ANTENNA-MODEL OMNIDIRECTIONAL"} << nameMissing;
    // A stored placeholder has to count as no name at all, so this row expects the same box as the
    // row without a name.
    QTest::newRow("placeholder name") << QStringList{"ANTENNA-MODEL-NAME [Required]"} << nameMissing;
    QTest::newRow("named") << QStringList{"ANTENNA-MODEL-NAME a", "ANTENNA-MODEL OMNIDIRECTIONAL"} << QString();
}

// Edits only the gain of a model and applies, so a complaint about the name shows that Apply also
// looks at fields the user has not touched.
void TestShippedCatalogue::antennaRequiredFields()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, box);
    KelioTest::openScenario();
    SAntennaModel model;
    // Splits at the first blank: "ANTENNA-MODEL-NAME a" gives the keyword and "a", and further
    // blanks would stay in the value.
    for (const QString &item : std::as_const(entries))
        model.addVariable(item.section(QLatin1Char(' '), 0, 0), item.section(QLatin1Char(' '), 1), 0);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialogForComponent(&model);
    QVERIFY(dialog);
    KelioTest::BoxRecorder boxes;
    SVariable *gain = variableOfKey(dialog, QStringLiteral("ANTENNA-GAIN"));
    QVERIFY(gain);
    dialog->valueChanged(gain, new SModVariableEntry(QStringLiteral("ANTENNA-GAIN"), QStringLiteral("4"), 0));
    const bool applied = dialog->page()->validateForApply();
    QStringList shown;
    for (const auto &b : boxes.boxes())
        shown.append(b.text);
    // The whole list is compared, so a second box, or one shown on success, fails as well.
    QCOMPARE(shown, box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(applied, box.isEmpty());
    QString value;
    // None of the rows stores a gain beforehand, so finding one in the model means that Apply
    // wrote it.
    QCOMPARE(model.getVariable(QStringLiteral("ANTENNA-GAIN"), 0, value), box.isEmpty());
    KelioTest::closeAll();
}

void TestShippedCatalogue::antennaPlaceholdersNeverWritten()
{
    // The template's placeholders are catalogue text, never values: a model
    // that lacks the optional and required parameters is written without
    // them, and the other defaults of its kind are filled in.
    const QList<SAntennaModelHandler::Default> defaults = SAntennaModelHandler::catalogueDefaults();
    QHash<QString, QString> top;
    for (const auto &d : defaults)
        top.insert(d.key, d.text);
    // Makes sure the template still holds both placeholders; otherwise their absence from the text
    // further down would prove nothing.
    QCOMPARE(top.value(QStringLiteral("ANTENNA-MODEL-NAME")), QStringLiteral("[Required]"));
    QCOMPARE(top.value(QStringLiteral("ANTENNA-MODEL-TYPE")), QStringLiteral("[Optional]"));
    QTemporaryDir dir;
    SAntennaModelHandler handler(QString{});
    auto *model = new SAntennaModel;
    model->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), QStringLiteral("beam"), 0);
    model->addVariable(QStringLiteral("ANTENNA-MODEL"), QStringLiteral("SWITCHED-BEAM"), 0);
    QVERIFY(handler.addModel(model));
    const SAntennaModelHandler::Prepared prepared = handler.prepareFile(dir.filePath(QStringLiteral("s")), dir.path(), defaults);
    QVERIFY2(prepared.errors.isEmpty(), qPrintable(prepared.errors.join(QLatin1Char('\n'))));
    QVERIFY2(!prepared.text.contains(QLatin1String("[Optional]"), Qt::CaseInsensitive), qPrintable(prepared.text));
    QVERIFY2(!prepared.text.contains(QLatin1String("[Required]"), Qt::CaseInsensitive), qPrintable(prepared.text));
    // The fragment covers the azimuth and the elevation pattern keywords alike.
    QVERIFY2(!prepared.text.contains(QLatin1String("PATTERN-FILE")), qPrintable(prepared.text));
    // The model's own entries come first, in the order they were added, ahead of the defaults that
    // were filled in.
    QVERIFY2(prepared.text.startsWith(QLatin1String("ANTENNA-MODEL-NAME beam\nANTENNA-MODEL SWITCHED-BEAM\n")),
             qPrintable(prepared.text));
    // The line breaks on both sides pin a whole line, so "ANTENNA-GAIN 0.05" would not match.
    QVERIFY2(prepared.text.contains(QLatin1String("\nANTENNA-GAIN 0.0\n")), qPrintable(prepared.text));
}

void TestShippedCatalogue::channelListsAreMasks()
{
    // The keywords a save writes as channel lists are edited as lists: a
    // table gives their rows the mask editor's factory row.
    for (const char *key : {"PHY-LISTENABLE-CHANNELS", "PHY-LISTENING-CHANNELS"}) {
        const auto found = std::find_if(m_variables.cbegin(), m_variables.cend(), [&](const QDomElement &e) {
            return e.attribute(QStringLiteral("key")) == QLatin1String(key);
        });
        QVERIFY2(found != m_variables.cend(), key);
        // Declared before the table, which is given its address, so that the table is destroyed
        // first.
        SVariable variable;
        variable.setDescription(*found);
        variable.setValue(QStringLiteral("channel0"));
        SSDCustomTableWidgetPropEditor table;
        table.addVariable(&variable);
        table.rebuild();
        QCOMPARE(table.rowCount(), 1);
        QVERIFY(table.editorAt(0));
        // The name comes from the meta object and must match exactly; an editor class derived from
        // this one with its own Q_OBJECT would not pass.
        QCOMPARE(QString::fromLatin1(table.editorAt(0)->metaObject()->className()), QStringLiteral("SSDMaskPropEditor"));
    }
}


void TestShippedCatalogue::pagesShowParametersOnce_data()
{
    QTest::addColumn<QString>("componentKey");
    QTest::addColumn<QString>("keyword");
    // How many variables of the keyword are visible at once, so 1 also rules out a duplicate.
    QTest::addColumn<int>("shown");
    // Kept by the program for itself, or another kind's: a plain device's
    // page shows none of them.
    for (const char *internal : {"NODE-POSITION-FILE-DUMMY", "DUMMY-INTERFACE-TYPE", "DUMMY-SUBNET",
                                 "DUMMY-GUI-SYMMETRIC-LINK", "NODE-RANGE-DUMMY", "SWITCH-VLAN-MEMBER-SET",
                                 "SWITCH-VLAN-UNTAGGED-MEMBER-SET"})
        QTest::newRow(internal) << "Device" << internal << 0;
    // Listed on the device's own page and again among the node properties.
    QTest::newRow("router model") << "Device" << "ROUTER-MODEL" << 1;
    QTest::newRow("node icon") << "Device" << "NODE-ICON" << 1;
    // A hierarchy's AS number belongs with its AS-SYSTEM switch.
    QTest::newRow("hierarchy AS") << "Hierarchy" << "AS" << 1;
}

void TestShippedCatalogue::pagesShowParametersOnce()
{
    QFETCH(QString, componentKey);
    QFETCH(QString, keyword);
    QFETCH(int, shown);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SAbstractComponent *element = nullptr;
    if (componentKey == QLatin1String("Hierarchy")) {
        auto *hierarchy = new SHierarchy(-1, scenario, scenario->rootHierarchy());
        scenario->addHierarchy(hierarchy);
        element = hierarchy;
    } else {
        element = KelioTest::addDevice(scenario);
    }
    // Visibility is asked for this element on the page of that key, so the two have to be of the
    // same kind for the count to mean anything.
    QCOMPARE(element->propertyType(), componentKey);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(componentKey);
    QVERIFY(dialog);
    const QList<SVariable *> *variables = dialog->page()->variablesOfKey(keyword);
    int visible = 0;
    // A page that has no list for the keyword counts as showing it zero times.
    for (SVariable *variable : variables ? *variables : QList<SVariable *>()) {
        SAbstractComponent *before = variable->component();
        // The variable belongs to a dialog the registry hands out to others too, so it is lent the
        // element for the one query and given its former component back.
        variable->setComponent(element);
        visible += variable->isVisible() ? 1 : 0;
        variable->setComponent(before);
    }
    QCOMPARE(visible, shown);
    KelioTest::closeAll();
}

// The class with Q_OBJECT is declared in a source file, so moc's output has to be included after
// it.
QTEST_MAIN(TestShippedCatalogue)
#include "tst_shippedcatalogue.moc"
