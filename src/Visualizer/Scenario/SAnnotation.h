#pragma once

#include "Visualizer/Elements/SAbstractPoint.h"

class SAnnotationDialog;

// A text note placed on a canvas.
class SAnnotation : public SAbstractPoint
{
    Q_OBJECT
public:
    explicit SAnnotation(SHierarchy *hierarchy);
    SAnnotation(const SAnnotation &other);
    ~SAnnotation() override;

    void setText(const QString &text);
    QString text() const { return m_text; }
    QString htmlText() const { return m_htmlText; }
    // Opens the note editor modally, creating it on first use.
    void openEditor();
    SAnnotationDialog *editor() const { return m_editor; }

    // Set by the views when the canvas label had to be shortened; the tool
    // tip then shows the whole note.
    void setLabelShortened(bool shortened);
    bool isLabelShortened() const { return m_labelShortened; }
    bool hasToolTip() const { return m_hasToolTip; }
    QString toolTipText() const { return m_toolTipText; }

    // The escaped rich-text form of a plain note.
    static QString toHtml(const QString &text);

private:
    void initialise();

    QString m_text;
    QString m_htmlText;
    SAnnotationDialog *m_editor = nullptr;
    bool m_labelShortened = false;
    bool m_hasToolTip = false;
    QString m_toolTipText;
};
