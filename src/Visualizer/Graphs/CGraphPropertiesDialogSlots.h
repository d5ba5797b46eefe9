#pragma once

#include "Visualizer/Graphs/CGraphPropertiesDialog.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

class C2DBarGraph;
class C2DLineGraph;
class CGraphDataSet;
class CGraphSettings;
class QLabel;

// The "Graph Properties" dialog: edits the scenario's stored graph settings
// with a line and a bar preview. Apply and OK write the settings file at once
// and hand the settings to every open graph; Cancel, Escape and the window's
// close button leave the file as it was.
class CGraphPropertiesDialogSlots : public CGraphPropertiesDialog
{
    Q_OBJECT
public:
    // Test seams: what answers the colour and file dialogs instead of a
    // person (an invalid colour or a null text is a cancel).
    using ColorPicker = std::function<QColor(const QColor &initial)>;
    using FileChooser = std::function<QString(const QString &caption, const QString &dir, const QString &filter)>;
    static void setColorPicker(ColorPicker picker);
    static void setFileChooser(FileChooser chooser);

    // Loads the current scenario's settings and starts the previews.
    explicit CGraphPropertiesDialogSlots(QWidget *parent = nullptr);
    ~CGraphPropertiesDialogSlots() override;

    CGraphSettings &settings() const { return *m_settings; }
    bool isStarted() const { return m_started; }
    // The previews draw this table: the X column "Column 1" holding 0 to 9
    // and two Y columns, " Packets Out" and " Packets In".
    const CGraphDataSet &previewData() const { return *m_previewData; }
    C2DLineGraph *linePreview() const { return m_linePreview; }
    C2DBarGraph *barPreview() const { return m_barPreview; }

public slots:
    void SlotOk() override;
    void SlotCancel() override;
    void Slot2DGraphShowLegends() override;
    void Slot2DGraphLegendColor() override;
    void Slot2DGraphLegendPixmap() override;
    void Slot2DGraphClearLegendPixmap() override;
    void Slot2DGraphGridShadeMode(int index) override;
    void Slot2DGraphGridColor1() override;
    void Slot2DGraphGridColor2() override;
    void SlotStartup() override;
    void SlotBarGraphEnableBarShades() override;
    void Slot2DNext() override;
    void Slot2DPrev() override;
    void SlotSelectBarGraphShadeMode() override;
    void Slot2DGraphGridCount(int) override;
    void Slot2DToolTips() override;
    void SlotApply();
    // Escape and the close button end the dialog as Cancel does.
    void reject() override;

private:
    QColor pickColor(const QColor &initial);
    void pickGridColor(int index, QLabel *swatch);
    void enableApply();
    void refreshPreviews();
    void setLegendControlsEnabled(bool on);
    static void showColour(QLabel *swatch, const QColor &colour);

    void fillPreviewData();

    std::unique_ptr<CGraphDataSet> m_previewData;
    std::unique_ptr<CGraphSettings> m_settings;
    C2DLineGraph *m_linePreview = nullptr;
    C2DBarGraph *m_barPreview = nullptr;
    bool m_started = false;
};
