#pragma once
// The main window over a small plan tree in memory:
// P1 (S1 (T1, T2), S2 (T3)), P2.
#include "testutil.h"
#include "uPlanElement.h"
#include "uVTVUtils.h"
#include "uZvKestrin.h"
#include "ufMain.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

using testutil::AppFolder;

namespace {
TPlanElement *addElement(TPlanElement *parent, uint8_t kind, const QString &title, int hours = 0, int check = 0)
{
    auto *e = new TPlanElement;
    static int nextId = 1;
    e->Id = nextId++;
    e->Kind = kind;
    e->Title = title;
    e->Hours = hours;
    e->CheckHours = check;
    parent->Children.Add(e);
    return e;
}

// Typed characters, Cyrillic ones included.
void typeInto(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// A program folder with the shipped ini file, so that the columns get their captions and widths.
struct Folder {
    AppFolder folder{false};
    explicit Folder(int fontSize = 10)
    {
        QFile::copy(QStringLiteral(WP_SOURCE_DIR "/Resources/workprogram.ini"), folder.path() + "workprogram.ini");
        folder.initialize();
        ProgramSettings->SetInt(QStringLiteral("FontSize"), fontSize);
    }
};

// P1 (S1 (T1, T2), S2 (T3)), P2
struct MainFixture {
    Folder folder;
    TfMain window{nullptr, false};
    VirtualTree *vst = window.vst;
    TPlanElement *p1, *s1, *t1, *t2, *s2, *t3, *p2;
    VirtualNode *np1, *ns1, *nt1, *nt2, *ns2, *nt3, *np2;

    explicit MainFixture(int fontSize = 10) : folder(fontSize), window(nullptr, false)
    {
        TPlanElement *root = window.RootElement;
        p1 = addElement(root, pekProgramme, "Алгебра 7 класс");
        s1 = addElement(p1, pekSection, "Выражения", 1);
        t1 = addElement(s1, pekTopic, "Числовые выражения", 2, 1);
        t2 = addElement(s1, pekTopic, "Тождества", 3);
        s2 = addElement(p1, pekSection, "Функции");
        t3 = addElement(s2, pekTopic, "Линейная функция", 4, 2);
        p2 = addElement(root, pekProgramme, "Геометрия");
        window.AddElementNodes(root, nullptr);
        np1 = VTVFindNodeByObject(vst, p1);
        ns1 = VTVFindNodeByObject(vst, s1);
        nt1 = VTVFindNodeByObject(vst, t1);
        nt2 = VTVFindNodeByObject(vst, t2);
        ns2 = VTVFindNodeByObject(vst, s2);
        nt3 = VTVFindNodeByObject(vst, t3);
        np2 = VTVFindNodeByObject(vst, p2);
        window.LoadFontSize();
        window.resize(900, 500);
        window.show();
        QApplication::processEvents();
    }

    void focus(VirtualNode *node, int column)
    {
        VTVSelectNode(vst, node);
        vst->SetFocusedColumn(column);
    }
    void type(const QString &text) { typeInto(vst, text); }
    QWidget *editor() const
    {
        return vst->IsEditing() ? static_cast<TVTCustomEditor *>(vst->EditLink())->EditControl : nullptr;
    }
};
} // namespace
