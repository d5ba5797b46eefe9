/*
 * Turns constant tables of keys and actions into one plain text and shows it in a read-only view
 * under a heading, with an OK button below. The tables are grouped into sections, shortcutText()
 * joins them into the text, and languageChange() puts that text and the captions into the widgets.
 * The constructor builds the widgets first and then calls languageChange(), which needs them all
 * to exist.
 */
#include "SKeyHelpDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>

#include <array>

namespace {

// One line of the list. The pieces are joined in the order key, padding, separator, action.
struct ShortcutEntry
{
    const char *key;
    // Blanks some keys carry before their separator, so the dashes of a
    // section line up in the dialog's font.
    int padding;
    // A tab, or blanks where the key is too long for one.
    const char *separator;
    const char *action;
};

// The tables differ in length, so a section carries a plain pointer and a count. The pointer
// refers to a constant table that lives as long as the program.
struct ShortcutSection
{
    const char *heading;
    const ShortcutEntry *entries;
    std::size_t count;
};

constexpr ShortcutEntry kGeneral[] = {
    {"Ctrl + N", 0, "\t", "New"},
    {"Ctrl + O", 0, "\t", "Open"},
    {"Ctrl + S", 0, "\t", "Save"},
    {"Ctrl + T", 0, "\t", "Page Setup"},
    {"Ctrl + P", 0, "\t", "Print"},
    {"Ctrl + X", 0, "\t", "Cut"},
    {"Ctrl + C", 0, "\t", "Copy"},
    {"Ctrl + V", 0, "\t", "Paste"},
    {"Ctrl + A", 0, "\t", "Select All"},
    {"Del", 0, "\t", "Delete"},
    {"Ctrl + F", 0, "\t", "Find"},
    {"Alt + N", 0, "\t", "Find Next"},
    {"Alt + P", 0, "\t", "Find Previous"},
    {"Ctrl + K", 0, "\t", "Keyboard Shortcuts"},
};

// The padding evens out the arrow keys: "Up Arrow" has 8 characters and 3 blanks, "Down Arrow" 10
// and 1, "Right Arrow" 11 and none, so each reaches its tab after 11 characters.
constexpr ShortcutEntry kDesigner[] = {
    {"A", 4, "\t", "Region Zoom"},
    {"B", 4, "\t", "Binocular Mode"},
    {"C", 4, "\t", "Record Current Camera Position"},
    {"F", 4, "\t", "Free Camera Mode"},
    {"P", 4, "\t", "Panning Mode"},
    {"R", 4, "\t", "Rotate Camera Mode"},
    {"S or Esc", 4, "\t", "Select Mode"},
    {"V", 4, "\t", "Refresh the Captured Camera Views"},
    {"Z", 4, "\t", "Zoom Mode"},
    {"Ctrl + I", 4, "\t", "Open Animation File"},
    {"1- 9", 4, "\t", "Switch Between Recorded Camera Positions"},
    {"0", 4, "\t", "Reset the Camera Position File"},
    {"Up Arrow", 3, "\t", "Move Camera Forward"},
    {"Down Arrow", 1, "\t", "Move Camera Backward"},
    {"Left Arrow", 1, "\t", "Move Camera to Left"},
    {"Right Arrow", 0, "\t", "Move Camera to Right"},
};

constexpr ShortcutEntry kAnalyzer[] = {
    {"Ctrl + G", 0, "\t", "Graph Properties"},
    {"Ctrl + I", 0, "\t", "Export as Image"},
};

// The two three-key combinations use blanks in place of a tab: 16 characters plus 5 blanks for the
// first, 14 plus 8 for the other.
constexpr ShortcutEntry kTracer[] = {
    {"Ctrl + Shift + O", 0, "     ", "Reload Trace File"},
    {"F7", 4, "\t", "Show Relevant Protocols"},
    {"F4", 4, "\t", "Use and Search"},
    {"H", 4, "\t", "Hide"},
    {"M", 4, "\t", "Toggle Mark"},
    {"Ctrl + M", 0, "\t", "Show Marked"},
    {"Ctrl + H", 0, "\t", "Hide Marked"},
    {"Ctrl + L", 0, "\t", "Mark All"},
    {"Ctrl + Alt + U", 0, "        ", "Unmark All"},
    {"Alt + R", 0, "\t", "Mark Related"},
    {"Alt + U", 0, "\t", "Unmark Related"},
    {"Ctrl + G", 0, "\t", "Goto"},
    {"Up", 0, "\t", "Previous Record"},
    {"Down", 0, "\t", "Next Record"},
    {"PgUp", 0, "\t", "Page Up"},
    {"Down", 0, "\t", "Page Down"},
    {"Home", 0, "\t", "First Record"},
    {"End", 0, "\t", "Last Record"},
    {"Ctrl + Up", 0, "\t", "Previous Marked"},
    {"Ctrl + Down", 0, "\t", "Next Marked"},
    {"Ctrl + Home", 0, "\t", "First Marked"},
    {"Ctrl + End", 0, "\t", "Last Marked"},
    {"Alt + Up", 0, "\t", "Previous Related"},
    {"Alt + Down", 0, "\t", "Next Related"},
    {"Alt + Home", 0, "\t", "First Related"},
    {"Alt + End", 0, "\t", "Last Related"},
};

// The sections appear in this order. The counts come from the tables, so a new row needs no change
// here, but a new section needs a larger array size too.
constexpr std::array<ShortcutSection, 4> kSections = {{
    {"General Shortcuts", kGeneral, std::size(kGeneral)},
    {"Dadorirov Shortcuts", kDesigner, std::size(kDesigner)},
    {"Analyzer Shortcuts", kAnalyzer, std::size(kAnalyzer)},
    {"Packet Tracer Shortcuts", kTracer, std::size(kTracer)},
}};

} // namespace

SKeyHelpDialog::SKeyHelpDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // With the variable unset the path simply begins at "/gui".
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("KeyHelpDialogLayout"));
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);

    // The grid row decides where a part appears, not the order of creation: heading 0, text 1,
    // buttons 2. Creation order does set the tab order, so the text comes before the button.
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("textEdit1"));
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setReadOnly(true);
    grid->addWidget(m_text, 1, 0);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("layout1"));
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    // This spacer and the one after the button both expand and so keep the button near the middle
    // as the dialog widens.
    buttons->addItem(new QSpacerItem(151, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("pushButton1"));
    buttons->addWidget(m_ok);
    buttons->addItem(new QSpacerItem(141, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttons, 2, 0);

    auto *heading = new QHBoxLayout;
    heading->setObjectName(QStringLiteral("layout7"));
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(6);
    heading->addItem(new QSpacerItem(130, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("textLabel2"));
    m_heading->setMinimumWidth(60);
    heading->addWidget(m_heading);
    heading->addItem(new QSpacerItem(130, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(heading, 0, 0);

    // Has to come after the three widgets exist, since it uses their pointers, and before the
    // resize, so that the size hint already counts the captions.
    languageChange();
    resize(QSize(415, 365).expandedTo(minimumSizeHint()));
    // Closing only hides the dialog unless it was told to delete itself on close, so one instance
    // can be shown again.
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
}

// Each section is its heading, a colon, an empty line and then one line per entry. The "Up Arrow"
// entry becomes the key, 3 blanks, a tab, 3 more blanks and "- Move Camera Forward".
QString SKeyHelpDialog::shortcutText()
{
    QString text;
    for (std::size_t s = 0; s < kSections.size(); ++s) {
        const ShortcutSection &section = kSections[s];
        text += QLatin1String(section.heading) + QLatin1String(": \n\n");
        for (std::size_t i = 0; i < section.count; ++i) {
            const ShortcutEntry &e = section.entries[i];
            // A padding of 0 yields an empty string, so unpadded keys need no case of their own.
            text += QLatin1String(e.key) + QString(e.padding, QLatin1Char(' ')) + QLatin1String(e.separator);
            // A tab is followed by three blanks; blanks already are the gap.
            if (e.separator[0] == '\t')
                text += QLatin1String("   ");
            text += QLatin1String("- ") + QLatin1String(e.action) + QLatin1Char('\n');
        }
        // The empty line goes between sections only; after the last one the text ends with the
        // newline of its last entry.
        if (s + 1 < kSections.size())
            text += QLatin1Char('\n');
    }
    return text;
}

// May be called again at any time, since it replaces each text instead of adding to it. The
// captions go through tr(), while the shortcut list does not and reads the same in every language.
void SKeyHelpDialog::languageChange()
{
    setWindowTitle(tr("Keyboard Shortcuts"));
    // The label detects the markup and shows bold text; the list below is set as plain text, so
    // nothing in it is read as markup.
    m_heading->setText(tr("<b>Keyboard Shortcuts</b>"));
    m_ok->setText(tr("OK"));
    m_text->setPlainText(shortcutText());
}
