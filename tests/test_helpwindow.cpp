// The help window: its contents and history, the topics, links between them
// and the links it refuses; F1 of the main window opens it.
#include "mainfixture.h"
#include "testutil.h"
#include "RichText/RichDocument.h"
#include "RichText/RtfWriter.h"
#include "uGlobals.h"
#include "uZvLogger.h"
#include "ufZvRVHelp.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;

TEST(HelpHistory, VisitBackForwardAsTheTableGoes)
{
    TZvRVHelpCursor c;
    EXPECT_EQ(c.Current(), -1);
    for (int code : {5, 7, 9})
        c.Visit(code);
    EXPECT_EQ(c.Lines, QList<int>({5, 7, 9}));
    EXPECT_EQ(c.Index, 2);
    EXPECT_EQ(c.Forward(false), -1); // on the last line
    EXPECT_EQ(c.Back(true), 7);
    EXPECT_EQ(c.Index, 1);
    c.Visit(9); // the next line holds it: the forward history stays
    EXPECT_EQ(c.Index, 2);
    EXPECT_EQ(c.Lines, QList<int>({5, 7, 9}));
    c.Back(true);
    c.Back(true);
    c.Visit(8); // after going back: what lay ahead goes
    EXPECT_EQ(c.Lines, QList<int>({5, 8}));
    EXPECT_EQ(c.Index, 1);
    c.Visit(8);
    EXPECT_EQ(c.Lines, QList<int>({5, 8}));
    EXPECT_EQ(c.Index, 1);
    c.Back(true);
    EXPECT_EQ(c.Back(false), -1); // at index 0
    EXPECT_EQ(c.Index, 0);
    EXPECT_EQ(c.Forward(true), 8);
    c.Reset();
    EXPECT_EQ(c.Current(), -1);
    EXPECT_TRUE(c.Lines.isEmpty());
}

TEST(HelpContents, ReadFromTheIniSection)
{
    AppFolder app;
    const QString ini = app.path() + "Help.ini";
    testutil::writeAnsi(ini, "[HelpContent]\r\n12=a.rtf;Первый\r\n007=Help/b.rtf;Б;в;г\r\n5=\r\n3=c.rtf\r\n"
                             "012=d.rtf;Второй\r\n4=e.rtf;\r\nплохой=x.rtf;X\r\n6=f.rtf;После\r\n");
    TZvRVHelpContent c;
    c.SetFolder(app.path() + "Help");
    EXPECT_EQ(c.Folder, app.path() + "Help/");
    EXPECT_FALSE(c.LoadFromIni(ini, "HelpContent")); // stops at the bad key
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c.CodeAt(0), 12);
    EXPECT_EQ(c.CodeAt(1), 7);
    EXPECT_EQ(c.CodeAt(2), 3);
    EXPECT_EQ(c.CodeAt(3), 4);
    EXPECT_EQ(c.CodeAt(4), -1);
    EXPECT_EQ(c.CodeAt(-1), -1);
    EXPECT_FALSE(c.Exists(5)); // an empty value is no entry
    EXPECT_FALSE(c.Exists(6)); // after the bad key
    struct Case {
        int code;
        QString file, title;
    };
    const Case cases[] = {
        {12, "d.rtf", "Второй"}, // 012 read last
        {7, "Help/b.rtf", "Бвг"},
        {3, "c.rtf", ""},
        {4, "e.rtf", ""},
        {99, "", ""},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(c.FileOf(k.code), app.path() + "Help/" + k.file) << k.code;
        EXPECT_EQ(c.TitleOf(k.code), k.title) << k.code;
    }
    EXPECT_FALSE(c.LoadFromIni(app.path() + "none.ini", "HelpContent"));
    EXPECT_EQ(c.Count(), 4);
}

namespace {
// A program folder with two linked topics and a document in Help/.
struct HelpTopics {
    AppFolder app;
    std::unique_ptr<TfZvRVHelp> w = std::make_unique<TfZvRVHelp>();
    QList<QUrl> opened;
    std::function<bool(const QUrl &)> previousOpener = TfZvRVHelp::UrlOpener();

    static QByteArray topic(const QString &text, const QString &link)
    {
        RichDocument d;
        d.resetToDefaultStyles();
        d.root().addText(text, 0, 0);
        d.root().addText(QStringLiteral("ссылка"), 4, 0);
        d.root().setTag(1, link);
        return RtfWriter::write(d);
    }
    HelpTopics()
    {
        QDir().mkpath(app.path() + "Help");
        testutil::writeFile(app.path() + "Help/one.rtf", topic("Первый раздел", "HelpFile://2"));
        testutil::writeFile(app.path() + "Help/two.rtf", topic("Второй раздел", "HelpFile://1"));
        testutil::writeFile(app.path() + "Help/two.jpg", "not a picture");
        testutil::writeFile(app.path() + "Help/guide.pdf", "%PDF");
        testutil::writeAnsi(app.path() + "Help.ini", "[HelpContent]\r\n1=Help/one.rtf;Один\r\n2=Help/two.rtf;Два\r\n"
                                                    "3=Help/missing.rtf;Нет\r\n");
        w->LoadContents(app.path(), app.path() + "Help.ini", "HelpContent");
        w->DocumentsFolder = app.path() + "Help/";
        TfZvRVHelp::UrlOpener() = [this](const QUrl &u) {
            opened << u;
            return true;
        };
    }
    ~HelpTopics() { TfZvRVHelp::UrlOpener() = previousOpener; }
};
} // namespace

TEST(HelpWindow, TopicsHistoryAndMessages)
{
    HelpTopics f;
    TfZvRVHelp &w = *f.w;
    MessageBoxRecorder boxes;
    ASSERT_EQ(w.vst->topLevelItemCount(), 3);
    EXPECT_EQ(w.vst->topLevelItem(1)->text(0), "Два");
    EXPECT_EQ(w.vst->headerItem()->text(0), "Оглавление");

    w.ShowTopic(9);
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "На найден код файла помощи: 9");
    w.ShowTopic(3);
    EXPECT_EQ(boxes.Requests.back().Text,
              QStringLiteral("Не найден файл помощи: %1 (код: 3)").arg(f.app.path() + "Help/missing.rtf"));
    EXPECT_FALSE(w.isVisible());

    w.ShowTopic(1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Справка. Один");
    EXPECT_TRUE(w.Document().qt()->toPlainText().startsWith("Первый раздел"));
    EXPECT_EQ(w.vst->currentItem()->text(0), "Один");
    EXPECT_FALSE(w.btnPrev->isEnabled());

    // A link clicked in the view to the other topic: visited; its undecodable
    // background is only logged.
    const size_t boxesBefore = boxes.Requests.size();
    QTextCursor link = w.Document().qt()->find("ссылка");
    ASSERT_FALSE(link.isNull());
    link.setPosition(link.selectionStart() + 2);
    w.rv->ensureCursorVisible();
    QTest::mouseClick(w.rv->viewport(), Qt::LeftButton, {}, w.rv->cursorRect(link).center());
    EXPECT_EQ(w.windowTitle(), "Справка. Два");
    EXPECT_EQ(w.Cursor.Lines, QList<int>({1, 2}));
    EXPECT_TRUE(w.btnPrev->isEnabled());
    EXPECT_TRUE(w.btnPrev->font().bold());
    EXPECT_EQ(boxes.Requests.size(), boxesBefore);
    w.btnPrevClick();
    EXPECT_EQ(w.windowTitle(), "Справка. Один");
    EXPECT_EQ(w.Cursor.Index, 0);
    EXPECT_TRUE(w.btnNext->isEnabled());
    w.btnNextClick();
    EXPECT_EQ(w.Cursor.Index, 1);

    // A link to a missing topic or one with no number: the Part's message, no escape.
    EXPECT_TRUE(w.rvJump("HelpFile://3"));
    EXPECT_TRUE(w.rvJump("HelpFile://abc"));
    EXPECT_EQ(boxes.Requests.back().Text, "На найден код файла помощи: abc");
    EXPECT_EQ(w.Cursor.Lines, QList<int>({1, 2}));
    EXPECT_EQ(w.windowTitle(), "Справка. Два");

    // The contents: choosing a node shows its topic and goes into the history.
    w.vst->setCurrentItem(w.vst->topLevelItem(0));
    EXPECT_EQ(w.windowTitle(), "Справка. Один");
    EXPECT_EQ(w.Cursor.Lines, QList<int>({1, 2, 1}));

    // Esc hides, keeping topic and history; Esc with Shift does nothing.
    QKeyEvent shiftEsc(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QApplication::sendEvent(&w, &shiftEsc);
    EXPECT_TRUE(w.isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Cursor.Lines, QList<int>({1, 2, 1}));
}

// The history buttons sit in the top right corner of the contents pane, over the
// header beside "Оглавление", and stay there as the pane is widened or narrowed.
TEST(HelpWindow, HistoryButtonsSitInTheCornerOfTheContents)
{
    HelpTopics f;
    TfZvRVHelp &w = *f.w;
    w.ShowTopic(1);
    for (int pane : {233, 420, 200}) {
        SCOPED_TRACE(pane);
        w.spl->setSizes({pane, w.width() - pane});
        QApplication::processEvents();
        QWidget *left = w.vst->parentWidget();
        ASSERT_EQ(w.pnl->parentWidget(), left);
        EXPECT_EQ(w.pnl->size(), QSize(49, 22));
        EXPECT_EQ(w.btnPrev->size(), QSize(23, 22));
        EXPECT_EQ(w.btnNext->size(), QSize(23, 22));
        EXPECT_EQ(w.pnl->geometry().topRight(), QPoint(left->width() - 1, 0));
        // Over the header, not a row of its own above the tree.
        const QRect header(w.vst->header()->mapTo(left, QPoint()), w.vst->header()->size());
        EXPECT_EQ(w.vst->geometry().top(), 0);
        EXPECT_TRUE(header.contains(w.pnl->geometry().bottomLeft()));
        EXPECT_TRUE(w.pnl->isVisible());
        EXPECT_EQ(left->childAt(w.btnNext->mapTo(left, w.btnNext->rect().center())), w.btnNext);
    }
}

// Help asked for from a modal window comes up above it and takes the input;
// asked for again from a window that is not modal, it blocks nothing.
TEST(HelpWindow, OverAModalWindowHelpIsNotBlocked)
{
    HelpTopics f;
    TfZvRVHelp &w = *f.w;
    QDialog dialog;
    QWidget *activeModal = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
        w.ShowTopic(1);
        activeModal = QApplication::activeModalWidget();
        w.hide();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(activeModal, &w);
    w.ShowTopic(2);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(HelpWindow, LinksOpenOnlyWebAddressesTopicsAndHelpDocuments)
{
    HelpTopics f;
    const QString help = f.app.path() + "Help/";
    testutil::writeFile(f.app.path() + "secret.txt", "x");
    testutil::writeFile(help + "run.pdf", "#!/bin/sh\n");
    QFile::setPermissions(help + "run.pdf", QFile::permissions(help + "run.pdf") | QFile::ExeOwner | QFile::ExeUser);
    testutil::writeFile(help + "tool.sh", "#!/bin/sh\n");
    ASSERT_TRUE(QFile::link("/etc/passwd", help + "passwd.txt"));
    ASSERT_TRUE(QFile::link(f.app.path() + "secret.txt", help + "secret.txt"));
    ASSERT_TRUE(QFile::link(help + "guide.pdf", help + "alias.pdf"));
    ASSERT_TRUE(QFile::link(help + "tool.sh", help + "tool.pdf"));
    ASSERT_TRUE(QFile::link(help + "guide.pdf", help + "guide"));
    ASSERT_TRUE(QDir().mkpath(help + "folder.pdf"));
    ASSERT_EQ(mkfifo(QFile::encodeName(help + "pipe.pdf").constData(), 0600), 0);
    struct Case {
        QString link;
        TfZvRVHelp::TLinkAction action;
    };
    const Case cases[] = {
        {"http://example.org/page", TfZvRVHelp::laWeb},
        {"HTTPS://example.org", TfZvRVHelp::laWeb},
        {"mailto:teacher@example.org", TfZvRVHelp::laWeb},
        {"HelpFile://2", TfZvRVHelp::laHelpTopic},
        {"guide.pdf", TfZvRVHelp::laHelpDocument},
        {QUrl::fromLocalFile(help + "guide.pdf").toString(), TfZvRVHelp::laHelpDocument},
        {"missing.pdf", TfZvRVHelp::laRefused},
        {"../secret.txt", TfZvRVHelp::laRefused},
        {f.app.path() + "secret.txt", TfZvRVHelp::laRefused},
        {"file:///etc/passwd", TfZvRVHelp::laRefused},
        {"ftp://example.org/x", TfZvRVHelp::laRefused},
        {"javascript:alert(1)", TfZvRVHelp::laRefused},
        {"www.example.org", TfZvRVHelp::laRefused},
        {"http://", TfZvRVHelp::laRefused},
        // Links inside the folder are followed before the check.
        {"alias.pdf", TfZvRVHelp::laHelpDocument},
        {"passwd.txt", TfZvRVHelp::laRefused},
        {"secret.txt", TfZvRVHelp::laRefused},
        {"tool.pdf", TfZvRVHelp::laRefused},
        {"guide", TfZvRVHelp::laRefused},
        // Only documents: not programs, folders or pipes.
        {"run.pdf", TfZvRVHelp::laRefused},
        {"tool.sh", TfZvRVHelp::laRefused},
        {"folder.pdf", TfZvRVHelp::laRefused},
        {"pipe.pdf", TfZvRVHelp::laRefused},
        // Mail without attachments, however they are asked for.
        {"mailto:a@example.org?attach=/etc/passwd", TfZvRVHelp::laRefused},
        {"MAILTO:a@example.org?subject=x&ATTACHMENT=%2Fetc%2Fpasswd", TfZvRVHelp::laRefused},
        {"mailto:a@example.org?subject=x;attach=/etc/passwd", TfZvRVHelp::laRefused},
        {"mailto:a@example.org?%61ttach=/etc/passwd", TfZvRVHelp::laRefused},
        {"mailto:a@example.org%3Fattach%3D%252Fetc%252Fpasswd", TfZvRVHelp::laRefused},
        {"mailto:a@example.org?subject=x& attach=/etc/passwd", TfZvRVHelp::laRefused},
        {"mailto:attach@example.org?subject=attach", TfZvRVHelp::laWeb},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfZvRVHelp::ClassifyLink(c.link, help), c.action) << c.link.toStdString();

    // Followed: the web address and the document go to the desktop; the refused
    // link leaves a line in the run log and opens nothing.
    ZvLogger->Memory.clear();
    EXPECT_TRUE(f.w->rvJump("https://example.org/a"));
    EXPECT_TRUE(f.w->rvJump("guide.pdf"));
    EXPECT_FALSE(f.w->rvJump("../secret.txt"));
    EXPECT_TRUE(f.w->rvJump("alias.pdf"));
    EXPECT_FALSE(f.w->rvJump("passwd.txt"));
    EXPECT_FALSE(f.w->rvJump("run.pdf"));
    ASSERT_EQ(f.opened.size(), 3);
    EXPECT_EQ(f.opened[0], QUrl("https://example.org/a"));
    const QString real = QFileInfo(help + "guide.pdf").canonicalFilePath();
    EXPECT_EQ(f.opened[1], QUrl::fromLocalFile(real));
    EXPECT_EQ(f.opened[2], QUrl::fromLocalFile(real)); // the file the link leads to
    const QString log = testutil::readAnsi(ZvLogger->FileName);
    EXPECT_TRUE(log.contains("Ссылка из справки не открыта: ../secret.txt")) << log.toStdString();
}

TEST(HelpWindow, F1OfTheMainWindowShowsTheUserGuide)
{
    MainFixture f;
    // The shipped help in the program folder.
    const QString shipped = QStringLiteral(WP_APP_DIR) + "/";
    QFile::copy(shipped + "Help.ini", HelpIniFileName);
    QDir().mkpath(HelpFolder);
    for (const QString &name : QDir(shipped + "Help").entryList({"*.rtf"}, QDir::Files))
        QFile::copy(shipped + "Help/" + name, HelpFolder + name);
    MessageBoxRecorder boxes;
    f.window.show();
    QApplication::setActiveWindow(&f.window);
    QTest::keyClick(&f.window, Qt::Key_F1);
    TfZvRVHelp *help = ZvRVHelp();
    EXPECT_TRUE(boxes.Requests.empty());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Справка. Руководство пользователя");
    EXPECT_TRUE(help->Document().qt()->toPlainText().contains("Для чего нужна программа"));
    EXPECT_GE(help->vst->topLevelItemCount(), 5);
    help->hide();
}

TEST(HelpWindow, BackgroundIsTiledUnderTheTextAndScrollsWithIt)
{
    HelpTopics f;
    TfZvRVHelp &w = *f.w;
    // Bands of 16 rows, dark then light; JPEG keeps the middle of each band.
    QImage picture(8, 32, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, y < 16 ? QColor(0, 0, 160) : QColor(255, 255, 200));
    ASSERT_TRUE(picture.save(f.app.path() + "Help/one.jpg", "JPEG", 100));
    RichDocument d;
    d.resetToDefaultStyles();
    for (int i = 0; i < 80; ++i)
        d.root().addText(QStringLiteral("Строка %1").arg(i), 0, 0);
    testutil::writeFile(f.app.path() + "Help/one.rtf", RtfWriter::write(d));
    w.resize(500, 300);
    w.ShowTopic(1);
    QScrollBar *bar = w.rv->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    const int x = w.rv->viewport()->width() - 3; // right of the short lines
    const auto dark = [&](int y) {
        const QColor c = w.rv->viewport()->grab().toImage().pixelColor(x, y);
        return c.blue() > 100 && c.red() < 100;
    };
    // At the top the band of a row is its row in the picture; scrolled by 16, the other band.
    EXPECT_TRUE(dark(40));   // 40 % 32 = 8: dark
    EXPECT_FALSE(dark(56));  // 24: light
    bar->setValue(16);
    EXPECT_FALSE(dark(40));  // 56 % 32 = 24: light
    EXPECT_TRUE(dark(56));   // 72 % 32 = 8: dark
}

TEST(HelpWindow, ComesUpAboveAWindowThatStaysOnTop)
{
    HelpTopics f;
    TfZvRVHelp &w = *f.w;
    w.StayOnTop = false;
    QWidget onTop;
    onTop.setWindowFlag(Qt::WindowStaysOnTopHint);
    onTop.show();
    QApplication::setActiveWindow(&onTop);
    w.ShowTopic(1);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    w.hide();
    QWidget plain;
    plain.show();
    QApplication::setActiveWindow(&plain);
    w.ShowTopic(2);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}
