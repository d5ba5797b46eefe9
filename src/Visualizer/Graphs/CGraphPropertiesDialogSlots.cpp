/*
 * Turns the form's controls into edits of one private CGraphSettings object and shows the result
 * in two preview graphs. SlotStartup copies the settings into the controls, builds the previews
 * once and only then sets m_started. After that an edit slot stores its value in m_settings,
 * enables the Apply button and calls refreshPreviews, which hands the settings to both previews.
 * SlotApply writes the file and passes the settings to the open graphs, and SlotOk goes through it
 * before closing.
 */
#include "Visualizer/Graphs/CGraphPropertiesDialogSlots.h"

#include "Visualizer/Graphs/C2DBarGraph.h"
#include "Visualizer/Graphs/C2DLineGraph.h"
#include "Visualizer/Graphs/CGraphDataSet.h"
#include "Visualizer/Graphs/CGraphSettings.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPixmap>

namespace {

// One picker shared by every dialog in the process. It starts empty, and while it is empty
// pickColor opens the real colour dialog.
CGraphPropertiesDialogSlots::ColorPicker &colorPicker()
{
    static CGraphPropertiesDialogSlots::ColorPicker picker;
    return picker;
}

CGraphPropertiesDialogSlots::FileChooser &fileChooser()
{
    static CGraphPropertiesDialogSlots::FileChooser chooser;
    return chooser;
}

// Stretches the picture to the swatch's present size without keeping its proportions. A null
// pixmap is passed on unscaled and clears the label.
void showPicture(QLabel *swatch, const QString &path)
{
    // Otherwise the colour last set by showColour would still be painted behind transparent parts
    // of the picture.
    swatch->setAutoFillBackground(false);
    // A picture that cannot be read (moved, deleted) leaves the swatch blank.
    const QPixmap picture(path);
    swatch->setPixmap(picture.isNull() ? picture
                                       : picture.scaled(swatch->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

void CGraphPropertiesDialogSlots::setColorPicker(ColorPicker picker)
{
    colorPicker() = std::move(picker);
}

void CGraphPropertiesDialogSlots::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

CGraphPropertiesDialogSlots::CGraphPropertiesDialogSlots(QWidget *parent)
    : CGraphPropertiesDialog(parent)
    , m_previewData(std::make_unique<CGraphDataSet>())
    , m_settings(std::make_unique<CGraphSettings>())
{
    connect(ui.applyButton, &QPushButton::clicked, this, &CGraphPropertiesDialogSlots::SlotApply);
    SlotStartup();
}

// The stack holds the previews as child widgets, but the QWidget base destructor would delete them
// only after the members, m_previewData among them, are gone. Deleting a child here also detaches
// it from its parent, so it is not deleted twice.
CGraphPropertiesDialogSlots::~CGraphPropertiesDialogSlots()
{
    // The previews point into the table: they go before it does.
    delete m_linePreview;
    delete m_barPreview;
}

// Row i holds i and two cubic curves that stay 300 apart: row 0 gives 300 and 600, row 9 gives
// (729 + 75) * 4 = 3216 and (729 + 150) * 4 = 3516.
void CGraphPropertiesDialogSlots::fillPreviewData()
{
    CGraphDataSet &data = *m_previewData;
    data.addSeries(10, QStringLiteral("Column 1"), Qt::black);
    data.addSeries(10, QStringLiteral(" Packets Out"), Qt::blue);
    data.addSeries(10, QStringLiteral(" Packets In"), Qt::magenta);
    for (int i = 0; i < 10; ++i) {
        data.setValue(i, 0, i);
        data.setValue(i, 1, (i * i * i + 75) * 4);
        data.setValue(i, 2, (i * i * i + 150) * 4);
    }
}

void CGraphPropertiesDialogSlots::SlotStartup()
{
    const CGraphSettings &s = *m_settings;
    ui.showLegendCheck->setChecked(s.value(CGraphSettings::ShowLegend).toBool());
    showColour(ui.legendSwatch, s.value(CGraphSettings::LegendColor).value<QColor>());
    // Not started yet: these do not reach the settings.
    ui.gridXSpin->setValue(s.value(CGraphSettings::GridIntervalsX).toInt());
    ui.gridYSpin->setValue(s.value(CGraphSettings::GridIntervalsY).toInt());
    ui.shadeModeCombo->setCurrentIndex(s.value(CGraphSettings::BackgroundMode).toInt());
    showColour(ui.gridSwatch1, s.value(CGraphSettings::BackgroundColor1).value<QColor>());
    showColour(ui.gridSwatch2, s.value(CGraphSettings::BackgroundColor2).value<QColor>());
    ui.enableBarShadesCheck->setChecked(s.value(CGraphSettings::BarShadesEnabled).toBool());
    ui.showValuesCheck->setChecked(s.value(CGraphSettings::ShowToolTips).toBool());
    const QString picture = s.value(CGraphSettings::LegendPicture).toString();
    // Has to follow the showColour call for this swatch, which removes any pixmap. The test is for
    // null because a null text is what stands for no picture.
    if (!picture.isNull())
        showPicture(ui.legendSwatch, picture);
    // These numbers must match the ones SlotSelectBarGraphShadeMode stores: 3, for example, is the
    // vertical pipe in both places.
    switch (s.value(CGraphSettings::BarShadeMode).toInt()) {
    case 1: ui.verticalGradientRadio->setChecked(true); break;
    case 2: ui.horizontalGradientRadio->setChecked(true); break;
    case 3: ui.verticalPipeRadio->setChecked(true); break;
    case 4: ui.horizontalPipeRadio->setChecked(true); break;
    default: break;
    }

    if (!ui.showLegendCheck->isChecked())
        setLegendControlsEnabled(false);
    if (!ui.enableBarShadesCheck->isChecked())
        ui.barShadeGroup->setEnabled(false);

    // The previews and their table are made once, however often the
    // controls are filled again.
    if (!m_linePreview) {
        fillPreviewData();
        m_linePreview = new C2DLineGraph;
        m_barPreview = new C2DBarGraph;
        m_linePreview->setObjectName(QStringLiteral("linePreview"));
        m_barPreview->setObjectName(QStringLiteral("barPreview"));
        for (C2DGraph *preview : {static_cast<C2DGraph *>(m_linePreview), static_cast<C2DGraph *>(m_barPreview)}) {
            preview->setDataSet(m_previewData.get());
            preview->showAllSeries();
        }
        ui.previewStack->addWidget(m_linePreview);
        ui.previewStack->addWidget(m_barPreview);
    }
    m_started = true;
    m_linePreview->applySettings(*m_settings);
    m_barPreview->applySettings(*m_settings);
    ui.previewStack->setCurrentWidget(m_linePreview);

    // Sets the two colour buttons to suit the stored mode. It also enables Apply, as an edit
    // would, so that button has to be disabled after this call and not before.
    Slot2DGraphGridShadeMode(ui.shadeModeCombo->currentIndex());
    ui.applyButton->setEnabled(false);
}

void CGraphPropertiesDialogSlots::enableApply()
{
    ui.applyButton->setEnabled(true);
}

void CGraphPropertiesDialogSlots::refreshPreviews()
{
    if (!m_started)
        return;
    for (C2DGraph *preview : {static_cast<C2DGraph *>(m_linePreview), static_cast<C2DGraph *>(m_barPreview)}) {
        preview->applySettings(*m_settings);
        preview->refreshIfComplete();
    }
}

void CGraphPropertiesDialogSlots::setLegendControlsEnabled(bool on)
{
    ui.chooseColorButton->setEnabled(on);
    ui.legendSwatch->setEnabled(on);
    ui.legendGroup->setEnabled(on);
    ui.selectImageButton->setEnabled(on);
}

// The old pixmap goes first, as a label would draw it over the background colour. An invalid
// colour switches the background fill off, which leaves the swatch without a colour of its own.
void CGraphPropertiesDialogSlots::showColour(QLabel *swatch, const QColor &colour)
{
    swatch->setPixmap(QPixmap());
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    swatch->setAutoFillBackground(colour.isValid());
}

// An invalid result means a cancel from either source, so callers test isValid before they store
// anything.
QColor CGraphPropertiesDialogSlots::pickColor(const QColor &initial)
{
    if (colorPicker())
        return colorPicker()(initial);
    return QColorDialog::getColor(initial, this);
}

void CGraphPropertiesDialogSlots::Slot2DGraphShowLegends()
{
    const bool on = ui.showLegendCheck->isChecked();
    m_settings->setValue(CGraphSettings::ShowLegend, on);
    setLegendControlsEnabled(on);
    enableApply();
    refreshPreviews();
}

// Colour and picture replace each other: a chosen colour stores a null picture, and
// Slot2DGraphLegendPixmap in turn resets the colour to white. A cancel returns before anything is
// stored, so the Apply button keeps its state.
void CGraphPropertiesDialogSlots::Slot2DGraphLegendColor()
{
    const QColor colour = pickColor(m_settings->value(CGraphSettings::LegendColor).value<QColor>());
    if (!colour.isValid())
        return;
    m_settings->setValue(CGraphSettings::LegendColor, colour);
    m_settings->setValue(CGraphSettings::LegendPicture, QString());
    showColour(ui.legendSwatch, colour);
    enableApply();
    refreshPreviews();
}

void CGraphPropertiesDialogSlots::Slot2DGraphLegendPixmap()
{
    const QString caption = QStringLiteral("Select pixmap");
    const QString dir = m_settings->value(CGraphSettings::LegendPicture).toString();
    const QString filter = QStringLiteral("Images (*.png *.xpm *.bmp *.jpg *.jpeg)");
    const QString path =
        fileChooser() ? fileChooser()(caption, dir, filter) : QFileDialog::getOpenFileName(this, caption, dir, filter);
    if (path.isNull())
        return;
    m_settings->setValue(CGraphSettings::LegendPicture, path);
    m_settings->setValue(CGraphSettings::LegendColor, QColor(Qt::white));
    showPicture(ui.legendSwatch, path);
    enableApply();
    refreshPreviews();
}

void CGraphPropertiesDialogSlots::Slot2DGraphClearLegendPixmap()
{
    m_settings->setValue(CGraphSettings::LegendPicture, QString());
    m_settings->setValue(CGraphSettings::LegendColor, QColor(Qt::white));
    showColour(ui.legendSwatch, QColor());
    ui.legendSwatch->setText(QString());
    enableApply();
    refreshPreviews();
}

// Mode 0 uses neither colour, mode 1 only the first and mode 2 both, so index 1 enables
// color1Button alone.
void CGraphPropertiesDialogSlots::Slot2DGraphGridShadeMode(int index)
{
    m_settings->setValue(CGraphSettings::BackgroundMode, index);
    ui.color1Button->setEnabled(index != 0);
    ui.color2Button->setEnabled(index == 2);
    enableApply();
    refreshPreviews();
}

void CGraphPropertiesDialogSlots::pickGridColor(int index, QLabel *swatch)
{
    const QColor colour = pickColor(m_settings->value(index).value<QColor>());
    if (!colour.isValid())
        return;
    m_settings->setValue(index, colour);
    showColour(swatch, colour);
    enableApply();
    refreshPreviews();
}

void CGraphPropertiesDialogSlots::Slot2DGraphGridColor1()
{
    pickGridColor(CGraphSettings::BackgroundColor1, ui.gridSwatch1);
}

void CGraphPropertiesDialogSlots::Slot2DGraphGridColor2()
{
    pickGridColor(CGraphSettings::BackgroundColor2, ui.gridSwatch2);
}

void CGraphPropertiesDialogSlots::SlotBarGraphEnableBarShades()
{
    const bool on = ui.enableBarShadesCheck->isChecked();
    m_settings->setValue(CGraphSettings::BarShadesEnabled, on);
    ui.barShadeGroup->setEnabled(on);
    enableApply();
    refreshPreviews();
}

// The initial 0 is never stored: with no button checked the function returns first and leaves the
// stored mode and the Apply button alone.
void CGraphPropertiesDialogSlots::SlotSelectBarGraphShadeMode()
{
    int mode = 0;
    if (ui.horizontalGradientRadio->isChecked())
        mode = 2;
    else if (ui.verticalGradientRadio->isChecked())
        mode = 1;
    else if (ui.horizontalPipeRadio->isChecked())
        mode = 4;
    else if (ui.verticalPipeRadio->isChecked())
        mode = 3;
    else
        return;
    m_settings->setValue(CGraphSettings::BarShadeMode, mode);
    enableApply();
    refreshPreviews();
}

// The argument does not tell which spin box it came from, so it is ignored and both counts are
// read from the boxes.
void CGraphPropertiesDialogSlots::Slot2DGraphGridCount(int)
{
    // The start-up fills the spin boxes from the settings: nothing to store.
    if (!m_started)
        return;
    m_settings->setValue(CGraphSettings::GridIntervalsX, ui.gridXSpin->value());
    m_settings->setValue(CGraphSettings::GridIntervalsY, ui.gridYSpin->value());
    enableApply();
    refreshPreviews();
}

void CGraphPropertiesDialogSlots::Slot2DToolTips()
{
    if (!m_started)
        return;
    m_settings->setValue(CGraphSettings::ShowToolTips, ui.showValuesCheck->isChecked());
    enableApply();
    refreshPreviews();
}

// Brings the bar preview to the front and opens the bar settings with it; Slot2DPrev reverses each
// step. The early return covers a preview not yet made and one already shown.
void CGraphPropertiesDialogSlots::Slot2DNext()
{
    if (!m_barPreview || ui.previewStack->currentWidget() == m_barPreview)
        return;
    ui.previewStack->setCurrentWidget(m_barPreview);
    ui.linePreviewButton->setEnabled(true);
    ui.barPreviewButton->setEnabled(false);
    ui.settingsTabs->setTabEnabled(BarGraphTab, true);
    ui.barTab->setEnabled(true);
}

void CGraphPropertiesDialogSlots::Slot2DPrev()
{
    if (!m_linePreview || ui.previewStack->currentWidget() == m_linePreview)
        return;
    ui.previewStack->setCurrentWidget(m_linePreview);
    ui.linePreviewButton->setEnabled(false);
    ui.barPreviewButton->setEnabled(true);
    ui.settingsTabs->setTabEnabled(BarGraphTab, false);
    ui.barTab->setEnabled(false);
}

// A failed save is only logged, so the open graphs get the new values even when the file could not
// be written. The flag stays set afterwards, so destroying m_settings writes the file again unless
// reject clears it first.
void CGraphPropertiesDialogSlots::SlotApply()
{
    ui.applyButton->setEnabled(false);
    m_settings->saveFlag = true;
    m_settings->saveIfRequested();
    applyGraphSettings(m_settings.get());
}

void CGraphPropertiesDialogSlots::SlotOk()
{
    SlotApply();
    accept();
}

void CGraphPropertiesDialogSlots::SlotCancel()
{
    reject();
}

void CGraphPropertiesDialogSlots::reject()
{
    // The flag is set from the start and the destructor of CGraphSettings writes the file while it
    // is set, so without this line a cancelled dialog would still save its edits. What an earlier
    // Apply wrote stays.
    m_settings->saveFlag = false;
    CGraphPropertiesDialog::reject();
}
