// The plan element dialog: loading, writing back, the hours fields by kind and
// by the main table's column options, and its keys.
#include "Controls/SpinEdit.h"
#include "testutil.h"
#include "uPlanElement.h"
#include "uZvKestrin.h"
#include "ufPlanParams.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {
// A program folder whose ini file holds the given column sections.
struct Folder {
    // The ini file must be written before initialize, so that the application's settings read
    // these column sections.
    explicit Folder(const QString &columns) : app(false)
    {
        testutil::writeAnsi(app.path() + "workprogram.ini", columns);
        app.initialize();
    }
    testutil::AppFolder app;
};

// Column4 names the hours field and Column5 the control-work field. The "|" in a caption becomes a
// line break in the label, as the dialog test below expects.
const QString kColumns = QStringLiteral("[Column4]\nVisible=1\nCaption=Кол-во|часов\n"
                                        "[Column5]\nVisible=1\nCaption=В том числе|контр. раб.\n");

// The description holds a line break, and the hours 12 and 2 are the values checked after
// write-back.
void fill(TPlanElement &e, uint8_t kind)
{
    e.Kind = kind;
    e.Title = QStringLiteral("Алгебра");
    e.Description = QStringLiteral("Первая строка\nвторая");
    e.Hours = 12;
    e.CheckHours = 2;
}

// Finds the visible plan dialog among the top-level widgets, or nullptr when none is open.
TfPlanParams *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfPlanParams *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Opens the dialog for the element through Execute and acts on it once shown.
bool execute(TPlanElement &e, const std::function<void(TfPlanParams &)> &act)
{
    // Execute runs the dialog modally, so the action is queued with a zero-delay timer and runs
    // inside that loop once the dialog is shown. If the action leaves the dialog open, Cancel is
    // clicked so that Execute returns. The reference captures stay valid because this function
    // waits for Execute.
    QTimer::singleShot(0, [&] {
        TfPlanParams *d = shownDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        act(*d);
        if (d->isVisible())
            d->btnCancel->click();
    });
    return TfPlanParams::Execute(&e);
}
} // namespace

// Only topics get enabled hours fields, and for every kind the title, description and hours are
// loaded and written back on OK. The window title appends the element's title to the fixed
// caption.
TEST(PlanParams, LoadsAndWritesBackByKind)
{
    Folder f(kColumns);
    struct Case {
        uint8_t kind;
        bool hoursEnabled;
    } cases[] = {{pekProgramme, false}, {pekSection, false}, {pekTopic, true}};
    for (const Case &c : cases) {
        TPlanElement e;
        fill(e, c.kind);
        const bool ok = execute(e, [&](TfPlanParams &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Реквизиты: Алгебра"));
            EXPECT_EQ(d.eTitle->text(), e.Title);
            EXPECT_EQ(d.eDesc->toPlainText(), e.Description);
            EXPECT_EQ(d.eHours->value(), 12);
            EXPECT_EQ(d.eCheckHours->value(), 2);
            EXPECT_EQ(d.eHours->isEnabled(), c.hoursEnabled) << int(c.kind);
            EXPECT_EQ(d.eCheckHours->isEnabled(), c.hoursEnabled) << int(c.kind);
            EXPECT_EQ(d.lblHours->text(), QStringLiteral("Кол-во\nчасов"));
            d.eTitle->setText(QStringLiteral("Геометрия"));
            d.eDesc->setPlainText(QStringLiteral("Иное"));
            if (c.hoursEnabled) {
                d.eHours->setValue(34);
                d.eCheckHours->setValue(4);
            }
            d.btnOk->click();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(e.Title, QStringLiteral("Геометрия"));
        EXPECT_EQ(e.Description, QStringLiteral("Иное"));
        // Disabled fields write back the values they were given.
        EXPECT_EQ(e.Hours, c.hoursEnabled ? 34 : 12);
        EXPECT_EQ(e.CheckHours, c.hoursEnabled ? 4 : 2);
    }
}

// Each way of ending without OK makes Execute return false and leaves the element unchanged, even
// after its fields were edited.
TEST(PlanParams, EndingWithoutOkLeavesTheElement)
{
    Folder f(kColumns);
    struct Case {
        const char *name;
        std::function<void(TfPlanParams &)> end;
    } cases[] = {
        {"cancel", [](TfPlanParams &d) { d.btnCancel->click(); }},
        {"escape", [](TfPlanParams &d) { QTest::keyClick(d.eTitle, Qt::Key_Escape); }},
        {"ctrl+w", [](TfPlanParams &d) { QTest::keyClick(d.eDesc, Qt::Key_W, Qt::ControlModifier); }},
        {"close box", [](TfPlanParams &d) { d.close(); }},
    };
    for (Case &c : cases) {
        TPlanElement e;
        fill(e, pekTopic);
        const bool ok = execute(e, [&](TfPlanParams &d) {
            d.eTitle->setText(QStringLiteral("Другое"));
            d.eHours->setValue(99);
            c.end(d);
        });
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(e.Title, QStringLiteral("Алгебра")) << c.name;
        EXPECT_EQ(e.Hours, 12) << c.name;
    }
}

// An empty label is shown for a column that has no caption. Column5 with Visible=0 hides both the
// control-work field and its label, yet OK still writes back the stored 2.
TEST(PlanParams, ColumnOptionsNameAndHideTheHours)
{
    // No caption for the hours, and the control-work column hidden.
    Folder f(QStringLiteral("[Column4]\nVisible=1\n[Column5]\nVisible=0\nCaption=Контр.\n"));
    TPlanElement e;
    fill(e, pekTopic);
    const bool ok = execute(e, [&](TfPlanParams &d) {
        EXPECT_TRUE(d.lblHours->text().isEmpty());
        EXPECT_TRUE(d.eHours->isVisible());
        EXPECT_FALSE(d.eCheckHours->isVisible());
        EXPECT_FALSE(d.lblCheckHours->isVisible());
        d.btnOk->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.CheckHours, 2);
}

// The value is taken when focus leaves the field. Empty text gives 0, 6000 is clamped to the
// maximum of 5000, and 77 is kept.
TEST(PlanParams, HoursFieldsOnLeaving)
{
    Folder f(kColumns);
    struct Case {
        const char *typed;
        int hours;
    } cases[] = {{"", 0}, {"6000", 5000}, {"77", 77}};
    for (const Case &c : cases) {
        TPlanElement e;
        fill(e, pekTopic);
        execute(e, [&](TfPlanParams &d) {
            d.eHours->setFocus();
            // Selecting all and pressing Delete empties the editor so that the typed text replaces
            // the old 12.
            d.eHours->findChild<QLineEdit *>()->selectAll();
            QTest::keyClick(d.eHours->findChild<QLineEdit *>(), Qt::Key_Delete);
            QTest::keyClicks(d.eHours->findChild<QLineEdit *>(), QString::fromLatin1(c.typed));
            d.eTitle->setFocus();
            EXPECT_EQ(d.eHours->value(), c.hours) << c.typed;
            d.btnOk->click();
        });
        EXPECT_EQ(e.Hours, c.hours) << c.typed;
    }
}

// Return inside the description adds a line and keeps the dialog open. Ctrl+Return accepts, and
// the two lines are stored joined by CR LF.
TEST(PlanParams, EnterInTheDescriptionIsANewLineCtrlEnterIsOk)
{
    Folder f(kColumns);
    TPlanElement e;
    fill(e, pekSection);
    e.Description.clear();
    bool openAfterEnter = false;
    const bool ok = execute(e, [&](TfPlanParams &d) {
        d.eDesc->setFocus();
        QTest::keyClicks(d.eDesc, "one");
        QTest::keyClick(d.eDesc, Qt::Key_Return);
        QTest::keyClicks(d.eDesc, "two");
        openAfterEnter = d.isVisible();
        QTest::keyClick(d.eDesc, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.Description, QStringLiteral("one\r\ntwo"));
}

// In the single-line title, Return accepts the dialog and keeps the appended text.
TEST(PlanParams, EnterInTheTitleIsOk)
{
    Folder f(kColumns);
    TPlanElement e;
    fill(e, pekTopic);
    const bool ok = execute(e, [&](TfPlanParams &d) {
        d.eTitle->setFocus();
        QTest::keyClicks(d.eTitle, "!");
        QTest::keyClick(d.eTitle, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.Title, QStringLiteral("Алгебра!"));
}

// A dialog built without an element shows the fixed captions, the hours range 0 to 5000, and a
// font sized from the FontSize setting.
TEST(PlanParams, FormAsDesigned)
{
    Folder f(kColumns);
    // The setting is changed before the dialog is constructed, so its constructor sees 14.
    ProgramSettings->SetInt(QStringLiteral("FontSize"), 14);
    TfPlanParams d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Реквизиты"));
    EXPECT_EQ(d.lblTitle->text(), QStringLiteral("Название"));
    EXPECT_EQ(d.lblDesc->text(), QStringLiteral("Описание"));
    EXPECT_EQ(d.lblHours->text(), QStringLiteral("Количество часов"));
    EXPECT_EQ(d.lblCheckHours->text(), QStringLiteral("В том числе контрольных работ"));
    EXPECT_EQ(d.minimumSize(), QSize(576, 458));
    EXPECT_EQ(d.eHours->minimum(), 0);
    EXPECT_EQ(d.eHours->maximum(), 5000);
    EXPECT_EQ(d.eCheckHours->minimum(), 0);
    EXPECT_GE(d.eCheckHours->maximum(), 1000000); // no upper limit
    EXPECT_EQ(d.font().pixelSize(), PointsToPixels(14));
    // Tab order: title, description, hours, control work, then the buttons.
    const QList<QWidget *> fields = {d.eTitle, d.eDesc, d.eHours, d.eCheckHours, d.btnOk, d.btnCancel};
    QList<QWidget *> order;
    QWidget *w = d.eTitle;
    // The focus chain is circular, so the walk is capped at 100 steps. Each listed widget is
    // recorded on first sight, giving their tab order.
    for (int i = 0; i < 100 && order.size() < fields.size(); ++i, w = w->nextInFocusChain())
        if (fields.contains(w) && !order.contains(w))
            order << w;
    EXPECT_EQ(order, fields);
    // Tab in the description moves focus instead of inserting a tab character.
    EXPECT_TRUE(d.eDesc->tabChangesFocus());
}

TEST(PlanParams, LineBreaksKeepTheirStoredForm)
{
    // Stored text has CR LF line ends: the memo shows lines, OK gives CR LF back.
    Folder f(kColumns);
    TPlanElement e;
    fill(e, pekTopic);
    e.Title = QStringLiteral("Первая\r\nвторая");
    e.Description = QStringLiteral("Один\r\nдва");
    const bool ok = execute(e, [&](TfPlanParams &d) {
        EXPECT_EQ(d.eDesc->document()->blockCount(), 2);
        EXPECT_EQ(d.eDesc->toPlainText(), QStringLiteral("Один\nдва"));
        // The cursor goes to the end first, so the Return starts a third line after "два".
        d.eDesc->moveCursor(QTextCursor::End);
        QTest::keyClick(d.eDesc, Qt::Key_Return);
        d.eDesc->insertPlainText(QStringLiteral("три"));
        d.btnOk->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.Description, QStringLiteral("Один\r\nдва\r\nтри"));
    EXPECT_EQ(e.Title, QStringLiteral("Первая\r\nвторая")); // unchanged by a dialog that did not touch it
}
