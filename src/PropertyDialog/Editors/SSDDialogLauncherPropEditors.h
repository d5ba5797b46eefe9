#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

class QLineEdit;
class QPushButton;

// Value editors that show a parameter as a text field beside a "..." button
// opening a dialog of its own; the dialog's result becomes the value. Each
// click makes the dialog anew and runs it modally.
class SSDDialogLauncherPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *button() const { return m_button; }

protected:
    // editable: whether the user may type into the field; withDefault:
    // whether the default-value button joins the row.
    SSDDialogLauncherPropEditor(const QString &toolTip, bool editable, bool withDefault);
    // Stores and shows the text without reporting it.
    void showQuietly(const QString &text);
    // Field, button, default-value button (when shown), then round again.
    void focusNextControl();

private:
    QLineEdit *m_lineEdit = nullptr;
    QPushButton *m_button = nullptr;
};

// Node lists: the "Select Node" dialog ticks the ids of the field.
class SSDNodeListWidgetPropEditor : public SSDDialogLauncherPropEditor
{
    Q_OBJECT

public:
    SSDNodeListWidgetPropEditor();
    void setValue(const QString &value) override;
    void setEditorFocus() override { focusNextControl(); }

public slots:
    void slotNodeListWidgetButtonClicked();
    void slotNodeListTextChanged(const QString &text);
};

// PHY channel lists: the field shows the channel names the value enables.
class SSDMaskPropEditor : public SSDDialogLauncherPropEditor
{
    Q_OBJECT

public:
    SSDMaskPropEditor();
    void setValue(const QString &value) override;
    void setEditorFocus() override;

public slots:
    void slotMaskButtonClicked();
    void slotMaskTextChanged(const QString &text);
};

// Link 16 slot files: the slot dialog edits the file the field names.
class SSDSlotFilePropEditor : public SSDDialogLauncherPropEditor
{
    Q_OBJECT

public:
    SSDSlotFilePropEditor();
    void setValue(const QString &value) override;
    void setEditorFocus() override { focusNextControl(); }

public slots:
    void slotSlotEditorButtonClicked();
    void slotSlotFileChanged(const QString &text);
};

// Link 16 gateway files: the "..." button opens the gateway forwarding
// table on the file the field names (or the scenario's default file).
class SSDLink16GatewayPropEditor : public SSDDialogLauncherPropEditor
{
    Q_OBJECT

public:
    SSDLink16GatewayPropEditor();
    void setValue(const QString &value) override;
    void setEditorFocus() override { focusNextControl(); }

public slots:
    void slotEditorButtonClicked();
    void slotLink16GatewayChanged(const QString &text);
};

// Antenna model files. In a property table the value is display-only: the
// button opens nothing; the visualizer's antenna model action calls the
// slot itself.
class SSDAntennaModelPropEditor : public SSDDialogLauncherPropEditor
{
    Q_OBJECT

public:
    SSDAntennaModelPropEditor();
    void setValue(const QString &value) override { showQuietly(value); }
    void setEditorFocus() override;

public slots:
    void slotAntennaButtonClicked();
};

// Link 16 IP gateways: display-only; the gateway editor belongs to the
// Link 16 dialogs.
class SSDCustomLink16IPGatewayPropEditor : public SSDDialogLauncherPropEditor
{
    Q_OBJECT

public:
    SSDCustomLink16IPGatewayPropEditor();
    void setValue(const QString &value) override { showQuietly(value); }
    void setEditorFocus() override;

public slots:
    void slotLink16ButtonClicked() {}
};

// GSM channel ranges "a-b"; every value set is reported, so that an
// accepted range is applied even when it did not change.
class SSDGsmChannelRangePropEditor : public SSDDialogLauncherPropEditor
{
    Q_OBJECT

public:
    SSDGsmChannelRangePropEditor();
    void setValue(const QString &value) override;
    void setEditorFocus() override;

public slots:
    void slotGsmChannelRangeButtonClicked();
};

// Opens the NPG editor of a Link 16 subnet, which keeps its definitions
// itself: the parameter holds no value.
class SSDCustomNPGPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomNPGPropEditor();
    void setValue(const QString &) override {}
    void setEditorFocus() override;
    QPushButton *button() const { return m_button; }

public slots:
    void slotNPGEditorButtonClicked();

private:
    QPushButton *m_button = nullptr;
};
