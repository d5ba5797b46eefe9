#pragma once

#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class BatchExperimentValueSelectorDialog;
}
class QListWidget;
class QPushButton;
class SSDAbstractCustomWidgetPropEditor;

// Builds the list of values one parameter takes in a batch series, with the
// parameter's own typed editor embedded.
class SSDBatchExperimentValueSelectorPropertyDialog : public QDialog, public SSDAbstractPropEditorWidgetContainer
{
    Q_OBJECT
public:
    explicit SSDBatchExperimentValueSelectorPropertyDialog(QWidget *parent = nullptr);
    ~SSDBatchExperimentValueSelectorPropertyDialog() override;

    // Fills the dialog from the cell text, runs it and, when accepted, puts
    // the chosen values joined with ", " back into the text.
    void selectValues(SVariable *variable, QString &text);

    // The editor class the dialog embeds for a catalogue "type".
    static SSDAbstractCustomWidgetPropEditor *createEditor(const QString &type);

    QStringList values() const { return m_values; }
    QString currentValue() const { return m_currentValue; }
    SSDAbstractCustomWidgetPropEditor *editor() const { return m_editor; }
    QListWidget *listWidget() const;
    QPushButton *addButton() const;
    QPushButton *removeButton() const;

    void valueChanged(SVariable *variable, SModVariableEntry *entry) override;

public slots:
    void accept() override;
    void reject() override;
    void slotAddClicked();
    void slotRemoveClicked();
    void slotItemSelectionChanged();

private:
    std::unique_ptr<Ui::BatchExperimentValueSelectorDialog> m_ui;
    QStringList m_values;
    QString m_currentValue;
    bool m_isAccepted = false;
    SSDAbstractCustomWidgetPropEditor *m_editor = nullptr;
};
