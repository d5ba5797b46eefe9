/*
 * Builds the properties form and routes its controls to the dialog's slots, leaving the work to
 * those slots. The connections are made once, in the constructor, after setupUi has created the
 * controls.
 */
#include "Visualizer/Graphs/CGraphPropertiesDialog.h"

CGraphPropertiesDialog::CGraphPropertiesDialog(QWidget *parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    // Its controls apply to the bar preview only, which is not shown first.
    ui.settingsTabs->setTabEnabled(BarGraphTab, false);

    // The slots are virtual: the connections reach the subclass's work.
    connect(ui.okButton, &QPushButton::clicked, this, [this] { SlotOk(); });
    // Passing this as context ends the connection when the dialog is destroyed.
    connect(ui.cancelButton, &QPushButton::clicked, this, [this] { SlotCancel(); });
    connect(ui.showLegendCheck, &QCheckBox::clicked, this, [this] { Slot2DGraphShowLegends(); });
    connect(ui.chooseColorButton, &QPushButton::clicked, this, [this] { Slot2DGraphLegendColor(); });
    connect(ui.selectImageButton, &QPushButton::clicked, this, [this] { Slot2DGraphLegendPixmap(); });
    connect(ui.clearBackgroundButton, &QPushButton::clicked, this, [this] { Slot2DGraphClearLegendPixmap(); });
    connect(ui.shadeModeCombo, &QComboBox::activated, this, [this](int index) { Slot2DGraphGridShadeMode(index); });
    connect(ui.color1Button, &QPushButton::clicked, this, [this] { Slot2DGraphGridColor1(); });
    connect(ui.color2Button, &QPushButton::clicked, this, [this] { Slot2DGraphGridColor2(); });
    connect(ui.enableBarShadesCheck, &QCheckBox::clicked, this, [this] { SlotBarGraphEnableBarShades(); });
    connect(ui.barPreviewButton, &QPushButton::clicked, this, [this] { Slot2DNext(); });
    connect(ui.linePreviewButton, &QPushButton::clicked, this, [this] { Slot2DPrev(); });
    // One slot serves all four buttons and receives no argument, so it has to read from the form
    // which one is checked.
    for (QRadioButton *radio : {ui.horizontalGradientRadio, ui.horizontalPipeRadio, ui.verticalGradientRadio,
                                ui.verticalPipeRadio})
        connect(radio, &QRadioButton::clicked, this, [this] { SlotSelectBarGraphShadeMode(); });
    // Unlike clicked and activated, valueChanged also fires when code changes the value, so
    // filling the spin boxes runs the slot too. It gets the new number but not which box it came
    // from.
    connect(ui.gridXSpin, &QSpinBox::valueChanged, this, [this](int value) { Slot2DGraphGridCount(value); });
    connect(ui.gridYSpin, &QSpinBox::valueChanged, this, [this](int value) { Slot2DGraphGridCount(value); });
    connect(ui.showValuesCheck, &QCheckBox::clicked, this, [this] { Slot2DToolTips(); });
}

CGraphPropertiesDialog::~CGraphPropertiesDialog() = default;

void CGraphPropertiesDialog::languageChange()
{
    // Sets the form's texts again in the current language, replacing what code has since written
    // to those same properties.
    ui.retranslateUi(this);
}
