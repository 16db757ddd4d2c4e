#pragma once
// The plan element chooser: the work programme's tree down to the depth a page
// asks for ("GeneratorShowTreeLevel" of its option section); only an element of
// the deepest shown level is accepted. Returns the programme, section and topic
// on the path to it, and the state of the keep-original check box.
#include "ufSimpleDialog.h"

class QCheckBox;
class TPlanElement;
class VirtualTree;
struct VirtualNode;

class TfSelectPlanElement : public TfSimpleDialog {
    Q_OBJECT
public:
    explicit TfSelectPlanElement(QWidget *parent = nullptr);

    // Inputs.
    TPlanElement *Programme = nullptr; // not owned
    int TabNumber = 0;
    bool KeepOriginal = false;         // also an output

    // Outputs after OK; nullptr where the path holds no element of that kind.
    TPlanElement *ChosenProgramme = nullptr;
    TPlanElement *ChosenSection = nullptr;
    TPlanElement *ChosenTopic = nullptr;

    VirtualTree *vst = nullptr;
    QCheckBox *chkKeepOriginal = nullptr;

    // The depth of the tree: "GeneratorShowTreeLevel" of the page.
    int Depth() const;
    TPlanElement *NodeElement(VirtualNode *Node) const;

protected:
    void LoadData() override;
    void SaveData() override;
    void btnOkClick() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillTree();
    void AddLevelNodes(VirtualNode *Parent, TPlanElement *Element, int Depth);
    void StoreChosen(TPlanElement *Element);
    void vstAfterCellPaint(QPainter &p, VirtualNode *node, int column, const QRect &cell) const;
};
