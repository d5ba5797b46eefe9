#pragma once

#include <QColor>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTableWidgetItem;
class SAbstractComponent;
class SSDAbstractCustomWidgetPropEditor;
class SVariableOption;

// One parameter of a property dialog: the live counterpart of one catalogue
// "variable" element. Every parameter registers itself with the registry
// under a serial number that is never reused, and leaves it when destroyed.
class SVariable : public QObject
{
    Q_OBJECT

public:
    explicit SVariable(QObject *parent = nullptr);
    ~SVariable() override;

    // Binds the catalogue element and reads its flags; absent attributes
    // leave the flags as they were.
    void setDescription(const QDomNode &element);
    QDomElement descriptionNode() const { return m_element.cloneNode(true).toElement(); }
    // The element itself, for code that walks the catalogue around it.
    const QDomElement &element() const { return m_element; }
    // The attribute text, empty when absent; a text that is exactly
    // "[array_index]" reads as this parameter's array index.
    QString attribute(const QString &name) const;
    bool hasAttribute(const QString &name) const;
    QString key() const { return attribute(QStringLiteral("key")); }
    // The attributes a property table reads for every row it fills, as
    // attribute() gives them, kept when the element is bound: in a large
    // table each parameter's element lies elsewhere in memory, and looking
    // them up there is much of the cost of a rebuild.
    QString typeAttribute() const { return arrayIndexed(m_typeText); }
    QString helpAttribute() const { return arrayIndexed(m_helpText); }
    QString defaultAttribute() const { return arrayIndexed(m_defaultText); }
    // Whether "embeddedarray" is "true", case ignored.
    bool isEmbeddedArray() const { return m_embeddedArray; }
    void setArrayIndex(int index) { m_arrayIndex = index; }
    int arrayIndex() const { return m_arrayIndex; }

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString value() const { return m_value; }
    QString &valueRef() { return m_value; }
    void setValue(const QString &value) { m_value = value; }
    QString componentKey() const { return m_componentKey; }
    void setComponentKey(const QString &key) { m_componentKey = key; }
    QString lastValidValue() const { return m_lastValidValue; }
    void setLastValidValue(const QString &value) { m_lastValidValue = value; }
    QString requiresText() const { return m_requiresText; }
    QString visibilityRequiresText() const { return m_visibilityRequiresText; }
    QString invisibleText() const { return m_invisibleText; }
    QString disableText() const { return m_disableText; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour) { m_colour = colour; }
    SAbstractComponent *component() const;
    void setComponent(SAbstractComponent *component);
    int serial() const { return m_serial; }

    bool hasRequires() const { return m_requiresPresent; }
    bool hasVisibilityRequires() const { return m_visibilityRequiresPresent; }
    bool hasDisable() const { return m_disablePresent; }
    bool hasInvisible() const { return m_invisiblePresent; }
    bool isUnique() const { return m_unique; }
    bool isKeyVisible() const { return m_keyVisible; }
    bool isOptional() const { return m_optional; }
    bool hasDefault() const { return m_hasDefault; }
    bool requiresStartsWithThisValue() const { return m_requiresStartsWithThisValue; }
    bool evaluateFromComponent() const { return m_evaluateFromComponent; }
    void setEvaluateFromComponent(bool on) { m_evaluateFromComponent = on; }

    // The editor row that shows the value; clears itself with the editor.
    void setEditor(SSDAbstractCustomWidgetPropEditor *editor);
    SSDAbstractCustomWidgetPropEditor *editor() const;
    // The label cell of the parameter's row; owned by the table.
    void setLabelItem(QTableWidgetItem *item) { m_labelItem = item; }
    QTableWidgetItem *labelItem() const { return m_labelItem; }
    // The text the row label shows.
    QString text() const { return m_name; }
    void setArrayParent(SVariable *parent) { m_parent = parent; }
    SVariable *arrayParent() const { return m_parent.data(); }
    // Whether the parameter is reached by following the parent links from
    // this parameter's parent upwards; a loop ends the walk.
    bool hasAncestor(const SVariable *variable) const;

    // Options are owned; the option's owner is set to this parameter.
    void addOption(SVariableOption *option);
    bool hasOptions() const { return m_options && !m_options->isEmpty(); }
    const QList<SVariableOption *> *options() const { return m_options; }
    SVariableOption *findOption(const QString &value) const;
    // Generated children are owned.
    void addChild(SVariable *child);
    const QList<SVariable *> *children() const { return m_children; }
    // The element parameters of an array parameter: its generated children.
    const QList<SVariable *> *arrayElements() const { return m_children; }
    // Hands the generated children over to the caller, who then owns them.
    QList<SVariable *> takeChildren();
    void addDependent(SVariable *variable);
    const QList<SVariable *> *dependents() const { return m_dependents; }
    void addDependentOption(SVariableOption *option);
    const QList<SVariableOption *> *dependentOptions() const { return m_dependentOptions; }
    void addSelectionDependent(SVariable *variable);
    const QList<SVariable *> *selectionDependents() const { return m_selectionDependents; }

    static void resetOptionsToDefaults(const QList<SVariableOption *> *options);
    static void resetOptionColours(const QList<SVariableOption *> *options);

    // The value the dialog of the parameter's element works out for it, or
    // the last valid value when there is no such dialog.
    QString effectiveValue() const;
    // The value before the current edit, which editors restore after a
    // refused entry.
    QString committedValue() const { return effectiveValue(); }

    // ---- conditions ----
    // Whether the condition holds for the parameter's element; shown, when
    // given, receives the condition with what was used filled in.
    bool evaluateCondition(const QString &condition, QString *shown = nullptr);
    // The "visibilityrequires" and "invisible" verdict for the element.
    bool isVisible();
    // Whether the "invisible" list names the bound element's type key (no
    // condition is evaluated).
    bool isListedInvisible() const;
    // A "disable" condition that holds.
    bool isDisabled();
    // The "requires" condition holds (true without one).
    bool checkRequires();
    // Whether the condition refers to one of the keys.
    static bool refersToAny(const QString &condition, const QStringList &keys);
    // The element whose dialog defines the keys the condition names; keys
    // receives those of that dialog's parameter keys that can take part in
    // the condition (the last candidate's on failure): the ones the text
    // holds, and any with "_", which naming a reference may bring in.
    static bool resolveConditionOwner(SAbstractComponent *element, const QString &condition, QStringList &keys,
                                      SAbstractComponent *&owner);
    // Enters this parameter into the dependents of the parameters its
    // "requires" text names.
    void registerRequiresDependents();
    // Checks a value just entered against the parameter's own condition and
    // those of its dependents; a refused value is taken back.
    void validateValue();
    // Puts the value back to the last valid one, or the default.
    void takeValueBack();

private:
    QString arrayIndexed(const QString &text) const;

    bool m_requiresPresent = false;
    bool m_unique = false;
    bool m_keyVisible = false;
    bool m_optional = false;
    bool m_visibilityRequiresPresent = false;
    bool m_disablePresent = false;
    bool m_invisiblePresent = false;
    bool m_hasDefault = true;
    bool m_evaluateFromComponent = false;
    bool m_requiresStartsWithThisValue = false;
    QString m_name;
    QString m_requiresText;
    QString m_value;
    QString m_componentKey;
    QString m_lastValidValue;
    QString m_invisibleText;
    QString m_visibilityRequiresText;
    QString m_disableText;
    QString m_typeText;
    QString m_helpText;
    QString m_defaultText;
    bool m_embeddedArray = false;
    QColor m_colour = QColor(0, 0, 0);
    QList<SVariableOption *> *m_options = nullptr;
    QList<SVariable *> *m_children = nullptr;
    QList<SVariable *> *m_dependents = nullptr;
    QList<SVariableOption *> *m_dependentOptions = nullptr;
    QPointer<QObject> m_editor;
    QTableWidgetItem *m_labelItem = nullptr;
    QPointer<SVariable> m_parent;
    QDomElement m_element;
    QPointer<SAbstractComponent> m_component;
    int m_arrayIndex = 0;
    int m_serial = 0;
    QList<SVariable *> *m_selectionDependents = nullptr;
};

Q_DECLARE_METATYPE(SVariable *)

// One choice of a "Selection" parameter, with the parameters that exist
// while it is chosen.
class SVariableOption
{
public:
    SVariableOption() = default;
    ~SVariableOption();
    SVariableOption(const SVariableOption &) = delete;
    SVariableOption &operator=(const SVariableOption &) = delete;

    bool hasRequires = false;
    bool hasVisibilityRequires = false;
    QString requiresText;
    QString visibilityRequiresText;
    QString name;
    QString value;
    // Created on the first addition; the parameters are owned elsewhere.
    QList<SVariable *> *dependents = nullptr;
    SVariable *owner = nullptr;
    QString componentKey;

    void addDependent(SVariable *variable);
    // The option twin of SVariable::registerRequiresDependents.
    void registerRequiresDependents();
};
