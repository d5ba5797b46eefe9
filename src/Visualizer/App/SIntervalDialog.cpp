/*
 * Asks for a whole number and, when built with units, a time unit, and translates unit texts into
 * nanosecond lengths and letters. One table feeds both the unit box and the static lookups, so a
 * text chosen in the box is found again by them. Without the box the unit text is empty, and
 * setting a unit or a nanosecond count then changes nothing.
 */
#include "Visualizer/App/SIntervalDialog.h"

#include "Manager/StartUp.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

struct Unit
{
    const char *text;
    qint64 nanoseconds;
    const char *letters;
};

// The order matters: the constructor preselects index 1, which is Seconds only while that row
// stays second. The lengths need 64 bits, as a minute is already 60000000000 ns.
constexpr Unit kUnits[] = {
    {"Milliseconds", 1000000LL, "MS"},
    {"Seconds", 1000000000LL, "S"},
    {"Minutes", 60000000000LL, "M"},
    {"Hours", 3600000000000LL, "H"},
    {"Days", 86400000000000LL, "D"},
};

// Compares the whole text, case included, so "seconds" finds nothing. The pointer leads into the
// constant table and stays valid; callers must test it for null.
const Unit *unitOf(const QString &text)
{
    for (const Unit &unit : kUnits)
        if (text == QLatin1String(unit.text))
            return &unit;
    return nullptr;
}

} // namespace

SIntervalDialog::SIntervalDialog(QWidget *parent, Qt::WindowFlags flags, const QString &title, bool withoutUnit)
    : QDialog(parent, flags)
{
    setWindowTitle(title);
    m_dialogLayout = new QGridLayout(this);
    m_dialogLayout->setContentsMargins(11, 11, 11, 11);
    m_dialogLayout->setSpacing(6);
    m_dialogLayout->setObjectName(QStringLiteral("IntervalLayout"));
    setWindowIcon(QIcon(kelioHome() + QLatin1String("/gui/icons/3DGUI/blankLogoTransparent.png")));

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("IntervalGroup"));
    QFont font = frame->font();
    font.setFamily(QStringLiteral("Helvetica [Adobe]"));
    font.setWeight(QFont::Bold);
    frame->setFont(font);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_frameLayout = new QGridLayout(frame);
    m_frameLayout->setAlignment(Qt::AlignVCenter);

    m_label = new QLabel(frame);
    m_label->setObjectName(QStringLiteral("StepTimeLabel"));
    m_frameLayout->addWidget(m_label, 0, 0);
    m_spinBox = new QSpinBox(frame);
    m_spinBox->setObjectName(QStringLiteral("spinner"));
    // A value set from outside is clamped to this range too: setValue(0) shows 1.
    m_spinBox->setRange(1, 1000000);
    m_spinBox->setSingleStep(1);
    m_spinBox->setValue(2);
    m_frameLayout->addWidget(m_spinBox, 1, 0);
    // Without units the pointer stays null, and setUnit() and unitText() test for exactly that.
    if (!withoutUnit) {
        m_unitCombo = new QComboBox(frame);
        m_unitCombo->setObjectName(QStringLiteral("combo"));
        m_unitCombo->addItems(unitTexts());
        m_unitCombo->setCurrentIndex(1);
        m_frameLayout->addWidget(m_unitCombo, 2, 0);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(200);
    m_okButton = new QPushButton(tr("&OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkStepTime"));
    m_okButton->setShortcut(QKeySequence(tr("Alt+O")));
    buttons->addWidget(m_okButton);
    auto *cancel = new QPushButton(tr("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelStepTime"));
    cancel->setShortcut(QKeySequence(tr("Alt+C")));
    buttons->addWidget(cancel);

    m_dialogLayout->addWidget(frame, 0, 0);
    m_dialogLayout->addLayout(buttons, 1, 0);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The fixed size is only a floor: a layout that needs more room gets it.
    resize(QSize(431, 273).expandedTo(minimumSizeHint()));
}

SIntervalDialog::~SIntervalDialog() = default;

int SIntervalDialog::value() const
{
    return m_spinBox->value();
}

void SIntervalDialog::setValue(int value)
{
    m_spinBox->setValue(value);
}

void SIntervalDialog::setLabelText(const QString &text)
{
    m_label->setText(text);
}

void SIntervalDialog::setUnit(const QString &unitText)
{
    if (!m_unitCombo)
        return;
    const int index = m_unitCombo->findText(unitText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText() answers -1 for an unknown text, and passing that on would clear the selection.
    if (index >= 0)
        m_unitCombo->setCurrentIndex(index);
}

QString SIntervalDialog::unitText() const
{
    return m_unitCombo ? m_unitCombo->currentText() : QString();
}

void SIntervalDialog::setNanoseconds(qint64 ns)
{
    const qint64 length = unitNanoseconds(unitText());
    // Covers a dialog without units as well, and keeps the division below from dividing by zero.
    if (length == 0)
        return;
    // The spin box clamps; a quotient beyond int would wrap before it could.
    const qint64 quotient = ns / length;
    // With Seconds selected, 2500000000 ns gives 2; 400000000 ns gives 0, which the minimum raises
    // to 1.
    m_spinBox->setValue(int(std::clamp<qint64>(quotient, m_spinBox->minimum(), m_spinBox->maximum())));
}

const QStringList &SIntervalDialog::unitTexts()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QStringList texts = [] {
        QStringList out;
        for (const Unit &unit : kUnits)
            out.append(QLatin1String(unit.text));
        return out;
    }();
    return texts;
}

qint64 SIntervalDialog::unitNanoseconds(const QString &unitText)
{
    const Unit *unit = unitOf(unitText);
    return unit ? unit->nanoseconds : 0;
}

QString SIntervalDialog::unitLetters(const QString &unitText)
{
    const Unit *unit = unitOf(unitText);
    return unit ? QLatin1String(unit->letters) : QString();
}
