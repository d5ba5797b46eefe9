/*
 * Keeps a note's text in plain and escaped HTML form and shows it in a dialog that is created on
 * demand and owned by the note. setText writes both forms together; openEditor loads the plain one
 * into the dialog before running it.
 */
#include "Visualizer/Scenario/SAnnotation.h"

#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SAnnotationDialog.h"

SAnnotation::SAnnotation(SHierarchy *hierarchy)
{
    initialise();
    setHierarchy(hierarchy);
}

// m_editor is not copied and stays null, so two notes never delete the same dialog.
SAnnotation::SAnnotation(const SAnnotation &other)
    : SAbstractPoint(other)
    , m_text(other.m_text)
    , m_htmlText(other.m_htmlText)
{
    initialise();
}

SAnnotation::~SAnnotation()
{
    delete m_editor;
}

void SAnnotation::initialise()
{
    setType(SComponentKind::Annotation);
    setPropertyType(QStringLiteral("Annotation"));
    setIconPath(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3Dvisualizer/icons/note.png"));
}

QString SAnnotation::toHtml(const QString &text)
{
    QString html = text;
    // The ampersand goes first; done later, it would escape the ampersands the next two steps put
    // in.
    html.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    html.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    html.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<html>") + html + QStringLiteral("</html>");
}

void SAnnotation::setText(const QString &text)
{
    m_text = text;
    m_htmlText = toHtml(text);
}

void SAnnotation::openEditor()
{
    if (!m_editor) {
        SHierarchy *h = hierarchy();
        m_editor = new SAnnotationDialog(this, h ? h->splitView() : nullptr);
    }
    m_editor->setText(m_text);
    m_editor->run();
}

void SAnnotation::setLabelShortened(bool shortened)
{
    m_labelShortened = shortened;
    m_hasToolTip = shortened;
    m_toolTipText = shortened ? m_text : QString();
}
