/*
 * Declares a dialog whose working state is spread over check boxes, a combo box and colour
 * members, and comes together as one record in currentSetting. A caller loads a record with
 * setGraphSetting, connects updateGraphSetting to the graph and shows the dialog; most public
 * slots handle the dialog's own widgets. Two kept records, one from loading and one from the last
 * apply, let previews and Cancel put the graph back.
 */
#pragma once

#include "Analyzer/SGraphRecords.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class SGraphView;

// Edits the display settings of the current graph with a live preview.
// Every setting it wants shown goes out through updateGraphSetting; the
// real graph is given its last applied settings back after each preview.
class SGraphPropertyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SGraphPropertyDialog(QWidget *parent = nullptr);
    ~SGraphPropertyDialog() override;

    // Call before showing the dialog: until it has run, no preview is painted and Cancel has no
    // record to send back.
    void setGraphSetting(const SGraphViewSetting &settings);
    SGraphViewSetting currentSetting() const;
    // The view the preview paints; without one, the analyzer's current graph.
    void setPreviewView(SGraphView *view);
    QSize sizeHint() const override { return QSize(500, 600); }

    static QPixmap colorPixmap(const QSize &size, const QColor &color);

    // The widgets, for the analyzer's tests.
    QPixmap previewPixmap() const { return m_preview; }
    QCheckBox *showGridBox() const { return m_showGrid; }
    QCheckBox *showLegendBox() const { return m_showLegend; }
    QCheckBox *barShadeBox() const { return m_barShade; }
    QCheckBox *logScaleBox() const { return m_logScale; }
    QComboBox *backgroundCombo() const { return m_background; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *flatColorButton() const { return m_flatButton; }
    QPushButton *topColorButton() const { return m_topButton; }
    QPushButton *bottomColorButton() const { return m_bottomButton; }
    QPushButton *legendBackgroundButton() const { return m_legendBgButton; }
    QGroupBox *backgroundOptions() const { return m_backgroundOptions; }
    QTableWidget *legendTable() const { return m_legendTable; }
    QTabWidget *pages() const { return m_tabs; }
    // At most 65, and 0 until a preview has found a view to paint.
    int legendPixmapHeight() const { return m_legendPixmap.height(); }

signals:
    // Emitted for settings on trial as well as final ones, so a receiver cannot take an emission
    // for the user's decision.
    void updateGraphSetting(const SGraphViewSetting &settings);

public slots:
    void accept() override;
    void reject() override;
    // Unlike accept, keeps the dialog open; Cancel can still undo what was applied.
    void apply();
    void slotLegendShowStateChanged(int state);
    void slotGraphBgOptionChanged(int index);
    void slotGridShowStateChanged(int state);
    void slotBarShadeStateChanged(int state);
    void slotLogScaleStateChanged(int state);
    void slotLegendBgButtonClicked();
    void slotBgTopButtonClicked();
    void slotBgBotButtonClicked();
    void slotBgFlatSampleButtonClicked();
    void slotCellClicked(int row, int column);

private:
    void keepOpeningSetting(const SGraphViewSetting &settings);
    void fillLegendTable();
    void updatePreview();
    SGraphView *previewView() const;
    // Opens the chooser; false when cancelled.
    bool chooseColor(const QColor &initial, QColor *chosen);
    void showSwatch(QLabel *swatch, const QColor &color);

    // The chosen colours live here; the swatches only display them.
    QColor m_flatColor;
    QColor m_topColor;
    QColor m_bottomColor;
    QColor m_legendBgColor;
    // 0 bar graph, 1 histogram, 2 line graph; decides whether bar shade and log scale can be used.
    int m_graphType = 0;
    // Working copy: a colour picked in the table changes here first and reaches the graph through
    // updateGraphSetting.
    LegendDataVector m_legendData;
    // What Cancel restores; null once reject has sent it.
    std::unique_ptr<SGraphViewSetting> m_openingSetting;
    std::unique_ptr<SGraphViewSetting> m_appliedSetting;
    QPixmap m_preview;
    QPixmap m_legendPixmap;
    // False while a record is being loaded, so that the slots this sets off do not each paint a
    // half-filled preview.
    bool m_ready = false;
    QPointer<SGraphView> m_view;

    QLabel *m_previewLabel = nullptr;
    QTabWidget *m_tabs = nullptr;
    QComboBox *m_background = nullptr;
    QLabel *m_flatSwatch = nullptr;
    QPushButton *m_flatButton = nullptr;
    QGroupBox *m_backgroundOptions = nullptr;
    QLabel *m_topSwatch = nullptr;
    QPushButton *m_topButton = nullptr;
    QLabel *m_bottomSwatch = nullptr;
    QPushButton *m_bottomButton = nullptr;
    QCheckBox *m_showGrid = nullptr;
    QCheckBox *m_showLegend = nullptr;
    QCheckBox *m_barShade = nullptr;
    QCheckBox *m_logScale = nullptr;
    QWidget *m_legendPage = nullptr;
    QLabel *m_legendBgSwatch = nullptr;
    QPushButton *m_legendBgButton = nullptr;
    QTableWidget *m_legendTable = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
