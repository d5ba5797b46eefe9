// Parameter conditions: "requires", "visibilityrequires", "disable" and
// "invisible", evaluated as scripts over the values of other parameters.

#include "PropertyDialog/Rules/SAddressChangeValidation.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Catalogue/SVariableScriptPrototype.h"

#include "ConfigFileParser/TextUtilities.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QHash>
#include <QJSValue>
#include <QRegularExpression>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A script that runs longer than this is interrupted and counts as an error.
constexpr std::chrono::milliseconds kSVariableConditionTimeLimit(2000);
// Conditions may ask for the visibility of the parameters they name, whose
// conditions may ask again; a catalogue that loops is cut here.
constexpr int kSVariableConditionMaxDepth = 12;

int s_conditionDepth = 0;

// Interrupts the script engine when one evaluation runs past its bound. One
// thread for the whole run, armed and disarmed around each evaluation.
class SVariableConditionWatchdog
{
public:
    ~SVariableConditionWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void arm(QJSEngine *engine)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_engine = engine;
        m_deadline = std::chrono::steady_clock::now() + kSVariableConditionTimeLimit;
        m_armed = true;
        // A thread already waiting for an earlier deadline wakes then and
        // waits again for this later one; waking it for every evaluation
        // costs two thread switches each, more than most conditions take.
        if (m_idle)
            m_wake.notify_all();
    }

    void disarm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
        m_engine = nullptr;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (!m_armed) {
                m_idle = true;
                m_wake.wait(lock);
                m_idle = false;
                continue;
            }
            if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed && m_engine
                && std::chrono::steady_clock::now() >= m_deadline) {
                m_engine->setInterrupted(true);
                m_armed = false;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    QJSEngine *m_engine = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_stop = false;
    // Whether the thread waits without a deadline, for the next arm.
    bool m_idle = false;
};

SVariableConditionWatchdog &conditionWatchdog()
{
    static SVariableConditionWatchdog watchdog;
    return watchdog;
}

// The one engine of the run, with the parameter face published once.
struct SVariableConditionEngine
{
    QJSEngine *engine = nullptr;
    SVariableScriptPrototype *face = nullptr;
    // Compiled runners, one per list of reference names.
    QHash<QString, QJSValue> runners;
};

SVariableConditionEngine &conditionEngine()
{
    static SVariableConditionEngine shared;
    static QPointer<QJSEngine> guard;
    if (!guard) {
        shared.engine = new QJSEngine(QCoreApplication::instance());
        shared.face = new SVariableScriptPrototype(nullptr, shared.engine);
        shared.runners.clear();
        QJSEngine::setObjectOwnership(shared.face, QJSEngine::CppOwnership);
        guard = shared.engine;
    }
    return shared;
}

// Turns "-" into "_" inside bracketed references and quoted texts only, so
// that a negative number stays a number.
QString underscoreReferencesAndQuotes(const QString &text)
{
    QString out = text;
    QChar quote;
    int bracketDepth = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == QLatin1Char('-'))
                out[i] = QLatin1Char('_');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++bracketDepth;
        } else if (c == QLatin1Char(']')) {
            if (bracketDepth > 0)
                --bracketDepth;
        } else if (c == QLatin1Char('-') && bracketDepth > 0) {
            out[i] = QLatin1Char('_');
        }
    }
    return out;
}

// The script engine cannot tell an incomplete program from a wrong one, so
// the brackets and quotes are checked here.
bool isCompleteExpression(const QString &text)
{
    QList<QChar> open;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            open.append(c);
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            const QChar expected = c == QLatin1Char(')') ? QLatin1Char('(') : QLatin1Char('[');
            if (open.isEmpty() || open.last() != expected)
                return false;
            open.removeLast();
        }
    }
    return open.isEmpty() && quote.isNull();
}

// A name that can stand as a parameter of a strict function.
bool SVariableConditionIsScriptName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    static const QStringList reserved{
        QStringLiteral("arguments"), QStringLiteral("await"),      QStringLiteral("break"),
        QStringLiteral("case"),      QStringLiteral("catch"),      QStringLiteral("class"),
        QStringLiteral("const"),     QStringLiteral("continue"),   QStringLiteral("debugger"),
        QStringLiteral("default"),   QStringLiteral("delete"),     QStringLiteral("do"),
        QStringLiteral("else"),      QStringLiteral("enum"),       QStringLiteral("eval"),
        QStringLiteral("export"),    QStringLiteral("extends"),    QStringLiteral("false"),
        QStringLiteral("finally"),   QStringLiteral("for"),        QStringLiteral("function"),
        QStringLiteral("if"),        QStringLiteral("implements"), QStringLiteral("import"),
        QStringLiteral("in"),        QStringLiteral("instanceof"), QStringLiteral("interface"),
        QStringLiteral("let"),       QStringLiteral("new"),        QStringLiteral("null"),
        QStringLiteral("package"),   QStringLiteral("private"),    QStringLiteral("protected"),
        QStringLiteral("public"),    QStringLiteral("return"),     QStringLiteral("static"),
        QStringLiteral("super"),     QStringLiteral("switch"),     QStringLiteral("this"),
        QStringLiteral("throw"),     QStringLiteral("true"),       QStringLiteral("try"),
        QStringLiteral("typeof"),    QStringLiteral("var"),        QStringLiteral("void"),
        QStringLiteral("while"),     QStringLiteral("with"),       QStringLiteral("yield")};
    return identifier.match(name).hasMatch() && !reserved.contains(name);
}

// This engine corrupts its global object when names are added to it and
// deleted again evaluation after evaluation, so a condition never touches
// the global object: it runs through a direct eval inside a strict function
// whose parameters carry the references. Nothing it sets outlives it, and
// an assignment to an undeclared name is an error, not a new global. The
// result goes through a local: "return eval(...)" runs as an indirect eval
// here and would not see the parameters.
QJSValue SVariableConditionRunner(SVariableConditionEngine &shared, const QStringList &names)
{
    const QString signature = names.join(QLatin1Char(','));
    auto it = shared.runners.find(signature);
    if (it != shared.runners.end())
        return it.value();
    QStringList parameters = names;
    parameters << QStringLiteral("scriptInterface") << QStringLiteral("kelioConditionText__");
    const QJSValue runner = shared.engine->evaluate(
        QStringLiteral("(function (%1) { 'use strict'; var kelioConditionResult__ = eval(kelioConditionText__); "
                       "return kelioConditionResult__; })")
            .arg(parameters.join(QStringLiteral(", "))));
    shared.runners.insert(signature, runner);
    return runner;
}

bool isTimeType(const SVariable *variable)
{
    return variable->attribute(QStringLiteral("type")).compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0;
}

QString nanosecondsText(const QString &time)
{
    QByteArray buffer = time.toLatin1();
    return QString::number(TimeStringToNanoseconds(buffer.data()));
}

SSDPropertyDialogWidget *pageOfType(const QString &componentKey)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(componentKey);
    return dialog ? dialog->page() : nullptr;
}

// Conditions are evaluated far more often than a page gains or loses a
// keyword, so the keywords of a page that a condition text holds are kept
// per text and worked out again only when the page's keywords change.
struct SVariableConditionKeyCache
{
    quint64 generation = 0;
    QStringList keys;
};

void SVariableConditionKeysFor(SPropertyDialogRegistry *registry, const QString &componentKey,
                               const QString &condition, QStringList &out)
{
    if (!registry->hasPropertyDialog(componentKey))
        return;
    const SSDPropertyDialog *dialog = registry->getPropertyDialog(componentKey);
    const SSDPropertyDialogWidget *page = dialog ? dialog->page() : nullptr;
    if (!page) {
        registry->getParameterKeys(out, componentKey);
        return;
    }
    static QHash<QString, SVariableConditionKeyCache> cache;
    const QString cacheKey = componentKey + QChar(0) + condition;
    auto it = cache.find(cacheKey);
    if (it == cache.end() || it->generation != page->keySetGeneration()) {
        QStringList keys;
        registry->getParameterKeys(keys, componentKey);
        SVariableConditionKeyCache entry;
        entry.generation = page->keySetGeneration();
        for (const QString &key : std::as_const(keys))
            if (!key.isEmpty() && (condition.contains(key) || key.contains(QLatin1Char('_'))))
                entry.keys.append(key);
        it = cache.insert(cacheKey, entry);
    }
    out.append(it->keys);
}

void logConditionWarning(const QString &message)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui())
        app->gui()->writeToErrorLog(message, false);
    else
        qWarning("%s", qPrintable(message));
}

} // namespace

bool SVariable::evaluateCondition(const QString &conditionText, QString *shownOut)
{
    QString shown = conditionText;
    QString condition = conditionText;
    auto finish = [&](bool result) {
        if (shownOut)
            *shownOut = shown;
        return result;
    };

    SAbstractComponent *element = component();
    if (!element)
        return finish(true);
    SSDPropertyDialogWidget *page = pageOfType(element->propertyType());
    if (!page)
        return finish(false);
    if (s_conditionDepth >= kSVariableConditionMaxDepth) {
        logConditionWarning(QStringLiteral("Warning: the condition \"%1\" of %2 refers back to itself; it is taken "
                                           "as holding.")
                                .arg(conditionText, key()));
        return finish(true);
    }
    struct DepthGuard
    {
        DepthGuard() { ++s_conditionDepth; }
        ~DepthGuard() { --s_conditionDepth; }
    } depthGuard;

    const QString ownReference = QLatin1Char('[') + key() + QLatin1Char(']');
    const QString ownIndex = QString::number(arrayIndex());
    condition.replace(QLatin1String("this.value"), ownReference);
    shown.replace(QLatin1String("this.value"), ownReference);
    condition.replace(QLatin1String("this.index"), ownIndex);
    shown.replace(QLatin1String("this.index"), ownIndex);

    QStringList keys;
    SAbstractComponent *owner = nullptr;
    resolveConditionOwner(element, condition, keys, owner);
    if (owner && owner->propertyType() != element->propertyType())
        if (SSDPropertyDialogWidget *ownerPage = pageOfType(owner->propertyType()))
            page = ownerPage;

    // The globals are collected first and set only just before the script
    // runs: working out a value may evaluate other conditions meanwhile.
    QList<QPair<QString, QJSValue>> globals;
    for (const QString &reference : std::as_const(keys)) {
        if (reference.isEmpty() || !condition.contains(reference))
            continue;
        const QString scriptName = QString(reference).replace(QLatin1Char('-'), QLatin1Char('_'));
        qsizetype at = condition.indexOf(reference);
        while (at >= 0) {
            const qsizetype end = at + reference.size();
            if (at == 0 || end >= condition.size()) {
                at = condition.indexOf(reference, at + 2);
                continue;
            }
            int wanted = -1;
            bool skip = false;
            if (condition.at(end) == QLatin1Char('(')) {
                const qsizetype close = condition.indexOf(QLatin1Char(')'), end);
                if (close < 0) {
                    at = condition.indexOf(reference, at + 2);
                    continue;
                }
                const QString inner = condition.mid(end + 1, close - end - 1);
                condition.remove(end, close - end + 1);
                bool numeric = false;
                const int number = inner.trimmed().toInt(&numeric);
                if (numeric)
                    wanted = number;
                else if (inner.trimmed().compare(QLatin1String("respective"), Qt::CaseInsensitive) == 0)
                    wanted = arrayIndex();
                else
                    skip = true;
            }
            if (skip || condition.at(at - 1) != QLatin1Char('[') || end >= condition.size()
                || condition.at(end) != QLatin1Char(']')) {
                at = condition.indexOf(reference, at + 2);
                continue;
            }
            const QList<SVariable *> *candidates = page->variablesOfKey(reference);
            if (!candidates || candidates->isEmpty()) {
                at = condition.indexOf(reference, at + 2);
                continue;
            }
            SVariable *referenced = nullptr;
            if (wanted < 0) {
                referenced = candidates->first();
            } else {
                for (SVariable *candidate : *candidates)
                    if (candidate->arrayIndex() == wanted) {
                        referenced = candidate;
                        break;
                    }
                if (!referenced)
                    return finish(false);
            }

            QString valueText;
            if (!isTimeType(referenced)) {
                valueText = referenced->value();
                referenced->setComponent(element);
                QString stored;
                if (!element->getVariable(reference, 0, stored) || m_evaluateFromComponent || !referenced->isVisible())
                    valueText = page->effectiveValue(referenced, element);
            } else {
                valueText = referenced->value();
                if (valueText == referenced->attribute(QStringLiteral("default")) || m_evaluateFromComponent)
                    valueText = page->effectiveValue(referenced, element);
                valueText = nanosecondsText(valueText);
            }
            bool numeric = false;
            const double number = valueText.trimmed().toDouble(&numeric);
            const QJSValue scriptValue =
                numeric ? QJSValue(number) : QJSValue(QString(valueText).replace(QLatin1Char('-'), QLatin1Char('_')));
            shown.replace(reference, valueText);
            condition.replace(reference, scriptName);
            globals.append({scriptName, scriptValue});
            at = condition.indexOf(reference, at + 2);
        }
    }

    if (!isCompleteExpression(condition)) {
        condition.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                    QStringLiteral("Invalid expression: %1").arg(condition));
        return finish(true);
    }
    condition = underscoreReferencesAndQuotes(condition);
    condition.remove(QLatin1Char('[')).remove(QLatin1Char(']'));

    SVariableConditionEngine &shared = conditionEngine();
    QJSEngine *engine = shared.engine;
    // One argument per name; a name referenced again holds the value of the
    // last reference visited.
    QStringList names;
    QJSValueList arguments;
    for (const auto &entry : std::as_const(globals)) {
        if (!SVariableConditionIsScriptName(entry.first) || entry.first == QLatin1String("scriptInterface"))
            continue;
        const qsizetype at = names.indexOf(entry.first);
        if (at >= 0) {
            arguments[at] = entry.second;
        } else {
            names.append(entry.first);
            arguments.append(entry.second);
        }
    }
    QPointer<SVariable> previousFace = shared.face->variable();
    shared.face->setVariable(this);
    arguments << engine->newQObject(shared.face) << QJSValue(condition);

    QJSValue runner = SVariableConditionRunner(shared, names);
    conditionWatchdog().arm(engine);
    const QJSValue result = runner.isCallable() ? runner.call(arguments) : runner;
    conditionWatchdog().disarm();
    const bool interrupted = engine->isInterrupted();
    engine->setInterrupted(false);
    shared.face->setVariable(previousFace.data());

    if (interrupted || result.isError()) {
        // Stored scenarios rely on a broken condition letting the value
        // through; it is only reported.
        logConditionWarning(QStringLiteral("Warning: the condition \"%1\" of %2 could not be evaluated (%3); it is "
                                           "taken as holding.")
                                .arg(conditionText, key(),
                                     interrupted ? QStringLiteral("it ran too long") : result.toString()));
        return finish(true);
    }
    return finish(result.toBool());
}

bool SVariable::refersToAny(const QString &condition, const QStringList &keys)
{
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    QString compact = condition;
    compact.remove(blanks);
    const bool brackets = condition.contains(QLatin1Char('['));
    const bool parentheses = condition.contains(QLatin1Char('('));
    if (!brackets && !parentheses)
        return false;
    for (const QString &key : keys) {
        if (key.isEmpty() || !condition.contains(key))
            continue;
        for (qsizetype at = compact.indexOf(key); at >= 0; at = compact.indexOf(key, at + 2)) {
            const qsizetype end = at + key.size();
            if (brackets) {
                if (end < compact.size() && (compact.at(end) == QLatin1Char(']') || compact.at(end) == QLatin1Char('(')))
                    return true;
            } else if (at >= 2 && compact.at(at - 1) == QLatin1Char('\'') && end < compact.size()
                       && compact.at(end) == QLatin1Char('\'')) {
                return true;
            }
        }
    }
    return false;
}

bool SVariable::resolveConditionOwner(SAbstractComponent *element, const QString &condition, QStringList &keys,
                                      SAbstractComponent *&owner)
{
    owner = nullptr;
    QList<SAbstractComponent *> candidates;
    candidates.append(element);
    if (element && element->type() == SComponentKind::Interface)
        if (auto *interface = qobject_cast<SInterface *>(element)) {
            candidates.append(interface->connectedElement());
            candidates.append(interface->node());
        }
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr)
        candidates.append(scenario->configGlobal());
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    for (SAbstractComponent *candidate : std::as_const(candidates)) {
        if (!candidate)
            continue;
        keys.clear();
        SVariableConditionKeysFor(registry, candidate->propertyType(), condition, keys);
        if (refersToAny(condition, keys)) {
            owner = candidate;
            return true;
        }
    }
    return false;
}

bool SVariable::isListedInvisible() const
{
    SAbstractComponent *element = component();
    if (!m_invisiblePresent || !element)
        return false;
    const QStringList entries = m_invisibleText.split(QLatin1Char(','));
    for (const QString &entry : entries)
        if (entry.trimmed().compare(element->propertyType(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool SVariable::isVisible()
{
    SAbstractComponent *element = component();
    auto listedInvisible = [this] { return isListedInvisible(); };
    if (!element)
        return true;
    if (m_visibilityRequiresPresent) {
        const QString &condition = m_visibilityRequiresText;
        if (condition.contains(QLatin1String("this.index")) && !condition.contains(QLatin1String("&&"))
            && !condition.contains(QLatin1String("||"))) {
            const QString replaced = QString(condition).replace(QLatin1String("this.index"), QString::number(arrayIndex()));
            const QStringList parts = replaced.split(QLatin1String("=="));
            if (parts.size() == 2)
                return parts.at(0).trimmed() == parts.at(1).trimmed();
        }
        if (!evaluateCondition(condition))
            return false;
    }
    return !listedInvisible();
}

bool SVariable::isDisabled()
{
    return m_disablePresent && evaluateCondition(m_disableText);
}

bool SVariable::checkRequires()
{
    return !m_requiresPresent || evaluateCondition(m_requiresText);
}

namespace {
// The keys of a dialog that a "requires" text names first as "[key]".
QStringList SVariableNamedRequiresKeys(const QString &componentKey, const QString &requiresText)
{
    QStringList keys;
    SPropertyDialogRegistry::instance()->getParameterKeys(keys, componentKey);
    QStringList named;
    for (const QString &key : std::as_const(keys)) {
        if (key.isEmpty())
            continue;
        const qsizetype at = requiresText.indexOf(key);
        if (at > 0 && requiresText.at(at - 1) == QLatin1Char('[') && at + key.size() < requiresText.size()
            && requiresText.at(at + key.size()) == QLatin1Char(']'))
            named.append(key);
    }
    return named;
}
} // namespace

void SVariable::registerRequiresDependents()
{
    if (!m_requiresPresent)
        return;
    for (const QString &key : SVariableNamedRequiresKeys(m_componentKey, m_requiresText))
        if (const QList<SVariable *> *parameters =
                SPropertyDialogRegistry::instance()->getVariables(m_componentKey, key))
            for (SVariable *parameter : *parameters)
                parameter->addDependent(this);
}

void SVariableOption::registerRequiresDependents()
{
    if (!hasRequires)
        return;
    for (const QString &key : SVariableNamedRequiresKeys(componentKey, requiresText))
        if (const QList<SVariable *> *parameters = SPropertyDialogRegistry::instance()->getVariables(componentKey, key))
            for (SVariable *parameter : *parameters)
                parameter->addDependentOption(this);
}

void SVariable::takeValueBack()
{
    const QString value = m_lastValidValue.isEmpty() ? attribute(QStringLiteral("default")) : m_lastValidValue;
    m_value = value;
    if (SSDAbstractCustomWidgetPropEditor *shownIn = editor())
        shownIn->setValueSilently(value);
}

void SVariable::validateValue()
{
    bool pass = true;
    if (key() == QLatin1String("MULTICAST-GROUP-ADDRESS")) {
        const QString typed = m_value;
        m_value = m_value.trimmed();
        QString message;
        const bool accepted = checkMulticastGroupAddress(m_value, component(), message);
        if (!accepted) {
            SSDPropertyMessage::critical(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"), message);
            takeValueBack();
        }
        // The editor reported the text as typed; what Apply writes is the
        // value kept here, written out in full or taken back.
        if (m_value != typed)
            if (SSDAbstractCustomWidgetPropEditor *shownIn = editor()) {
                shownIn->setValueSilently(m_value);
                if (SSDAbstractPropEditorWidgetContainer *page = shownIn->container())
                    if (SModVariableEntry *entry = SModVariableEntry::create(key(), m_value, arrayIndex()))
                        page->valueChanged(this, entry);
            }
        if (!accepted)
            return;
    }
    if (m_requiresPresent) {
        QString shown;
        if (!evaluateCondition(m_requiresText, &shown) && !m_requiresStartsWithThisValue) {
            SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Invalid value"),
                                        QStringLiteral("New value should satisfy condition: %1").arg(shown));
            takeValueBack();
            return;
        }
    }
    if (m_dependents) {
        const QList<SVariable *> dependents = *m_dependents;
        for (SVariable *dependent : dependents) {
            QString shown;
            if (dependent->evaluateCondition(dependent->requiresText(), &shown))
                continue;
            if (!dependent->requiresStartsWithThisValue())
                SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Invalid value"),
                                            QStringLiteral("New value for %1 should satisfy condition: %2")
                                                .arg(dependent->name(), shown));
            if (!m_requiresPresent) {
                takeValueBack();
                return;
            }
            pass = true;
        }
    }
    if (pass)
        m_lastValidValue = m_value;
}

SVariableScriptPrototype::SVariableScriptPrototype(SVariable *variable, QObject *parent)
    : QObject(parent)
    , m_variable(variable)
{
}

bool SVariableScriptPrototype::anyEqualsTo(const QString &key, const QString &value) const
{
    return compare(key, value, false);
}

bool SVariableScriptPrototype::allEqualsTo(const QString &key, const QString &value) const
{
    return compare(key, value, true);
}

bool SVariableScriptPrototype::compare(const QString &keyText, const QString &valueText, bool all) const
{
    SVariable *variable = m_variable.data();
    if (!variable)
        return false;
    SAbstractComponent *element = variable->component();
    QString key = keyText;
    QString value = valueText;
    key.remove(QLatin1Char('\'')).replace(QLatin1Char('_'), QLatin1Char('-'));
    value.remove(QLatin1Char('\'')).replace(QLatin1Char('_'), QLatin1Char('-'));
    auto askElement = [&] {
        return element && element->hasVariableValue(key, value, all ? -2 : -1);
    };
    if (variable->evaluateFromComponent())
        return askElement();
    if (!element)
        return false;
    SSDPropertyDialogWidget *page = pageOfType(element->propertyType());
    if (!page)
        return false;
    const QList<SVariable *> *parameters = page->variablesOfKey(key);
    if (!parameters || parameters->isEmpty())
        return askElement();
    for (SVariable *parameter : *parameters) {
        QString text = parameter->value();
        if (text == parameter->attribute(QStringLiteral("default")))
            text = page->effectiveValue(parameter, element);
        if (isTimeType(parameter))
            text = nanosecondsText(text);
        const bool equal = text.compare(value, Qt::CaseInsensitive) == 0;
        if (!all && equal)
            return true;
        if (all && !equal)
            return false;
    }
    return all;
}
