/*
 * Builds a modal dialog that edits one graph's display settings and paints a scaled picture of the
 * graph above them. setGraphSetting loads a record into the widgets and colour members; after
 * that, a changed option or colour enables Apply and runs updatePreview, which collects the state
 * through currentSetting. The real graph view does the drawing, so a preview emits
 * updateGraphSetting twice: first to dress the view for the painting, then to return it to
 * m_appliedSetting. m_ready holds previews back while the widgets are being filled. Apply and OK
 * send the current record, Cancel the one the dialog was loaded with.
 */
#include "Analyzer/SGraphPropertyDialog.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SAnalyzerWidgets.h"
#include "Analyzer/SGraphView.h"
#include "Analyzer/SLegendView.h"
#include "Framework/BUFDialogSeam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Size in pixels of both the preview label and the pixmap painted for it; updatePreview derives
// its scale factors and the legend's position from it.
constexpr int PreviewWidth = 480;
constexpr int PreviewHeight = 300;
constexpr int SwatchSize = 30;

// The label has no parent until a page's layout takes it in. Its fixed size is also what
// showSwatch reads to make the colour pixmap.
QLabel *newSwatch()
{
    auto *swatch = new QLabel;
    swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    swatch->setFixedSize(SwatchSize, SwatchSize);
    return swatch;
}

} // namespace

// Widgets are made without a parent and get one when a layout or the tab widget takes them in.
// m_ready is still false here, so no preview is painted before setGraphSetting has filled the
// widgets.
SGraphPropertyDialog::SGraphPropertyDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Graph Property Dialog"));
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    setModal(true);
    setFixedSize(500, 600);

    m_previewLabel = new QLabel;
    m_previewLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_previewLabel->setFixedSize(PreviewWidth, PreviewHeight);
    m_preview = QPixmap(PreviewWidth, PreviewHeight);
    m_preview.fill(Qt::white);

    // Graph Background
    auto *backgroundPage = new QWidget;
    auto *backgroundLayout = new QVBoxLayout(backgroundPage);
    auto *shadeRow = new QHBoxLayout;
    shadeRow->addSpacing(10);
    shadeRow->addWidget(new QLabel(tr("Background Shade")));
    m_background = new QComboBox;
    m_background->addItem(tr("Flat"));
    m_background->addItem(tr("Linear Gradient"));
    shadeRow->addWidget(m_background);
    shadeRow->addSpacing(30);
    m_flatSwatch = newSwatch();
    shadeRow->addWidget(m_flatSwatch);
    m_flatButton = new QPushButton(tr("Color"));
    shadeRow->addWidget(m_flatButton);
    backgroundLayout->addLayout(shadeRow);
    m_backgroundOptions = new QGroupBox(tr("Background Options"));
    auto *optionsLayout = new QGridLayout(m_backgroundOptions);
    optionsLayout->addWidget(new QLabel(tr("Top Color")), 0, 0);
    m_topSwatch = newSwatch();
    optionsLayout->addWidget(m_topSwatch, 0, 1);
    m_topButton = new QPushButton(tr("Color"));
    optionsLayout->addWidget(m_topButton, 0, 2);
    optionsLayout->addWidget(new QLabel(tr("Bottom Color")), 1, 0);
    m_bottomSwatch = newSwatch();
    optionsLayout->addWidget(m_bottomSwatch, 1, 1);
    m_bottomButton = new QPushButton(tr("Color"));
    optionsLayout->addWidget(m_bottomButton, 1, 2);
    backgroundLayout->addWidget(m_backgroundOptions);

    // View Options
    auto *viewPage = new QWidget;
    auto *viewLayout = new QGridLayout(viewPage);
    m_showGrid = new QCheckBox(tr("Show Grid"));
    m_showLegend = new QCheckBox(tr("Show Legend"));
    m_barShade = new QCheckBox(tr("Bar Shade"));
    m_logScale = new QCheckBox(tr("Log Scale"));
    viewLayout->addWidget(m_showGrid, 0, 0);
    viewLayout->addWidget(m_showLegend, 0, 1);
    viewLayout->addWidget(m_barShade, 1, 0);
    viewLayout->addWidget(m_logScale, 1, 1);

    // Legend Options
    m_legendPage = new QWidget;
    auto *legendLayout = new QVBoxLayout(m_legendPage);
    auto *legendRow = new QHBoxLayout;
    legendRow->addSpacing(10);
    legendRow->addWidget(new QLabel(tr("Legend Background ")));
    legendRow->addStretch();
    m_legendBgSwatch = newSwatch();
    legendRow->addWidget(m_legendBgSwatch);
    m_legendBgButton = new QPushButton(tr("Color"));
    legendRow->addWidget(m_legendBgButton);
    legendRow->addStretch();
    legendLayout->addLayout(legendRow);
    m_legendTable = new QTableWidget(0, 2);
    m_legendTable->setHorizontalHeaderLabels({tr("Color"), tr("Legend")});
    m_legendTable->setSelectionMode(QAbstractItemView::NoSelection);
    // Cells are not edited in place; a click in the colour column opens the chooser through
    // slotCellClicked.
    m_legendTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    legendLayout->addWidget(m_legendTable);

    m_tabs = new QTabWidget;
    // The order of the tabs matters: slotLegendShowStateChanged reaches the legend page by its
    // index, 2.
    m_tabs->addTab(backgroundPage, tr("Graph Background"));
    m_tabs->addTab(viewPage, tr("View Options"));
    m_tabs->addTab(m_legendPage, tr("Legend Options"));

    m_apply = new QPushButton(tr("&Apply"));
    m_apply->setEnabled(false);
    m_ok = new QPushButton(tr("&OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("&Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_previewLabel);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    // stateChanged also fires when code calls setChecked with a new value, so loading a record
    // runs these slots too; setGraphSetting clears m_ready first for that reason.
    connect(m_showLegend, &QCheckBox::stateChanged, this, &SGraphPropertyDialog::slotLegendShowStateChanged);
    connect(m_showGrid, &QCheckBox::stateChanged, this, &SGraphPropertyDialog::slotGridShowStateChanged);
    connect(m_barShade, &QCheckBox::stateChanged, this, &SGraphPropertyDialog::slotBarShadeStateChanged);
    connect(m_logScale, &QCheckBox::stateChanged, this, &SGraphPropertyDialog::slotLogScaleStateChanged);
    // activated fires when the user picks an item but not on setCurrentIndex, so setGraphSetting
    // has to call this slot itself.
    connect(m_background, &QComboBox::activated, this, &SGraphPropertyDialog::slotGraphBgOptionChanged);
    connect(m_legendBgButton, &QPushButton::clicked, this, &SGraphPropertyDialog::slotLegendBgButtonClicked);
    connect(m_topButton, &QPushButton::clicked, this, &SGraphPropertyDialog::slotBgTopButtonClicked);
    connect(m_bottomButton, &QPushButton::clicked, this, &SGraphPropertyDialog::slotBgBotButtonClicked);
    connect(m_flatButton, &QPushButton::clicked, this, &SGraphPropertyDialog::slotBgFlatSampleButtonClicked);
    connect(m_ok, &QPushButton::clicked, this, &SGraphPropertyDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &SGraphPropertyDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &SGraphPropertyDialog::apply);
    connect(m_legendTable, &QTableWidget::cellClicked, this, &SGraphPropertyDialog::slotCellClicked);
}

SGraphPropertyDialog::~SGraphPropertyDialog() = default;

QPixmap SGraphPropertyDialog::colorPixmap(const QSize &size, const QColor &color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

void SGraphPropertyDialog::showSwatch(QLabel *swatch, const QColor &color)
{
    // An invalid colour leaves the swatch showing what it showed before.
    if (color.isValid())
        swatch->setPixmap(colorPixmap(swatch->size(), color));
}

void SGraphPropertyDialog::setPreviewView(SGraphView *view)
{
    // Held in a QPointer: a view destroyed later reads as null, and previewView then falls back to
    // the current tab.
    m_view = view;
}

SGraphView *SGraphPropertyDialog::previewView() const
{
    if (m_view)
        return m_view;
    SAnalyzerApp *app = SAnalyzerApp::existingInstance();
    if (!app || !app->graphTabs())
        return nullptr;
    // The cast gives null when there is no current tab or when it holds another kind of widget.
    return qobject_cast<SGraphView *>(app->graphTabs()->currentWidget());
}

void SGraphPropertyDialog::setGraphSetting(const SGraphViewSetting &s)
{
    m_graphType = s.graphType();
    m_ready = false;
    // Bar shade applies to types 0 and 1, log scale to type 0 only. A box that does not apply is
    // unchecked as well as disabled, so currentSetting reports false for it even if the loaded
    // record says true.
    m_barShade->setEnabled(m_graphType == 0 || m_graphType == 1);
    if (m_graphType == 2)
        m_barShade->setChecked(false);
    m_logScale->setEnabled(m_graphType == 0);
    if (m_graphType != 0)
        m_logScale->setChecked(false);

    m_showGrid->setChecked(s.showGrid());
    m_showLegend->setChecked(s.showLegend());
    m_barShade->setChecked(m_graphType != 2 && s.barShade());
    m_logScale->setChecked(m_graphType == 0 && s.logScale());

    slotGraphBgOptionChanged(s.backgroundShade());
    m_background->setCurrentIndex(s.backgroundShade());

    // These getters answer by shade: a flat record whose flat colour is red loads red as top and
    // bottom colour too, so a switch to the gradient starts with red at both ends.
    m_flatColor = s.flatColor();
    m_topColor = s.topColor();
    m_bottomColor = s.bottomColor();
    m_legendBgColor = s.legendBackground();
    showSwatch(m_flatSwatch, m_flatColor);
    showSwatch(m_topSwatch, m_topColor);
    showSwatch(m_bottomSwatch, m_bottomColor);
    showSwatch(m_legendBgSwatch, m_legendBgColor);
    m_legendData = s.legendData();
    // Must come before the preview, which ends by emitting m_appliedSetting; otherwise the graph
    // would be handed the record of an earlier load.
    keepOpeningSetting(s);
    fillLegendTable();
    // The slots run by the loading above enable Apply, so it is turned off only after them.
    m_apply->setEnabled(false);
    m_ready = true;
    updatePreview();
}

// Two separate copies: apply replaces m_appliedSetting, while m_openingSetting stays as loaded so
// that reject can undo applied changes too.
void SGraphPropertyDialog::keepOpeningSetting(const SGraphViewSetting &settings)
{
    m_openingSetting = std::make_unique<SGraphViewSetting>(settings);
    m_appliedSetting = std::make_unique<SGraphViewSetting>(settings);
}

// The colour members are kept apart from the record, so gradient colours chosen earlier survive a
// spell on "Flat": the record's getters answer the flat colour meanwhile, but m_topColor and
// m_bottomColor are still there when the user switches back.
SGraphViewSetting SGraphPropertyDialog::currentSetting() const
{
    SGraphViewSetting s(m_graphType);
    s.setShowGrid(m_showGrid->isChecked());
    s.setShowLegend(m_showLegend->isChecked());
    s.setBarShade(m_barShade->isChecked());
    s.setLogScale(m_logScale->isChecked());
    s.setBackgroundShade(m_background->currentIndex());
    s.setFlatColor(m_flatColor);
    s.setTopColor(m_topColor);
    s.setBottomColor(m_bottomColor);
    s.setLegendBackground(m_legendBgColor);
    s.setLegendData(m_legendData);
    return s;
}

void SGraphPropertyDialog::fillLegendTable()
{
    // clear drops the header labels along with the cells, so they are set again below.
    m_legendTable->clear();
    m_legendTable->setRowCount(0);
    m_legendTable->setHorizontalHeaderLabels({tr("Color"), tr("Legend String")});
    m_legendTable->horizontalHeader()->setStretchLastSection(true);
    // Counts entries of m_legendData, not table rows. With three entries of which the second has
    // no valid colour, table rows 0 and 1 store 0 and 2.
    int row = 0;
    for (const LegendData &entry : std::as_const(m_legendData)) {
        if (!entry.color.isValid()) {
            ++row;
            continue;
        }
        m_legendTable->insertRow(m_legendTable->rowCount());
        const int at = m_legendTable->rowCount() - 1;
        auto *colourCell = new QTableWidgetItem;
        colourCell->setBackground(entry.color);
        colourCell->setData(Qt::UserRole, row);
        m_legendTable->setItem(at, 0, colourCell);
        auto *textCell = new QTableWidgetItem(entry.text);
        textCell->setTextAlignment(Qt::AlignCenter);
        m_legendTable->setItem(at, 1, textCell);
        ++row;
    }
}

void SGraphPropertyDialog::updatePreview()
{
    if (!m_ready)
        return;
    // Dresses the view in the settings on trial. The receiver must be connected directly: painting
    // starts at once, and a queued delivery would still show the old settings.
    emit updateGraphSetting(currentSetting());
    m_preview.fill(Qt::white);
    // The size test keeps the scale factors from dividing by zero. Without a usable view the
    // picture stays white.
    if (SGraphView *view = previewView(); view && view->width() > 0 && view->height() > 0) {
        SLegendView *legend = view->legend();
        QSize legendSize = legend->contentsSize();
        // A tall legend is cut off at 65 pixels. The size is then raised to at least 1 x 1,
        // because a null pixmap cannot be painted on.
        legendSize.setHeight(std::min(legendSize.height(), 65));
        m_legendPixmap = QPixmap(legendSize.expandedTo(QSize(1, 1)));
        m_legendPixmap.fill(Qt::transparent);
        QPainter painter(&m_preview);
        painter.save();
        // For a view of 960 x 600 both factors are 0.5. They are worked out separately, so a view
        // of other proportions is stretched to fill the picture.
        painter.scale(double(PreviewWidth) / view->width(), double(PreviewHeight) / view->height());
        view->drawGraphPreview(painter);
        // Back to the pixmap's own coordinates: the legend below is placed in unscaled preview
        // pixels.
        painter.restore();
        if (SLegendView::isEmptyLegend(m_legendData)) {
            m_showLegend->setEnabled(false);
        } else if (m_showLegend->isChecked()) {
            {
                // The inner block ends this painter before m_legendPixmap is drawn from below.
                QPainter legendPainter(&m_legendPixmap);
                legend->drawLegendPreview(legendPainter);
            }
            const int lw = m_legendPixmap.width();
            const int lh = m_legendPixmap.height();
            // The legend sits 10 pixels from the top and right edges: with lw 100 and lh 65 it
            // starts at x 370, and the line under it runs from 370 to 470 at y 75.
            painter.drawPixmap(PreviewWidth - lw - 10, 10, m_legendPixmap);
            painter.drawLine(PreviewWidth - lw - 10, lh + 10, PreviewWidth - 10, lh + 10);
        }
    }
    if (m_appliedSetting)
        emit updateGraphSetting(*m_appliedSetting);
    m_previewLabel->setPixmap(m_preview);
}

bool SGraphPropertyDialog::chooseColor(const QColor &initial, QColor *chosen)
{
    const QColor colour = BUFDialogSeam::colour(initial, this);
    // An invalid colour means the chooser was cancelled. The target is left untouched, so callers
    // can pass their live member directly.
    if (!colour.isValid())
        return false;
    *chosen = colour;
    return true;
}

void SGraphPropertyDialog::slotLegendShowStateChanged(int state)
{
    m_tabs->widget(2)->setEnabled(state != Qt::Unchecked);
    m_apply->setEnabled(true);
    updatePreview();
    update();
}

void SGraphPropertyDialog::slotGraphBgOptionChanged(int index)
{
    // Flat uses the single flat colour, the gradient the top and bottom pair, so one set of
    // controls is enabled at a time. Any other index leaves them as they are.
    if (index == 0) {
        m_backgroundOptions->setEnabled(false);
        m_flatSwatch->setEnabled(true);
        m_flatButton->setEnabled(true);
    } else if (index == 1) {
        m_backgroundOptions->setEnabled(true);
        m_flatSwatch->setEnabled(false);
        m_flatButton->setEnabled(false);
    }
    m_apply->setEnabled(true);
    updatePreview();
}

// The state itself is not needed, since currentSetting reads the boxes when the preview collects
// the settings. The bar shade and log scale slots can therefore share this one.
void SGraphPropertyDialog::slotGridShowStateChanged(int)
{
    m_apply->setEnabled(true);
    updatePreview();
}

void SGraphPropertyDialog::slotBarShadeStateChanged(int state)
{
    slotGridShowStateChanged(state);
}

void SGraphPropertyDialog::slotLogScaleStateChanged(int state)
{
    slotGridShowStateChanged(state);
}

void SGraphPropertyDialog::slotLegendBgButtonClicked()
{
    // The four colour buttons work alike: a cancelled chooser changes nothing, and otherwise the
    // member is set before updatePreview, which reads it.
    if (!chooseColor(Qt::green, &m_legendBgColor))
        return;
    m_apply->setEnabled(true);
    showSwatch(m_legendBgSwatch, m_legendBgColor);
    updatePreview();
}

void SGraphPropertyDialog::slotBgTopButtonClicked()
{
    if (!chooseColor(Qt::green, &m_topColor))
        return;
    m_apply->setEnabled(true);
    showSwatch(m_topSwatch, m_topColor);
    updatePreview();
}

void SGraphPropertyDialog::slotBgBotButtonClicked()
{
    if (!chooseColor(Qt::green, &m_bottomColor))
        return;
    m_apply->setEnabled(true);
    showSwatch(m_bottomSwatch, m_bottomColor);
    updatePreview();
}

void SGraphPropertyDialog::slotBgFlatSampleButtonClicked()
{
    if (!chooseColor(Qt::lightGray, &m_flatColor))
        return;
    m_apply->setEnabled(true);
    showSwatch(m_flatSwatch, m_flatColor);
    updatePreview();
}

void SGraphPropertyDialog::slotCellClicked(int row, int column)
{
    if (column != 0)
        return;
    QTableWidgetItem *cell = m_legendTable->item(row, 0);
    if (!cell)
        return;
    QColor chosen;
    if (!chooseColor(cell->background().color(), &chosen))
        return;
    m_apply->setEnabled(true);
    cell->setBackground(chosen);
    // Rows skip entries without a colour; the cell remembers its entry.
    const int entry = cell->data(Qt::UserRole).toInt();
    // The brush set above is only what the table shows; this entry is what currentSetting sends,
    // so it must change before the preview below.
    if (entry >= 0 && entry < m_legendData.size())
        m_legendData[entry].color = chosen;
    updatePreview();
}

void SGraphPropertyDialog::apply()
{
    m_apply->setEnabled(false);
    // Later previews hand this record back to the graph, so it has to match what is emitted here.
    m_appliedSetting = std::make_unique<SGraphViewSetting>(currentSetting());
    emit updateGraphSetting(currentSetting());
}

void SGraphPropertyDialog::accept()
{
    // Sends the current state whether or not Apply was pressed before.
    emit updateGraphSetting(currentSetting());
    QDialog::accept();
}

// QDialog also routes Escape and closing the window here, so they undo applied changes just as
// Cancel does.
void SGraphPropertyDialog::reject()
{
    if (m_openingSetting) {
        emit updateGraphSetting(*m_openingSetting);
        // Dropped once sent, so a second reject without a new setGraphSetting emits nothing.
        m_openingSetting.reset();
    }
    QDialog::reject();
}
