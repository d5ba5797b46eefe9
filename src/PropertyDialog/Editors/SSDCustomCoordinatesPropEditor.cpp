/*
 * Presents a two-number parameter as two captioned fields and joins them back into one "(first,
 * second)" text after an edit. Setting the variable gives the fields their ranges, range messages
 * and captions; setting a value splits its text over the two fields. Each field's change handler
 * first cuts a pasted pair down to its own part, then composes the pair from both fields, stores
 * it as the current value and reports it. Reporting is switched off while a value is being loaded,
 * so that filling the fields one after the other does not count as two edits.
 */
#include "PropertyDialog/Editors/SSDCustomCoordinatesPropEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {

// A field's range validator that lets a pasted pair through: the field's
// change handler cuts it down to the field's own part at once, which the
// plain number check would have refused whole.
class SSDCoordinateValidator : public QDoubleValidator
{
public:
    explicit SSDCoordinateValidator(QObject *parent)
        : QDoubleValidator(parent)
    {
        // Numbers are read with a dot as the decimal point whatever the system's language. In this
        // editor a comma parts two numbers, so it must not pass as a thousands separator.
        QLocale plain = QLocale::c();
        plain.setNumberOptions(QLocale::RejectGroupSeparator);
        setLocale(plain);
        // Up to 1000 digits may follow the decimal point, so the number of decimals hardly limits
        // what can be typed.
        setDecimals(1000);
    }

    State validate(QString &input, int &position) const override
    {
        // Intermediate lets the line edit keep the text, so textChanged is sent and the handler
        // can cut the pair. With Invalid the line edit would drop the paste before the handler saw
        // it.
        if (input.contains(QLatin1Char(',')))
            return Intermediate;
        return QDoubleValidator::validate(input, position);
    }
};

// One "x,y" bound of the catalogue: exactly two numbers, blanks allowed
// around each. Anything else bounds nothing.
bool SSDCoordinateBound(const QString &text, double &first, double &second)
{
    if (text.isEmpty())
        return false;
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    // Each part is trimmed before it is converted, so "-90, -180" gives -90 and -180. The two
    // results are written only once the part count is right, so a caller must test the return
    // value before using them.
    first = QLocale::c().toDouble(parts.at(0).trimmed());
    second = QLocale::c().toDouble(parts.at(1).trimmed());
    return true;
}

// Six significant digits are shown, so a bound of 1234567 reads 1.23457e+06. A side without a
// bound reads as inf or -inf, the validator's initial range.
QString SSDCoordinateRangeMessage(const QDoubleValidator *validator)
{
    return QStringLiteral("Invalid range, allowed range is: %1 to %2")
        .arg(QString::number(validator->bottom(), 'g', 6), QString::number(validator->top(), 'g', 6));
}

} // namespace

// Holds plain pointers only. The widgets and validators have the editor as their Qt parent and are
// destroyed with it, so deleting this object frees none of them.
class SSDCustomCoordinatesPropEditorPrivate
{
public:
    QLabel *firstLabel = nullptr;
    QLabel *secondLabel = nullptr;
    SSDCustomLineEditPropEditor *firstField = nullptr;
    SSDCustomLineEditPropEditor *secondField = nullptr;
    QDoubleValidator *firstValidator = nullptr;
    QDoubleValidator *secondValidator = nullptr;
};

SSDCustomCoordinatesPropEditor::SSDCustomCoordinatesPropEditor()
    : d(new SSDCustomCoordinatesPropEditorPrivate)
{
    d->firstLabel = new QLabel(this);
    d->secondLabel = new QLabel(this);
    d->firstField = new SSDCustomLineEditPropEditor(this);
    d->secondField = new SSDCustomLineEditPropEditor(this);
    d->firstValidator = new SSDCoordinateValidator(this);
    d->secondValidator = new SSDCoordinateValidator(this);
    // The validators are kept in d as well, because setVariable() later narrows these same
    // objects.
    d->firstField->setValidator(d->firstValidator);
    d->firstField->setRangeValidator(d->firstValidator, QMetaType::Double);
    d->secondField->setValidator(d->secondValidator);
    d->secondField->setRangeValidator(d->secondValidator, QMetaType::Double);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->firstLabel);
    layout->addWidget(d->firstField);
    layout->addWidget(d->secondLabel);
    layout->addWidget(d->secondField);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    setTabOrder(d->firstField, d->secondField);
    // Connected after both fields exist, since each handler also reads the other field to compose
    // the pair.
    connect(d->firstField, &QLineEdit::textChanged, this, &SSDCustomCoordinatesPropEditor::slotTextChanged1);
    connect(d->secondField, &QLineEdit::textChanged, this, &SSDCustomCoordinatesPropEditor::slotTextChanged2);
}

SSDCustomCoordinatesPropEditor::~SSDCustomCoordinatesPropEditor()
{
    delete d;
}

// Applies the catalogue's bounds, then the messages, then the captions. Without a variable, fields
// and captions stay as they are.
void SSDCustomCoordinatesPropEditor::setVariable(SVariable *variable)
{
    SSDAbstractCustomWidgetPropEditor::setVariable(variable);
    if (!variable)
        return;
    double first = 0;
    double second = 0;
    // The first number of a bound goes to the first field and the second to the second: a "min" of
    // "0, 5" lets the fields start at 0 and 5. A bound that cannot be split in two leaves the
    // validators' present limits alone.
    if (SSDCoordinateBound(variable->attribute(QStringLiteral("min")), first, second)) {
        d->firstValidator->setBottom(first);
        d->secondValidator->setBottom(second);
    }
    if (SSDCoordinateBound(variable->attribute(QStringLiteral("max")), first, second)) {
        d->firstValidator->setTop(first);
        d->secondValidator->setTop(second);
    }
    // Built after both bounds are set, because the text is read back from the validators.
    d->firstField->setInvalidMessage(SSDCoordinateRangeMessage(d->firstValidator));
    d->secondField->setInvalidMessage(SSDCoordinateRangeMessage(d->secondValidator));

    const QString key = variable->key();
    const QString name = variable->attribute(QStringLiteral("name"));
    const auto is = [](const QString &text, const char *word) {
        return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    // A size row first; the display name or a key of its own then decides
    // again, so a hierarchy's size reads as a width and a height.
    if (is(key, "TERRAIN-DIMENSIONS") || is(key, "HIERARCHY-DIMENSIONS"))
        setCaptions(QStringLiteral("X:"), tr("Width"), QStringLiteral("Y:"), tr("Height"));
    // The display name is tested before the keys, so it wins over them. A row with key
    // HIERARCHY-DIMENSIONS and this name first gets "X:" and "Y:" above and ends with "Width:" and
    // "Height:". A key that matches nothing keeps the captions it has.
    if (is(name, "Hierarchy Dimensions")) {
        setCaptions(QStringLiteral("Width:"), tr("Width"), QStringLiteral("Height:"), tr("Height"));
    } else if (is(key, "TERRAIN-SOUTH-WEST-CORNER") || is(key, "HIERARCHY-SOUTH-WEST-CORNER")
               || is(key, "CTDB7-BUILDING-REGION-SOUTH-WEST-CORNER")
               || is(key, "CTDB8-BUILDING-REGION-SOUTH-WEST-CORNER")) {
        setCaptions(QStringLiteral("Lat:"), tr("South corner"), QStringLiteral("Lon:"), tr("West corner"));
    } else if (is(key, "TERRAIN-NORTH-EAST-CORNER") || is(key, "HIERARCHY-NORTH-EAST-CORNER")
               || is(key, "CTDB7-BUILDING-REGION-NORTH-EAST-CORNER")
               || is(key, "CTDB8-BUILDING-REGION-NORTH-EAST-CORNER")) {
        setCaptions(QStringLiteral("Lat:"), tr("North corner"), QStringLiteral("Lon:"), tr("East corner"));
    } else if (is(key, "DUMMY-ALTITUDES")) {
        setCaptions(QStringLiteral("Above Sea Level:"), tr("Above sea level"), QStringLiteral("Below Sea Level:"),
                    tr("Below sea level"));
    } else if (is(key, "GROUP-AREA-ORIGIN")) {
        setCaptions(QStringLiteral("X:"), tr("X"), QStringLiteral("Y:"), tr("Y"));
    } else if (is(key, "GROUP-AREA-DIMENSION")) {
        setCaptions(QStringLiteral("Width:"), tr("Width"), QStringLiteral("Height:"), tr("Height"));
    } else if (is(key, "GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER")) {
        setCaptions(QStringLiteral("X-min:"), tr("X-min"), QStringLiteral("Y-min:"), tr("Y-min"));
    } else if (is(key, "GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER")) {
        setCaptions(QStringLiteral("X-max:"), tr("X-max"), QStringLiteral("Y-max:"), tr("Y-max"));
    } else if (is(key, "GROUP-TERRAIN-CONSTRAINT-SOUTH-WEST-CORNER")) {
        setCaptions(QStringLiteral("Lat:"), tr("South corner"), QStringLiteral("Lon:"), tr("West corner"));
    } else if (is(key, "GROUP-TERRAIN-CONSTRAINT-NORTH-EAST-CORNER")) {
        setCaptions(QStringLiteral("Lat:"), tr("North corner"), QStringLiteral("Lon:"), tr("East corner"));
    }
}

void SSDCustomCoordinatesPropEditor::setCaptions(const QString &firstLabel, const QString &firstTip,
                                                 const QString &secondLabel, const QString &secondTip)
{
    d->firstLabel->setText(firstLabel);
    d->firstField->setToolTip(firstTip);
    d->secondLabel->setText(secondLabel);
    d->secondField->setToolTip(secondTip);
}

// Loads a value into the two fields without reporting it as an edit, though composeAndReport()
// still reports if userChange() holds.
void SSDCustomCoordinatesPropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    setCurrentValue(value);
    QString plain = value;
    plain.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    // Commas and runs of blanks both become one blank, so "(10, 20)", "10,20" and "10 20" all
    // split into "10" and "20".
    plain = plain.simplified().replace(QLatin1Char(','), QLatin1Char(' ')).simplified();
    const QStringList parts = plain.split(QLatin1Char(' '));
    if (parts.size() == 2) {
        // A field that changes composes the pair anew; when neither does,
        // the text given stays the current value.
        d->firstField->setText(parts.at(0));
        // The first setText() may briefly compose the new first part with the old second one; this
        // call then completes the pair.
        d->secondField->setText(parts.at(1));
    } else {
        d->firstField->clear();
        d->secondField->clear();
        // Clearing a filled field runs its handler, which composes a pair with empty parts. The
        // given text is put back here, so a value that is no pair is kept as it was.
        setCurrentValue(value);
    }
    setReportChanges(true);
    updateDefaultButton();
}

// Steps from the first field to the second, then to the default button, and from anywhere else to
// the first field.
void SSDCustomCoordinatesPropEditor::setEditorFocus()
{
    if (d->firstField->hasFocus())
        d->secondField->setFocus();
    else if (d->secondField->hasFocus())
        defaultButton()->setFocus();
    else
        d->firstField->setFocus();
}

QString SSDCustomCoordinatesPropEditor::firstPart(const QString &text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return text.trimmed();
    const qsizetype open = text.indexOf(QLatin1Char('('));
    // The "(" counts only when it stands before the comma. For "(1, 2)" the comma is at 2 and the
    // start at 1, which gives "1"; for "1,(2" the start stays 0.
    const qsizetype start = open >= 0 && open < comma ? open + 1 : 0;
    return text.mid(start, comma - start).trimmed();
}

QString SSDCustomCoordinatesPropEditor::secondPart(const QString &text)
{
    // Cutting after the first comma up to the next ")" and again while a
    // comma remains ends at that same ")", after the last comma before it.
    // Taken in one step: a text of many commas then costs neither a change
    // handler per comma nor a copy per comma.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return text.trimmed();
    // Without a ")" after the comma the part runs to the end of the text: "1,2,3" gives "3".
    qsizetype close = text.indexOf(QLatin1Char(')'), comma + 1);
    if (close < 0)
        close = text.size();
    // The search backwards from close - 1 finds at least the first comma, so last is never
    // negative. For "(1, 2)", close is 5 and last is 2, which leaves " 2", trimmed to "2".
    const qsizetype last = text.lastIndexOf(QLatin1Char(','), close - 1);
    return text.mid(last + 1, close - last - 1).trimmed();
}

// Stores the pair before reporting it, so the report carries the new current value. An empty field
// gives an empty part, as in "(5, )".
void SSDCustomCoordinatesPropEditor::composeAndReport(const QString &first, const QString &second)
{
    setCurrentValue(QStringLiteral("(") + first + QStringLiteral(", ") + second + QStringLiteral(")"));
    if (reportChanges() || userChange())
        reportToContainer(currentValue());
    updateDefaultButton();
}

void SSDCustomCoordinatesPropEditor::slotTextChanged1(const QString &text)
{
    if (text.contains(QLatin1Char(','))) {
        // Setting the part runs this handler again, which then composes.
        d->firstField->setText(firstPart(text));
        // The nested call has already composed the pair from the cut text. Going on would compose
        // it again from the whole pasted text.
        return;
    }
    composeAndReport(text, d->secondField->text());
}

void SSDCustomCoordinatesPropEditor::slotTextChanged2(const QString &text)
{
    if (text.contains(QLatin1Char(','))) {
        // The part kept holds no comma, so the handler is entered only once more and then
        // composes.
        d->secondField->setText(secondPart(text));
        return;
    }
    composeAndReport(d->firstField->text(), text);
}

QLabel *SSDCustomCoordinatesPropEditor::firstLabel() const { return d->firstLabel; }
QLabel *SSDCustomCoordinatesPropEditor::secondLabel() const { return d->secondLabel; }
SSDCustomLineEditPropEditor *SSDCustomCoordinatesPropEditor::firstField() const { return d->firstField; }
SSDCustomLineEditPropEditor *SSDCustomCoordinatesPropEditor::secondField() const { return d->secondField; }
QDoubleValidator *SSDCustomCoordinatesPropEditor::firstValidator() const { return d->firstValidator; }
QDoubleValidator *SSDCustomCoordinatesPropEditor::secondValidator() const { return d->secondValidator; }
