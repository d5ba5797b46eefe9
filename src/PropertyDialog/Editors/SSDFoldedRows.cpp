#include "PropertyDialog/Editors/SSDFoldedRows.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QTableWidget>

const QString &SSDFoldedRows::shownMarker()
{
    static const QString marker = QStringLiteral("[-] ");
    return marker;
}

const QString &SSDFoldedRows::hiddenMarker()
{
    static const QString marker = QStringLiteral("[+] ");
    return marker;
}

bool SSDFoldedRows::isMarked(const QString &text)
{
    return text.contains(QLatin1String("[-]")) || text.contains(QLatin1String("[+]"));
}

QString SSDFoldedRows::unmarked(QString text)
{
    text.remove(shownMarker());
    text.remove(hiddenMarker());
    return text;
}

QString SSDFoldedRows::withMarker(const QString &text, const QString &marker)
{
    static const QRegularExpression firstLetter(QStringLiteral("[a-z,A-Z]"));
    QString out = unmarked(text);
    const QRegularExpressionMatch match = firstLetter.match(out);
    out.insert(match.hasMatch() ? match.capturedStart() : 0, marker);
    return out;
}

bool SSDFoldedRows::hitsPrefix(const QTableWidget *table, QTableWidgetItem *item, int prefixLength, const QPoint &at)
{
    const QFontMetrics metrics(table->font());
    const QRect cell = table->visualItemRect(item);
    const QRect hit(cell.left(), cell.top(), metrics.horizontalAdvance(item->text().left(prefixLength)),
                    metrics.height());
    return hit.contains(at);
}

void SSDFoldedRows::showOrHide(QTableWidget *table, const std::function<int()> &ownRow, int count, bool show,
                               const std::function<void(QWidget *)> &unfolded)
{
    // One pass without running events: this runs inside the expand
    // button's click, and an event pass could delete the button or the rows.
    for (int i = 1; i <= count; ++i) {
        // Unfolding a child may add rows below it; the row is found anew.
        const int row = ownRow();
        if (row < 0 || row + i >= table->rowCount())
            return;
        const int target = row + i;
        if (show) {
            table->showRow(target);
            if (QTableWidgetItem *child = table->item(target, 0); child && child->text().contains(QLatin1String("[+]"))) {
                child->setText(withMarker(child->text(), shownMarker()));
                // Its rows are shown with it, so it counts as unfolded.
                if (unfolded)
                    unfolded(table->cellWidget(target, 1));
            }
        } else {
            table->hideRow(target);
        }
    }
}
