/*
 * Shows the product's version and rights texts from two sources: the KELIO_HOME environment
 * variable gives the folder and its pictures, and BUFVersionInfo gives versions and dates. The
 * constructor puts in what stays the same, and the version rows are written afresh before each
 * modal run.
 */
#include "SAboutDetailsDialog.h"

#include "Framework/BUFVersionInfo.h"

#include <QLayout>
#include <QLocale>

namespace {

// The fallback stands in only for a key the table lacks; a key that is there shows its value as it
// is.
QString orDefault(const char *key, const QString &fallback)
{
    return BUFVersionInfo::contains(QLatin1String(key)) ? BUFVersionInfo::value(QLatin1String(key)) : fallback;
}

} // namespace

SAboutDetailsDialog::SAboutDetailsDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    // An unset variable gives an empty string, so the picture paths then begin at "/gui/icons".
    const QString home = qEnvironmentVariable("KELIO_HOME");
    setWindowIcon(QIcon(QStringLiteral("%1%2").arg(home, QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png"))));
    homeLabel->setText(QStringLiteral("KELIO_HOME") + QLatin1Char(':'));
    // Paths keep their forward slashes on this platform.
    homeText->setText(home);
    const QPixmap logo(home + QStringLiteral("/gui/icons/3DGUI/productlogo.png"));
    // A picture that cannot be loaded gives a null pixmap, and the label then stays as setupUi
    // left it.
    if (!logo.isNull())
        logoLabel->setPixmap(logo);
    const QDateTime built = BUFVersionInfo::guiBuildDate();
    const QString year = built.isValid() ? QLocale::c().toString(built, QStringLiteral("yyyy")) : QString();
    copyrightText->setText(tr("<p>Copyright &copy; %1 the %2 developers. All rights reserved.</p>"
                              "<p>This program is protected by copyright law. Copying or distributing it, "
                              "or any part of it, without permission is not allowed.</p>")
                               .arg(year, QStringLiteral("Kelio").replace(QLatin1Char('_'), QLatin1Char(' '))));
    // Fixed at the size its texts need, worked out again once fillDetails
    // has put them in (a size taken here would cut the longer ones).
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void SAboutDetailsDialog::fillDetails()
{
    versionText->setText(orDefault("Version", QStringLiteral("5.1")));
    buildNumberText->setText(orDefault("Build", QStringLiteral("Unknown")));
    buildDateText->setText(orDefault("Date", QStringLiteral("Unknown")));
    guiBuildDateText->setText(QLocale::c().toString(BUFVersionInfo::guiBuildDate(), QStringLiteral("MMM d yyyy, hh:mm:ss")));
}

void SAboutDetailsDialog::showDetails()
{
    fillDetails();
    exec();
}
