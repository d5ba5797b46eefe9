#pragma once

#include <QString>
#include <QWidget>

class QLayout;
class QPushButton;
class SSDAbstractPropEditorWidgetContainer;
class SSDAbstractCustomWidgetPropEditorPrivate;
class SVariable;

// Base of every value editor of a property table: binds one parameter to
// the container that collects its edits, and offers the "Set to default
// value" button.
class SSDAbstractCustomWidgetPropEditor : public QWidget
{
    Q_OBJECT

public:
    SSDAbstractCustomWidgetPropEditor();
    ~SSDAbstractCustomWidgetPropEditor() override;

    virtual void setContainer(SSDAbstractPropEditorWidgetContainer *container);
    virtual void setVariable(SVariable *variable);
    // Shows the text in the editor's controls; not reported as an edit.
    virtual void setValue(const QString &value) = 0;
    // Moves the keyboard focus to the editor's next control, the default
    // button last, then round again.
    virtual void setEditorFocus() = 0;
    // Whether the user is in the middle of typing; the port identifier rule
    // waits for the end of an edit.
    virtual bool isEditing() const { return false; }
    // Takes back the last edit without reporting a change.
    virtual void undoEdit();

    // Shows a value the program corrected without reporting it.
    void setValueSilently(const QString &value);
    // The shared change handler of editors that deliver a whole new text.
    void reportEditedValue(const QString &value);
    void updateDefaultButton();

    SSDAbstractPropEditorWidgetContainer *container() const;
    SVariable *variable() const;
    // The button is shown and enabled only through the editor.
    QPushButton *defaultButton() const;
    // Whether the editor shows its default button (not hidden, whether or
    // not the editor itself is visible).
    bool defaultButtonShown() const;
    QString currentValue() const;
    QString defaultValue() const;
    bool reportChanges() const;
    bool userChange() const;
    bool silent() const;
    bool modified() const;
    // The editor class this one stands in for while that class is not built;
    // empty for an editor in its own right.
    QString standsInFor() const { return m_standsInFor; }
    void setStandsInFor(const QString &className) { m_standsInFor = className; }

public slots:
    void slotSwitchToDefaultValue();

protected:
    // Gives the editor its layout, laid out when the editor is first shown.
    void setLayoutQuietly(QLayout *layout);
    void setCurrentValue(const QString &value);
    // For editors that compare and restore the default in another form
    // than the catalogue writes it (a plain number for "10 Mbps").
    void setDefaultValue(const QString &value);
    void setReportChanges(bool on);
    void setUserChange(bool on);
    void setModified(bool on);
    // Hands a new entry for the value to the container; nothing for an index
    // the files cannot hold.
    void reportToContainer(const QString &value);
    // Lets go of the variable and the container: the variable it showed
    // forgets it and nothing it does is reported any more.
    void unbind();
    // Puts the base back as it was constructed (unbound, no values, enabled,
    // default button hidden), for an editor that is to show another row.
    void resetAsNew();

private:
    SSDAbstractCustomWidgetPropEditorPrivate *d;
    QString m_standsInFor;
};
