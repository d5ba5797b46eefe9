#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

class QDoubleValidator;
class QLabel;
class SSDCustomCoordinatesPropEditorPrivate;
class SSDCustomLineEditPropEditor;

// Edits a pair of numbers ("Coordinates" parameters: corners, dimensions,
// altitudes) in two labelled fields, stored as "(first, second)". A whole
// pair pasted into one field keeps that field's part.
class SSDCustomCoordinatesPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomCoordinatesPropEditor();
    ~SSDCustomCoordinatesPropEditor() override;

    void setVariable(SVariable *variable) override;
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    // The part of a pasted pair each field keeps, without surrounding
    // blanks: the first from after an opening "(" to the first ","; the
    // second from after the first "," to the next ")", cut so again while
    // it still holds a ",".
    static QString firstPart(const QString &text);
    static QString secondPart(const QString &text);

    QLabel *firstLabel() const;
    QLabel *secondLabel() const;
    SSDCustomLineEditPropEditor *firstField() const;
    SSDCustomLineEditPropEditor *secondField() const;
    QDoubleValidator *firstValidator() const;
    QDoubleValidator *secondValidator() const;

public slots:
    void slotTextChanged1(const QString &text);
    void slotTextChanged2(const QString &text);

private:
    void setCaptions(const QString &firstLabel, const QString &firstTip, const QString &secondLabel,
                     const QString &secondTip);
    void composeAndReport(const QString &first, const QString &second);

    SSDCustomCoordinatesPropEditorPrivate *d;
};
