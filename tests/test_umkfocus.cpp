// The document window opened from the main window takes the keyboard at once:
// the active page has the focus and the caret, and nothing covers its top.
#include "RichText/PageEditor.h"
#include "RichText/PageRuler.h"
#include "mainfixture.h"
#include "ufUMK.h"

#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using testutil::MessageBoxRecorder;

TEST(DocumentWindowFocus, F9ThenTypingLandsInThePage)
{
    MainFixture m;
    MessageBoxRecorder boxes;
    boxes.DefaultAnswer.Result = mrNo; // closing: do not save
    m.focus(m.nt1, TfMain::colTitle);
    QString typed;
    QWidget *focus = nullptr; // compared only while the window lives
    bool focusIsPage = false;
    QRect ruler, page;
    const auto poll = whenShown<TfUMK>([&](TfUMK *u) {
        QApplication::processEvents();
        focus = QApplication::focusWidget();
        focusIsPage = qobject_cast<PageEditor *>(focus) != nullptr;
        // Keys go where the keyboard is: a blank and letters.
        if (focus)
            typeInto(focus, QStringLiteral(" Рабочая программа"));
        typed = u->rveTitul->toPlainText();
        ruler = u->rvr->geometry();
        page = u->rveTitul->geometry();
        u->close();
    });
    QTest::keyClick(m.vst, Qt::Key_F9);
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focusIsPage);
    EXPECT_EQ(typed, QStringLiteral(" Рабочая программа"));
    EXPECT_LE(ruler.bottom(), page.top() - 1); // the ruler ends above the page
}
