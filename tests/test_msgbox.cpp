// The message boxes: the standard box and the program's own with its captions,
// check box, countdown and placement; the test hook that answers them.
#include "Text/TextFormat.h"
#include "testutil.h"
#include "uZvGlobals.h"

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Runs inside() once the box is open; a box still open afterwards is closed with mrAbort.
void whileOpen(std::function<void(MessageDialogWindow *)> inside)
{
    // The zero-delay timer fires from the event loop that Execute runs while the box is up, so
    // inside() sees the open box. whileOpen must therefore be called before the Execute it is
    // meant for. The lambda holds its own copy of inside.
    QTimer::singleShot(0, [inside] {
        MessageDialogWindow *w = ZvDialog()->Window();
        // A null window means no box was up when the timer fired. ADD_FAILURE records this without
        // aborting, and the lambda just returns.
        if (!w) {
            ADD_FAILURE() << "no open box";
            return;
        }
        inside(w);
        // The box is closed only if it is still the current one and still showing. After inside()
        // has clicked a button, nothing more happens here. A box the callback left open is closed
        // with mrAbort, which then shows up as an unexpected result in the test's Execute check.
        if (ZvDialog()->Window() == w && w->isVisible())
            w->done(mrAbort);
    });
}

// Stops the countdown timer so that the test steps it with Tick.
void stopCountdown(MessageDialogWindow *w)
{
    // The timer is found among the box's children by its object name, so the test does not depend
    // on how the box holds it.
    auto *t = w->findChild<QTimer *>("CountdownTimer");
    ASSERT_NE(t, nullptr);
    // One tick a second: a count of 3 means about three seconds.
    EXPECT_EQ(t->interval(), 1000);
    EXPECT_TRUE(t->isActive());
    // With the timer stopped, only the test's Tick calls move the count, so each step can be
    // checked whatever the machine's speed.
    t->stop();
}
} // namespace

TEST(MessageBox, CaptionsByTypeAndRussianButtons)
{
    // The application title becomes the caption of the mtCustom box, as the last case expects.
    SetApplicationTitle(QStringLiteral("Конструктор рабочих программ"));
    const std::pair<TMsgDlgType, QString> cases[] = {
        {mtWarning, QStringLiteral("Внимание")},        {mtError, QStringLiteral("Ошибка")},
        {mtInformation, QStringLiteral("Информация")}, {mtConfirmation, QStringLiteral("Подтверждение")},
        {mtCustom, QStringLiteral("Конструктор рабочих программ")}};
    for (const auto &[type, caption] : cases) {
        // The structured bindings are copied into init-captures because structured bindings cannot
        // be captured directly before C++20.
        whileOpen([&, type = type, caption = caption](MessageDialogWindow *w) {
            EXPECT_EQ(w->windowTitle(), caption);
            EXPECT_EQ(w->TextLabel()->text(), QStringLiteral("Текст"));
            EXPECT_EQ(w->Button(mbYes)->text(), QStringLiteral("&Да"));
            EXPECT_EQ(w->Button(mbNo)->text(), QStringLiteral("&Нет"));
            EXPECT_EQ(w->Button(mbCancel)->text(), QStringLiteral("Отмена"));
            // The buttons asked for are Yes, No and Cancel, so no OK button is made.
            EXPECT_EQ(w->Button(mbOK), nullptr);
            // Every type except mtCustom shows an icon label named "Image".
            EXPECT_EQ(w->findChild<QLabel *>("Image") != nullptr, type != mtCustom);
            // Clicking No ends the box, so Execute below returns mrNo and whileOpen finds nothing
            // left to close.
            w->Button(mbNo)->click();
        });
        EXPECT_EQ(ZvDialog()->Execute(QStringLiteral("Текст"), type, mbYes | mbNo | mbCancel), mrNo);
        // Once the box has closed, the dialog object no longer points at a window.
        EXPECT_EQ(ZvDialog()->Window(), nullptr);
    }
    // The standard box names its warning differently.
    EXPECT_EQ(MsgDlgCaption(mtWarning), QStringLiteral("Предупреждение"));
    // With no check box involved, the standard box's custom caption is the application title, like
    // the program's own box.
    EXPECT_EQ(MsgDlgCaption(mtCustom), QStringLiteral("Конструктор рабочих программ"));
    // The title is reset so that later tests see the default captions.
    SetApplicationTitle(QString());

    // The "&" in each text marks the keyboard accelerator letter. OK has none.
    const std::pair<TMsgDlgBtn, const char *> texts[] = {
        {mbOK, "OK"},           {mbHelp, "&Справка"},       {mbAbort, "П&рервать"},    {mbRetry, "&Повторить"},
        {mbIgnore, "Про&должить"}, {mbAll, "&Все"}, {mbNoToAll, "Н&ет для всех"}, {mbYesToAll, "Д&а для всех"}};
    for (const auto &[b, text] : texts)
        EXPECT_EQ(MsgDlgButtonText(b), QString::fromUtf8(text));
}

TEST(MessageBox, EscapeAndCloseBox)
{
    // Each case gives the buttons, whether Escape is pressed or the window's close box is used,
    // and the result Execute must return.
    struct Case {
        TMsgDlgButtons buttons;
        bool escape;
        int expected;
    } cases[] = {
        {mbYes | mbNo, true, mrNo},          {mbOK, true, mrOk},       {mbOK | mbCancel, true, mrCancel},
        {mbYes | mbNo, false, mrCancel},     {mbOK, false, mrCancel},
    };
    for (const Case &c : cases) {
        // Capturing by reference is enough because Execute below runs the callback before the loop
        // moves to the next case.
        whileOpen([&](MessageDialogWindow *w) {
            if (c.escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
        });
        // Escape gives No when Yes and No are offered, OK when OK is the only button, and Cancel
        // when Cancel is there. Closing the window gives mrCancel in every case here.
        EXPECT_EQ(ZvDialog()->Execute("x", mtConfirmation, c.buttons), c.expected);
    }
}

TEST(MessageBox, EnterPressesTheDefaultButton)
{
    struct Case {
        TMsgDlgButtons buttons;
        // mbHelp is never among these buttons, so it serves as the "none named" marker.
        TMsgDlgBtn named; // mbHelp: none named
        int expected;
    } cases[] = {
        {mbYes | mbNo, mbHelp, mrYes},  {mbYes | mbNo, mbNo, mrNo},          {mbOK | mbCancel, mbHelp, mrOk},
        {mbOK | mbCancel, mbCancel, mrCancel}, {mbYes | mbNo | mbCancel, mbNo, mrNo},
    };
    for (const Case &c : cases) {
        const bool named = c.named != mbHelp;
        // Without a named default, the first of the offered buttons is the one Enter presses: Yes,
        // or OK.
        std::unique_ptr<MessageDialogWindow> w(named ? new MessageDialogWindow("x", mtConfirmation, c.buttons, c.named)
                                                     : new MessageDialogWindow("x", mtConfirmation, c.buttons));
        // The box is shown rather than executed, so the key is handled without a modal loop, and
        // result() reads what Enter set.
        w->show();
        QTest::keyClick(w.get(), Qt::Key_Return);
        EXPECT_EQ(w->result(), c.expected);
    }
    // The answerer is told which button Enter would press.
    testutil::MessageBoxRecorder boxes;
    MessageDlg("q", mtConfirmation, mbYes | mbNo);
    MessageDlg("q", mtConfirmation, mbYes | mbNo, mbNo);
    // The recorder answers every box without showing it and keeps each request, including the
    // default button worked out for it.
    ZvDialog()->Execute("q", mtConfirmation, mbOK | mbCancel);
    ASSERT_EQ(boxes.Requests.size(), 3u);
    EXPECT_EQ(boxes.Requests[0].Default, mbYes);
    EXPECT_EQ(boxes.Requests[1].Default, mbNo);
    EXPECT_EQ(boxes.Requests[2].Default, mbOK);
}

TEST(MessageBox, CheckBoxResult)
{
    whileOpen([](MessageDialogWindow *w) {
        QCheckBox *cb = ZvDialog()->CheckBox();
        ASSERT_NE(cb, nullptr);
        EXPECT_EQ(cb->text(), QStringLiteral("Больше не показывать"));
        EXPECT_FALSE(cb->isChecked());
        // The countdown seconds are left at their default, so the caption carries no count.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Информация")); // no countdown: the caption stays
        EXPECT_GE(cb->geometry().top(), w->Button(mbOK)->geometry().bottom()); // below the buttons
        // The box is ticked before OK closes it, so CheckResult must carry the ticked state out of
        // the box.
        cb->click();
        w->Button(mbOK)->click();
    });
    // The fourth argument is the check box's caption. A non-empty caption makes the box show a
    // check box.
    EXPECT_EQ(ZvDialog()->Execute("x", mtInformation, mbOK, QStringLiteral("Больше не показывать")), mrOk);
    EXPECT_TRUE(ZvDialog()->CheckResult);

    // A box without a check box reports False, whatever the previous one had.
    whileOpen([](MessageDialogWindow *w) {
        EXPECT_EQ(ZvDialog()->CheckBox(), nullptr);
        // A countdown of -1 seconds makes no timer at all.
        EXPECT_EQ(w->findChild<QTimer *>("CountdownTimer"), nullptr);
        w->Button(mbOK)->click();
    });
    // The check box's caption is empty, so there is no check box, and the countdown is off.
    ZvDialog()->Execute("x", mtInformation, mbOK, QString(), true, -1);
    // CheckResult is reset for each box, so the previous box's tick does not carry over.
    EXPECT_FALSE(ZvDialog()->CheckResult);
}

TEST(MessageBox, CountdownOnTheCheckBoxClosesWithCancel)
{
    whileOpen([](MessageDialogWindow *w) {
        stopCountdown(w);
        QCheckBox *cb = ZvDialog()->CheckBox();
        // The count is on the check box's text from the first moment, before any tick.
        EXPECT_EQ(cb->text(), QStringLiteral("Закрыть (3)")); // the count shows from the start
        // The count is on the check box, so the caption keeps its plain text.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Внимание"));
        ZvDialog()->Tick();
        EXPECT_EQ(cb->text(), QStringLiteral("Закрыть (2)"));
        ZvDialog()->Tick();
        EXPECT_EQ(cb->text(), QStringLiteral("Закрыть (1)"));
        EXPECT_TRUE(w->isVisible());
        // The third Tick brings the count to zero, which closes the box with mrCancel. whileOpen
        // then finds the box hidden and does nothing more.
        ZvDialog()->Tick();
    });
    // The fifth argument puts the countdown on the check box, and the sixth gives its 3 seconds.
    EXPECT_EQ(ZvDialog()->Execute("x", mtWarning, mbOK, QStringLiteral("Закрыть"), true, 3), mrCancel);
    // Nothing ticked the check box, so it is already ticked when the countdown closes the box.
    EXPECT_TRUE(ZvDialog()->CheckResult); // the state at the moment it closed
}

TEST(MessageBox, CountdownOnTheCaption)
{
    whileOpen([](MessageDialogWindow *w) {
        stopCountdown(w);
        // With the fifth argument false, the count is appended to the caption in parentheses.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Ошибка (2)"));
        ZvDialog()->Tick();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Ошибка (1)"));
        // The second Tick reaches zero, so the box closes with mrCancel although it offers only
        // Yes and No.
        ZvDialog()->Tick();
    });
    EXPECT_EQ(ZvDialog()->Execute("x", mtError, mbYes | mbNo, QString(), false, 2), mrCancel);
    // There is no check box, so CheckResult stays false after a countdown close.
    EXPECT_FALSE(ZvDialog()->CheckResult);

    // Left alone, the timer closes the box by itself.
    EXPECT_EQ(ZvDialog()->Execute("x", mtError, mbOK, QString(), false, 1), mrCancel);
}

TEST(MessageBox, PlacementAtTheMouse)
{
    // The work area is 1000 x 700 and the box is 200 x 100. The box is centred on the pointer and
    // then clamped into the area. For example, (990, 690) gives (890, 640), which is clamped to
    // (1000-200, 700-100) = (800, 600). (10, 20) gives (-90, -30), which is clamped to (0, 0).
    const QSize work(1000, 700), box(200, 100);
    struct Case {
        QPoint pointer, expected;
    } cases[] = {
        {{500, 350}, {400, 300}}, // centred on the pointer
        {{990, 690}, {800, 600}}, // flush with the right and bottom edges
        {{10, 20}, {0, 0}},       // begins at 0 near the left and top edges
        {{900, 50}, {800, 0}},
        {{100, 650}, {0, 600}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZvDialog::MousePlacement(c.pointer, box, work), c.expected) << c.pointer.x() << "," << c.pointer.y();

    // The box opens there: near the corner it stands flush with the work area's edges.
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // The pointers are the centre of the screen's work area, a point 5 pixels in from its
    // bottom-right corner and a point 3 pixels in from its top-left corner.
    for (const QPoint pointer : {area.center(), area.bottomRight() - QPoint(5, 5), area.topLeft() + QPoint(3, 3)}) {
        QCursor::setPos(pointer);
        // The check depends on the cursor really being there, so the test stops here if the move
        // did not happen.
        ASSERT_EQ(QCursor::pos(), pointer);
        QPoint opened, expected;
        whileOpen([&](MessageDialogWindow *w) {
            opened = w->pos();
            // The expected position is worked out from the box's own laid-out size, so it holds
            // whatever the text makes the box measure.
            expected = TZvDialog::MousePlacement(pointer, w->size(), area.size());
            w->Button(mbOK)->click();
        });
        // The last argument asks for placement at the mouse. A countdown of 0 seconds leaves the
        // box open until OK is clicked.
        EXPECT_EQ(ZvDialog()->Execute("Текст сообщения", mtInformation, mbOK, QString(), false, 0, true), mrOk);
        EXPECT_EQ(opened, expected) << pointer.x() << "," << pointer.y();
    }
}

TEST(MessageBox, AnswererReplacesEveryBox)
{
    testutil::MessageBoxRecorder boxes;
    // Answers are used in order, one per box. Each gives the result and the check box state.
    boxes.Answers.push_back({mrYes, true});
    boxes.Answers.push_back({mrNo, true});
    EXPECT_EQ(ZvDialog()->Execute("q", mtConfirmation, mbYes | mbNo, QStringLiteral("Флажок"), false, 5), mrYes);
    EXPECT_TRUE(ZvDialog()->CheckResult);
    EXPECT_EQ(ZvDialog()->Execute("q2", mtConfirmation, mbYes | mbNo), mrNo);
    // The second answer ticks the check box, but the box has none, so CheckResult is false.
    EXPECT_FALSE(ZvDialog()->CheckResult); // no check box, no check result
    // The first %s takes the title and the second takes the CRLF line break, as the stored Text
    // shows below.
    ZvDialog()->ShowFmt(QStringLiteral("Выбран раздел \"%s\".%sДля продолжения выберите его подраздел."),
                        {QStringLiteral("Алгебра"), CRLF});
    // With the queue of answers used up, the recorder's default answer gives mrOk. The standard
    // MessageDlg box is also routed through the recorder.
    EXPECT_EQ(MessageDlg("std", mtWarning, mbOK | mbCancel), mrOk);

    ASSERT_EQ(boxes.Requests.size(), 4u);
    EXPECT_EQ(boxes.Requests[0].Caption, QStringLiteral("Подтверждение"));
    EXPECT_EQ(boxes.Requests[0].CheckCaption, QStringLiteral("Флажок"));
    EXPECT_EQ(boxes.Requests[0].AutoCloseSeconds, 5);
    // ShowFmt makes an mtCustom box with only an OK button.
    EXPECT_EQ(boxes.Requests[2].Type, mtCustom);
    EXPECT_EQ(boxes.Requests[2].Buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(boxes.Requests[2].Text,
              QStringLiteral("Выбран раздел \"Алгебра\".\r\nДля продолжения выберите его подраздел."));
    // The standard box uses its own warning caption, which differs from the program's box.
    EXPECT_EQ(boxes.Requests[3].Caption, QStringLiteral("Предупреждение"));
    EXPECT_EQ(boxes.Requests[3].Buttons, mbOK | mbCancel);
}

TEST(TextFormat, Table)
{
    // The cases cover the following: %% prints a single percent sign. Width, left alignment and
    // integer precision pad with zeros, so %.3d of 7 gives 007. "%1:s" picks an argument by index,
    // and a plain %s after "%0:s" goes on with index 1, so the line reads "b a b". %x prints
    // uppercase hex. A missing argument prints nothing. A percent sign before a blank or at the
    // end is kept.
    struct Case {
        const char *fmt;
        QVariantList args;
        const char *expected;
    } cases[] = {
        {"На найден код файла помощи: %d", {12}, "На найден код файла помощи: 12"},
        {"%s (%d)", {QStringLiteral("Закрыть"), 3}, "Закрыть (3)"},
        {"100%% %s", {"x"}, "100% x"},
        {"[%5d|%-4s|%.3d]", {42, "ab", 7}, "[   42|ab  |007]"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%x %.2f %u", {255, 3.14159, 7}, "FF 3.14 7"},
        {"%s and %s", {"one"}, "one and "},
        {"50% off", {}, "50% off"},
        {"end %", {}, "end %"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextFormat::format(QString::fromUtf8(c.fmt), c.args), QString::fromUtf8(c.expected)) << c.fmt;
}

// A long excerpt without blanks wraps inside the box: no laid-out line is wider
// than the text's place.
TEST(MessageBox, ALongRunWithoutBlanksWrapsInsideTheBox)
{
    // The excerpt is a run of 100 identical letters and an ellipsis, with no blank where a line
    // could break.
    const QString excerpt = QString(100, QChar(0x0436)) + QStringLiteral("…");
    MessageDialogWindow box(QStringLiteral("Запись \"%1\" не сохранена в справочнике.").arg(excerpt), mtError, mbOK);
    // The box is shown so that the label has its final width.
    box.show();
    QLabel *label = box.TextLabel();
    const int width = label->contentsRect().width();
    ASSERT_GT(width, 0);
    // The label's wrapping is repeated in a QTextLayout, so every line it would lay out can be
    // measured.
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap); // as the label wraps
    QTextLayout layout(label->text(), label->font());
    layout.setTextOption(wrap);
    layout.beginLayout();
    int lines = 0;
    // createLine returns an invalid line once the text is used up. The counter is raised in the
    // loop's step, so it counts the lines that were checked.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
        line.setLineWidth(width);
        EXPECT_LE(line.naturalTextWidth(), width) << "line " << lines;
    }
    layout.endLayout();
    // A single 100-letter run can only come out as three or more lines if breaks were inserted
    // inside it.
    EXPECT_GE(lines, 3);
    // What the box says is unchanged, only made breakable.
    EXPECT_EQ(label->text().remove(QChar(0x200B)), "Запись \"" + excerpt + "\" не сохранена в справочнике.");
    // A short text is left as it is.
    MessageDialogWindow small(QStringLiteral("Запись не сохранена."), mtError, mbOK);
    // Text that fits gets no zero-width spaces (U+200B): the label keeps it exactly.
    EXPECT_EQ(small.TextLabel()->text(), "Запись не сохранена.");
}
