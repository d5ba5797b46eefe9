// Parameter lines, value formatting, write filters and router model keys of
// the scenario writer.

#include "ScenarioIO/SFileOutputHandler.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Wizards/SPhyChannelMaskWizard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace {

// Built on first use and then shared by the qualifier, line key and router model parsing in this
// file, so the pattern is not compiled again for each parameter.
const QRegularExpression &sfoParamWhitespace()
{
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

// The line key of a body: the text before its first blank, white space removed.
QString sfoParamLineKey(const QString &body)
{
    // The cut at the first blank comes before the white space is removed; the other way round, key
    // and value would run together. "TTL[2] 64" gives "TTL[2]", so each array index has a key of
    // its own in the duplicate check. A body without a blank is the key as a whole.
    const qsizetype blank = body.indexOf(QLatin1Char(' '));
    QString key = blank < 0 ? body : body.left(blank);
    key.remove(sfoParamWhitespace());
    return key;
}

// One factor and the unit words that select it. Words are lower case because the unit is lowered
// before the comparison, and unused places are null, which the search has to skip.
struct SfoParamUnitRow
{
    const char *words[5];
    double factor;
};

// Tried in order, matched by containment: the first row that matches decides.
const SfoParamUnitRow sfoParamUnitRows[] = {
    {{"gbps", "ghz", "gmps", nullptr, nullptr}, 1000000000.0},
    {{"mbps", "mhz", "mmps", nullptr, nullptr}, 1000000.0},
    {{"kmps", "khz", "kbps", "kbyte", "kbytes"}, 1000.0},
    {{"hbps", "hhz", nullptr, nullptr, nullptr}, 100.0},
    {{"dabps", "dahz", nullptr, nullptr, nullptr}, 10.0},
};

bool sfoParamIsKeyFile(const QString &path)
{
    // Decided by the extension alone, whatever its case; the file is not opened and need not
    // exist.
    return path.endsWith(QLatin1String(".pem"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".p12"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".p7b"), Qt::CaseInsensitive);
}

bool sfoParamUnderHiddenFolder(const QString &absolutePath)
{
    // absolutePath() drops the file name, so only folders are tested. "/home/a/.keys/x.txt" is
    // under a hidden folder, while "/home/a/.x" is not, although the file's own name starts with a
    // dot.
    const QStringList parts = QFileInfo(absolutePath).absolutePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (part.startsWith(QLatin1Char('.')) && part != QLatin1String(".") && part != QLatin1String(".."))
            return true;
    return false;
}

// A file inside the installation folder by its path below that folder;
// empty for any other file.
QString sfoParamInstallationName(const QString &absolutePath)
{
    // Both paths are made canonical, so links and ".." parts cannot make a file look inside or
    // outside the installation. A canonical path is empty when its target does not exist, so an
    // unset variable, a missing folder and a missing file all end in the empty answer.
    const QString home = qEnvironmentVariable("KELIO_HOME");
    const QString root = home.isEmpty() ? QString() : QDir(home).canonicalPath();
    const QString file = QFileInfo(absolutePath).canonicalFilePath();
    // The slash added to the root keeps sibling folders out: with the root "/opt/app", the file
    // "/opt/app2/a.png" would otherwise match.
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
        return QString();
    // Skips the root and its slash: "/opt/app/icons/a.png" below "/opt/app" becomes "icons/a.png".
    return file.mid(root.size() + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Parameter lines and value formatting
// ---------------------------------------------------------------------------

QString SFileOutputHandler::elementLabel(const SAbstractComponent *component)
{
    // A null component and the scenario-level component give the same label, so callers without an
    // element can pass null and still get a usable message.
    if (!component)
        return QStringLiteral("scenario level");
    if (component->type() == SComponentKind::ScenarioLevel)
        return QStringLiteral("scenario level");
    // An unnamed element shows its type name in the brackets too, as in "Link 4 (Link)".
    const QString name = component->name().isEmpty() ? component->typeName() : component->name();
    return QStringLiteral("%1 %2 (%3)").arg(component->typeName()).arg(component->id()).arg(name);
}

bool SFileOutputHandler::checkWritableValue(const QString &key, const QString &value,
                                            const SAbstractComponent *component)
{
    // Any of these characters would end or cut the line in the file. The test is applied to the
    // keyword as well as to the value, because both land on the same line.
    auto breaksLine = [](const QString &text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
            || text.contains(QChar(QChar::Null));
    };
    if (!breaksLine(key) && !breaksLine(value) && !value.contains(QLatin1Char('#'))) {
        // The reader takes the rest of a line after "#" for a comment, so a
        // keyword holding one would come back as another keyword.
        if (!key.contains(QLatin1Char('#')))
            return true;
        reportError(QStringLiteral("%1, parameter %2: the keyword holds \"#\" and was not written.")
                        .arg(elementLabel(component), key));
        return false;
    }
    // The keyword may itself hold the line break that caused the refusal, so it is escaped before
    // it goes into the message; this keeps the log entry on one line.
    QString shownKey = key;
    shownKey.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
    shownKey.replace(QChar(QChar::Null), QLatin1String("\\0"));
    reportError(QStringLiteral("%1, parameter %2: the value holds a line break, NUL or \"#\" and was not written.")
                    .arg(elementLabel(component), shownKey));
    return false;
}

// Steps run in a fixed order: open the comment block, drop or refuse the line, build the body,
// check for duplicates, write. A refused line returns before the duplicate record is made, so a
// later attempt with the same key and qualifier can still be written.
void SFileOutputHandler::writeParameterLine(SVariable *variable, const QString &key, int index, const QString &value,
                                            const QString &qualifier, QTextStream &out,
                                            SAbstractComponent *component)
{
    // The index plays no part here: callers have already put it into the key, as in "KEY[2]".
    Q_UNUSED(index);
    const QDomElement element = variable ? variable->element() : QDomElement();

    // 1. A block's first line attempt opens its subcategory comment.
    if (m_parameterWritten) {
        // The title comes from the catalogue element enclosing the parameter. Without a variable,
        // or when the parent is not a subcategory, no comment is written, but the flag is cleared
        // all the same, so only the first attempt of a block can open it.
        const QDomElement parent = element.parentNode().toElement();
        if (!parent.isNull() && parent.tagName().compare(QLatin1String("subcategory"), Qt::CaseInsensitive) == 0)
            writeSectionComment(out, parent.attribute(QStringLiteral("name")));
        m_parameterWritten = false;
    }

    // 2. A negative simulation time is written as its magnitude.
    QString text = value;
    // Only the sign is removed and the rest of the text stays, so "-30M" becomes "30M".
    if (key == QLatin1String("SIMULATION-TIME") && text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);

    // 3. Key visibility and the body.
    if (element.attribute(QStringLiteral("keyvisible")) == QLatin1String("false"))
        return;
    // A parameter named like a statement of the file ("DUMMY-SUBNET false")
    // would be read back as a broken statement of that kind.
    static const QStringList statements = {
        QStringLiteral("SUBNET"), QStringLiteral("DUMMY-SUBNET"), QStringLiteral("LINK"),
        QStringLiteral("COMPONENT"), QStringLiteral("ATM-LINK"),
    };
    // Compared exactly and with case, so an indexed key such as "LINK[1]" is not caught here.
    if (statements.contains(key))
        return;
    // The model keeps channel lists by name only (the "-CHANNELS" keys); a
    // mask line beside the list of the same scope is refused by the reader.
    if (key == QLatin1String("PHY-LISTENABLE-CHANNEL-MASK") || key == QLatin1String("PHY-LISTENING-CHANNEL-MASK"))
        return;
    if (!checkWritableValue(key, text, component))
        return;
    // The qualifier stands on the same line as the body, so it has to meet the same rules as the
    // value; a "#" in it would turn the rest of the line into a comment.
    if (qualifier.contains(QLatin1Char('\n')) || qualifier.contains(QLatin1Char('\r'))
        || qualifier.contains(QLatin1Char('#')) || qualifier.contains(QChar(QChar::Null))) {
        reportError(QStringLiteral("%1, parameter %2: the qualifier holds a line break, NUL or \"#\"; "
                                   "the line was not written.")
                        .arg(elementLabel(component), key));
        return;
    }
    const QString type = element.attribute(QStringLiteral("type"));
    const QString unit = element.attribute(QStringLiteral("unit"));
    QString body;
    // "10 20 0" is written as "KEY ( 10, 20, 0 )". A value that already starts with "(" goes to
    // the last branch and is written as it stands, so the brackets are not doubled.
    if (type == QLatin1String("Coordinates") && !text.startsWith(QLatin1Char('('))) {
        const QStringList parts = text.split(QLatin1Char(' '));
        body = key + QStringLiteral(" ( ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" )");
    } else if (type != QLatin1String("Coordinates") && !unit.isEmpty()) {
        // Starts as true because formatValueWithUnit sets it only for a number followed by a unit
        // word. A plain "5" leaves it alone and causes no warning.
        bool ok = true;
        const QString formatted = formatValueWithUnit(text, &ok);
        if (!ok)
            reportWarning(QStringLiteral("%1, parameter %2: \"%3\" has no readable number; written as %4.")
                              .arg(elementLabel(component), key, text, formatted));
        body = key + QLatin1Char(' ') + formatted;
    } else {
        body = key + QLatin1Char(' ') + text;
    }

    // 4. Qualifier tokens.
    const QString effectiveQualifier = qualifier.isEmpty() ? QStringLiteral("Global") : qualifier;
    // Brackets are removed so that each address or id in the qualifier becomes a token: "[ 1 2 ] "
    // gives "1" and "2". An unqualified line is filed under the token "Global", which makes it
    // subject to the same check.
    QString stripped = effectiveQualifier;
    stripped.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QStringList tokens = stripped.trimmed().split(sfoParamWhitespace(), Qt::SkipEmptyParts);

    // 5. One line key per qualifier token and save.
    const QString lineKey = sfoParamLineKey(body);
    // The first line for a key and token wins. Once "TTL 64" was written for "[ 1 ] ", a later
    // "TTL 32" for "[ 1 ] " is dropped even though its value differs, so callers must write the
    // value that should hold first. One known token is enough to drop the whole line.
    bool suppressed = false;
    for (const QString &rawToken : tokens) {
        const QString token = rawToken.trimmed();
        QHash<QString, QString> &written = m_writtenKeys[token];
        if (written.contains(lineKey))
            suppressed = true;
        else
            written.insert(lineKey, text);
    }

    // 6. Output.
    if (suppressed)
        return;
    // The qualifier is put out exactly as passed with nothing added between it and the key, so
    // callers must supply its closing blank, as in "[ 7 ] ".
    if (effectiveQualifier == QLatin1String("Global"))
        out << body << '\n';
    else
        out << qualifier << body << '\n';
}

QString SFileOutputHandler::formatValueWithUnit(const QString &value, bool *ok)
{
    // A text that is not exactly two parts comes back unchanged and leaves ok untouched. The
    // result has no unit word, so formatting it a second time changes nothing: "2.5 Mbps" gives
    // "2500000", which then passes straight through.
    const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return value;
    bool readable = false;
    double number = parts.at(0).toDouble(&readable);
    if (!readable || !std::isfinite(number)) {
        readable = false;
        number = 0.0;
    }
    if (ok)
        *ok = readable;
    const QString unitWord = parts.at(1).toLower();
    // A unit word that no row contains keeps the factor 1, so the unit is dropped and the number
    // stays: "10 dB" gives "10".
    double factor = 1.0;
    bool matched = false;
    // The inner break leaves only the word list, so matched is needed to stop the rows as well;
    // without it a later row could replace the factor of the first match.
    for (const SfoParamUnitRow &row : sfoParamUnitRows) {
        for (const char *word : row.words) {
            if (word && unitWord.contains(QLatin1String(word))) {
                factor = row.factor;
                matched = true;
                break;
            }
        }
        if (matched)
            break;
    }
    double product = number * factor;
    // A finite number can still overflow when multiplied: "1e305 Gbps" would give infinity. It is
    // written as 0 and reported as unreadable.
    if (!std::isfinite(product)) {
        if (ok)
            *ok = false;
        product = 0.0;
    }
    // Whole products in fixed notation; others in the shortest text that
    // reads back to the same number, so that "1.5 dB" stays 1.5.
    if (product == std::floor(product))
        return QString::number(product, 'f', 0);
    return QString::number(product, 'g', QLocale::FloatingPointShortest);
}

bool SFileOutputHandler::isOutsideScenarioFolder(const QString &path)
{
    // A forward slash decides first, and backslashes are looked at only in paths without one.
    // "./a.txt" counts as inside, but "./sub/a.txt" has two slashes and counts as outside, as do
    // "../a.txt" and absolute paths. A bare name or an empty text falls through to inside.
    if (path.contains(QLatin1Char('/'))) {
        const bool local = path.startsWith(QLatin1String("./")) && !path.contains(QLatin1String("../"))
            && path.count(QLatin1Char('/')) == 1;
        return !local;
    }
    if (path.contains(QLatin1Char('\\'))) {
        const bool local = path.startsWith(QLatin1String(".\\")) && !path.contains(QLatin1String("..\\"));
        return !local;
    }
    return false;
}

bool SFileOutputHandler::isSideFileKey(const QString &key)
{
    // Matched exactly and with case, so the bare key has to be passed, before any "[n]" is added.
    static const QStringList keys = {
        QStringLiteral("NODE-POSITION-FILE"),        QStringLiteral("GSM-NODE-CONFIG-FILE"),
        QStringLiteral("BGP-CONFIG-FILE"),           QStringLiteral("IPNE-CONFIG-FILE"),
        QStringLiteral("MULTICAST-GROUP-FILE"),      QStringLiteral("ANTENNA-MODEL-CONFIG-FILE"),
        QStringLiteral("BACKGROUND-TRAFFIC-CONFIG-FILE"), QStringLiteral("FAULT-CONFIG-FILE"),
        QStringLiteral("APP-CONFIG-FILE"),           QStringLiteral("WEATHER-CONFIG-FILE"),
    };
    return keys.contains(key);
}

bool SFileOutputHandler::isDriverKeyLine(const QString &key)
{
    // Differs from isSideFileKey: that list decides how a file value is renamed, this one decides
    // which lines writeParameterList holds back at the scenario level. A key can be in both.
    static const QStringList keys = {
        QStringLiteral("MULTICAST-GROUP-FILE"), QStringLiteral("ANTENNA-MODEL-CONFIG-FILE"),
        QStringLiteral("WEATHER-CONFIG-FILE"),  QStringLiteral("GUI-ANNOTATION-CONFIG-FILE"),
        QStringLiteral("GUI-DISPLAY-SETTINGS-FILE"),
    };
    return keys.contains(key);
}

QString SFileOutputHandler::resolveAgainstPreviousFolder(const QString &path) const
{
    // Backslashes are turned round first so that a relative path saved with them resolves on any
    // platform. With the previous folder "/s/old", "..\img\a.png" becomes "/s/img/a.png". An empty
    // path would resolve to the folder itself, so callers have to test for empty on their own.
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(normalised))
        return QDir::cleanPath(normalised);
    return QDir::cleanPath(QDir(previousFolder()).absoluteFilePath(normalised));
}

void SFileOutputHandler::resolveFileValue(const QString &key, QString &value, const QDomElement &element)
{
    // Inside or outside is judged on the text as it was stored, before anything is rewritten, and
    // the value recorded for copying is that same text. The rewriting below must therefore stay
    // after the recording, or the copy step would get the new name instead of the source.
    const bool outside = isOutsideScenarioFolder(value);
    const bool sideFileKey = isSideFileKey(key);
    const QString absolute = value.isEmpty() ? QString() : resolveAgainstPreviousFolder(value);

    // A portable save carries outside files along, except key material and
    // files under hidden folders, which stay where they are.
    bool portableCopy = m_portableSave && outside && !value.isEmpty();
    // Both tests need the absolute path, because a relative name does not show which folders lie
    // above it.
    if (portableCopy && (sfoParamIsKeyFile(absolute) || sfoParamUnderHiddenFolder(absolute))) {
        reportWarning(QStringLiteral("%1 (%2) is not copied by the portable save; it stays where it is.")
                          .arg(QDir::toNativeSeparators(absolute), key));
        portableCopy = false;
    }

    // 1. Recording.
    if (outside && !value.isEmpty()) {
        // An ordinary save records every outside file; a portable one records only those it will
        // carry along, so a file held back above does not enter the copy set.
        if (!m_portableSave || portableCopy)
            m_externalFiles.insert(value);
    } else if (!value.isEmpty() && !sideFileKey) {
        m_folderFiles.insert(value);
    }

    // Slashes are unified only for taking the suffix and file name; the stored text keeps its own
    // separators unless one of the branches below replaces it.
    QString normalised = value;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString suffix = QFileInfo(normalised).suffix();
    // With the base path "/s/new/net", the value "old.app" becomes "net.app": the suffix is kept
    // and the name follows the new configuration file. A side file without a suffix gives nothing
    // to build on and is handled like an ordinary file by the last branch.
    if (!suffix.isEmpty() && sideFileKey) {
        // 2. Side files take the configuration file's name.
        value = fileNameOf(m_basePath + QLatin1Char('.') + suffix);
    } else if (!sideFileKey && portableCopy) {
        // 3. Portable save: the copy lands beside the configuration file.
        value = QFileInfo(normalised).fileName();
    } else if (outside && !value.isEmpty()) {
        // 4. Ordinary save: an existing outside file by its absolute path,
        // except a picture of the installation, named below the installation
        // folder, where the views look for it on whichever installation
        // opens the scenario.
        const QFileInfo info(absolute);
        // A file that does not exist keeps its stored text, so a reference that cannot be resolved
        // on this machine is written back unchanged.
        if (info.exists()) {
            const bool picture = element.attribute(QStringLiteral("type")) == QLatin1String("Icon");
            const QString installed = picture ? sfoParamInstallationName(absolute) : QString();
            value = installed.isEmpty() ? info.absoluteFilePath() : installed;
        }
    }
    // 5.
    m_writtenFileValues.insert(key, value);
}

void SFileOutputHandler::writeVariableValues(const QList<SVariable *> &variables,
                                             const QList<SModVariableEntry *> &entries, QTextStream &out,
                                             SAbstractComponent *component)
{
    // Output stays on the caller's line: each pair is followed by a blank and no line end is
    // written, which leaves the caller to close the line. A parameter without a default attribute
    // is skipped together with its options.
    for (SVariable *variable : variables) {
        if (!variable)
            continue;
        const QDomElement element = variable->element();
        if (!element.hasAttribute(QStringLiteral("default")))
            continue;
        const QString key = variable->key();
        QString value;
        // A stored entry wins over the catalogue default; the index is part of the lookup, so
        // members of an array find their own values.
        if (!SFileIOHandler::findVariableValue(entries, key, qint16(variable->arrayIndex()), value))
            value = variable->attribute(QStringLiteral("default"));
        // These texts are left out of the line, but the options below are still searched with
        // them, so a parameter set to "STATIC" can still bring its dependent parameters.
        if (value != QLatin1String("STATIC") && value != QLatin1String("RANDOM") && value != QLatin1String("N/A")
            && checkWritableValue(key, value, component)) {
            if (element.attribute(QStringLiteral("keyvisible")) != QLatin1String("false"))
                out << key << ' ' << value << ' ';
            else
                out << value << ' ';
        }
        // Dependents of the selected option follow directly behind it on the same line, in
        // catalogue order and to any depth. The option is matched without regard to case.
        if (const QList<SVariableOption *> *options = variable->options()) {
            for (SVariableOption *option : *options) {
                if (option && option->value.compare(value, Qt::CaseInsensitive) == 0 && option->dependents
                    && !option->dependents->isEmpty())
                    writeVariableValues(*option->dependents, entries, out, component);
            }
        }
    }
}

bool SFileOutputHandler::differsFromScenarioLevel(const QString &key, const QString &value) const
{
    // A key the global level did not write counts as different, so its line is not lost. "auto"
    // against "AUTO" counts as equal.
    const auto found = m_globalValues.constFind(key);
    if (found == m_globalValues.constEnd())
        return true;
    return found.value().compare(value, Qt::CaseInsensitive) != 0;
}

SVariable *SFileOutputHandler::outermostArrayParent(SVariable *variable)
{
    // Gives null for a parameter outside any array, and the direct parent when arrays are not
    // nested.
    if (!variable)
        return nullptr;
    SVariable *current = variable->arrayParent();
    // Bounds the climb, so that a parent chain that loops back on itself ends instead of hanging
    // the save.
    int guard = 0;
    while (current && current->arrayParent() && guard++ < 1000)
        current = current->arrayParent();
    return current;
}

// ---------------------------------------------------------------------------
// Write filters
// ---------------------------------------------------------------------------

bool SFileOutputHandler::mayWriteToConfig(SVariable *variable, SAbstractComponent *component, const QString &key,
                                          int index)
{
    // A null parameter is refused here and counts as hidden below, so both answers keep it out of
    // the file. The key must be the bare one, without an index, or the pedestrian key test would
    // not recognise it.
    if (!variable)
        return false;
    if (isHiddenForComponent(variable, component, key, index))
        return false;
    const QDomElement element = variable->element();
    if (element.hasAttribute(QStringLiteral("dontWriteToConfig"))
        && element.attribute(QStringLiteral("dontWriteToConfig")).compare(QLatin1String("true"), Qt::CaseInsensitive)
            == 0)
        return false;
    // The key is tested first, so the scenario is asked only once such a key turns up.
    if (isPedestrianMobilityKey(key) && !pedestrianMobilityNodeExists())
        return false;
    return true;
}

bool SFileOutputHandler::isHiddenForComponent(SVariable *variable, SAbstractComponent *component, const QString &key,
                                              int index)
{
    if (!variable)
        return true;
    const QDomElement element = variable->element();
    // The attribute is searched for the component's property type as contained text, so it can
    // name several types at once. Without a component this rule does not apply.
    if (element.hasAttribute(QStringLiteral("invisible")) && component
        && element.attribute(QStringLiteral("invisible")).contains(component->propertyType(), Qt::CaseInsensitive))
        return true;
    if (element.hasAttribute(QStringLiteral("visibilityrequires"))
        && !isVisibleForComponent(variable, component, key, index))
        return true;
    return false;
}

bool SFileOutputHandler::isVisibleForComponent(SVariable *variable, SAbstractComponent *component, const QString &key,
                                               int index)
{
    Q_UNUSED(key);
    if (!variable)
        return false;
    const QDomElement element = variable->element();
    const QString condition = element.hasAttribute(QStringLiteral("visibilityrequires"))
        ? element.attribute(QStringLiteral("visibilityrequires"))
        : QStringLiteral("false");
    // A missing condition was replaced by "false" above, and both mean that nothing restricts the
    // parameter. Returning here also spares the binding and restoring for parameters without a
    // condition.
    if (condition.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return true;

    // Bind, evaluate as the writer, restore: the parameter leaves as it came.
    SAbstractComponent *previousComponent = variable->component();
    // Each setting changed below is remembered first. The parameter can be one a dialog widget
    // holds, as in the template walkers, so a component or index left behind would still be on it
    // after the save.
    const bool previousMode = variable->evaluateFromComponent();
    const int previousIndex = variable->arrayIndex();
    const QString previousValue = variable->value();
    // A default of "[array_index]" stands for the element's own number, so the value is set to the
    // index while the condition is evaluated: element 3 is judged with the value "3". Other
    // parameters keep the value they have.
    const bool indexDefault = element.attribute(QStringLiteral("default")) == QLatin1String("[array_index]");
    variable->setComponent(component);
    variable->setEvaluateFromComponent(true);
    variable->setArrayIndex(index);
    if (indexDefault)
        variable->setValue(QString::number(index));
    const bool visible = variable->isVisible();
    // Everything set above is undone before returning; a new return between binding and this point
    // would leave the parameter bound to the wrong element.
    variable->setArrayIndex(previousIndex);
    if (indexDefault)
        variable->setValue(previousValue);
    variable->setEvaluateFromComponent(previousMode);
    variable->setComponent(previousComponent);
    return visible;
}

bool SFileOutputHandler::pedestrianMobilityNodeExists()
{
    // -1 means not asked yet, 0 no and 1 yes. Without a scenario the answer is no, and that is
    // kept for the rest of the save as well.
    if (m_pedestrianNode < 0)
        m_pedestrianNode = m_scenario && m_scenario->hasPedestrianMobilityNode() ? 1 : 0;
    return m_pedestrianNode == 1;
}

bool SFileOutputHandler::isPedestrianMobilityKey(const QString &key)
{
    static const char *const keys[] = {
        "TERRAIN-FEATURES-TRAFFIC-LIGHT-PROBABILITY",
        "TERRAIN-FEATURES-TRAFFIC-LIGHT-SEED",
        "DUMMY-ENABLE-RANDOM-TRAFFIC-LIGHT",
        "PEDESTRIAN-MOBILITY-DEFAULT-SPEED",
        "PEDESTRIAN-MOBILITY-MINIMUM-SPEED",
        "PEDESTRIAN-MOBILITY-EXIT-STATION-START",
        "PEDESTRIAN-MOBILITY-EXIT-STATION-END",
        "PEDESTRIAN-MOBILITY-MOVE-TO-PARK-START",
        "PEDESTRIAN-MOBILITY-MOVE-TO-PARK-END",
        "PEDESTRIAN-MOBILITY-STOP-FOR-FIREWORKS",
        "PEDESTRIAN-MOBILITY-MOVE-AFTER-FIREWORKS",
        "PEDESTRIAN-MOBILITY-SWAP-PARK-TIMER",
        "PEDESTRIAN-MOBILITY-SWAP-STATION-TIMER",
    };
    // The whole key is compared, without regard to case.
    for (const char *candidate : keys)
        if (key.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Router model keys
// ---------------------------------------------------------------------------

void SFileOutputHandler::readRouterModelKeys(const QString &modelName, QStringList &keys)
{
    // Keys are appended, so what the list already holds stays. Without a scenario, a global
    // configuration or the variable naming the file, nothing is added and nothing is logged.
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario || !scenario->configGlobal())
        return;
    QString fileValue;
    if (!scenario->configGlobal()->getVariable(QStringLiteral("ROUTER-MODEL-CONFIG-FILE"), 0, fileValue))
        return;
    // The model file as the previous save left it, read once per path.
    const QString path = resolveAgainstPreviousFolder(fileValue);
    // The cache is by path and holds all models of a file, so asking for a second model of the
    // same file does not read it again.
    auto cached = m_routerModelFiles.constFind(path);
    if (cached == m_routerModelFiles.constEnd()) {
        QHash<QString, QStringList> models;
        QFile file(path);
        if (fileValue.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            // The empty table is still stored for this path below, so an unreadable file is logged
            // once per path and not again for each element that names a model.
            logMessage(QStringLiteral("Can't open input file '%1'").arg(fileValue), true);
        } else {
            const QString text = QString::fromUtf8(file.readAll());
            QString open;
            bool inBlock = false;
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (const QString &line : lines) {
                // Only lines of exactly two words count. "ROUTER-MODEL R1" opens a block and a
                // following "TTL 64" adds "TTL" to it; the value is not kept, because callers only
                // need to know which keys the model defines. Blank lines and lines of three or
                // more words are passed over.
                const QStringList parts = line.split(sfoParamWhitespace(), Qt::SkipEmptyParts);
                if (parts.size() != 2)
                    continue;
                if (parts.at(0) == QLatin1String("ROUTER-MODEL")) {
                    // A model named twice keeps its first block.
                    inBlock = !models.contains(parts.at(1));
                    open = parts.at(1);
                    if (inBlock)
                        models.insert(open, QStringList());
                    continue;
                }
                // Lines before the first block, and those of a repeated model, are ignored because
                // inBlock is false there.
                if (inBlock)
                    models[open].append(parts.at(0));
            }
        }
        cached = m_routerModelFiles.insert(path, models);
    }
    // An unknown model adds no keys, so the element's parameters are then written as if it had no
    // model.
    const auto model = cached.value().constFind(modelName);
    if (model != cached.value().constEnd())
        keys.append(model.value());
}

// ---------------------------------------------------------------------------
// Template walkers
// ---------------------------------------------------------------------------

bool SFileOutputHandler::isFileValuedType(const QString &type)
{
    return type.compare(QLatin1String("File"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("SlotFile"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("Link16GatewayFile"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("Icon"), Qt::CaseInsensitive) == 0;
}

QString SFileOutputHandler::channelMaskValue(const QString &key, SAbstractComponent *component, const QString &current)
{
    // A wizard made for this value and destroyed at once, never shown.
    SPhyChannelMaskWizard wizard;
    return wizard.getMaskValue(key, component, current);
}

bool SFileOutputHandler::mayWriteArrayMember(const QDomElement &member, SAbstractComponent *component,
                                             const QString &key, int index)
{
    // The temporary parameter lives only for this call. A negative index, used for values outside
    // an array, is judged as element 0, both in the parameter and in the filter call.
    SVariable probe;
    probe.setDescription(member);
    probe.setArrayIndex(index < 0 ? 0 : index);
    return mayWriteToConfig(&probe, component, key, index < 0 ? 0 : index);
}

namespace {

// Tag names are compared without regard to case, while attribute values such as "Array" are
// compared exactly by the walkers.
bool sfoParamIsTag(const QDomElement &element, const char *tag)
{
    return element.tagName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

QString sfoParamIndexed(const QString &key, int index)
{
    return key + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

} // namespace

// Walks the catalogue's XML instead of parameter objects and writes to the stream directly. These
// lines bypass writeParameterLine, so they open no comment block and are not entered in its
// duplicate check. An array node treats its child variables as the members of one element; other
// nodes also follow the option currently selected.
void SFileOutputHandler::writeParameterTree(const QDomElement &node, const QList<SModVariableEntry *> &entries,
                                            const QString &qualifier, QTextStream &out, int index, bool writeDefaults,
                                            SAbstractComponent *component, SSDPropertyDialogWidget *widget)
{
    if (node.isNull())
        return;
    // Keys the router model defines are not written with mere defaults, since a default line would
    // stand beside the model's own value. The model name is the one writeParameterList last
    // stored.
    QStringList routerKeys;
    if (!m_routerModelName.isEmpty())
        readRouterModelKeys(m_routerModelName, routerKeys);
    // Shared by all members of this call and not reset between them. Once one member has a stored
    // value, later members that have children are written with their defaults too, and the levels
    // below are walked as if defaults were wanted.
    bool found = false;
    const qint16 lookupIndex = qint16(index);

    auto processMember = [&](const QDomElement &e, bool placeholderTest) {
        QString key = e.attribute(QStringLiteral("key"));
        // M1.
        if (widget) {
            // The first parameter the widget holds under the key answers for the member. A key the
            // widget does not know is not filtered.
            const QList<SVariable *> *variables = widget->variablesOfKey(key);
            if (variables && !variables->isEmpty() && variables->first()
                && !mayWriteToConfig(variables->first(), component, key, index))
                return;
        } else if (m_arrayWalkDepth > 0 && !mayWriteArrayMember(e, component, key, index)) {
            return;
        }
        // M2, M3.
        QString value;
        const bool own = SFileIOHandler::findVariableValue(entries, key, lookupIndex, value);
        if (own) {
            found = true;
        } else {
            value = e.attribute(QStringLiteral("default"));
            // A member without a stored value normally ends here unless defaults are wanted and
            // the router model does not define it. One with children goes on, because a stored
            // value may be waiting further down.
            if (!(writeDefaults && !routerKeys.contains(key)) && !e.hasChildNodes())
                return;
        }
        // M4.
        if (placeholderTest && m_placeholderValues.contains(value.toLower(), Qt::CaseInsensitive))
            return;
        // M5.
        if (isFileValuedType(e.attribute(QStringLiteral("type"))))
            resolveFileValue(key, value, e);
        // M6.
        const QString baseKey = key;
        // Added only now because the lookup, the filters and the file handling need the bare key.
        // Element 0 gets its "[0]" here, unlike in appendIndexToKey; a negative index means the
        // value is not in an array and adds nothing.
        if (index >= 0)
            key = sfoParamIndexed(key, index);
        // M7.
        if (!e.attribute(QStringLiteral("unit")).isEmpty())
            value = formatValueWithUnit(value);
        // M8.
        if ((writeDefaults || found) && checkWritableValue(key, value, component)) {
            if (!qualifier.isEmpty())
                out << qualifier;
            out << key << ' ' << value << '\n';
        }
        Q_UNUSED(baseKey);
        // M9.
        if (e.hasChildNodes())
            writeParameterTree(e, entries, qualifier, out, index, writeDefaults || found, component, widget);
    };

    if (node.attribute(QStringLiteral("type")) == QLatin1String("Array")) {
        for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            if (sfoParamIsTag(child, "variable"))
                processMember(child, true);
        return;
    }
    QString current;
    // The stored value, or else the default, selects the option to follow. Options are compared
    // exactly here, including case.
    if (!SFileIOHandler::findVariableValue(entries, node.attribute(QStringLiteral("key")), lookupIndex, current))
        current = node.attribute(QStringLiteral("default"));
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (sfoParamIsTag(child, "option")) {
            // Only the selected option is walked, so values stored for options that are not in use
            // stay out of the file.
            if (child.attribute(QStringLiteral("value")) == current && child.hasChildNodes())
                writeParameterTree(child, entries, qualifier, out, index, writeDefaults || found, component, widget);
        } else if (sfoParamIsTag(child, "variable")) {
            processMember(child, false);
        }
    }
}

bool SFileOutputHandler::writeArrayParameter(SVariable *variable, SAbstractComponent *component,
                                             const QList<SModVariableEntry *> &entries, const QString &key, int index,
                                             const QString &defaultCount, const QString &qualifier, QTextStream &out,
                                             bool writeDefaults)
{
    if (!variable)
        return true;
    const QDomElement element = variable->element();
    // writeParameterList also calls this for plain parameters, which have nothing to add and end
    // here. The result is true on every path, whether or not lines were written.
    if (element.attribute(QStringLiteral("type")) != QLatin1String("Array"))
        return true;
    QString count;
    if (!SFileIOHandler::findVariableValue(entries, key, qint16(index), count))
        count = defaultCount;
    bool ok = false;
    // "3" gives the elements 0, 1 and 2. A count that is not a whole number writes nothing, and
    // neither does zero or a negative one.
    const int elements = count.trimmed().toInt(&ok, 10);
    if (!ok)
        return true;
    // The members are filtered on parameters made from their catalogue
    // elements, bound to this component.
    ++m_arrayWalkDepth;
    // Stops at MaxIndex however large the count is, so no index beyond what an entry allows is
    // produced. No widget is passed, so the raised depth is what makes writeParameterTree filter
    // the members.
    for (int i = 0; i < elements && i <= SModVariableEntry::MaxIndex; ++i)
        writeParameterTree(element, entries, qualifier, out, i, writeDefaults, component, nullptr);
    --m_arrayWalkDepth;
    return true;
}

// Counterpart of writeParameterTree that makes entries instead of lines, for values that are
// grouped before they are written. It also asks where a missing value would be inherited from, so
// that the entry states the value in force and not only the catalogue default.
void SFileOutputHandler::collectComponentParameters(const QDomElement &node, const QList<SModVariableEntry *> &entries,
                                                    QList<SModVariableEntry *> &out, int index, bool writeDefaults,
                                                    SAbstractComponent *component, SSDPropertyDialogWidget *widget)
{
    if (node.isNull())
        return;
    QStringList routerKeys;
    if (!m_routerModelName.isEmpty())
        readRouterModelKeys(m_routerModelName, routerKeys);
    bool found = false;
    const qint16 lookupIndex = qint16(index);
    S3DVisualizerScenario *scenario = m_scenario.data();
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;

    // For an interface the nearest level wins: the connected element first, then its node, then
    // the scenario level. A key defined by the router model stops before the scenario level, so
    // the global value does not displace the model's. An empty result means nothing is inherited,
    // and the caller keeps the catalogue default.
    auto inherited = [&](const QString &key) -> QString {
        if (!component)
            return QString();
        QString value;
        const QString typeName = component->typeName();
        if (typeName == QLatin1String("Interface")) {
            auto *interface = qobject_cast<SInterface *>(component);
            SAbstractComponent *connected = interface ? interface->connectedElement() : nullptr;
            auto *node = interface ? qobject_cast<SAbstractComponent *>(interface->node()) : nullptr;
            if (connected && connected->getVariable(key, index, value))
                return value;
            if (node && node->getVariable(key, index, value))
                return value;
            if (routerKeys.contains(key))
                return QString();
            if (global && global->getVariable(key, index, value))
                return value;
            return QString();
        }
        static const QStringList scenarioLevelTypes = {
            QStringLiteral("Default Device"), QStringLiteral("ATM Device"),   QStringLiteral("Switch"),
            QStringLiteral("Wireless Subnet"), QStringLiteral("Wired Subnet"), QStringLiteral("Link"),
            QStringLiteral("ATM Link"),        QStringLiteral("Default Wireless Subnet"), QStringLiteral("Satellite"),
        };
        // Only the types listed above take a scenario-level value here; for other elements the
        // catalogue default stands.
        if (scenarioLevelTypes.contains(typeName) && global && global->getVariable(key, index, value))
            return value;
        return QString();
    };
    // The same rule as in writeParameterTree. Nested calls pass no widget, so below the first
    // level the filter works only inside an array.
    auto filtered = [&](const QDomElement &e, const QString &key) {
        if (widget) {
            const QList<SVariable *> *variables = widget->variablesOfKey(key);
            return variables && !variables->isEmpty() && variables->first()
                && !mayWriteToConfig(variables->first(), component, key, index);
        }
        return m_arrayWalkDepth > 0 && !mayWriteArrayMember(e, component, key, index);
    };

    if (node.attribute(QStringLiteral("type")) == QLatin1String("Array")) {
        // Must be lowered again before leaving, since the depth is a member that the other walkers
        // read too; a return added inside the loop would leave the filter switched on.
        ++m_arrayWalkDepth;
        for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (!sfoParamIsTag(e, "variable"))
                continue;
            const QString key = e.attribute(QStringLiteral("key"));
            if (filtered(e, key))
                continue; // A1
            QString value;
            const bool fileValued = isFileValuedType(e.attribute(QStringLiteral("type")));
            // A stored member is taken as it is: neither the optional mark nor a placeholder value
            // holds it back.
            if (SFileIOHandler::findVariableValue(entries, key, lookupIndex, value)) { // A2
                found = true;
                if (fileValued)
                    resolveFileValue(key, value, e);
                out.append(new SModVariableEntry(sfoParamIndexed(key, index), value, index));
            } else {
                value = e.attribute(QStringLiteral("default")); // A3
                const QString from = inherited(key);
                if (!from.isEmpty())
                    value = from;
                // An optional member without a stored value is left out together with everything
                // below it.
                if (e.attribute(QStringLiteral("optional")) == QLatin1String("true")) // A4
                    continue;
                if (!(writeDefaults && !routerKeys.contains(key)) && !e.hasChildNodes()) // A5
                    continue;
                if (fileValued) // A6
                    resolveFileValue(key, value, e);
                // A member kept only for its children reaches this point without defaults wanted,
                // so it makes no entry itself and the walk continues below it.
                if (writeDefaults && !m_placeholderValues.contains(value.toLower(), Qt::CaseInsensitive))
                    out.append(new SModVariableEntry(sfoParamIndexed(key, index), value, index));
            }
            if (e.hasChildNodes()) // A7
                collectComponentParameters(e, entries, out, index, writeDefaults || found, component, nullptr);
        }
        --m_arrayWalkDepth;
        return;
    }

    QString current;
    // Selects the option to follow, as in writeParameterTree: the stored value first, then the
    // default, compared exactly.
    if (!SFileIOHandler::findVariableValue(entries, node.attribute(QStringLiteral("key")), lookupIndex, current))
        current = node.attribute(QStringLiteral("default"));
    for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (sfoParamIsTag(e, "option")) {
            if (e.attribute(QStringLiteral("value")) == current && e.hasChildNodes())
                collectComponentParameters(e, entries, out, index, writeDefaults, component, nullptr);
            continue;
        }
        if (!sfoParamIsTag(e, "variable"))
            continue;
        const QString key = e.attribute(QStringLiteral("key"));
        if (filtered(e, key))
            continue; // B1
        QString value;
        if (SFileIOHandler::findVariableValue(entries, key, lookupIndex, value)) { // B2
            // A stored placeholder makes no entry, but the walk still goes on to the children.
            if (!m_placeholderValues.contains(value.toLower(), Qt::CaseInsensitive))
                out.append(new SModVariableEntry(sfoParamIndexed(key, index), value, index));
        } else {
            value = e.attribute(QStringLiteral("default")); // B3
            const QString from = inherited(key);
            if (!from.isEmpty())
                value = from;
            // Leaving here skips the children too, so outside an array a value stored below a
            // parameter that is not collected is not reached.
            if (e.attribute(QStringLiteral("optional")) == QLatin1String("true") || !writeDefaults
                || routerKeys.contains(key)) // B4
                continue;
            if (isFileValuedType(e.attribute(QStringLiteral("type")))) // B5
                resolveFileValue(key, value, e);
            // The index is always part of the entry's key, also for index 0, as in "KEY[0]".
            out.append(new SModVariableEntry(sfoParamIndexed(key, index), value, index));
        }
        if (e.hasChildNodes()) // B6
            collectComponentParameters(e, entries, out, index, writeDefaults, component, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Parameter list writer
// ---------------------------------------------------------------------------

bool SFileOutputHandler::appendIndexToKey(QString &key, int index, SAbstractComponent *component)
{
    // Groups state element 0 explicitly. Elsewhere index 0 adds nothing, so "KEY" stays "KEY"
    // while index 2 gives "KEY[2]". The result tells whether the key was changed.
    if (component && component->type() == SComponentKind::NodeGroup && index == 0) {
        key += QStringLiteral("[0]");
        return true;
    }
    if (index < 1)
        return false;
    key = sfoParamIndexed(key, index);
    return true;
}

void SFileOutputHandler::markGroupParameter(bool &writeMark, SAbstractComponent *component)
{
    if (!component || component->type() != SComponentKind::NodeGroup)
        return;
    // Can only raise the mark: a parameter that would otherwise be left out is written for such a
    // group, and one already marked stays so.
    if (auto *group = qobject_cast<SGroupData *>(component); group && group->mobilityType() == 3)
        writeMark = true;
}

QString SFileOutputHandler::dualIpRoutingQualifier(const QString &lineQualifier, const QString &key,
                                                   SAbstractComponent *component)
{
    auto *link = qobject_cast<SLink3D *>(component);
    // Only links are handled; other elements get their qualifier back unchanged.
    if (!component || component->type() != SComponentKind::Link || !link)
        return lineQualifier;
    QString result = QStringLiteral("[");
    for (SInterface *interface : {link->sourceInterface(), link->destinationInterface()}) {
        const QString text = interface ? interface->addressText() : QString();
        if (!text.contains(QLatin1Char(',')))
            continue;
        const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        // The family is recognised by the colon and not by the position, so either order of the
        // two addresses works.
        const QString first = parts.at(0).trimmed();
        const QString second = parts.size() > 1 ? parts.at(1).trimmed() : QString();
        if (key == QLatin1String("ROUTING-PROTOCOL"))
            result += QLatin1Char(' ') + (first.contains(QLatin1Char(':')) ? second : first);
        else if (key == QLatin1String("ROUTING-PROTOCOL-IPv6"))
            result += QLatin1Char(' ') + (first.contains(QLatin1Char(':')) ? first : second);
    }
    result += QStringLiteral(" ] ");
    return result;
}

bool SFileOutputHandler::chooseLineQualifier(QString &lineQualifier, const QString &qualifier, const QString &key,
                                             const QString &value, SVariable *variable,
                                             SAbstractComponent *component)
{
    // The rules are tried in order and the first that applies decides. True means a rule settled
    // the line; with false, lineQualifier is as the caller passed it.
    if (!component)
        return false;
    // 1. Link VLAN parameters name the station end.
    if (component->type() == SComponentKind::Link
        && (key.contains(QLatin1String("SWITCH-STATION-VLAN-ID"))
            || key.contains(QLatin1String("SWITCH-STATION-VLAN-TAGGING")))) {
        if (auto *link = qobject_cast<SLink3D *>(component)) {
            SInterface *source = link->sourceInterface();
            SInterface *destination = link->destinationInterface();
            if (source && destination) {
                auto isSwitch = [](SInterface *interface) {
                    auto *owner = qobject_cast<SAbstractComponent *>(interface->node());
                    return owner && owner->type() == SComponentKind::Switch;
                };
                // The station is the end that is not a switch. With two switches or none the
                // choice is not clear, station stays null and the link keeps its qualifier.
                SInterface *station = nullptr;
                if (isSwitch(source) && !isSwitch(destination))
                    station = destination;
                else if (isSwitch(destination) && !isSwitch(source))
                    station = source;
                if (station) {
                    const QString text = station->addressText();
                    if (!text.contains(QLatin1Char(','))) {
                        lineQualifier = QStringLiteral("[ ") + text + QStringLiteral(" ] ");
                        return true;
                    }
                    const QStringList parts = text.split(QLatin1Char(','));
                    auto *stationNode = qobject_cast<SAbstractComponent *>(station->node());
                    const bool ipv6 = stationNode
                        && stationNode->networkProtocol().compare(QLatin1String("IPv6"), Qt::CaseInsensitive) == 0;
                    if (ipv6 && parts.size() >= 2) {
                        lineQualifier = QStringLiteral("[ ") + parts.at(1).trimmed() + QStringLiteral(" ] ");
                        return true;
                    }
                    if (!ipv6 && !parts.isEmpty()) {
                        lineQualifier = QStringLiteral("[ ") + parts.at(0).trimmed() + QStringLiteral(" ] ");
                        return true;
                    }
                }
            }
        }
    }
    // 2. Dual-stack subnets: one address family per line.
    if ((component->type() == SComponentKind::WiredSubnet || component->type() == SComponentKind::WirelessSubnet)
        && component->networkProtocol().compare(QLatin1String("DUAL-IP"), Qt::CaseInsensitive) == 0
        && !lineQualifier.isEmpty()) {
        // Reads the caller's original qualifier as two plain tokens, IPv4 network first and IPv6
        // network second, with one blank between and no brackets; a leading bracket would shift
        // both. A missing token gives an empty text.
        const QStringList parts = qualifier.split(QLatin1Char(' '));
        const QString ipv4 = parts.value(0);
        const QString ipv6 = parts.value(1);
        // A member of an array is judged by the outermost array as well, so everything nested
        // under ROUTING-PROTOCOL goes to the same address family as its parent.
        SVariable *parent = outermostArrayParent(variable);
        const QString parentKey = parent ? parent->key() : QString();
        auto is = [&](const char *wanted) {
            return key.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0
                || parentKey.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
        };
        if (is("ROUTING-PROTOCOL-IPv6")) {
            lineQualifier = QStringLiteral("[ ") + ipv6 + QStringLiteral(" ] ");
        } else if (is("ROUTING-PROTOCOL")) {
            lineQualifier = QStringLiteral("[ ") + ipv4 + QStringLiteral(" ] ");
        } else {
            // For other keys the attached nodes decide: one node whose NETWORK-PROTOCOL is IPv6 is
            // enough to choose the IPv6 network, and the search stops there. Without one the line
            // names the IPv4 network.
            bool ipv6Node = false;
            if (auto *subnet = qobject_cast<SAbstractPoint *>(component)) {
                for (SLink3D *link : subnet->links()) {
                    if (!link)
                        continue;
                    SInterface *end = link->sourceInterface() ? link->sourceInterface() : link->destinationInterface();
                    auto *endNode = end ? qobject_cast<SAbstractComponent *>(end->node()) : nullptr;
                    QString protocol;
                    if (endNode && endNode->getVariable(QStringLiteral("NETWORK-PROTOCOL"), 0, protocol)
                        && protocol.compare(QLatin1String("IPv6"), Qt::CaseInsensitive) == 0) {
                        ipv6Node = true;
                        break;
                    }
                }
            }
            lineQualifier = QStringLiteral("[ ") + (ipv6Node ? ipv6 : ipv4) + QStringLiteral(" ] ");
        }
        return true;
    }
    // 3. Satellite keys carry the satellite's id.
    if (component->type() == SComponentKind::Satellite && variable
        && variable->element().hasAttribute(QStringLiteral("issatellitekey"))
        && value.compare(QLatin1String("SATELLITE"), Qt::CaseInsensitive) == 0) {
        // Only "yes" replaces the qualifier; with another text in the attribute the line keeps the
        // one it came with, and the rule still counts as applied.
        if (variable->element().attribute(QStringLiteral("issatellitekey")).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            lineQualifier = QStringLiteral("[ ") + QString::number(component->id()) + QStringLiteral(" ] ");
        return true;
    }
    return false;
}

// Decides for each parameter whether it gets a line and whether its dependents are walked with
// defaults, then hands the line to writeParameterLine. The steps depend on their order: filters
// and lookups use the bare key, so the index is added only after them, and the qualifier is chosen
// last because it depends on the final value.
void SFileOutputHandler::writeParameterList(const QList<SVariable *> &variables,
                                            const QList<SModVariableEntry *> &entries, const QString &qualifier,
                                            QTextStream &out, SAbstractComponent *component, bool writeDefaults)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    QStringList routerKeys;
    if (component) {
        QString model;
        // The model name is also kept in the member, because the array walk below goes through
        // writeParameterTree, which has no other way to learn it.
        if (SFileIOHandler::findVariableValue(component->variables(), QStringLiteral("ROUTER-MODEL"), 0, model)) {
            if (!model.isEmpty())
                readRouterModelKeys(model, routerKeys);
            m_routerModelName = model;
        }
    }
    const QString protocol = component ? component->networkProtocol() : QString();
    SSubnet3D *pointToPoint = nullptr;
    if (scenario && scenario->subnetAddressManager())
        pointToPoint = scenario->subnetAddressManager()->pointToPointSubnet();
    const bool hasAntennaModels = scenarioHasAntennaModels();

    for (SVariable *variable : variables) {
        if (!variable)
            continue;
        const QDomElement element = variable->element();
        QString key = variable->key();
        const int index = variable->arrayIndex();
        QString value;
        QString lineQualifier = qualifier;
        // Two separate decisions: writeMark gives the parameter its own line, descend tells the
        // levels below to write their defaults. A parameter can go without a line and still have
        // its dependents walked.
        bool writeMark = false;
        bool descend = false;
        const bool isArray = element.attribute(QStringLiteral("type")) == QLatin1String("Array");
        const bool hasChildren = variable->children() && !variable->children()->isEmpty();

        // 2.
        if ((key == QLatin1String("ROUTING-PROTOCOL") || key == QLatin1String("ROUTING-PROTOCOL-IPv6"))
            && protocol == QLatin1String("DUAL-IP"))
            lineQualifier = dualIpRoutingQualifier(lineQualifier, key, component);
        // 3. The position-file key line is the driver's, and the lock is a
        // GUI state: neither is a scenario-level line.
        if (component && component->type() == SComponentKind::ScenarioLevel
            && (key == QLatin1String("NODE-POSITION-FILE") || key == QLatin1String("GUI-CONFIG-LOCKED")))
            continue;
        if (!mayWriteToConfig(variable, component, key, index))
            continue;
        // 4.
        if (SFileIOHandler::findVariableValue(entries, key, qint16(index), value)) {
            // A value stored on the element always asks for a line. Its dependents then get
            // defaults too, so that the selected option is stated in full.
            writeMark = true;
            descend = variable->hasOptions() || hasChildren || isArray;
        } else {
            const SComponentKind type = component ? component->type() : SComponentKind::ScenarioLevel;
            // These elements, and the point-to-point subnet whatever its type, share the rule for
            // networks: the scenario level's value comes first, then the catalogue default.
            const bool networkLike = type == SComponentKind::Satellite || type == SComponentKind::WiredSubnet
                || type == SComponentKind::WirelessSubnet || type == SComponentKind::Link
                || type == SComponentKind::AtmLink || (component && component == pointToPoint);
            if (type == SComponentKind::ScenarioLevel) {
                // The scenario level has no level above it, so its defaults are marked without
                // asking writeDefaults.
                value = element.attribute(QStringLiteral("default"));
                writeMark = true;
            } else if (networkLike) {
                // The value is still taken although no line is marked, because the option walk
                // further down needs it to find the selected option.
                if (global && global->getVariable(key, index, value)) {
                    // the scenario level states it
                } else if (isArray || !routerKeys.contains(key)) {
                    value = element.attribute(QStringLiteral("default"));
                    if (writeDefaults) {
                        if (differsFromScenarioLevel(key, value)) {
                            writeMark = descend = true;
                        } else if (hasChildren || variable->hasOptions()) {
                            // The default equals the global value, but the parameters below may
                            // not, so the walk goes on. The parameter itself is repeated unless it
                            // is optional.
                            descend = true;
                            if (!variable->isOptional())
                                writeMark = true;
                        }
                    }
                }
            } else if (type == SComponentKind::Interface) {
                // For interfaces the configuration is not asked; the default is compared with what
                // the global level wrote in this save, and a line is marked only when they differ.
                value = element.attribute(QStringLiteral("default"));
                if (writeDefaults && differsFromScenarioLevel(key, value))
                    writeMark = descend = true;
            } else {
                if (global && global->getVariable(key, index, value)) {
                    // the scenario level states it
                } else {
                    value = element.attribute(QStringLiteral("default"));
                    if (writeDefaults && differsFromScenarioLevel(key, value))
                        writeMark = descend = true;
                }
            }
            // Reached only when no value is stored: an optional parameter is then left out with
            // all its dependents.
            if (variable->isOptional())
                continue;
        }
        // 5.
        if (writeMark && (key == QLatin1String("PHY-LISTENABLE-CHANNELS") || key == QLatin1String("PHY-LISTENING-CHANNELS")))
            value = channelMaskValue(key, component, variable->value());
        // 6.
        if (routerKeys.contains(key) && value == element.attribute(QStringLiteral("default")))
            writeMark = false;
        // 7.
        static const QStringList antennaKeys = {
            QStringLiteral("ANTENNA-GAIN"), QStringLiteral("ANTENNA-HEIGHT"), QStringLiteral("ANTENNA-EFFICIENCY"),
            QStringLiteral("ANTENNA-ORIENTATION-AZIMUTH"), QStringLiteral("ANTENNA-ORIENTATION-ELEVATION"),
        };
        const bool antennaExempt = hasAntennaModels && antennaKeys.contains(key);
        // A plain value that repeats the global line is left out. Parameters with options, arrays
        // and indexes above 0 go on, because they can bring further lines; the antenna keys go on
        // when the scenario has antenna models.
        if (!variable->hasOptions() && index == 0 && !differsFromScenarioLevel(key, value) && !isArray && !antennaExempt)
            continue;
        // 8.
        if (m_placeholderValues.contains(value.toLower(), Qt::CaseInsensitive))
            continue;
        // 9.
        if (isFileValuedType(element.attribute(QStringLiteral("type"))))
            resolveFileValue(key, value, element);
        // 10.
        markGroupParameter(writeMark, component);
        // From here on the key may carry an index, so the tests that need the bare key have to
        // stay above.
        appendIndexToKey(key, index, component);
        // 11.
        chooseLineQualifier(lineQualifier, qualifier, key, value, variable, component);
        // 12. A side file the driver decides on is named by its key line
        // only once this save has written the file; the scenario level's
        // old name would outlive a file that is gone or moved.
        if (writeMark && component && component->type() == SComponentKind::ScenarioLevel && isDriverKeyLine(key))
            writeMark = false;
        if (writeMark)
            writeParameterLine(variable, key, index, value, lineQualifier, out, component);
        // 13.
        if (variable->hasOptions()) {
            // Dependents get the original qualifier and not the one chosen for this line, so that
            // each of them chooses its own. The walk takes place even when no line was written for
            // the parameter itself.
            for (SVariableOption *option : *variable->options()) {
                if (option && option->value.compare(value, Qt::CaseInsensitive) == 0 && option->dependents
                    && !option->dependents->isEmpty())
                    writeParameterList(*option->dependents, entries, qualifier, out, component, descend);
            }
        } else if (hasChildren && !isArray) {
            writeParameterList(*variable->children(), entries, qualifier, out, component, descend);
        } else {
            // The tree walker does not choose qualifiers, so it gets the one chosen for this line.
            // The value serves as the element count when none is stored.
            writeArrayParameter(variable, component, entries, key, index, value, lineQualifier, out,
                                writeDefaults || descend);
        }
    }
}
