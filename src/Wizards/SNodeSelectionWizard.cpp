#include "Wizards/SNodeSelectionWizard.h"

#include "ConfigFileParser/AddressStrings.h"
#include "PropertyDialog/Rules/SNodeAddressListValidation.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// What a node-list value names: single ids, "thru" ranges, and the
// addresses and host names in text order.
struct NodeSelectionValue
{
    std::vector<qint64> ids;
    std::vector<std::pair<qint64, qint64>> spans;
    QStringList others;
};

// Read as the writer's list check reads it (commas and blanks, "thru"
// joining the ids around it), but ranges stay ranges: the rows are matched
// against them, so "1 thru 2147483647" costs no more than "1".
NodeSelectionValue nodeSelectionRead(const QString &text)
{
    NodeSelectionValue value;
    QSet<QString> seen;
    qint64 previous = -1;
    bool pending = false;
    for (const QStringView token : nodeAddressListTokens(text)) {
        qint64 id = 0;
        if (nodeAddressListId(token, id)) {
            if (pending && previous > 0) {
                if (previous < id)
                    value.spans.emplace_back(previous, id);
                pending = false;
            }
            value.ids.push_back(id);
            previous = id;
            continue;
        }
        if (token.compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0) {
            pending = true;
            continue;
        }
        const QByteArray latin = token.toLatin1();
        const bool kept = IO_HasLetterAndNoColon(latin.constData())
                          || AddressMap_GetAddressStringType(latin.constData()) != 0;
        if (kept) {
            const QString other = token.toString();
            if (!seen.contains(other)) {
                seen.insert(other);
                value.others.append(other);
            }
        }
    }
    return value;
}

// Whether some range holds an id. Overlapping ranges are merged first, so
// the last range starting at or before an id is the only one to ask.
class NodeSelectionRanges
{
public:
    explicit NodeSelectionRanges(std::vector<std::pair<qint64, qint64>> ranges)
    {
        std::sort(ranges.begin(), ranges.end());
        for (const auto &range : ranges) {
            if (!m_starts.empty() && range.first <= m_ends.back() + 1) {
                m_ends.back() = std::max(m_ends.back(), range.second);
                continue;
            }
            m_starts.push_back(range.first);
            m_ends.push_back(range.second);
        }
    }

    bool contains(qint64 id) const
    {
        const auto after = std::upper_bound(m_starts.cbegin(), m_starts.cend(), id);
        if (after == m_starts.cbegin())
            return false;
        return id <= m_ends[std::size_t(after - m_starts.cbegin() - 1)];
    }

private:
    std::vector<qint64> m_starts;
    std::vector<qint64> m_ends;
};

// Which rows the value ticks. Device ids mostly run from 1 to about the
// device count, so the single ids go into a table indexed by id; ids spread
// much wider are looked up in a sorted list instead. Either way a value
// costs one pass over it and one over the rows.
std::vector<char> nodeSelectionTicks(const NodeSelectionValue &value, const QList<int> &rowIds)
{
    const NodeSelectionRanges spans(value.spans);
    qint64 highest = 0;
    for (int id : rowIds)
        highest = std::max<qint64>(highest, id);
    std::vector<char> ticks(std::size_t(rowIds.size()), 0);
    if (highest <= 4 * qint64(rowIds.size()) + 64) {
        std::vector<char> named(std::size_t(highest) + 1, 0);
        for (qint64 id : value.ids)
            if (id <= highest)
                named[std::size_t(id)] = 1;
        for (qsizetype row = 0; row < rowIds.size(); ++row) {
            const int id = rowIds.at(row);
            ticks[std::size_t(row)] = id > 0 && (named[std::size_t(id)] || spans.contains(id));
        }
        return ticks;
    }
    std::vector<qint64> ids = value.ids;
    std::sort(ids.begin(), ids.end());
    for (qsizetype row = 0; row < rowIds.size(); ++row) {
        const int id = rowIds.at(row);
        ticks[std::size_t(row)] = std::binary_search(ids.cbegin(), ids.cend(), qint64(id)) || spans.contains(id);
    }
    return ticks;
}

QTableWidgetItem *nodeSelectionBox()
{
    auto *box = new QTableWidgetItem;
    box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    box->setCheckState(Qt::Unchecked);
    return box;
}

} // namespace

SNodeSelectionWizard::SNodeSelectionWizard(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(applyButton(), &QPushButton::clicked, this, &SNodeSelectionWizard::slotOnApplyClicked);
    connect(okButton(), &QPushButton::clicked, this, &SNodeSelectionWizard::slotOnOkClicked);
    connect(cancelButton(), &QPushButton::clicked, this, &SNodeSelectionWizard::slotOnCancelClicked);
    fillTable();
    tableWidget->setColumnWidth(0, tableWidget->width() / 2);
    // Connected after filling: placing the rows is no change of the user's.
    connect(tableWidget, &QTableWidget::itemChanged, this, &SNodeSelectionWizard::slotOnItemChanged);
}

SNodeSelectionWizard::~SNodeSelectionWizard() = default;

void SNodeSelectionWizard::fillTable()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        return;
    const QList<SAbstractComponent *> devices = scenario->componentsOfType(SComponentKind::Device);
    // Check states on items rather than a check box widget per row: the same
    // behaviour, without a widget for each of thousands of devices.
    tableWidget->setRowCount(int(devices.size()));
    m_rowIds.reserve(devices.size());
    // The view hears of the new rows once, after the last, rather than once
    // an item.
    QAbstractItemModel *model = tableWidget->model();
    const QSignalBlocker modelBlocker(model);
    for (int row = 0; row < devices.size(); ++row) {
        m_rowIds.append(devices.at(row)->id());
        // The id as a number: shown as its text, with no text kept per row.
        auto *item = new QTableWidgetItem;
        item->setData(Qt::DisplayRole, m_rowIds.last());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tableWidget->setItem(row, 0, item);
        tableWidget->setItem(row, 1, nodeSelectionBox());
    }
    if (!devices.isEmpty())
        emit model->dataChanged(model->index(0, 0), model->index(int(devices.size()) - 1, 1));
}

void SNodeSelectionWizard::loadSelection(const QString &text)
{
    const NodeSelectionValue value = nodeSelectionRead(text);
    const std::vector<char> ticks = nodeSelectionTicks(value, m_rowIds);
    const int rows = tableWidget->rowCount();
    {
        // Ticking what the value names is no edit: Apply stays off. The
        // model is quiet while the rows are ticked and tells the view once
        // after, rather than once a row.
        const QSignalBlocker tableBlocker(tableWidget);
        const QSignalBlocker modelBlocker(tableWidget->model());
        for (int row = 0; row < rows; ++row) {
            if (std::size_t(row) >= ticks.size() || !ticks[std::size_t(row)])
                continue;
            QTableWidgetItem *box = tableWidget->item(row, 1);
            if (!box) {
                box = nodeSelectionBox();
                tableWidget->setItem(row, 1, box);
            }
            box->setCheckState(Qt::Checked);
        }
    }
    if (rows > 0) {
        QAbstractItemModel *model = tableWidget->model();
        emit model->dataChanged(model->index(0, 1), model->index(rows - 1, 1), {Qt::CheckStateRole});
    }
    m_kept = value.others;
    if (m_loaded) {
        takeResult();
    } else {
        // A fresh table holds no tick but these: the rows just ticked are
        // the ticked list, with no walk over the items.
        m_ticked.clear();
        for (int row = 0; row < rows && std::size_t(row) < ticks.size(); ++row)
            if (ticks[std::size_t(row)] && tableWidget->item(row, 0))
                m_ticked.append(QString::number(m_rowIds.at(row)));
        m_result = (m_ticked + m_kept).join(QLatin1Char(' '));
    }
    m_loaded = true;
    applyButton()->setEnabled(false);
}

int SNodeSelectionWizard::selectNodes(const QString &text)
{
    loadSelection(text);
    return exec();
}

void SNodeSelectionWizard::rebuildTicked()
{
    m_ticked.clear();
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        QTableWidgetItem *box = tableWidget->item(row, 1);
        if (box && box->checkState() == Qt::Checked && tableWidget->item(row, 0))
            m_ticked.append(tableWidget->item(row, 0)->text());
    }
}

void SNodeSelectionWizard::takeResult()
{
    rebuildTicked();
    m_result = (m_ticked + m_kept).join(QLatin1Char(' '));
}

void SNodeSelectionWizard::slotOnItemChanged(QTableWidgetItem *item)
{
    if (item && item->column() == 1)
        slotOnStateChanged(item->checkState());
}

void SNodeSelectionWizard::slotOnStateChanged(int)
{
    // The ticked list is rebuilt when it is asked for (Apply, OK): a tick
    // costs no walk over every row.
    slotEnableApplyButton();
}

void SNodeSelectionWizard::slotEnableApplyButton()
{
    applyButton()->setEnabled(true);
}

void SNodeSelectionWizard::slotOnApplyClicked()
{
    takeResult();
    applyButton()->setEnabled(false);
    m_applied = true;
}

void SNodeSelectionWizard::slotOnOkClicked()
{
    takeResult();
    done(QDialog::Accepted);
}

void SNodeSelectionWizard::slotOnCancelClicked()
{
    if (m_applied) {
        m_applied = false;
        done(QDialog::Accepted);
        return;
    }
    done(QDialog::Rejected);
}
