// The work-programme card dialog on a real database: loading, tabs and keys,
// the category and experience fields, OK storing the card, a failed store and
// Cancel.
#include "Controls/SpinEdit.h"
#include "testutil.h"
#include "uDBUser.h"
#include "uGlobals.h"
#include "uPlanElement.h"
#include "ufUserParams.h"
#include "udmRes.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using testutil::TempDatabase;

namespace {

struct Fixture {
    testutil::AppFolder app{false};
    TempDatabase db;
    // ini: the program's own ini file.
    explicit Fixture(const QString &ini = QString())
    {
        // The ini file is written before initialize() runs, so settings such as FontSize are
        // already on disk when the folder is initialized. An empty string writes no ini file.
        if (!ini.isEmpty())
            testutil::writeAnsi(app.path() + "workprogram.ini", ini);
        app.initialize();
        *CurrentUser = TUser();
        // Every test starts from this known card. Experience 12 is what the opening test expects
        // to see. BookAuthor and BookYear have no control in the dialog, so after OK they must
        // come back unchanged.
        CurrentUser->LastName = QStringLiteral("Иванова");
        CurrentUser->FirstName = QStringLiteral("Мария");
        CurrentUser->SecondName = QStringLiteral("Петровна");
        CurrentUser->Department = QStringLiteral("Школа № 5");
        CurrentUser->Degree = QStringLiteral("нет");
        CurrentUser->Category = QStringLiteral("Первая квалификационная категория");
        CurrentUser->Experience = 12;
        CurrentUser->BookTitle = QStringLiteral("Алгебра. 7 класс");
        CurrentUser->BookStatus = QStringLiteral("Рекомендовано");
        CurrentUser->UmkTitle = QStringLiteral("Программа\nпо алгебре");
        CurrentUser->BookAuthor = QStringLiteral("Автор");
        CurrentUser->BookYear = 2019;
    }
    // Counts the rows of the info table. Tests use it to show that a second OK updates the row
    // rather than inserting one, and that Cancel adds nothing.
    qint64 rows() { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM info")); }
};

// Returns the first visible TfUserParams among the top-level widgets, or null if none is up.
// showCard turns a null result into a failed assertion.
TfUserParams *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfUserParams *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Opens the card dialog through ShowUserParams and acts on it once shown; a
// dialog still open afterwards is cancelled.
void showCard(const std::function<void(TfUserParams &)> &act)
{
    // The action is queued with a zero-delay timer before ShowUserParams is called. The timer can
    // only fire once events are processed after that call has begun showing the dialog.
    QTimer::singleShot(0, [&] {
        TfUserParams *d = shownDialog();
        // A failed ASSERT returns only from this lambda, so the rest of the action is skipped
        // while ShowUserParams goes on.
        ASSERT_NE(d, nullptr);
        // Focus checks and key clicks need the dialog to be the active window first.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        act(*d);
        // An action that pressed OK or Cancel has already hidden the dialog. Any other action
        // leaves it open, so Cancel is clicked here to let ShowUserParams return.
        if (d->isVisible())
            d->btnCancel->click();
    });
    ShowUserParams();
}

// Types text key by key, letters outside ASCII included.
void typeText(QWidget *w, const QString &text)
{
    // Each character is sent with Qt::Key_unknown and the character as its text. Letters with no
    // Qt key code, such as Cyrillic ones, therefore still arrive as typed text.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Replaces a control's text by key presses. The control must be a QLineEdit or hold one as a
// child, as the spin edit and an editable combo box do. All text is selected, deleted, and the new
// text is typed.
void retype(QWidget *edit, const QString &text)
{
    edit->setFocus();
    QLineEdit *line = qobject_cast<QLineEdit *>(edit);
    if (!line)
        line = edit->findChild<QLineEdit *>();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    typeText(line, text);
}

} // namespace

TEST(UserParams, OpensOnTheTeacherPageWithTheCardLoaded)
{
    Fixture f;
    const TUser card = *CurrentUser;
    // Two rounds: the first leaves the dialog on the plan page, and the second checks that it
    // still opens on the teacher page with the focus in the last-name field.
    for (int round = 0; round < 2; ++round) {
        showCard([&](TfUserParams &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Карточка рабочей программы"));
            EXPECT_EQ(d.tc->currentIndex(), TfUserParams::tiUser) << round;
            EXPECT_EQ(QApplication::focusWidget(), d.eLastName) << round;
            EXPECT_FALSE(d.eLastName->hasSelectedText()); // after the 50 ms clean-up
            EXPECT_EQ(d.tc->tabText(0), QStringLiteral("Об учителе "));
            EXPECT_EQ(d.tc->tabText(1), QStringLiteral("Об учебнике "));
            EXPECT_EQ(d.tc->tabText(2), QStringLiteral("О рабочей программе "));
            EXPECT_TRUE(d.tc->tabBar()->font().bold());
            EXPECT_FALSE(d.grp->isVisible());
            EXPECT_GE(d.width(), 767);
            EXPECT_GE(d.height(), 553);
            EXPECT_EQ(d.eLastName->text(), card.LastName);
            EXPECT_EQ(d.eFirstName->text(), card.FirstName);
            EXPECT_EQ(d.eSecondName->text(), card.SecondName);
            EXPECT_EQ(d.eDepartment->text(), card.Department);
            EXPECT_EQ(d.eDegree->text(), card.Degree);
            EXPECT_EQ(d.cbCategory->currentText(), card.Category);
            EXPECT_EQ(d.cbCategory->count(), 4);
            EXPECT_EQ(d.eExperience->value(), 12);
            EXPECT_EQ(d.eBookTitle->text(), card.BookTitle);
            EXPECT_EQ(d.eBookStatus->text(), card.BookStatus);
            EXPECT_EQ(d.eUMKTitle->toPlainText(), card.UmkTitle);
            // Left on another page, it opens on the teacher page again next time.
            d.ClickTab(TfUserParams::tiPlan);
        });
    }
}

TEST(UserParams, CtrlTabWrapsBothWaysAndF1OpensTheCardTopic)
{
    Fixture f;
    // Help.ini maps topic code 4 to the card topic. The handler records each requested code
    // instead of showing help.
    testutil::writeAnsi(f.app.path() + "Help.ini", QStringLiteral("[HelpContent]\n4=Help\\Card.rvf;Карточка\n"));
    std::vector<int> topics;
    SetHelpTopicHandler([&](const THelpTopicRequest &r) { topics.push_back(r.TopicCode); });
    showCard([&](TfUserParams &d) {
        auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
            return d.tc->currentIndex();
        };
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        // Ctrl+Tab steps forward and wraps: user, book, plan, then user again.
        EXPECT_EQ(key(Qt::Key_Tab, ctrl), TfUserParams::tiBook);
        EXPECT_EQ(key(Qt::Key_Tab, ctrl), TfUserParams::tiPlan);
        EXPECT_EQ(key(Qt::Key_Tab, ctrl), TfUserParams::tiUser);
        EXPECT_EQ(key(Qt::Key_Backtab, ctrlShift), TfUserParams::tiPlan);
        // Ctrl+Shift with Tab also steps back, just as Backtab does: from plan to book.
        EXPECT_EQ(key(Qt::Key_Tab, ctrlShift), TfUserParams::tiBook);
        EXPECT_EQ(key(Qt::Key_Backtab, ctrlShift), TfUserParams::tiUser);
        // F1 and the help button each request topic 4 once, which gives {4, 4} below. Neither
        // closes the dialog.
        key(Qt::Key_F1, Qt::NoModifier);
        d.btnHelp->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.btnHelp->toolTip(),
                  QStringLiteral("Показать справку по рабочему окну \r\n\"Карточка рабочей программы\""));
    });
    // The handler captures the local vector, so it is cleared before that vector goes out of
    // scope.
    SetHelpTopicHandler({});
    EXPECT_EQ(topics, (std::vector<int>{4, 4}));
}

// The three tabs and the help item carry their pictures of the shared list, each
// its own, the captions beside them.
TEST(UserParams, TabsAndHelpCarryTheirPictures)
{
    Fixture f;
    // The dialog is built directly and never shown; icons and sizes are set up by the time it is
    // constructed.
    TfUserParams d;
    const struct {
        QIcon shown;
        int image;
    } items[] = {{d.tc->tabIcon(TfUserParams::tiUser), 40},
                 {d.tc->tabIcon(TfUserParams::tiBook), 39},
                 {d.tc->tabIcon(TfUserParams::tiPlan), 38},
                 {d.btnHelp->icon(), 11}};
    QList<QImage> seen;
    // Each icon is drawn at 32×32 and compared with the shared-list picture of the given index.
    // The seen list also requires the four pictures to differ from one another.
    for (const auto &item : items) {
        SCOPED_TRACE(item.image);
        const QImage shown = item.shown.pixmap(32, 32).toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown, dmRes::Image(item.image).pixmap(32, 32).toImage());
        EXPECT_FALSE(seen.contains(shown));
        seen << shown;
    }
    EXPECT_EQ(d.tc->iconSize(), QSize(32, 32));
    EXPECT_EQ(d.btnHelp->iconSize(), QSize(32, 32));
    EXPECT_EQ(d.btnHelp->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(d.btnHelp->text(), QStringLiteral("Справка"));
}

TEST(UserParams, FontSizeComesFromTheSettings)
{
    Fixture f(QStringLiteral("[Main]\nFontSize=12\n"));
    showCard([&](TfUserParams &d) {
        // The point size from the ini is turned into pixels, and the line edits follow the
        // dialog's font.
        EXPECT_EQ(d.font().pixelSize(), PointsToPixels(12));
        EXPECT_EQ(d.eLastName->font().pixelSize(), PointsToPixels(12));
        // The tab bar and the help item get a FontSizePercent of 150 for size 12, matching the
        // SpTBX percent cases at the end of the virtual-tree tests.
        for (QWidget *item : {static_cast<QWidget *>(d.tc->tabBar()), static_cast<QWidget *>(d.btnHelp)})
            EXPECT_EQ(item->property("FontSizePercent").toInt(), 150);
        EXPECT_TRUE(d.tc->tabBar()->font().bold());
    });
}

TEST(UserParams, OpensInsideTheScreenAtEveryFontSize)
{
    for (const int size : {10, 14, 16}) {
        // Each size gets a fresh Fixture, so the ini file is rewritten before every round.
        Fixture f(QStringLiteral("[Main]\nFontSize=%1\n").arg(size));
        showCard([&](TfUserParams &d) {
            const QRect area = d.screen()->availableGeometry();
            const QRect frame = d.frameGeometry();
            EXPECT_TRUE(area.contains(frame)) << size << ": " << frame.x() << "," << frame.y() << " " << frame.width()
                                              << "x" << frame.height();
            for (QWidget *button : {static_cast<QWidget *>(d.btnOk), static_cast<QWidget *>(d.btnCancel)})
                EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()))) << size;
            EXPECT_GE(d.height(), d.minimumSizeHint().height()) << size;
            // Every tab caption shows whole, left of the help item, unless the screen
            // here is too narrow for the whole tab bar: then its tabs scroll.
            QTabBar *bar = d.tc->tabBar();
            // The difference between frame width and widget width is the window border. If the
            // tabs, the help item and that border together are wider than the screen, the tabs
            // scroll and the rest of the checks are skipped.
            if (bar->sizeHint().width() + d.btnHelp->sizeHint().width() + frame.width() - d.width() > area.width()) {
                EXPECT_GT(size, 10); // at the usual size the tabs fit any screen of 800 pixels
                return;
            }
            // The right edge of each tab, mapped into dialog coordinates, must not pass the left
            // edge of the help item.
            for (int i = 0; i < bar->count(); ++i)
                EXPECT_LE(bar->mapTo(&d, bar->tabRect(i).topRight()).x(), d.btnHelp->mapTo(&d, QPoint(0, 0)).x())
                    << size << " tab " << i;
            EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width()) << size;
        });
    }
}

TEST(UserParams, OkStoresTheCardFirstByInsertThenByUpdate)
{
    Fixture f;
    const QString typedCategory = QStringLiteral("Соответствие занимаемой должности");
    showCard([&](TfUserParams &d) {
        retype(d.eLastName, QStringLiteral("Смирнова"));
        // The category is typed into the combo box's editor rather than picked from its list, so
        // free text must be stored as typed.
        d.cbCategory->setFocus();
        d.cbCategory->lineEdit()->selectAll();
        typeText(d.cbCategory->lineEdit(), typedCategory);
        d.ClickTab(TfUserParams::tiPlan);
        d.eUMKTitle->setPlainText(QStringLiteral("Новая программа"));
        d.btnOk->click();
        EXPECT_FALSE(d.isVisible());
    });
    // GEN_ID with step 0 reads the generator's current value without advancing it. A value of 1
    // means exactly one insert drew an id.
    const qint64 id = f.db.scalar(QStringLiteral("SELECT GEN_ID(gen_info_id, 0) FROM rdb$database"));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(CurrentUser->Id, 1);
    EXPECT_EQ(CurrentUser->LastName, QStringLiteral("Смирнова"));
    EXPECT_EQ(CurrentUser->Category, typedCategory);
    EXPECT_EQ(CurrentUser->UmkTitle, QStringLiteral("Новая программа"));
    EXPECT_EQ(CurrentUser->BookAuthor, QStringLiteral("Автор")); // no control: passed through
    EXPECT_EQ(CurrentUser->BookYear, 2019);
    // The row read back must equal the in-memory card field for field, Id included.
    TUser stored;
    ASSERT_TRUE(ReadUser(&stored));
    EXPECT_EQ(stored, *CurrentUser);

    // The typed category comes back as typed; a second OK updates the same row.
    showCard([&](TfUserParams &d) {
        EXPECT_EQ(d.cbCategory->currentText(), typedCategory);
        retype(d.eFirstName, QStringLiteral("Анна"));
        d.btnOk->click();
    });
    // Still one row with Id 1 after the second OK: the card was updated, not inserted again.
    EXPECT_EQ(f.rows(), 1);
    EXPECT_EQ(CurrentUser->Id, 1);
    ASSERT_TRUE(ReadUser(&stored));
    EXPECT_EQ(stored.FirstName, QStringLiteral("Анна"));
    EXPECT_EQ(stored, *CurrentUser);
}

TEST(UserParams, ExperienceIsBroughtIntoRangeOnLeaving)
{
    Fixture f;
    struct Case {
        const char *typed;
        int value;
    } cases[] = {{"", 0}, {"150", 100}, {"100", 100}, {"35", 35}};
    for (const Case &c : cases) {
        showCard([&](TfUserParams &d) {
            retype(d.eExperience, QString::fromLatin1(c.typed));
            // Moving the focus away from the spin edit is what brings its value into range; the
            // value and the text are both checked after that.
            d.eDegree->setFocus();
            EXPECT_EQ(d.eExperience->value(), c.value) << c.typed;
            EXPECT_EQ(d.eExperience->text(), QString::number(c.value)) << c.typed;
            d.btnOk->click();
        });
        // OK then stores the corrected number, not the typed one.
        EXPECT_EQ(CurrentUser->Experience, c.value) << c.typed;
    }
}

TEST(UserParams, CancelLeavesCardAndDatabaseUnchanged)
{
    Fixture f;
    // A stored row is needed first, so that Cancel can be shown to leave both the card and that
    // row as they were.
    ASSERT_TRUE(WriteUser(CurrentUser));
    const TUser card = *CurrentUser;
    showCard([&](TfUserParams &d) {
        retype(d.eLastName, QStringLiteral("Другая"));
        retype(d.eExperience, QStringLiteral("40"));
        d.ClickTab(TfUserParams::tiBook);
        retype(d.eBookTitle, QStringLiteral("Другой учебник"));
        d.ClickTab(TfUserParams::tiPlan);
        d.eUMKTitle->setPlainText(QStringLiteral("Другая программа"));
        d.btnCancel->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(*CurrentUser, card);
    TUser stored;
    ASSERT_TRUE(ReadUser(&stored));
    EXPECT_EQ(stored, card);
    EXPECT_EQ(f.rows(), 1);
}

TEST(UserParams, FailedStoreKeepsDialogOpenAndCardUnchanged)
{
    Fixture f;
    ASSERT_TRUE(WriteUser(CurrentUser));
    const TUser card = *CurrentUser;
    testutil::MessageBoxRecorder boxes;

    // Another transaction holds the row, so the update cannot take it.
    auto other = std::make_unique<FbTransaction>(&f.db.db());
    other->Params = WriteTransactionParams();
    other->StartTransaction();
    auto lock = std::make_unique<FbQuery>(&f.db.db(), other.get());
    lock->SetSQL(QStringLiteral("UPDATE info SET degree = degree"));
    lock->ExecSQL();

    showCard([&](TfUserParams &d) {
        retype(d.eLastName, QStringLiteral("Смирнова"));
        d.ClickTab(TfUserParams::tiBook);
        retype(d.eBookStatus, QStringLiteral("Допущено"));
        d.btnOk->click();
        // A failed store keeps the dialog open on the page it was on, with the entered text, and
        // leaves CurrentUser untouched. Exactly one error box is shown.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(*CurrentUser, card);
        EXPECT_EQ(d.tc->currentIndex(), TfUserParams::tiBook);
        EXPECT_EQ(d.eLastName->text(), QStringLiteral("Смирнова"));
        EXPECT_EQ(d.eBookStatus->text(), QStringLiteral("Допущено"));
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Type, mtError);
        EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Не удалось сохранить карточку в базе данных."));

        // Once the other transaction is gone, OK again stores the entered values.
        lock.reset();
        other->Rollback();
        d.btnOk->click();
        EXPECT_FALSE(d.isVisible());
    });
    // Still one message box: the second OK succeeded without a new error.
    EXPECT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(CurrentUser->LastName, QStringLiteral("Смирнова"));
    EXPECT_EQ(CurrentUser->BookStatus, QStringLiteral("Допущено"));
    // The same Id shows the retry updated the existing row.
    EXPECT_EQ(CurrentUser->Id, card.Id);
    TUser stored;
    ASSERT_TRUE(ReadUser(&stored));
    EXPECT_EQ(stored, *CurrentUser);
}

TEST(UserParams, FieldsTakeWhatTheirColumnsHoldAndLinesEndWithCrLf)
{
    Fixture f;
    // 5040 characters, longer than the 1000 kept by the short columns, are put on the clipboard
    // before the dialog opens and pasted into each field with Ctrl+V.
    const QString pasted = QString(5040, QChar(u'щ'));
    QGuiApplication::clipboard()->setText(pasted);
    showCard([&](TfUserParams &d) {
        for (QLineEdit *e : {d.eLastName, d.eFirstName, d.eSecondName, d.eDegree, d.cbCategory->lineEdit(),
                             d.eDepartment, d.eBookTitle}) {
            e->setFocus();
            e->selectAll();
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        }
        d.ClickTab(TfUserParams::tiPlan);
        d.eUMKTitle->setPlainText(QStringLiteral("Рабочая программа"));
        d.eUMKTitle->moveCursor(QTextCursor::End);
        // Return in the plain-text editor starts a second line; it must be stored with a CR LF
        // line end.
        QTest::keyClick(d.eUMKTitle, Qt::Key_Return);
        typeText(d.eUMKTitle, QStringLiteral("по алгебре"));
        d.btnOk->click();
        EXPECT_FALSE(d.isVisible());
    });
    TUser stored;
    ASSERT_TRUE(ReadUser(&stored));
    for (const QString &field : {stored.LastName, stored.FirstName, stored.SecondName, stored.Degree, stored.Category})
        EXPECT_EQ(field, pasted.left(1000));
    EXPECT_EQ(stored.Department, pasted); // text blobs: any length
    EXPECT_EQ(stored.BookTitle, pasted);
    EXPECT_EQ(stored.UmkTitle, QStringLiteral("Рабочая программа\r\nпо алгебре"));

    // Shown again as lines, and stored back unchanged.
    showCard([&](TfUserParams &d) {
        // The CR LF text is shown again as two lines, and a second OK stores it back without
        // change.
        EXPECT_EQ(d.eUMKTitle->document()->blockCount(), 2);
        d.btnOk->click();
    });
    ASSERT_TRUE(ReadUser(&stored));
    EXPECT_EQ(stored.UmkTitle, QStringLiteral("Рабочая программа\r\nпо алгебре"));
}
