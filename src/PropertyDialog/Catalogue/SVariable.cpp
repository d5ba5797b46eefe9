/*
 * Models one catalogue parameter: it takes its settings from an XML element and links to the
 * options, children and dependents that hang on it. A variable registers itself on construction,
 * is filled by setDescription, and gets its links through the add methods, which create each list
 * on first use. It owns its options and children, while the dependent lists only refer to objects
 * owned elsewhere. The effective value is worked out by the dialog page of the bound element's
 * type.
 */
#include "PropertyDialog/Catalogue/SVariable.h"

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/Elements/SAbstractComponent.h"

#include <QSet>

namespace {
int s_nextSerial = 0;

// Anything but "false" counts as true, including an empty text, "0" and "no".
bool notFalse(const QString &text)
{
    return text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// Goes depth first from each option to its dependents and on to their options, turning every
// dependent black and, when values is set, restoring its default. It ends only where options or
// dependents run out, so a dependent must not lead back to an option above it.
void resetOptions(const QList<SVariableOption *> *options, bool values)
{
    if (!options)
        return;
    for (SVariableOption *option : *options) {
        if (!option->dependents)
            continue;
        for (SVariable *child : *option->dependents) {
            // Reading through attribute() turns a default of "[array_index]" into the child's
            // index, which m_defaultText would not.
            if (values)
                child->setValue(child->attribute(QStringLiteral("default")));
            child->setColour(QColor(0, 0, 0));
            resetOptions(child->options(), values);
        }
    }
}
} // namespace

SVariable::SVariable(QObject *parent)
    : QObject(parent)
    , m_serial(s_nextSerial++)
{
    SPropertyDialogRegistry::instance()->registerVariable(this);
}

SVariable::~SVariable()
{
    // Uses existingInstance so that a variable outliving the registry does not create a new one.
    if (SPropertyDialogRegistry *registry = SPropertyDialogRegistry::existingInstance())
        registry->unregisterVariable(this);
    if (m_options)
        qDeleteAll(*m_options);
    delete m_options;
    if (m_children)
        qDeleteAll(*m_children);
    delete m_children;
    // Only the lists are freed here; the variables and options in them belong to others.
    delete m_dependents;
    delete m_dependentOptions;
    delete m_selectionDependents;
}

// Flags whose attribute is missing keep the value they had, while the type, help and default texts
// are overwritten and become empty. The Present fields tell an empty attribute from a missing one.
void SVariable::setDescription(const QDomNode &node)
{
    m_element = node.toElement();
    const QDomElement &e = m_element;
    if (e.hasAttribute(QStringLiteral("keyvisible")))
        m_keyVisible = notFalse(e.attribute(QStringLiteral("keyvisible")));
    if (e.hasAttribute(QStringLiteral("optional")))
        m_optional = notFalse(e.attribute(QStringLiteral("optional")));
    if (e.hasAttribute(QStringLiteral("unique")))
        m_unique = notFalse(e.attribute(QStringLiteral("unique")));
    if (e.hasAttribute(QStringLiteral("requires"))) {
        m_requiresText = e.attribute(QStringLiteral("requires"));
        m_requiresPresent = true;
        // True for " This.Value > 0", false for "x > this.value". The stored text itself stays
        // untrimmed.
        m_requiresStartsWithThisValue =
            m_requiresText.trimmed().startsWith(QLatin1String("this.value"), Qt::CaseInsensitive);
    }
    if (e.hasAttribute(QStringLiteral("visibilityrequires"))) {
        m_visibilityRequiresText = e.attribute(QStringLiteral("visibilityrequires"));
        m_visibilityRequiresPresent = true;
    }
    if (e.hasAttribute(QStringLiteral("invisible"))) {
        m_invisibleText = e.attribute(QStringLiteral("invisible"));
        m_invisiblePresent = true;
    }
    if (e.hasAttribute(QStringLiteral("disable"))) {
        m_disablePresent = true;
        m_disableText = e.attribute(QStringLiteral("disable"));
    }
    m_typeText = e.attribute(QStringLiteral("type"));
    m_helpText = e.attribute(QStringLiteral("help"));
    m_defaultText = e.attribute(QStringLiteral("default"));
    // Here only "true" switches a flag on. Without its attribute embeddedarray becomes false, but
    // hasdefault keeps its earlier value.
    m_embeddedArray = e.attribute(QStringLiteral("embeddedarray")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (e.hasAttribute(QStringLiteral("hasdefault")))
        m_hasDefault = e.attribute(QStringLiteral("hasdefault")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString SVariable::attribute(const QString &name) const
{
    return arrayIndexed(m_element.attribute(name));
}

QString SVariable::arrayIndexed(const QString &text) const
{
    // Only the exact whole text is replaced: at index 3 "[array_index]" gives "3", while
    // "x[array_index]" stays as it is.
    if (text == QLatin1String("[array_index]"))
        return QString::number(m_arrayIndex);
    return text;
}

bool SVariable::hasAttribute(const QString &name) const
{
    return m_element.hasAttribute(name);
}

void SVariable::setEditor(SSDAbstractCustomWidgetPropEditor *editor)
{
    m_editor = editor;
}

SSDAbstractCustomWidgetPropEditor *SVariable::editor() const
{
    return qobject_cast<SSDAbstractCustomWidgetPropEditor *>(m_editor.data());
}

SAbstractComponent *SVariable::component() const
{
    return m_component.data();
}

void SVariable::setComponent(SAbstractComponent *component)
{
    m_component = component;
}

bool SVariable::hasAncestor(const SVariable *variable) const
{
    // Guards against parents that form a loop: with a under b and b under a, a search from a
    // visits b, a, then b again and answers false instead of running forever.
    QSet<const SVariable *> seen;
    for (const SVariable *p = arrayParent(); p; p = p->arrayParent()) {
        if (p == variable)
            return true;
        if (seen.contains(p))
            return false;
        seen.insert(p);
    }
    return false;
}

void SVariable::addOption(SVariableOption *option)
{
    if (!m_options)
        m_options = new QList<SVariableOption *>;
    option->owner = this;
    m_options->append(option);
}

// Letter case is ignored, and among options of equal value the one added first wins.
SVariableOption *SVariable::findOption(const QString &value) const
{
    if (!m_options)
        return nullptr;
    for (SVariableOption *option : *m_options)
        if (option->value.compare(value, Qt::CaseInsensitive) == 0)
            return option;
    return nullptr;
}

void SVariable::addChild(SVariable *child)
{
    if (!m_children)
        m_children = new QList<SVariable *>;
    m_children->append(child);
}

QList<SVariable *> SVariable::takeChildren()
{
    QList<SVariable *> taken;
    // The swap leaves an empty list behind, so the destructor no longer deletes these children and
    // the caller has to take care of them.
    if (m_children)
        taken.swap(*m_children);
    return taken;
}

// Duplicates are not filtered: a variable added twice is listed twice.
void SVariable::addDependent(SVariable *variable)
{
    if (!m_dependents)
        m_dependents = new QList<SVariable *>;
    m_dependents->append(variable);
}

void SVariable::addDependentOption(SVariableOption *option)
{
    if (!m_dependentOptions)
        m_dependentOptions = new QList<SVariableOption *>;
    m_dependentOptions->append(option);
}

void SVariable::addSelectionDependent(SVariable *variable)
{
    if (!m_selectionDependents)
        m_selectionDependents = new QList<SVariable *>;
    m_selectionDependents->append(variable);
}

void SVariable::resetOptionsToDefaults(const QList<SVariableOption *> *options)
{
    resetOptions(options, true);
}

void SVariable::resetOptionColours(const QList<SVariableOption *> *options)
{
    resetOptions(options, false);
}

// The lookup may build the dialog on first use, so this const call can be costly. Without a bound
// element, a dialog or a page it falls back to the last valid value.
QString SVariable::effectiveValue() const
{
    SAbstractComponent *element = component();
    if (element)
        if (SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(element->propertyType()))
            if (SSDPropertyDialogWidget *page = dialog->page())
                return page->effectiveValue(const_cast<SVariable *>(this), element);
    return m_lastValidValue;
}

SVariableOption::~SVariableOption()
{
    // Frees the list only; the dependent variables live on.
    delete dependents;
}

void SVariableOption::addDependent(SVariable *variable)
{
    if (!dependents)
        dependents = new QList<SVariable *>;
    dependents->append(variable);
}
