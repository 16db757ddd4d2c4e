/*
 * Shows the plan elements under Programme as a one-column tree and accepts only a node at level
 * Depth() - 1, the deepest level AddLevelNodes builds. LoadData fills and expands the tree,
 * selects the first acceptable row and sets the check box from KeepOriginal. btnOkClick checks the
 * focused node; at the accepted level it stores the check box state and calls SaveData. SaveData
 * walks from that node to the root, filing each element into ChosenProgramme, ChosenSection or
 * ChosenTopic by its Kind.
 */
#include "ufSelectPlanElement.h"

#include "VirtualTree/VirtualTree.h"
#include "uGlobals.h"
#include "uPlanElement.h"
#include "uZvVTVUtils.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TfSelectPlanElement::TfSelectPlanElement(QWidget *parent) : TfSimpleDialog(parent)
{
    setObjectName(QStringLiteral("fSelectPlanElement"));
    setWindowTitle(QStringLiteral("Выберите элемент"));
    grp->hide();

    vst = new VirtualTree(this);
    vst->setObjectName(QStringLiteral("vst"));
    VTVInitStringTree(vst);
    vst->SetColumnCount(1);
    vst->SetAutoSizeColumn(0);
    vst->setHeaderHidden(true);
    vst->SetDefaultNodeHeight(23);
    vst->ShowTreeLines = true;
    vst->SetHotTrack(true);
    // The selection keeps its colour when the tree loses the focus.
    QPalette pal = vst->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    vst->setPalette(pal);
    vst->OnCollapsing = [](VirtualNode *) { return false; };
    vst->OnAfterCellPaint = [this](QPainter &p, VirtualNode *n, int c, const QRect &r) { vstAfterCellPaint(p, n, c, r); };
    // Mouse events on the viewport reach eventFilter, where VTVChooserMouse may turn them into an
    // OK click.
    vst->viewport()->installEventFilter(this);

    chkKeepOriginal = new QCheckBox(QStringLiteral("Оставить исходный документ для возможности сравнения"), this);
    chkKeepOriginal->setObjectName(QStringLiteral("chkKeepOriginal"));
    chkKeepOriginal->setToolTip(QStringLiteral("Если не отметить, то исходный документ заменится сгенерированным"));

    // The base dialog's layout is used as a vertical one. The tree goes on top and takes the
    // stretch, above the base's own widgets.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(0, vst, 1);
    layout->insertSpacing(1, 8);
    layout->insertWidget(2, chkKeepOriginal);
    layout->setStretchFactor(grp, 0);

    // The keyboard walks the tree, the check box, then the buttons.
    setTabOrder(vst, chkKeepOriginal);
    setTabOrder(chkKeepOriginal, btnOk);
    setTabOrder(btnOk, btnCancel);

    SetFontSizeFromSettings();
    resize(766, 467);
}

int TfSelectPlanElement::Depth() const
{
    // Without TabOptions the depth is 0. Only top-level rows are then built, and since no level
    // equals -1, no row is accepted and the first row gets the selection.
    return TabOptions ? TabOptions->GeneratorShowTreeLevel(TabSectionPrefix, TabNumber) : 0;
}

TPlanElement *TfSelectPlanElement::NodeElement(VirtualNode *Node) const
{
    return static_cast<TPlanElement *>(VTVGetData(vst, Node));
}

void TfSelectPlanElement::LoadData()
{
    FillTree();
    vst->viewport()->update();
    chkKeepOriginal->setChecked(KeepOriginal);
    vst->setFocus(); // the keyboard starts in the tree
}

void TfSelectPlanElement::FillTree()
{
    vst->BeginUpdate();
    vst->Clear();
    if (Programme)
        AddLevelNodes(nullptr, Programme, Depth());
    vst->EndUpdate();
    vst->FullExpand();
    // The first row that can be chosen; the first row when none can.
    VirtualNode *first = vst->GetFirst();
    for (VirtualNode *n = first; n; n = vst->GetNext(n))
        if (vst->GetNodeLevel(n) == Depth() - 1) {
            first = n;
            break;
        }
    if (first) {
        vst->ClearSelection();
        VTVSelect(vst, first, false, true);
        vst->ScrollIntoView(first);
    }
}

// With Depth 3, the programme's children are level 0, theirs level 1 and theirs level 2. A level-2
// node gets no children, so levels 0..2 are shown and level 2 is the one accepted.
void TfSelectPlanElement::AddLevelNodes(VirtualNode *Parent, TPlanElement *Element, int Depth)
{
    // Children show below a node of level L only while L < Depth - 1.
    if (Parent && vst->GetNodeLevel(Parent) >= Depth - 1)
        return;
    for (int i = 0; i < Element->Children.Count(); ++i) {
        TPlanElement *child = Element->Children.GetItem(i);
        VirtualNode *node = VTVAddData(vst, child, Parent);
        AddLevelNodes(node, child, Depth);
    }
}

void TfSelectPlanElement::btnOkClick()
{
    // The result stays mrNone on each path that shows a message.
    m_modalResult = mrNone;
    VirtualNode *node = vst->FocusedNode();
    TPlanElement *element = NodeElement(node);
    if (!element) {
        ZvDialog()->ShowMessage(QStringLiteral("Выберите элемент"));
        return;
    }
    if (vst->GetNodeLevel(node) == Depth() - 1) {
        KeepOriginal = chkKeepOriginal->isChecked();
        m_modalResult = mrOk;
        SaveData();
        return;
    }
    // The node is above the accepted level; the format's placeholders take its title and a line
    // break.
    ZvDialog()->ShowFmt(QStringLiteral("Выбран раздел \"%s\".%sДля продолжения выберите его подраздел."),
                        {element->Title, CRLF});
}

void TfSelectPlanElement::SaveData()
{
    // Walks up from the focused node through its ancestors, then files Programme last. A later
    // element of the same kind overwrites an earlier one.
    for (VirtualNode *node = vst->FocusedNode(); node; node = vst->NodeParent(node))
        StoreChosen(NodeElement(node));
    StoreChosen(Programme);
}

void TfSelectPlanElement::StoreChosen(TPlanElement *Element)
{
    if (!Element)
        return;
    switch (Element->Kind) {
    case pekProgramme: ChosenProgramme = Element; break;
    case pekSection: ChosenSection = Element; break;
    case pekTopic: ChosenTopic = Element; break;
    // Elements of any other kind are not stored.
    default: break;
    }
}

bool TfSelectPlanElement::eventFilter(QObject *watched, QEvent *event)
{
    // Only the tree's viewport is handled here; all other events go to the base filter.
    if (vst && watched == vst->viewport() && VTVChooserMouse(vst, event, [this] { btnOk->click(); }))
        return true;
    return TfSimpleDialog::eventFilter(watched, event);
}

void TfSelectPlanElement::vstAfterCellPaint(QPainter &p, VirtualNode *node, int column, const QRect &cell) const
{
    TPlanElement *e = NodeElement(node);
    if (!e || column != 0)
        return;
    QFont font;
    QColor color;
    // The focused row gets its font and colour from SetElementFont, and the hot-tracked row is
    // underlined.
    SetElementFont(font, color, e->Kind, node == vst->FocusedNode(), ProgramFontSize());
    font.setUnderline(node == vst->HotNode());
    // Text starts at the node's display rect plus the tree's margin, but takes the cell's full
    // height and runs to the cell's right edge.
    const QRect text = vst->GetDisplayRect(node, 0, true).adjusted(vst->TextMargin, 0, -vst->TextMargin, 0);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(text.left(), cell.top(), cell.right() - text.left(), cell.height()),
               Qt::AlignVCenter | Qt::AlignLeft, e->Title);
}
