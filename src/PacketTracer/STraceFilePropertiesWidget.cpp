/*
 * Shows what is known of one trace file in three group boxes: file facts, meta data and a table of
 * protocol ids with their names. The constructor creates the widgets once, languageChange() gives
 * them their texts and buildLayout() arranges the boxes side by side or stacked. resizeEvent()
 * rebuilds that layout when the pane turns from wide to tall or back. setFileData() refills the
 * pane for a file, and a request left by slotAbortFileLoad() makes it drop the table rows.
 */
#include "PacketTracer/STraceFilePropertiesWidget.h"

#include "PacketTracer/Readers/STraceFileData.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTableWidget>

namespace {

// The order is fixed by m_labels: entries 0 to 3 belong to the file information box, 4 to 7 to the
// meta data box. They stay untranslated here so that languageChange() can pass them through tr()
// again.
const char *const kLabels[8] = {"File Name", "File Path", "File Size", "Record Count",
                                "Version", "Scenario", "Comments", "Last Modified"};

// Writes four pointers into each array, so both need room for four. The labels stay empty until
// languageChange() runs.
QGroupBox *fieldGroup(QWidget *parent, QLabel **labels, QLineEdit **edits)
{
    auto *group = new QGroupBox(parent);
    auto *box = new QVBoxLayout(group);
    box->setAlignment(Qt::AlignTop);
    auto *grid = new QGridLayout;
    box->addLayout(grid);
    for (int row = 0; row < 4; ++row) {
        labels[row] = new QLabel(group);
        edits[row] = new QLineEdit(group);
        edits[row]->setReadOnly(true);
        grid->addWidget(labels[row], row, 0);
        grid->addWidget(edits[row], row, 1);
    }
    return group;
}

} // namespace

STraceFilePropertiesWidget::STraceFilePropertiesWidget(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , mainLayout(nullptr)
{
    if (!name)
        setAccessibleName(QStringLiteral("STraceFilePropertiesWidget"));
    QLineEdit *first[4];
    QLineEdit *second[4];
    fileInformation = fieldGroup(this, m_labels, first);
    // The offset puts these labels in m_labels[4] to m_labels[7], matching the second half of
    // kLabels.
    metaData = fieldGroup(this, m_labels + 4, second);
    fileNameEdit = first[0];
    filePathEdit = first[1];
    fileSizeEdit = first[2];
    recordCountEdit = first[3];
    versionEdit = second[0];
    scenarioEdit = second[1];
    commentsEdit = second[2];
    lastModifiedEdit = second[3];

    protocolMap = new QGroupBox(this);
    auto *tableBox = new QVBoxLayout(protocolMap);
    tableBox->setAlignment(Qt::AlignTop);
    protocolTable = new QTableWidget(protocolMap);
    protocolTable->setColumnCount(2);
    protocolTable->setShowGrid(false);
    protocolTable->verticalHeader()->hide();
    protocolTable->setColumnWidth(0, 190);
    protocolTable->setColumnWidth(1, 190);
    protocolTable->horizontalHeader()->setStretchLastSection(true);
    protocolTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableBox->addWidget(protocolTable);

    // Needs every group, label and table to exist already, so it comes after their creation.
    languageChange();
    buildLayout(false);
    // The layout is built first so that minimumSizeHint() takes it into account. The starting size
    // is wider than tall, which fits the side by side layout.
    resize(QSize(769, 230).expandedTo(minimumSizeHint()));
}

void STraceFilePropertiesWidget::languageChange()
{
    fileInformation->setTitle(tr("File Information"));
    metaData->setTitle(tr("Trace File Meta Data"));
    protocolMap->setTitle(tr("Protocol ID Map"));
    for (int i = 0; i < 8; ++i)
        m_labels[i]->setText(tr(kLabels[i]));
    protocolTable->setHorizontalHeaderLabels({tr("ID"), tr("Protocol Name")});
}

void STraceFilePropertiesWidget::buildLayout(bool stacked)
{
    // A widget keeps its existing layout, so the old one must go before a new one is installed.
    // The group boxes survive because they are children of this widget, not of the layout. On the
    // first call the pointer is null and nothing is deleted.
    delete mainLayout;
    mainLayout = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(6);
    // Side by side, the three boxes share the width equally. Stacked, the first two get no stretch
    // and the protocol table takes the spare height.
    mainLayout->addWidget(fileInformation, stacked ? 0 : 1);
    mainLayout->addWidget(metaData, stacked ? 0 : 1);
    mainLayout->addWidget(protocolMap, 1);
}

bool STraceFilePropertiesWidget::isStacked() const
{
    // The layout's own direction is the only record of the arrangement, so no separate flag can
    // get out of step with it.
    return mainLayout && mainLayout->direction() == QBoxLayout::TopToBottom;
}

void STraceFilePropertiesWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A square pane counts as wide. Going from 400 by 600 to 450 by 600 keeps the stacked layout;
    // only a change of shape rebuilds it.
    const bool tall = event->size().height() > event->size().width();
    // The parent's size is left alone so the pane stays usable both ways.
    if (tall != isStacked())
        buildLayout(tall);
}

void STraceFilePropertiesWidget::slotAbortFileLoad(bool abort)
{
    // Only noted here. setFileData() checks it before each row and resets it after acting on it;
    // passing false withdraws the request.
    m_abortRequested = abort;
}

void STraceFilePropertiesWidget::clearFileData()
{
    for (QLineEdit *edit : {fileNameEdit, filePathEdit, fileSizeEdit, recordCountEdit, versionEdit, scenarioEdit,
                            commentsEdit, lastModifiedEdit})
        edit->clear();
    // Removes the rows but keeps the column headings.
    protocolTable->setRowCount(0);
}

void STraceFilePropertiesWidget::setFileData(const STraceFileData &data)
{
    fileNameEdit->setText(data.fileName());
    filePathEdit->setText(data.path());
    // A size of 0 is treated as unknown: both the size and the modification time are left blank.
    if (data.fileSize() != 0) {
        fileSizeEdit->setText(QString::number(data.fileSize()) + QStringLiteral(" bytes"));
        lastModifiedEdit->setText(data.lastModified());
    } else {
        fileSizeEdit->clear();
        lastModifiedEdit->clear();
    }
    // A count of 0 shows as an empty field, not as "0".
    recordCountEdit->setText(data.recordCount() ? QString::number(data.recordCount()) : QString());
    versionEdit->setText(data.version());
    scenarioEdit->setText(data.scenario());
    commentsEdit->setText(data.comments());

    // With sorting on, setting an id could move its row at once, and the name would then land in a
    // different row.
    protocolTable->setSortingEnabled(false);
    // Drops the items of the previous file before the table is sized for the new one.
    protocolTable->setRowCount(0);
    const STraceFileData::ProtocolMap &map = data.protocolMap();
    // Sized once: appending row by row moves every later row each time.
    protocolTable->setRowCount(int(map.size()));
    int filled = 0;
    for (const auto &entry : map) {
        if (m_abortRequested)
            break;
        // A number, not its text: ids sort 2, 10, 17, not 10, 17, 2.
        auto *id = new QTableWidgetItem;
        id->setData(Qt::DisplayRole, entry.first);
        auto *name = new QTableWidgetItem(entry.second);
        // Enabled without the editable or selectable flag, so the cells can be read but not
        // changed or selected.
        id->setFlags(Qt::ItemIsEnabled);
        name->setFlags(Qt::ItemIsEnabled);
        // The table owns the items from here on and deletes them when their rows go.
        protocolTable->setItem(filled, 0, id);
        protocolTable->setItem(filled, 1, name);
        ++filled;
    }
    if (m_abortRequested) {
        // A cancel stops the filling and empties the rows only: the headings
        // stay, and the next file shows all of its rows.
        protocolTable->setRowCount(0);
        m_abortRequested = false;
        filled = 0;
    }
    protocolTable->setRowCount(filled);
    // Sorts once, now that ids and names sit in their rows; automatic sorting stays off.
    protocolTable->sortItems(0, Qt::AscendingOrder);

    // Done after filling because the width follows the contents; it replaces the initial 190.
    protocolTable->resizeColumnToContents(0);
    // A field too narrow for its text shows the whole of it as its tool tip.
    for (QLineEdit *edit : {fileNameEdit, fileSizeEdit, recordCountEdit, versionEdit, scenarioEdit})
        edit->setToolTip(edit->text());
    commentsEdit->setToolTip(data.comments());
    lastModifiedEdit->setToolTip(data.lastModified());
    filePathEdit->setToolTip(data.path());
    // Setting a text leaves the cursor at its end, which scrolls a long path out of view at the
    // front. Position 0 shows the beginning.
    for (QLineEdit *edit : {filePathEdit, versionEdit, scenarioEdit, commentsEdit, lastModifiedEdit})
        edit->setCursorPosition(0);
}
