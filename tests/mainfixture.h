#pragma once
// The main window over a small plan tree read from a fresh database:
// P1 (S1 (T1, T2), S2 (T3)), P2.
#include "testutil.h"
#include "uDBPlanElement.h"
#include "uPlanElement.h"
#include "uVTVUtils.h"
#include "uZvKestrin.h"
#include "ufMain.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

#include <memory>
#include <stdexcept>

using testutil::AppFolder;

namespace {
[[maybe_unused]] TPlanElement *addElement(TPlanElement *parent, uint8_t kind, const QString &title, int hours = 0, int check = 0)
{
    auto *e = new TPlanElement;
    static int nextId = 1000; // clear of the stored rows
    e->Id = nextId++;
    e->Kind = kind;
    e->Title = title;
    e->Hours = hours;
    e->CheckHours = check;
    parent->Children.Add(e);
    return e;
}

// Calls Act once with the first visible top-level window of class W, as soon as
// one is up (events may be handled before a modal window shows). Polls while the
// returned timer lives.
template <class W, class Act>
std::unique_ptr<QTimer> whenShown(Act act)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<W *>(w); found && found->isVisible()) {
                t->stop();
                act(found);
                return;
            }
    });
    t->start();
    return timer;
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

// Stores an element as a new row below the parent row, at the next position.
inline void storeFixtureRow(int parentId, int position, uint8_t kind, const QString &title, int hours = 0, int check = 0)
{
    TPlanElement e;
    e.Id = NextId(QStringLiteral("GEN_THEME_PLAN_ID"));
    e.Kind = kind;
    e.Title = title;
    e.Hours = hours;
    e.CheckHours = check;
    e.OrderPosition = position;
    if (e.Id < 1 || !SavePlanElement(&e, parentId))
        throw std::runtime_error("the fixture tree could not be stored");
}

// P1 (S1 (T1, T2), S2 (T3)), P2, stored in a fresh database and read by the window.
struct MainFixture {
    Folder folder;
    testutil::TempDatabase db;
    TfMain window{nullptr, false};
    VirtualTree *vst = window.vst;
    TPlanElement *p1, *s1, *t1, *t2, *s2, *t3, *p2;
    VirtualNode *np1, *ns1, *nt1, *nt2, *ns2, *nt3, *np2;

    explicit MainFixture(int fontSize = 10, const QString &charSet = QStringLiteral("UTF8"))
        : folder(fontSize), db(true, charSet), window(nullptr, false)
    {
        // Ids 1 to 7 in tree order.
        storeFixtureRow(0, 100, pekProgramme, "Алгебра 7 класс");
        storeFixtureRow(1, 100, pekSection, "Выражения", 1);
        storeFixtureRow(2, 100, pekTopic, "Числовые выражения", 2, 1);
        storeFixtureRow(2, 200, pekTopic, "Тождества", 3);
        storeFixtureRow(1, 200, pekSection, "Функции");
        storeFixtureRow(5, 100, pekTopic, "Линейная функция", 4, 2);
        storeFixtureRow(0, 200, pekProgramme, "Геометрия");
        window.LoadPlanTree();
        TPlanElement *root = window.RootElement;
        p1 = root->Children.GetItem(0);
        s1 = p1->Children.GetItem(0);
        t1 = s1->Children.GetItem(0);
        t2 = s1->Children.GetItem(1);
        s2 = p1->Children.GetItem(1);
        t3 = s2->Children.GetItem(0);
        p2 = root->Children.GetItem(1);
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
