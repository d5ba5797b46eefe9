#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"

#include "Manager/BorvaleManagerApp.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDArrayTagLaunchPropEditor.h"
#include "PropertyDialog/Editors/SSDArrayTagPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomCheckBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomComboBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomComboDynamicPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomCoordinatesPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomDottedDecimalPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomDoublePropEditor.h"
#include "PropertyDialog/Editors/SSDCustomFileSelectionPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomIconSelectionPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomIntegerPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTextPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTickBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTimeEditPropEditor.h"
#include "PropertyDialog/Editors/SSDDialogLauncherPropEditors.h"
#include "PropertyDialog/Editors/SSDGsmBsInfoPropEditor.h"
#include "PropertyDialog/Editors/SSDIntegerRangeEditor.h"
#include "PropertyDialog/Editors/SSDNetworkCheckBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDVlanConfigPropEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SInterface.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScrollArea>

#include <algorithm>
#include <iterator>

namespace {

// The factory's type table, tried in order; the last row takes the rest.
struct SSDTableEditorRow
{
    const char *type;
    bool embeddedOnly;
    const char *className;
};

const SSDTableEditorRow kSSDTableEditorRows[] = {
    {"Selection", false, "SSDCustomComboBoxPropEditor"},
    {"File", false, "SSDCustomFileSelectionPropEditor"},
    {"Icon", false, "SSDCustomIconSelectionPropEditor"},
    {"Time", false, "SSDCustomTimeEditPropEditor"},
    {"CheckBox", false, "SSDCustomCheckBoxPropEditor"},
    {"TickBox", false, "SSDCustomTickBoxPropEditor"},
    {"NetworkCheckBox", false, "SSDNetworkCheckBoxPropEditor"},
    {"Coordinates", false, "SSDCustomCoordinatesPropEditor"},
    {"Dotted decimal", false, "SSDCustomDottedDecimalPropEditor"},
    {"Fixed Multiplier", false, "SSDCustomFixedMultiplierPropEditor"},
    {"Integer", false, "SSDCustomIntegerPropEditor"},
    {"SelectionDynamic", false, "SSDCustomComboDynamicPropEditor"},
    {"Array", true, "SSDArrayTagPropEditor"},
    {"Array", false, "SSDArrayTagLaunchPropEditor"},
    {"Text", false, "SSDCustomTextPropEditor"},
    {"NodeList", false, "SSDNodeListWidgetPropEditor"},
    {"Mask", false, "SSDMaskPropEditor"},
    {"Fixed", false, "SSDCustomDoublePropEditor"},
    {"NodeRange", false, "SSDIntegerRangeEditor"},
    {"SlotFile", false, "SSDSlotFilePropEditor"},
    {"Link16GatewayFile", false, "SSDLink16GatewayPropEditor"},
    {"AntennaModelTable", false, "SSDAntennaModelPropEditor"},
    {"BsInfo", false, "SSDGsmBsInfoPropEditor"},
    {"ChannelRange", false, "SSDGsmChannelRangePropEditor"},
    {"VLANMemberSet", false, "SSDVlanConfigPropEditor"},
    {"NPGEditor", false, "SSDCustomNPGPropEditor"},
    {"Link16IPGateway", false, "SSDCustomLink16IPGatewayPropEditor"},
};

constexpr int kSSDTableEditorRowCount = int(std::size(kSSDTableEditorRows));

// The class names of the type table as strings, made once: a rebuild asks
// for the class of every row twice over.
const QString &SSDTableClassName(int index)
{
    static const QList<QString> names = [] {
        QList<QString> all;
        for (const SSDTableEditorRow &row : kSSDTableEditorRows)
            all.append(QString::fromLatin1(row.className));
        return all;
    }();
    return names.at(index);
}

const QString kSSDTableTextEditor = QStringLiteral("SSDCustomTextPropEditor");

// The scenario-driven selection and the dialog launchers, by class name.
template<typename Editor>
SSDAbstractCustomWidgetPropEditor *SSDTableMake()
{
    return new Editor;
}

struct SSDTableLauncher
{
    const char *className;
    SSDAbstractCustomWidgetPropEditor *(*make)();
};

constexpr SSDTableLauncher kSSDTableLaunchers[] = {
    {"SSDCustomComboDynamicPropEditor", &SSDTableMake<SSDCustomComboDynamicPropEditor>},
    {"SSDNodeListWidgetPropEditor", &SSDTableMake<SSDNodeListWidgetPropEditor>},
    {"SSDMaskPropEditor", &SSDTableMake<SSDMaskPropEditor>},
    {"SSDSlotFilePropEditor", &SSDTableMake<SSDSlotFilePropEditor>},
    {"SSDLink16GatewayPropEditor", &SSDTableMake<SSDLink16GatewayPropEditor>},
    {"SSDAntennaModelPropEditor", &SSDTableMake<SSDAntennaModelPropEditor>},
    {"SSDGsmBsInfoPropEditor", &SSDTableMake<SSDGsmBsInfoPropEditor>},
    {"SSDGsmChannelRangePropEditor", &SSDTableMake<SSDGsmChannelRangePropEditor>},
    {"SSDCustomNPGPropEditor", &SSDTableMake<SSDCustomNPGPropEditor>},
    {"SSDCustomLink16IPGatewayPropEditor", &SSDTableMake<SSDCustomLink16IPGatewayPropEditor>},
    {"SSDIntegerRangeEditor", &SSDTableMake<SSDIntegerRangeEditor>},
    {"SSDVlanConfigPropEditor", &SSDTableMake<SSDVlanConfigPropEditor>},
};

const SSDTableLauncher *SSDTableLauncherOf(const QString &className)
{
    for (const SSDTableLauncher &launcher : kSSDTableLaunchers)
        if (className == QLatin1String(launcher.className))
            return &launcher;
    return nullptr;
}

bool SSDTableIsLauncherClass(const QString &className)
{
    return SSDTableLauncherOf(className) != nullptr;
}

// The editor of a launcher class, or null for a class of another family.
SSDAbstractCustomWidgetPropEditor *SSDTableLauncherEditor(const QString &className)
{
    const SSDTableLauncher *launcher = SSDTableLauncherOf(className);
    return launcher ? launcher->make() : nullptr;
}
const QString kSSDTableRequired = QStringLiteral("[Required]");

bool SSDTableSame(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The controls of a value cell in focus order: the widgets of its layout,
// or the child widgets of an editor that places its controls itself.
QList<QWidget *> SSDTableCellControls(QWidget *cell)
{
    QList<QWidget *> controls;
    if (QLayout *layout = cell->layout()) {
        for (int i = 0; i < layout->count(); ++i)
            controls.append(layout->itemAt(i)->widget());
        return controls;
    }
    return cell->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

// Every label of every table paints with the same background and, nearly
// always, the same text colour: one shared brush each keeps a table of
// thousands of rows from holding thousands of copies.
const QBrush &SSDTableLabelBackground()
{
    static const QBrush brush(QColor(236, 233, 216));
    return brush;
}

const QBrush &SSDTableLabelForeground(const QColor &colour)
{
    static QBrush brush(Qt::black);
    if (brush.color() != colour)
        brush = QBrush(colour);
    return brush;
}

} // namespace

SSDCustomTableWidgetPropEditor::SSDCustomTableWidgetPropEditor(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({tr("Property"), tr("Value")});
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(24);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, QColor(56, 117, 215));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);
}

SSDCustomTableWidgetPropEditor::~SSDCustomTableWidgetPropEditor()
{
    // The label items go with the table; their variables live on.
    forgetAllRows();
    delete m_variables;
    delete m_requiredValues;
}

void SSDCustomTableWidgetPropEditor::setTitle(const QString &title)
{
    m_title = title;
    if (m_titleLabel)
        m_titleLabel->setText(QStringLiteral("<center><b>%1</b></center>").arg(title.toHtmlEscaped()));
}

void SSDCustomTableWidgetPropEditor::setDomNode(const QDomNode &node)
{
    m_element = node.toElement();
    if (m_element.hasAttribute(QStringLiteral("visibilityrequires"))) {
        m_hasVisibilityRequires = true;
        m_visibilityRequires = m_element.attribute(QStringLiteral("visibilityrequires"));
    }
    m_path.clear();
    for (QDomNode n = node; !n.isNull(); n = n.parentNode())
        m_path += n.toElement().attribute(QStringLiteral("name")) + QLatin1Char('+');
}

void SSDCustomTableWidgetPropEditor::addVariable(SVariable *variable)
{
    if (!m_variables)
        m_variables = new QList<SVariable *>;
    m_variables->append(variable);
}

void SSDCustomTableWidgetPropEditor::removeVariable(SVariable *variable)
{
    const int row = rowOf(variable);
    if (row >= 0) {
        forgetRow(row);
        removeRow(row);
    }
    if (m_variables)
        m_variables->removeAll(variable);
    forgetRequired(variable);
}

void SSDCustomTableWidgetPropEditor::forgetRequired(SVariable *variable)
{
    if (!m_requiredValues)
        return;
    for (auto it = m_requiredValues->begin(); it != m_requiredValues->end();)
        it = it.value() == variable ? m_requiredValues->erase(it) : std::next(it);
}

QMap<QString, SVariable *> &SSDCustomTableWidgetPropEditor::requiredValues()
{
    if (!m_requiredValues)
        m_requiredValues = new QMap<QString, SVariable *>;
    return *m_requiredValues;
}

QString SSDCustomTableWidgetPropEditor::editorClassFor(const QString &type, bool embedded)
{
    for (int i = 0; i < kSSDTableEditorRowCount; ++i) {
        const SSDTableEditorRow &row = kSSDTableEditorRows[i];
        if (!SSDTableSame(type, row.type))
            continue;
        if (row.embeddedOnly && !embedded)
            continue;
        return SSDTableClassName(i);
    }
    return kSSDTableTextEditor;
}

bool SSDCustomTableWidgetPropEditor::isEditorClassBuilt(const QString &className)
{
    static const QStringList built{kSSDTableTextEditor,
                                   QStringLiteral("SSDArrayTagLaunchPropEditor"),
                                   QStringLiteral("SSDArrayTagPropEditor"),
                                   QStringLiteral("SSDCustomCheckBoxPropEditor"),
                                   QStringLiteral("SSDCustomComboBoxPropEditor"),
                                   QStringLiteral("SSDCustomCoordinatesPropEditor"),
                                   QStringLiteral("SSDCustomDottedDecimalPropEditor"),
                                   QStringLiteral("SSDCustomDoublePropEditor"),
                                   QStringLiteral("SSDCustomFileSelectionPropEditor"),
                                   QStringLiteral("SSDCustomFixedMultiplierPropEditor"),
                                   QStringLiteral("SSDCustomIconSelectionPropEditor"),
                                   QStringLiteral("SSDCustomIntegerPropEditor"),
                                   QStringLiteral("SSDCustomTickBoxPropEditor"),
                                   QStringLiteral("SSDCustomTimeEditPropEditor"),
                                   QStringLiteral("SSDNetworkCheckBoxPropEditor")};
    return built.contains(className) || SSDTableIsLauncherClass(className);
}

namespace {
// Whether the factory makes a text editor for an editor class: its own, or
// one standing in for a class not built yet.
bool SSDTableTakesTextEditor(const QString &className)
{
    return className == kSSDTableTextEditor || !SSDCustomTableWidgetPropEditor::isEditorClassBuilt(className);
}

} // namespace

SSDCustomTableWidgetPropEditor::RowTypeKind SSDCustomTableWidgetPropEditor::rowTypeKindOf(const QString &type)
{
    if (SSDTableSame(type, "Text"))
        return RowTypeKind::Text;
    return SSDTableSame(type, "File") ? RowTypeKind::File : RowTypeKind::Other;
}

SSDAbstractPropEditorWidgetContainer *SSDCustomTableWidgetPropEditor::container() const
{
    if (auto *holder = dynamic_cast<SSDAbstractPropEditorWidgetContainer *>(m_owner.data()))
        return holder;
    // A page used without its dialog collects the edits itself.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *page = qobject_cast<SSDPropertyDialogWidget *>(w))
            return page;
    return nullptr;
}

bool SSDCustomTableWidgetPropEditor::ownerEditsGroup() const
{
    if (auto *dialog = qobject_cast<SSDPropertyDialog *>(m_owner.data()))
        return dialog->page() && dialog->page()->groupEditor();
    return false;
}

SVariable *SSDCustomTableWidgetPropEditor::variableOfItem(QTableWidgetItem *item) const
{
    const auto it = m_itemSerial.constFind(item);
    return it == m_itemSerial.cend() ? nullptr : SPropertyDialogRegistry::instance()->findVariableById(it.value());
}

int SSDCustomTableWidgetPropEditor::rowOf(SVariable *variable) const
{
    if (!variable)
        return -1;
    QTableWidgetItem *item = m_rowIndex.value(variable->serial(), nullptr);
    return item ? item->row() : -1;
}

SSDAbstractCustomWidgetPropEditor *SSDCustomTableWidgetPropEditor::editorAt(int row) const
{
    return qobject_cast<SSDAbstractCustomWidgetPropEditor *>(cellWidget(row, 1));
}

bool SSDCustomTableWidgetPropEditor::isOnSelectedPath(SVariable *variable)
{
    const QDomNode parent = variable->element().parentNode();
    if (!parent.isElement() || parent.nodeName().compare(QLatin1String("option"), Qt::CaseInsensitive) != 0)
        return true;
    SVariable *selection = variable->arrayParent();
    if (!selection)
        return true;
    return parent.toElement().attribute(QStringLiteral("value")).compare(selection->value(), Qt::CaseInsensitive) == 0;
}

void SSDCustomTableWidgetPropEditor::forgetRow(int row)
{
    QTableWidgetItem *label = item(row, 0);
    const auto it = m_itemSerial.constFind(label);
    if (!label || it == m_itemSerial.cend())
        return;
    const int serial = it.value();
    if (SVariable *variable = SPropertyDialogRegistry::instance()->findVariableById(serial))
        if (variable->labelItem() == label)
            variable->setLabelItem(nullptr);
    m_itemSerial.remove(label);
    if (m_rowIndex.value(serial) == label)
        m_rowIndex.remove(serial);
}

void SSDCustomTableWidgetPropEditor::forgetAllRows()
{
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    for (auto it = m_itemSerial.cbegin(); it != m_itemSerial.cend(); ++it)
        if (SVariable *variable = registry->findVariableById(it.value()))
            if (variable->labelItem() == it.key())
                variable->setLabelItem(nullptr);
    // Emptied but not freed: the next rebuild fills them again.
    m_itemSerial.removeIf([](const auto &) { return true; });
    m_rowIndex.removeIf([](const auto &) { return true; });
}

void SSDCustomTableWidgetPropEditor::updateMinimumHeight()
{
    setMinimumHeight(rowCount() > 0 ? rowHeight(0) * (rowCount() + 1) : 0);
}

void SSDCustomTableWidgetPropEditor::beginRowInsertion()
{
    ++m_insertionDepth;
}

void SSDCustomTableWidgetPropEditor::endRowInsertion()
{
    if (m_insertionDepth > 0)
        --m_insertionDepth;
    if (m_insertionDepth > 0 || m_rebuilding)
        return;
    doItemsLayout();
    setColumnWidth(0, width() / 2);
    updateMinimumHeight();
}

void SSDCustomTableWidgetPropEditor::createEditor(SVariable *variable, int row)
{
    if (!variable || row < 0 || row >= rowCount())
        return;
    const QString type = variable->typeAttribute();
    fillRow(variable, row, editorClassFor(type, variable->isEmbeddedArray()), rowTypeKindOf(type), nullptr,
            nullptr);
}

void SSDCustomTableWidgetPropEditor::fillRow(SVariable *variable, int row, const QString &className, RowTypeKind typeKind,
                                             QTableWidgetItem *reusedLabel, SSDCustomTextPropEditor *reused)
{
    if (!m_rebuilding && m_insertionDepth == 0)
        doItemsLayout();
    const bool textEditorRow = SSDTableTakesTextEditor(className);

    QString text;
    for (SVariable *p = variable->arrayParent(); p && p != variable; p = p->arrayParent()) {
        text += QStringLiteral("     ");
        if (text.size() > 5 * 64)
            break; // a parent chain that loops back
    }
    text += variable->text();
    // The text editor never puts a "[-] " or "[+] " marker on its label, so
    // its row's label is final before the editor is made: the table is told
    // of one label text instead of two.
    const bool marked = text.contains(QLatin1String("[-] ")) || text.contains(QLatin1String("[+] "));
    if (textEditorRow && !marked)
        text.prepend(QStringLiteral("     "));
    const QString help = variable->helpAttribute();
    // A new item is filled before it joins the table, where each change
    // would be announced to the view; on a kept one each setter tells the
    // table only of a value that differs, so a row that shows the same
    // parameter again costs nothing here.
    QTableWidgetItem *label = reusedLabel ? reusedLabel : new QTableWidgetItem;
    label->setText(text);
    label->setBackground(SSDTableLabelBackground());
    label->setForeground(SSDTableLabelForeground(variable->colour()));
    // Unlike the other setters, setting the flags tells the table even when
    // they stay as they are.
    constexpr Qt::ItemFlags labelFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (label->flags() != labelFlags)
        label->setFlags(labelFlags);
    // Most parameters have no help text: a new item then carries no
    // tooltip entry at all.
    if (!help.isEmpty() || reusedLabel)
        label->setData(Qt::ToolTipRole, help.isEmpty() ? QVariant() : QVariant(help));
    variable->setLabelItem(label);
    if (label != reusedLabel)
        setItem(row, 0, label);
    if (QTableWidgetItem *previous = m_rowIndex.value(variable->serial(), nullptr))
        m_itemSerial.remove(previous);
    m_rowIndex.insert(variable->serial(), label);
    m_itemSerial.insert(label, variable->serial());

    const bool textRow = typeKind == RowTypeKind::Text;
    const bool fileRow = typeKind == RowTypeKind::File;

    // Until every editor class exists the text editor stands in, and says
    // for which, so that each new editor replaces exactly one row here.
    SSDCustomTextPropEditor *textEditor = nullptr;
    SSDCustomComboBoxPropEditor *selection = nullptr;
    SSDAbstractCustomWidgetPropEditor *editor = nullptr;
    SSDArrayTagLaunchPropEditor *arrayLauncher = nullptr;
    SSDArrayTagPropEditor *inlineArray = nullptr;
    SSDCustomFixedMultiplierPropEditor *multiplierEditor = nullptr;
    if (className == QLatin1String("SSDCustomIntegerPropEditor")) {
        editor = new SSDCustomIntegerPropEditor;
    } else if (className == QLatin1String("SSDCustomFileSelectionPropEditor")) {
        auto *fileEditor = new SSDCustomFileSelectionPropEditor;
        fileEditor->setTable(this);
        editor = fileEditor;
    } else if (className == QLatin1String("SSDCustomIconSelectionPropEditor")) {
        editor = new SSDCustomIconSelectionPropEditor;
    } else if (className == QLatin1String("SSDArrayTagLaunchPropEditor")) {
        editor = arrayLauncher = new SSDArrayTagLaunchPropEditor(this);
    } else if (className == QLatin1String("SSDArrayTagPropEditor")) {
        editor = inlineArray = new SSDArrayTagPropEditor(this);
    } else if (className == QLatin1String("SSDCustomComboBoxPropEditor")) {
        selection = new SSDCustomComboBoxPropEditor;
        selection->slotSetActualText(text);
        selection->setTable(this);
        editor = selection;
    } else if (className == QLatin1String("SSDCustomTimeEditPropEditor")) {
        editor = new SSDCustomTimeEditPropEditor;
    } else if (className == QLatin1String("SSDCustomCheckBoxPropEditor")) {
        editor = new SSDCustomCheckBoxPropEditor;
    } else if (className == QLatin1String("SSDCustomCoordinatesPropEditor")) {
        editor = new SSDCustomCoordinatesPropEditor;
    } else if (className == QLatin1String("SSDCustomFixedMultiplierPropEditor")) {
        editor = multiplierEditor = new SSDCustomFixedMultiplierPropEditor;
    } else if (className == QLatin1String("SSDCustomDottedDecimalPropEditor")) {
        editor = new SSDCustomDottedDecimalPropEditor(nullptr);
    } else if (className == QLatin1String("SSDCustomDoublePropEditor")) {
        editor = new SSDCustomDoublePropEditor;
    } else if (className == QLatin1String("SSDCustomTickBoxPropEditor")) {
        editor = new SSDCustomTickBoxPropEditor;
    } else if (className == QLatin1String("SSDNetworkCheckBoxPropEditor")) {
        editor = new SSDNetworkCheckBoxPropEditor;
    } else if (SSDAbstractCustomWidgetPropEditor *launcher = SSDTableLauncherEditor(className)) {
        editor = launcher;
    } else {
        textEditor = reused ? reused : new SSDCustomTextPropEditor;
        editor = textEditor;
        if (!isEditorClassBuilt(className))
            editor->setStandsInFor(className);
        if (textRow)
            textEditor->setTable(this);
    }
    if (inlineArray) {
        // The element rows go below the array's row, so the editor is in
        // its row before its value makes them.
        inlineArray->slotSetActualText(text);
        inlineArray->setTable(this);
        inlineArray->setDescriptionNode(variable->element());
        setCellWidget(row, 1, inlineArray);
        m_rowsPlaced = false;
        variable->setEditor(inlineArray);
    }
    editor->setContainer(container());
    editor->setVariable(variable);
    if (arrayLauncher)
        arrayLauncher->setArrayElement(variable->element());
    variable->setEditor(editor);
    // The unit box is filled from the variable's unit attributes before the
    // value picks its unit.
    if (multiplierEditor)
        multiplierEditor->setUnit(variable->attribute(QStringLiteral("unit")));
    // Filled before it joins the table: showing or hiding its default
    // button then asks nothing of the layout of an editor already shown.
    editor->setValue(variable->value());
    if (editor != reused && !inlineArray) {
        setCellWidget(row, 1, editor);
        m_rowsPlaced = false;
    }
    if (selection)
        connect(this, &QTableWidget::itemClicked, selection,
                qOverload<QTableWidgetItem *>(&SSDCustomComboBoxPropEditor::slotExpandButtonClicked));
    if (inlineArray)
        connect(this, &QTableWidget::itemClicked, inlineArray,
                qOverload<QTableWidgetItem *>(&SSDArrayTagPropEditor::slotExpandButtonClicked));

    if (textRow || fileRow) {
        if (variable->defaultAttribute().compare(kSSDTableRequired, Qt::CaseInsensitive) == 0) {
            const QString trimmed = variable->value().trimmed();
            if (trimmed == kSSDTableRequired || trimmed.isEmpty())
                requiredValues().insert(label->text().trimmed(), variable);
        }
    }
    if (textEditor && textRow && SSDTableSame(variable->attribute(QStringLiteral("spacesAllowed")), "false"))
        textEditor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\s]+"))));

    // The inline array writes its own label, a marker or the blanks, once
    // its value is a count; until then it is labelled as the others are.
    if (!textEditorRow && (!inlineArray || label->text() == text) && !label->text().contains(QLatin1String("[-] "))
        && !label->text().contains(QLatin1String("[+] ")))
        label->setText(QStringLiteral("     ") + label->text());

    if (ownerEditsGroup() && variable->isUnique())
        editor->setEnabled(false);
    if (variable->hasDisable() && variable->isDisabled()) {
        if (arrayLauncher)
            arrayLauncher->setEditingEnabled(false);
        else
            editor->setEnabled(false);
    }

    if (!m_rebuilding && m_insertionDepth == 0) {
        setColumnWidth(0, width() / 2);
        updateMinimumHeight();
    }

    SAbstractComponent *component = variable->component();
    if (component && component->type() == SComponentKind::Interface
        && SSDTableSame(variable->attribute(QStringLiteral("interfaceindex")), "true")
        && SSDTableSame(variable->key(), "UNNUMBERED")) {
        auto *interface = qobject_cast<SInterface *>(component);
        if ((interface && interface->isFirstInterface()) || ownerEditsGroup()) {
            hideRow(row);
            m_rowsPlaced = false;
        }
    }
}

void SSDCustomTableWidgetPropEditor::rebuild()
{
    forgetAllRows();
    // Every row is made again below and its required check run anew; a
    // row left over from the previous binding would otherwise ask for a
    // value the element now bound already has.
    if (m_requiredValues)
        m_requiredValues->clear();
    // The working lists keep their room from one rebuild to the next: a
    // large block asked of the allocator makes it first merge every small
    // block freed since the last such request, and a rebuild of thousands
    // of rows frees many. Taken out of the members while in use, so that a
    // rebuild started from within this one works on lists of its own.
    QList<SVariable *> shown;
    QList<QString> classes;
    QList<RowTypeKind> kinds;
    QList<SSDCustomTextPropEditor *> reused;
    shown.swap(m_shownRows);
    classes.swap(m_rowClasses);
    kinds.swap(m_rowKinds);
    reused.swap(m_keptEditors);
    // Each shown parameter with its editor class, worked out once here while
    // the parameter's description is at hand.
    if (m_variables) {
        const QList<SVariable *> &variables = *m_variables;
        shown.reserve(variables.size());
        classes.reserve(variables.size());
        kinds.reserve(variables.size());
        // The parameters of one option come one after the other and share
        // its verdict: only the first of them reads the option's value.
        QDomNode lastOption;
        const SVariable *lastSelection = nullptr;
        bool lastOnPath = true;
        for (qsizetype i = 0; i < variables.size(); ++i) {
            SVariable *variable = variables.at(i);
            SVariable *parent = variable->arrayParent();
            if (parent && parent->isEmbeddedArray())
                continue;
            bool onPath = true;
            if (parent) {
                const QDomNode option = variable->element().parentNode();
                if (option.isNull() || option != lastOption || parent != lastSelection) {
                    lastOption = option;
                    lastSelection = parent;
                    lastOnPath = isOnSelectedPath(variable);
                }
                onPath = lastOnPath;
            }
            // A parameter whose "invisible" list names this element's kind
            // gets no row. Only the list: a visibility condition costs a
            // script run per row, far too much for every rebuild.
            if (!onPath || !variable->checkRequires() || variable->isListedInvisible())
                continue;
            shown.append(variable);
            // The type is read once, here: by the time its row is filled a
            // large table has long pushed it out of the caches.
            const QString type = variable->typeAttribute();
            classes.append(editorClassFor(type, variable->isEmbeddedArray()));
            kinds.append(rowTypeKindOf(type));
        }
    }

    // The rows that stay keep their label items and, where the new parameter
    // takes a text editor, their text editors, each made afresh in place: a
    // table of thousands of rows otherwise frees thousands of widgets and
    // allocates as many again, and the allocator's merging of the freed
    // blocks grows faster than the rows do. Every other editor goes, as do
    // the rows past the new count, before any row is filled.
    const int oldRows = rowCount();
    const int keptRows = qMin(oldRows, int(shown.size()));
    reused.resize(shown.size(), nullptr);
    bool layoutChanged = oldRows != shown.size();
    for (int row = 0; row < oldRows; ++row) {
        QWidget *editor = cellWidget(row, 1);
        if (!editor)
            continue;
        if (row < keptRows && editor->metaObject() == &SSDCustomTextPropEditor::staticMetaObject
            && SSDTableTakesTextEditor(classes.at(row))) {
            // A kept editor lets go of its parameter before any row is
            // filled, as a deleted one would: whatever a row's filling sets
            // off on the page finds no parameter still showing in an editor
            // about to be reused. The rest of its reset waits for its row.
            auto *kept = static_cast<SSDCustomTextPropEditor *>(editor);
            kept->releaseRow();
            reused[row] = kept;
            continue;
        }
        removeCellWidget(row, 1);
        delete editor;
        layoutChanged = true;
    }
    // As a table emptied and filled again: nothing selected, no current
    // cell, every row shown.
    if (selectionModel())
        selectionModel()->clear();
    for (int row = 0; row < keptRows; ++row)
        if (isRowHidden(row)) {
            showRow(row);
            layoutChanged = true;
        }
    // Rows one at a time make every insertion and layout pass walk the rows
    // already there; all rows at once keep a rebuild linear in their number.
    setRowCount(int(shown.size()));
    // Grown one insertion at a time, each index would be rehashed into ever
    // larger blocks; emptied by forgetAllRows, they still have the room the
    // last rebuild gave them.
    m_rowIndex.reserve(shown.size());
    m_itemSerial.reserve(shown.size());
    m_rebuilding = true;
    m_rowsPlaced = !layoutChanged;
    // A kept editor finishes its reset just before its row is filled. A
    // selection puts the rows of its chosen option right below its own: the
    // rows still to be filled move down with their items and editors, so
    // each is found past the rows inserted so far.
    int inserted = 0;
    for (int row = 0; row < shown.size(); ++row) {
        SSDCustomTextPropEditor *kept = reused.at(row);
        if (kept)
            kept->prepareForRow();
        const int at = row + inserted;
        const int before = rowCount();
        fillRow(shown.at(row), at, classes.at(row), kinds.at(row), row < keptRows ? item(at, 0) : nullptr, kept);
        if (rowCount() != before) {
            inserted += rowCount() - before;
            m_rowsPlaced = false;
        }
    }
    m_rebuilding = false;
    // The same rows with the same editors at the same heights: every editor
    // already sits where a layout pass would put it, and the pass would visit
    // each one (in no useful order) for nothing. A pass the view itself still
    // has pending is run all the same.
    if (m_rowsPlaced)
        executeDelayedItemsLayout();
    else
        doItemsLayout();
    setColumnWidth(0, width() / 2);
    updateMinimumHeight();
    // Emptied, not freed: clearing an unshared list keeps its room.
    shown.clear();
    classes.clear();
    kinds.clear();
    reused.clear();
    m_shownRows.swap(shown);
    m_rowClasses.swap(classes);
    m_rowKinds.swap(kinds);
    m_keptEditors.swap(reused);
}

void SSDCustomTableWidgetPropEditor::removeOptionRows(SVariableOption *option)
{
    if (!option || !option->dependents)
        return;
    const QList<SVariable *> children = *option->dependents;
    for (SVariable *child : children) {
        if (const QList<SVariableOption *> *options = child->options())
            for (SVariableOption *inner : *options)
                removeOptionRows(inner);
        if (child->arrayElements())
            removeArrayElementRows(child);
        const int row = rowOf(child);
        if (row < 0)
            continue;
        QWidget *editor = cellWidget(row, 1);
        forgetRow(row);
        removeRow(row);
        delete editor;
        // A parameter no longer shown cannot be asked for.
        forgetRequired(child);
    }
    updateMinimumHeight();
}

void SSDCustomTableWidgetPropEditor::removeArrayElementRows(SVariable *arrayVariable)
{
    if (!arrayVariable || !arrayVariable->arrayElements())
        return;
    const QList<SVariable *> elements = *arrayVariable->arrayElements();
    // The rows nested under an element go first, each as before; the
    // elements' own rows are then taken out run by run. Every removal
    // visits each cell widget's index the view keeps, so thousands of
    // rows removed one at a time cost thousands of such walks.
    QList<int> rows;
    rows.reserve(elements.size());
    for (SVariable *element : elements) {
        if (const QList<SVariableOption *> *options = element->options())
            for (SVariableOption *option : *options)
                removeOptionRows(option);
        // An element that is an array itself has its rows right below.
        if (element->arrayElements() && element != arrayVariable)
            removeArrayElementRows(element);
    }
    for (SVariable *element : elements) {
        const int row = rowOf(element);
        if (row < 0)
            continue;
        if (QWidget *editor = cellWidget(row, 1))
            editor->deleteLater();
        forgetRow(row);
        forgetRequired(element);
        rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    for (qsizetype end = rows.size(); end > 0;) {
        qsizetype begin = end - 1;
        while (begin > 0 && rows.at(begin - 1) == rows.at(begin) - 1)
            --begin;
        model()->removeRows(rows.at(begin), int(end - begin));
        for (qsizetype i = begin; i < end; ++i)
            emit signalIncreementProgressBar(true);
        end = begin;
    }
    updateMinimumHeight();
}

int SSDCustomTableWidgetPropEditor::countDescendantRows(SVariable *variable)
{
    int count = 0;
    for (int row = 0; row < rowCount(); ++row) {
        SVariable *rowVariable = variableOfItem(item(row, 0));
        if (rowVariable && rowVariable->hasAncestor(variable) && isOnSelectedPath(rowVariable)
            && rowVariable->checkRequires())
            ++count;
    }
    return count;
}

void SSDCustomTableWidgetPropEditor::selectedVariables(QList<SVariable *> &out)
{
    QList<QTableWidgetItem *> items = selectedItems();
    std::stable_sort(items.begin(), items.end(),
                     [](QTableWidgetItem *a, QTableWidgetItem *b) { return a->row() < b->row(); });
    for (QTableWidgetItem *selected : std::as_const(items)) {
        if (selected->column() != 0)
            continue;
        if (SVariable *variable = variableOfItem(selected))
            out.append(variable);
    }
}

void SSDCustomTableWidgetPropEditor::resizeEvent(QResizeEvent *event)
{
    setColumnWidth(0, width() / 2);
    QTableWidget::resizeEvent(event);
}

void SSDCustomTableWidgetPropEditor::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Tab && key != Qt::Key_Up && key != Qt::Key_Down)
        return;
    const int rows = rowCount();
    for (int r = 0; r < rows; ++r) {
        QWidget *cell = cellWidget(r, 1);
        if (!cell)
            continue;
        const QList<QWidget *> controls = SSDTableCellControls(cell);
        int focused = -1;
        for (int i = 0; i < controls.size(); ++i) {
            QWidget *w = controls.at(i);
            if (w && w->hasFocus()) {
                focused = i;
                break;
            }
        }
        if (focused < 0)
            continue;
        int target = r;
        if (key == Qt::Key_Up)
            target = r == 0 ? 0 : r - 1;
        else if (key == Qt::Key_Down)
            target = r == rows - 1 ? r : r + 1;
        else
            target = r == rows - 1 ? 0 : r + 1;
        if (key == Qt::Key_Tab) {
            const int last = int(controls.size()) - 1;
            QWidget *lastWidget = controls.at(last);
            const bool atEnd = focused == last || (focused == last - 1 && lastWidget && lastWidget->isHidden());
            if (!atEnd) {
                if (auto *editor = qobject_cast<SSDAbstractCustomWidgetPropEditor *>(cell))
                    editor->setEditorFocus();
                return;
            }
        }
        SSDAbstractCustomWidgetPropEditor *targetEditor = editorAt(target);
        if (targetEditor) {
            targetEditor->setEditorFocus();
            for (QWidget *w = parentWidget(); w; w = w->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(w)) {
                    area->ensureWidgetVisible(targetEditor, 50, 50);
                    break;
                }
        }
        return;
    }
}

void SSDCustomTableWidgetPropEditor::contextMenuEvent(QContextMenuEvent *event)
{
    if (!BorvaleManagerApp::isHelpDatabasePresent())
        return;
    QMenu menu;
    QAction *help = menu.addAction(tr("Help"));
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    help->setEnabled(ranges.size() == 1 && ranges.first().rowCount() == 1);
    connect(help, &QAction::triggered, this, &SSDCustomTableWidgetPropEditor::slotLaunchHelp);
    menu.exec(event->globalPos());
}

void SSDCustomTableWidgetPropEditor::slotLaunchHelp()
{
    SVariable *variable = variableOfItem(item(currentRow(), 0));
    if (!variable)
        return;
    QString keyword = variable->key();
    if (variable->hasAttribute(QStringLiteral("help_ref")))
        keyword = variable->attribute(QStringLiteral("help_ref"));
    else if (keyword.contains(QLatin1String("Dummy"), Qt::CaseInsensitive))
        keyword = QLatin1Char('"') + variable->attribute(QStringLiteral("name")) + QLatin1Char('"');
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->slotShowAdvancedHelp(keyword, m_owner.data());
}
