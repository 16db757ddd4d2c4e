// The OK/Cancel dialog base and the base window's keys.
#include "ufSimpleDialog.h"

#include <QApplication>
#include <QScreen>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// The text starts as "original", so a cancelled run can be told apart from one that wrote
// "changed" back.
struct Edited {
    QString text = "original";
};

// One line edit fills the content group grp. LoadData copies the data in and counts its calls,
// SaveData copies it back, and while refuse is set btnOkClick closes nothing.
class TestDialog : public TfSimpleDialog {
public:
    explicit TestDialog(Edited *e) : edited(e)
    {
        edit = new QLineEdit(grp);
        (new QVBoxLayout(grp))->addWidget(edit);
    }
    Edited *edited;
    QLineEdit *edit;
    bool refuse = false;
    int loads = 0;

protected:
    void LoadData() override
    {
        ++loads;
        edit->setText(edited->text);
    }
    void SaveData() override { edited->text = edit->text(); }
    void btnOkClick() override
    {
        // The result is cleared first, so a refused OK leaves the dialog open. Only an accepted OK
        // sets mrOk before the base handler runs.
        m_modalResult = mrNone;
        if (refuse)
            return;
        m_modalResult = mrOk;
        TfSimpleDialog::btnOkClick();
    }
};

// Runs the dialog modally and acts on it once it is shown.
int runWith(TestDialog &d, std::function<void()> act)
{
    // A zero-delay single shot fires only once ShowModal's event loop runs, so the edit is changed
    // and act is called while the dialog is on screen.
    QTimer::singleShot(0, &d, [&] {
        d.edit->setFocus();
        d.edit->setText("changed");
        act();
    });
    return d.ShowModal();
}
} // namespace

TEST(SimpleDialog, OkWritesBackCancelDoesNot)
{
    struct Case {
        const char *name;
        std::function<void(TestDialog &)> act;
        int result;
        QString text;
    } cases[] = {
        {"ok button", [](TestDialog &d) { d.btnOk->click(); }, mrOk, "changed"},
        {"enter", [](TestDialog &d) { QTest::keyClick(d.edit, Qt::Key_Return); }, mrOk, "changed"},
        {"cancel button", [](TestDialog &d) { d.btnCancel->click(); }, mrCancel, "original"},
        {"escape", [](TestDialog &d) { QTest::keyClick(d.edit, Qt::Key_Escape); }, mrCancel, "original"},
        {"ctrl+w", [](TestDialog &d) { QTest::keyClick(d.edit, Qt::Key_W, Qt::ControlModifier); }, mrCancel,
         "original"},
        {"close box", [](TestDialog &d) { d.close(); }, mrCancel, "original"},
    };
    // OK and Enter return mrOk and write "changed" back. Cancel, Escape, Ctrl+W and the close box
    // return mrCancel and leave "original". Each case must call LoadData exactly once.
    for (Case &c : cases) {
        Edited e;
        TestDialog d(&e);
        EXPECT_EQ(runWith(d, [&] { c.act(d); }), c.result) << c.name;
        EXPECT_EQ(e.text, c.text) << c.name;
        EXPECT_EQ(d.loads, 1) << c.name;
    }
}

TEST(SimpleDialog, RefusedOkKeepsTheDialogOpen)
{
    Edited e;
    TestDialog d(&e);
    d.refuse = true;
    bool stillOpen = false;
    // The refused click leaves the dialog visible. Clearing refuse and clicking again closes it
    // with mrOk.
    const int r = runWith(d, [&] {
        d.btnOk->click();
        stillOpen = d.isVisible();
        d.refuse = false;
        d.btnOk->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(r, mrOk);
}

TEST(SimpleDialog, SelectionClearedAfterShowing)
{
    Edited e;
    TestDialog d(&e);
    // The text is selected right after the dialog is shown and checked 120 ms later. By then the
    // dialog has dropped the selection and put the cursor at 0.
    QTimer::singleShot(0, &d, [&] {
        d.edit->setFocus();
        d.edit->selectAll();
        ASSERT_TRUE(d.edit->hasSelectedText());
        QTimer::singleShot(120, &d, [&] {
            EXPECT_FALSE(d.edit->hasSelectedText());
            EXPECT_EQ(d.edit->cursorPosition(), 0);
            d.btnCancel->click();
        });
    });
    d.ShowModal();
}

TEST(SimpleDialog, ButtonsAndContentArea)
{
    Edited e;
    TestDialog d(&e);
    EXPECT_EQ(d.btnOk->text(), QString::fromUtf8("\xD0\x9E\xD0\x9A")); // Cyrillic "ОК"
    EXPECT_EQ(d.btnCancel->text(), "Отмена");
    runWith(d, [&] {
        // The designed window is 522×181. After growing it by 100 both ways, both buttons move
        // down 100, Cancel moves right 100, OK keeps x = 56, and grp grows 100 in width and
        // height.
        EXPECT_EQ(d.size(), QSize(522, 181));
        EXPECT_EQ(d.grp->geometry(), QRect(8, 8, 507, 128));
        EXPECT_EQ(d.btnOk->geometry(), QRect(56, 147, 100, 30));
        EXPECT_EQ(d.btnCancel->geometry(), QRect(375, 147, 100, 30));
        // OK keeps to the left and bottom, Cancel to the right and bottom; the content area grows.
        d.resize(622, 281);
        QApplication::processEvents();
        EXPECT_EQ(d.grp->geometry(), QRect(8, 8, 607, 228));
        EXPECT_EQ(d.btnOk->geometry(), QRect(56, 247, 100, 30));
        EXPECT_EQ(d.btnCancel->geometry(), QRect(475, 247, 100, 30));
        d.btnCancel->click();
    });
}

TEST(SimpleDialog, ButtonsGrowWithTheLargestFont)
{
    Edited e;
    TestDialog d(&e);
    QFont f = d.font();
    f.setPixelSize(27); // the font size setting at its largest
    d.setFont(f);
    runWith(d, [&] {
        for (QPushButton *b : {d.btnOk, d.btnCancel}) {
            // Each button must be at least as wide as its text plus 8 pixels and as tall as one
            // line of its font.
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
            EXPECT_GE(b->height(), b->fontMetrics().height()) << b->text().toStdString();
        }
        d.btnCancel->click();
    });
}

TEST(SimpleDialog, FitIntoAreaTable)
{
    // With the area at y 30 and 1280×870, a frame reaching y 1100 moves up to 900 − 600 = 300, and
    // one reaching x 1600 moves left to 1280 − 700 = 580. A frame too tall is clipped to 870 at y
    // 30, but a minimum wins over the area: 950 stays 950 at the top, and 1400×950 goes to the
    // area's corner.
    const QRect area(0, 30, 1280, 870); // a screen of 1280x900 under a panel
    struct Case {
        const char *name;
        QRect wanted;
        QSize minimum;
        QRect expected;
    } cases[] = {
        {"fits", {100, 100, 700, 500}, {300, 200}, {100, 100, 700, 500}},
        {"below the bottom", {300, 500, 700, 600}, {300, 200}, {300, 300, 700, 600}},
        {"beyond the right", {900, 100, 700, 500}, {300, 200}, {580, 100, 700, 500}},
        {"above and left", {-50, 0, 700, 500}, {300, 200}, {0, 30, 700, 500}},
        {"taller than the area", {100, 100, 700, 1000}, {300, 200}, {100, 30, 700, 870}},
        {"larger than the area", {-10, -10, 1500, 1000}, {300, 200}, area},
        {"minimum taller than the area", {100, 100, 700, 1000}, {300, 950}, {100, 30, 700, 950}},
        {"minimum larger than the area", {200, 200, 700, 500}, {1400, 950}, {0, 30, 1400, 950}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfSimpleDialog::FitIntoArea(c.wanted, c.minimum, area), c.expected) << c.name;
}

TEST(SimpleDialog, ShownInsideTheScreen)
{
    // Each case moves, oversizes or grows the dialog before it is shown. Once shown, its frame and
    // OK's bottom-right corner must lie inside the available screen, or only its top-left must sit
    // at the area's corner when its minimum is larger. Its height never drops below
    // minimumSizeHint.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char *name;
        std::function<void(TestDialog &)> prepare;
        bool fits; // the whole frame inside the area; else the top-left corner in it
    } cases[] = {
        {"as designed", [](TestDialog &) {}, true},
        {"moved off the bottom right", [&](TestDialog &d) { d.move(area.right() - 100, area.bottom() - 50); }, true},
        {"moved off the top left", [&](TestDialog &d) { d.move(area.left() - 300, area.top() - 200); }, true},
        {"larger than the screen",
         [&](TestDialog &d) { d.resize(area.width() + 300, area.height() + 200); }, true},
        {"grown by its content after centring",
         [&](TestDialog &d) {
             d.move(area.center() - d.rect().center());
             d.edit->setMinimumHeight(area.height() - 200);
         },
         true},
        {"minimum larger than the screen",
         [&](TestDialog &d) { d.setMinimumSize(area.width() + 100, area.height() + 100); }, false},
    };
    for (const Case &c : cases) {
        Edited e;
        TestDialog d(&e);
        c.prepare(d);
        runWith(d, [&] {
            QApplication::processEvents();
            const QRect frame = d.frameGeometry();
            if (c.fits) {
                EXPECT_TRUE(area.contains(frame)) << c.name << " " << frame.x() << "," << frame.y() << " "
                                                  << frame.width() << "x" << frame.height();
                EXPECT_TRUE(area.contains(d.btnOk->mapToGlobal(d.btnOk->rect().bottomRight()))) << c.name;
            } else {
                EXPECT_EQ(frame.topLeft(), area.topLeft()) << c.name;
            }
            EXPECT_GE(d.height(), d.minimumSizeHint().height()) << c.name;
            d.btnCancel->click();
        });
    }
}

TEST(BaseWindow, OnlyCtrlWCloses)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool closes;
    } cases[] = {
        {Qt::Key_W, Qt::ControlModifier, true},
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_W, Qt::NoModifier, false},
        {Qt::Key(0x0426), Qt::ControlModifier, true}, // the same key in the Russian layout
    };
    for (const Case &c : cases) {
        TfZvForm f;
        auto *edit = new QLineEdit(&f);
        f.show();
        edit->setFocus();
        // The key is sent to the child edit, so the test checks that a press inside the form
        // reaches the form. Only Ctrl alone with the key closes it.
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(!f.isVisible(), c.closes) << c.key << " " << int(c.mods);
    }
}
