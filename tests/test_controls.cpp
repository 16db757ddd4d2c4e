// Control helpers: spin edits, the font box, child search, hint delays, actions, rectangle sides.
#include "testutil.h"
#include "uZvControlFunctions.h"
#include "uZvGlobals.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Has a meta-object of its own, so the child search can tell this exact class from its QLineEdit
// base.
class TSpecialEdit : public QLineEdit {
    Q_OBJECT
};
} // namespace

TEST(ControlHelpers, EmptySpinEditTakesItsMinimumWhenLeft)
{
    testutil::AppFolder app;
    QWidget w;
    auto *spin = new QSpinBox(&w);
    auto *other = new QLineEdit(&w);
    spin->setRange(3, 99);
    spin->setValue(40);
    ControlEvents->HookSpinEditExit(spin);
    w.show();
    w.activateWindow();
    // The hook reacts to focus leaving the spin box, and focus moves only in an active window,
    // hence the wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    spin->setFocus();
    ASSERT_TRUE(spin->hasFocus());
    // Clearing the inner line edit empties the text while the value stays 40 until focus leaves.
    spin->findChild<QLineEdit *>()->clear();
    other->setFocus();
    EXPECT_EQ(spin->value(), 3);
    EXPECT_EQ(spin->text(), "3");

    spin->setValue(40);
    spin->setFocus();
    other->setFocus();
    EXPECT_EQ(spin->value(), 40); // a spin edit holding text is left alone

    spin->findChild<QLineEdit *>()->clear();
    // Calling SpinEditExit directly gives the same result as leaving the box.
    ControlEvents->SpinEditExit(spin);
    EXPECT_EQ(spin->value(), 3);
}

TEST(ControlHelpers, FontNamesCommonFirst)
{
    // The cases show the rules. The list is sorted without regard to case. With commonFirst, the
    // common faces among those installed come first and repeat in the sorted part. That match is
    // case-sensitive, so courier is not taken as Courier. A trailing bracketed tag is dropped, and
    // names that are then equal without regard to case appear once.
    struct Case {
        QStringList installed;
        bool commonFirst;
        QStringList expected;
    } cases[] = {
        {{"Verdana", "Arial", "courier", "Times New Roman"}, true,
         {"Arial", "Times New Roman", "Arial", "courier", "Times New Roman", "Verdana"}},
        {{"Verdana", "Times New Roman", "Courier"}, true, {"Times New Roman", "Courier", "Times New Roman", "Verdana"}},
        {{"Verdana", "DejaVu Sans"}, true, {"DejaVu Sans", "Verdana"}},
        {{"Verdana", "Arial"}, false, {"Arial", "Verdana"}},
        {{}, true, {}},
        // Qt tags a family that several foundries make; the list names it once, untagged.
        {{"Nimbus Sans [urw]", "C059 [UKWN]", "Nimbus Sans [UKWN]", "C059 [urw]", "DejaVu Sans"}, false,
         {"C059", "DejaVu Sans", "Nimbus Sans"}},
        {{"Times New Roman [urw]", "Arial [Monotype]", "Times New Roman [Monotype]", "Arial"}, true,
         {"Arial", "Times New Roman", "Arial", "Times New Roman"}},
        {{"dejavu sans", "DejaVu Sans [PfEd]", "Font [Old] Style", "[urw]"}, false,
         {"[urw]", "dejavu sans", "Font [Old] Style"}},
    };
    for (const Case &c : cases) {
        // The list starts non-empty, so each case also shows that the old contents are replaced.
        QStringList items{"old"};
        FillFontNames(items, c.commonFirst, c.installed);
        EXPECT_EQ(items, c.expected) << c.installed.join(",").toStdString();
    }
}

TEST(ControlHelpers, FontBoxDrawsEachFaceWithinItsHeights)
{
    QComboBox combo;
    SetupFontComboBox(&combo, 300, 14);
    EXPECT_EQ(FontListSize, 14);
    EXPECT_EQ(combo.view()->minimumWidth(), 300);
    ASSERT_NE(dynamic_cast<TFontComboBoxProcs *>(combo.itemDelegate()), nullptr);
    QStringList expected;
    FillFontNames(expected, true);
    ASSERT_EQ(combo.count(), expected.size());
    EXPECT_GT(combo.count(), 0);
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_FALSE(combo.itemText(i).contains(QLatin1Char('['))) << combo.itemText(i).toStdString();

    // With the largest list size the height is held at 40, and with the smallest it is raised to
    // 20.
    const QString face = QFontDatabase::families().value(0);
    FontListSize = 200;
    EXPECT_EQ(TFontComboBoxProcs::MeasureItem(face), 40);
    FontListSize = 2;
    EXPECT_EQ(TFontComboBoxProcs::MeasureItem(face), 20);
    // FontListSize is global, so it is set back to the value SetupFontComboBox gave it.
    FontListSize = 14;

    // An item is drawn in its own face.
    QImage img(300, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, 300, 40);
    opt.palette = combo.palette();
    combo.itemDelegate()->paint(&p, opt, combo.model()->index(0, 0));
    p.end();
    // Any pixel that differs from the base colour counts as the delegate having drawn text.
    bool inked = false;
    for (int x = 0; x < 300 && !inked; ++x)
        for (int y = 0; y < 40 && !inked; ++y)
            inked = img.pixelColor(x, y) != combo.palette().color(QPalette::Base);
    EXPECT_TRUE(inked);
}

TEST(ControlHelpers, FindChildControlByExactClass)
{
    QWidget parent;
    auto *plain = new QLineEdit(&parent);
    auto *special = new TSpecialEdit;
    special->setParent(&parent);
    auto *inner = new QWidget(&parent);
    new QSpinBox(inner); // a grandchild does not count
    EXPECT_EQ(FindChildControlByClass<QLineEdit>(&parent), plain);
    EXPECT_EQ(FindChildControlByClass<TSpecialEdit>(&parent), special);
    EXPECT_EQ(FindChildControlByClass<QSpinBox>(&parent), nullptr);

    QWidget onlyDerived;
    (new TSpecialEdit)->setParent(&onlyDerived);
    EXPECT_EQ(FindChildControlByClass<QLineEdit>(&onlyDerived), nullptr); // a base class is not the class
    EXPECT_EQ(FindChildControlByClass<QLineEdit>(nullptr), nullptr);
}

TEST(ControlHelpers, HintPauses)
{
    SetHintPauses(100, 50, 10000);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay), 50);
    SetHintPauses(200, 60, 5000); // a second call keeps the one style
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200);
}

TEST(ControlHelpers, EnableAndShowAction)
{
    // EnableAction's third argument hides the action while it is disabled. ShowAction sets enabled
    // and visible together.
    QAction a(nullptr);
    EnableAction(&a, false, false);
    EXPECT_FALSE(a.isEnabled());
    EXPECT_TRUE(a.isVisible());
    EnableAction(&a, false, true);
    EXPECT_FALSE(a.isVisible());
    EnableAction(&a, true, true);
    EXPECT_TRUE(a.isEnabled() && a.isVisible());
    ShowAction(&a, false);
    EXPECT_FALSE(a.isEnabled() || a.isVisible());
    ShowAction(&a, true);
    EXPECT_TRUE(a.isEnabled() && a.isVisible());
}

TEST(ControlHelpers, DrawRectSides)
{
    // Each case: sides, then the drawn pixels as rows of the 8 x 7 picture.
    const QRect rect(QPoint(1, 1), QPoint(6, 5));
    // sides is a bit mask, with 1 the left side and 4 the right; 2 and 8 are top and bottom, which
    // 10 draws together. 15 draws all four sides and 14 drops the left.
    struct Case {
        uint8_t sides;
        std::vector<const char *> rows;
    } cases[] = {
        {0, {"........", "........", "........", "........", "........", "........", "........"}},
        {15, {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........"}},
        {14, {"........", ".######.", "......#.", "......#.", "......#.", ".######.", "........"}},
        {10, {"........", ".######.", "........", "........", "........", ".######.", "........"}},
        {4, {"........", "......#.", "......#.", "......#.", "......#.", "......#.", "........"}},
        {1, {"........", ".#......", ".#......", ".#......", ".#......", ".#......", "........"}},
    };
    for (const Case &c : cases) {
        QImage img(8, 7, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        // A cosmetic pen of width 0 draws single pixels, so the sides land exactly on columns 1
        // and 6 and rows 1 and 5.
        p.setPen(QPen(Qt::black, 0));
        DrawRectSides(&p, rect, c.sides);
        p.end();
        for (int y = 0; y < 7; ++y) {
            QString row;
            for (int x = 0; x < 8; ++x)
                row += img.pixelColor(x, y) == Qt::black ? '#' : '.';
            EXPECT_EQ(row, QString::fromLatin1(c.rows[static_cast<size_t>(y)])) << int(c.sides) << " row " << y;
        }
    }
}

#include "test_controls.moc"
