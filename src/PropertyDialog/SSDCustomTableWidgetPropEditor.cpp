/*
 * Shows variables as read-only rows of label and value. Adding or removing a variable changes only
 * the list; the rows follow when refresh is called. The variable list and the map of required rows
 * are created on first use, so code here tests them for null.
 */
#include "PropertyDialog/SSDCustomTableWidgetPropEditor.h"

#include "PropertyDialog/SVariable.h"

#include <QHeaderView>
#include <QLabel>

SSDCustomTableWidgetPropEditor::SSDCustomTableWidgetPropEditor(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({tr("Property"), tr("Value")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
}

SSDCustomTableWidgetPropEditor::~SSDCustomTableWidgetPropEditor()
{
    // Only the containers are deleted, not the variables they point to.
    delete m_variables;
    delete m_requiredRows;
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
    // The document node has no name and adds a bare "+": an element "b" inside the document
    // element "a" gives "b+a++".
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
    if (m_variables)
        m_variables->removeAll(variable);
    if (m_requiredRows) {
        // erase returns the following iterator, so the walk goes on past a removed entry and also
        // finds the variable under further labels.
        for (auto it = m_requiredRows->begin(); it != m_requiredRows->end();)
            it = it.value() == variable ? m_requiredRows->erase(it) : std::next(it);
    }
}

QMap<QString, SVariable *> &SSDCustomTableWidgetPropEditor::requiredRows()
{
    if (!m_requiredRows)
        m_requiredRows = new QMap<QString, SVariable *>;
    return *m_requiredRows;
}

void SSDCustomTableWidgetPropEditor::refresh()
{
    const int rows = m_variables ? int(m_variables->size()) : 0;
    // Also drops surplus rows when the list has become shorter.
    setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const SVariable *variable = m_variables->at(row);
        auto *label = new QTableWidgetItem(variable->name());
        // Both cells lose the editable flag, so the text cannot be changed in the cell itself.
        label->setFlags(label->flags() & ~Qt::ItemIsEditable);
        label->setForeground(variable->colour());
        // The table takes ownership of the new item and deletes the one it replaces, so repeated
        // refreshes do not pile up items.
        setItem(row, 0, label);
        auto *value = new QTableWidgetItem(variable->value());
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        setItem(row, 1, value);
    }
}
