#pragma once

#include "Visualizer/SAbstractPoint.h"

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

    // The escaped rich-text form of a plain note.
    static QString toHtml(const QString &text);

private:
    void initialise();

    QString m_text;
    QString m_htmlText;
    SAnnotationDialog *m_editor = nullptr;
};
