#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QIcon>
#include <QLayout>
#include <QPointer>
#include <QPushButton>

class SSDAbstractCustomWidgetPropEditorPrivate
{
public:
    QPushButton *defaultButton = nullptr;
    QString currentValue;
    QString defaultValue;
    SSDAbstractPropEditorWidgetContainer *container = nullptr;
    QPointer<SVariable> variable;
    bool reportChanges = true;
    bool userChange = false;
    bool silent = false;
    bool modified = false;
    // Set by resetAsNew: the button is to end up as a new editor's would, which
    // the next variable and value decide (see updateDefaultButton).
    bool buttonAsNew = false;
    // What the button was last told: each value shown decides both again,
    // and asking the button itself would bring its state in from memory for
    // every row of a large table, to change nothing most of the time.
    bool buttonShown = false;
    bool buttonEnabled = true;

    void showButton(bool shown)
    {
        if (shown != buttonShown) {
            buttonShown = shown;
            defaultButton->setVisible(shown);
        }
    }
    void enableButton(bool enabled)
    {
        if (enabled != buttonEnabled) {
            buttonEnabled = enabled;
            defaultButton->setEnabled(enabled);
        }
    }
};

namespace {
// Every row has a default button: reading its picture once keeps a table of
// thousands of rows from opening the file thousands of times. Read again
// only when the file found changes (another installation folder). Kept for
// the whole run, so it never outlives the application object's cleanup.
QIcon SSDAbstractCustomWidgetPropEditorDefaultIcon()
{
    static auto *path = new QString;
    static auto *icon = new QIcon;
    const QString located = SVisualizerApp::locateResourceFile(QStringLiteral("setdefault.png"));
    if (located != *path || icon->isNull()) {
        *path = located;
        *icon = QIcon(located);
    }
    return *icon;
}
} // namespace

SSDAbstractCustomWidgetPropEditor::SSDAbstractCustomWidgetPropEditor()
    : QWidget(nullptr)
    , d(new SSDAbstractCustomWidgetPropEditorPrivate)
{
    d->defaultButton = new QPushButton;
    d->defaultButton->setMaximumWidth(15);
    d->defaultButton->setMaximumHeight(15);
    d->defaultButton->setToolTip(QStringLiteral("Set to default value"));
    d->defaultButton->hide();
    d->defaultButton->setIcon(SSDAbstractCustomWidgetPropEditorDefaultIcon());
    connect(d->defaultButton, &QPushButton::clicked, this, &SSDAbstractCustomWidgetPropEditor::slotSwitchToDefaultValue);
}

SSDAbstractCustomWidgetPropEditor::~SSDAbstractCustomWidgetPropEditor()
{
    // The button normally sits in the editor's layout and goes with it.
    if (d->defaultButton && !d->defaultButton->parent())
        delete d->defaultButton;
    delete d;
}

void SSDAbstractCustomWidgetPropEditor::setContainer(SSDAbstractPropEditorWidgetContainer *container)
{
    d->container = container;
}

void SSDAbstractCustomWidgetPropEditor::setVariable(SVariable *variable)
{
    d->variable = variable;
    d->defaultValue = variable ? variable->defaultAttribute() : QString();
    if (d->defaultValue.isEmpty()) {
        d->showButton(false);
        if (d->buttonAsNew) {
            d->enableButton(true);
            d->buttonAsNew = false;
        }
    }
}

void SSDAbstractCustomWidgetPropEditor::setLayoutQuietly(QLayout *layout)
{
    // A layout attached to a widget asks it for a layout pass through the
    // event queue. Every new widget already has its polish request waiting
    // there, and a second event for the same widget makes Qt search the
    // whole queue for one to merge with: in a table of thousands of new
    // editors that search grows with every row. Marked out of date while it
    // has no widget, the layout asks for nothing; showing the editor lays
    // it out as before.
    layout->invalidate();
    setLayout(layout);
}

void SSDAbstractCustomWidgetPropEditor::unbind()
{
    if (d->variable && d->variable->editor() == this)
        d->variable->setEditor(nullptr);
    d->variable = nullptr;
    d->container = nullptr;
}

void SSDAbstractCustomWidgetPropEditor::resetAsNew()
{
    unbind();
    d->currentValue.clear();
    d->defaultValue.clear();
    d->reportChanges = true;
    d->userChange = false;
    d->silent = false;
    d->modified = false;
    // Hidden and enabled as new, but only once the next value shows whether
    // it stays so: in a shown table, hiding a button that the next value
    // shows again costs events and a repaint for every row.
    d->buttonAsNew = true;
    m_standsInFor.clear();
    // Enabling an enabled widget still walks its attributes and parent.
    if (!isEnabled())
        setEnabled(true);
}

void SSDAbstractCustomWidgetPropEditor::undoEdit()
{
    if (d->variable)
        setValueSilently(d->variable->value());
}

void SSDAbstractCustomWidgetPropEditor::setValueSilently(const QString &value)
{
    d->silent = true;
    setValue(value);
    d->silent = false;
}

void SSDAbstractCustomWidgetPropEditor::reportToContainer(const QString &value)
{
    if (!d->container || !d->variable)
        return;
    if (SModVariableEntry *entry = SModVariableEntry::create(d->variable->key(), value, d->variable->arrayIndex()))
        d->container->valueChanged(d->variable.data(), entry);
}

void SSDAbstractCustomWidgetPropEditor::reportEditedValue(const QString &value)
{
    d->currentValue = value;
    if (d->reportChanges || d->userChange)
        reportToContainer(value);
    updateDefaultButton();
}

void SSDAbstractCustomWidgetPropEditor::updateDefaultButton()
{
    const bool asNew = d->buttonAsNew;
    d->buttonAsNew = false;
    if (d->defaultValue.isEmpty()) {
        if (asNew) {
            d->showButton(false);
            d->enableButton(true);
        }
        return;
    }
    if (d->currentValue.compare(d->defaultValue, Qt::CaseInsensitive) == 0) {
        d->enableButton(false);
        d->showButton(false);
    } else if (d->variable && d->variable->hasDefault()) {
        d->enableButton(true);
        d->showButton(true);
    } else if (asNew) {
        d->showButton(false);
        d->enableButton(true);
    }
}

void SSDAbstractCustomWidgetPropEditor::slotSwitchToDefaultValue()
{
    d->userChange = true;
    const QString key = d->variable ? d->variable->attribute(QStringLiteral("key")) : QString();
    QString value = d->variable ? d->variable->attribute(QStringLiteral("default")) : QString();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (scenario) {
        const SScenarioSettings settings = *scenario->configGlobal()->settings();
        auto pair = [](const double *values) {
            return QStringLiteral("(%1,%2)").arg(QString::number(values[0], 'g', 6), QString::number(values[1], 'g', 6));
        };
        if (value == QLatin1String("$TERRAIN-DIMENSIONS"))
            value = pair(settings.terrainDimensions);
        else if (value == QLatin1String("$TERRAIN-SOUTH-WEST-CORNER"))
            value = pair(settings.southWestCorner);
        else if (value == QLatin1String("$TERRAIN-NORTH-EAST-CORNER"))
            value = pair(settings.northEastCorner);
    }
    if (key == QLatin1String("HOSTNAME"))
        value.clear();
    setValue(value);
    d->userChange = false;
}

SSDAbstractPropEditorWidgetContainer *SSDAbstractCustomWidgetPropEditor::container() const { return d->container; }
SVariable *SSDAbstractCustomWidgetPropEditor::variable() const { return d->variable.data(); }
QPushButton *SSDAbstractCustomWidgetPropEditor::defaultButton() const { return d->defaultButton; }
bool SSDAbstractCustomWidgetPropEditor::defaultButtonShown() const { return d->buttonShown; }
QString SSDAbstractCustomWidgetPropEditor::currentValue() const { return d->currentValue; }
QString SSDAbstractCustomWidgetPropEditor::defaultValue() const { return d->defaultValue; }
bool SSDAbstractCustomWidgetPropEditor::reportChanges() const { return d->reportChanges; }
bool SSDAbstractCustomWidgetPropEditor::userChange() const { return d->userChange; }
bool SSDAbstractCustomWidgetPropEditor::silent() const { return d->silent; }
bool SSDAbstractCustomWidgetPropEditor::modified() const { return d->modified; }
void SSDAbstractCustomWidgetPropEditor::setCurrentValue(const QString &value) { d->currentValue = value; }
void SSDAbstractCustomWidgetPropEditor::setDefaultValue(const QString &value) { d->defaultValue = value; }
void SSDAbstractCustomWidgetPropEditor::setReportChanges(bool on) { d->reportChanges = on; }
void SSDAbstractCustomWidgetPropEditor::setUserChange(bool on) { d->userChange = on; }
void SSDAbstractCustomWidgetPropEditor::setModified(bool on) { d->modified = on; }
