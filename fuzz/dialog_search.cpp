// Fuzzed search texts and options over a built dialog: no crash or hang, a
// text is never read as a pattern, every hit can be shown and steps stay
// within the hits.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SNode3D.h"

#include <QApplication>
#include <QCheckBox>
#include <QDomDocument>
#include <QLineEdit>
#include <QTreeWidgetItem>

#include <cstddef>
#include <cstdint>

namespace {
// Names and defaults are full of wildcard and regular expression characters, so a search that read
// its text as a pattern would find different hits than a plain one. GATED depends on N being 4
// while N defaults to 3, and the nested subcategories give the search tree entries as well as
// variables.
const char *kFuzzSearchCatalogue =
    "<root><category name=\"S\" propertytype=\"FuzzSearch\">"
    "<variable key=\"SEL\" name=\"Choice (a|b)\" type=\"Selection\" default=\"A\">"
    "<option name=\"First *\" value=\"A\"><variable key=\"UA\" name=\"Under [A]\" type=\"Text\" default=\"a.*\"/></option>"
    "<option name=\"Second ?\" value=\"B\"><variable key=\"UB\" name=\"Under B\" type=\"Text\" default=\"b\"/></option>"
    "</variable>"
    "<variable key=\"N\" name=\"Number\" type=\"Text\" default=\"3\"/>"
    "<variable key=\"GATED\" name=\"Gated\" type=\"Text\" default=\"g\" requires=\"[N] == 4\"/>"
    "<variable key=\"ARR\" name=\"Array\" type=\"Text\" default=\"2\"/>"
    "<subcategory name=\"Tree\"><subcategory name=\"Leaf \\\\d+\">"
    "<variable key=\"L\" name=\"Leaf Value\" type=\"Text\" default=\"^$\"/>"
    "</subcategory><subcategory name=\"Other\"><variable key=\"O\" name=\"Other\" type=\"Text\" default=\"o\"/>"
    "</subcategory></subcategory>"
    "</category></root>";
} // namespace

// The dialog and both nodes are built once and shared by all inputs. Each run checks one direct
// comparison first, then binds a node, sets the options, searches and steps through the hits, in
// that order, because binding clears the hits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    static SSDPropertyDialog *dialog = nullptr;
    static SNode3D *nodes[2] = {nullptr, nullptr};
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_dialog_search";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        QDomDocument description;
        description.setContent(QByteArray(kFuzzSearchCatalogue));
        SPropertyDialogRegistry::instance()->createPropertyDialog(QStringLiteral("FuzzSearch"),
                                                                  new QDomDocument(description));
        dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("FuzzSearch"));
        for (int i = 0; i < 2; ++i) {
            nodes[i] = new SNode3D(i + 1);
            nodes[i]->setPropertyType(QStringLiteral("FuzzSearch"));
        }
        // The second node differs from the defaults: N at 4 meets the requirement of GATED, and
        // SEL holds "b" where the catalogue spells the option value "B".
        nodes[1]->addVariable(QStringLiteral("N"), QStringLiteral("4"));
        nodes[1]->addVariable(QStringLiteral("SEL"), QStringLiteral("b"));
        dialog->setComponent(nodes[0]);
        // Array elements, as the array editor makes them.
        if (const QList<SVariable *> *arrays = dialog->page()->variablesOfKey(QStringLiteral("ARR")))
            for (int i = 0; i < 2; ++i) {
                auto *element = new SVariable;
                element->setName(QStringLiteral("Array [%1]").arg(i));
                element->setValue(QStringLiteral("e%1").arg(i));
                element->setArrayIndex(i);
                // The link is made in both directions: the element knows its array variable, and
                // the array variable lists the element as a child.
                element->setArrayParent(arrays->first());
                arrays->first()->addChild(element);
            }
    }
    if (size < 3)
        return 0;
    // Byte 0: the element and the two options; byte 1: the raw match flags
    // of a direct comparison; byte 2: steps; the rest is the text.
    const uint8_t options = data[0];
    const int rawFlags = int(data[1]);
    const uint8_t steps = data[2];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    // Whatever other kind the flags name, a comparison is plain text.
    const QString label = QStringLiteral("Choice (a|b) First * a.*");
    // The low four bits hold the match type. Only MatchFixedString, 8, expects the whole label to
    // be equal; any other type, even regular expression or wildcard, expects a plain substring
    // test. Bit 0x10 adds case sensitivity, so 0x18 is a case-sensitive whole comparison and 0x04
    // a case-insensitive substring one.
    const bool whole = (rawFlags & 0x0F) == Qt::MatchFixedString;
    const Qt::CaseSensitivity cs = (rawFlags & Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (SSDCustomScrollArea::matches(label, text, rawFlags)
        != (whole ? label.compare(text, cs) == 0 : label.contains(text, cs)))
        __builtin_trap();

    SSDPropertyDialogWidget *page = dialog->page();
    // Bit 0 of the options picks the node, so one dialog is rebound between differing values from
    // input to input.
    dialog->setComponent(nodes[options & 1]);
    if (!page->searchHits().isEmpty())
        __builtin_trap(); // binding forgets the hits of the last one
    // The box labelled "Case Sensitive" follows bit 1 and any other box follows bit 2. Each box is
    // set on every run, since it would otherwise keep the state of the previous input.
    for (QCheckBox *box : page->searchWidget()->findChildren<QCheckBox *>())
        box->setChecked(box->text() == QLatin1String("Case Sensitive") ? (options & 2) != 0 : (options & 4) != 0);
    // Bit 3 calls the search slot directly; otherwise the text goes in through the line edit,
    // which signals a change only when the text differs from what it already shows.
    if (options & 8)
        page->slotHighLightParameter(text);
    else
        page->searchLineEdit()->setText(text);
    // A hit is either a tree item or a variable, not both: itemMatch calls for a tree item and no
    // variable, and without it a variable must be set. That variable must also meet its
    // requirement, so GATED may not be a hit while its condition fails.
    for (const SSDSearchHit &hit : page->searchHits())
        if (hit.tabIndex < 0 || (hit.itemMatch ? !hit.treeItem : !hit.variable) || (hit.variable && hit.itemMatch)
            || (hit.variable && !hit.variable->checkRequires()))
            __builtin_trap();
    // The low four bits give 0 to 15 steps and bit 0x10 turns them backwards, so 0x13 means three
    // steps back. The steps are also taken when the search found nothing.
    for (int i = 0; i < (steps & 0x0F); ++i) {
        if (steps & 0x10)
            page->slotFindPrevious();
        else
            page->slotFindNext();
    }
    return 0;
}
