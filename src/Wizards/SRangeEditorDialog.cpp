/*
 * Shows a node list in compact form and hands it back validated. compactRangeList parses the text,
 * merges ids that follow each other and appends the host names; validatedList passes either a
 * given text or the text box on to the shared validation, together with the scenario set on the
 * dialog.
 */
#include "Wizards/SRangeEditorDialog.h"

#include "ConfigFileParser/TextUtilities.h"
#include "PropertyDialog/Rules/SNodeAddressListValidation.h"

#include <QIcon>

#include <algorithm>
#include <limits>

SRangeEditorDialog::SRangeEditorDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QStringLiteral("List of Nodes and Interfaces"));
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
}

SRangeEditorDialog::~SRangeEditorDialog() = default;

void SRangeEditorDialog::setLabelText(const QString &text)
{
    label->setText(text);
}

void SRangeEditorDialog::normalizeRangeList(const QString &text)
{
    plainTextEdit_range->setPlainText(compactRangeList(text));
}

QString SRangeEditorDialog::compactRangeList(const QString &text)
{
    // A range too wide to list stays one item, placed where its first id
    // sorts.
    const SNodeAddressListEntries list = parseNodeAddressList(text, std::numeric_limits<int>::max(), IO_MaxRangeIds);
    // One piece of the output: a plain entry has first and last at -1, a wide range has its two
    // ids there and its first id as the sort key.
    struct Item
    {
        QString key;
        qint64 first;
        qint64 last;
    };
    std::vector<Item> items;
    items.reserve(list.entries.size() + size_t(list.spans.size()));
    for (const QString &entry : list.entries)
        items.push_back({entry, -1, -1});
    for (const auto &span : list.spans)
        items.push_back({QString::number(span.first), span.first, span.second});
    // Ranges were appended after the entries and must be moved to their place. Keys compare as
    // text, so a range starting at 20 lands between "10" and "3".
    if (!list.spans.isEmpty())
        std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.key < b.key; });

    QString written;
    int count = 0;
    qint64 last = -1;
    qint64 runStart = -1;
    bool run = false;
    auto write = [&](const QString &item) {
        if (count > 0)
            written += QLatin1String(", ");
        written += item;
        ++count;
    };
    // The first id of a run is already written, so only its end is added: 1, 2 becomes "1, 2" and
    // 1, 2, 3 becomes "1 thru 3".
    auto closeRun = [&] {
        if (!run)
            return;
        written += (last == runStart + 1 ? QLatin1String(", ") : QLatin1String(" thru ")) + QString::number(last);
        run = false;
    };
    for (const Item &item : items) {
        if (item.first > 0) {
            closeRun();
            write(QStringLiteral("%1 thru %2").arg(item.first).arg(item.last));
            last = -1;
            continue;
        }
        qint64 id = 0;
        if (!nodeAddressListId(item.key, id)) {
            closeRun();
            write(item.key);
            continue;
        }
        // Runs follow text order, not number order: 9, 10, 11, 12 arrives as 10, 11, 12, 9 and
        // gives "10 thru 12, 9".
        if (last > 0 && id == last + 1) {
            if (!run)
                runStart = last;
            run = true;
            last = id;
            continue;
        }
        closeRun();
        write(item.key);
        last = id;
    }
    // A run that reaches the end of the list is still open; without this call 1, 2, 3 would come
    // out as "1".
    closeRun();

    QString hostNames;
    for (const QString &host : list.hostNames)
        hostNames += QLatin1String(", ") + host;
    // Each host name brought its own ", ", so the first one is cut off when nothing stands before
    // it.
    if (written.trimmed().isEmpty())
        hostNames.remove(0, 2);
    return QString(written + hostNames).trimmed();
}

QString SRangeEditorDialog::validatedList(const QString &text) const
{
    if (!text.trimmed().isEmpty())
        return validateNodeAddressList(text.trimmed(), true, m_scenario);
    return validateNodeAddressList(plainTextEdit_range->toPlainText(), false, m_scenario);
}
