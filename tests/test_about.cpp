// The About box: caption and texts from the product settings, the school
// year, the site links and its keys.
#include "testutil.h"
#include "uGlobals.h"
#include "ufAbout.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// While an instance lives, https and file URLs go to its open slot instead of the system, and are
// recorded in order. The slot is named by string, so it must stay a slot with this name.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    ~UrlRecorder() override
    {
        // The handlers are removed on destruction, so the recorder must outlive the clicks it
        // records.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
    QStringList opened;
public slots:
    void open(const QUrl &url) { opened << url.toString(); }
};

struct Folder {
    explicit Folder(const QString &global) : app(false)
    {
        // Global.ini is written before initialize, so the settings are in place when the folder is
        // set up and the dialog reads them.
        testutil::writeAnsi(app.path() + "Global.ini", global);
        app.initialize();
    }
    testutil::AppFolder app;
};

// A bar in Title becomes a space in the caption, and a bar in Authors starts a new credits line,
// as the checks below expect.
const QString kGlobal = QStringLiteral("[Main]\nTitle=Конструктор|рабочих программ\nID=KRP\n"
                                       "Authors=Редакция: Е. В. Соколова|Программирование: И. С. Воронин\n"
                                       "PublisherUrl=https://prosveta-izdat.ru/\n"
                                       "DeveloperUrl=https://uchplan.ru/about?x=1\n");

void click(QWidget *w)
{
    // The click lands 5 pixels in from the top-left corner, which is inside even a small label.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}
} // namespace

TEST(About, SchoolYearByTheClock)
{
    // The year turns over on 1 June: 31 May 2026 is still 2025/2026 and 1 June is 2026/2027. A
    // leap day and a late year follow the same rule.
    struct Case {
        QDate date;
        const char *year;
    } cases[] = {
        {QDate(2026, 1, 1), "2025/2026"},   {QDate(2026, 5, 31), "2025/2026"}, {QDate(2026, 6, 1), "2026/2027"},
        {QDate(2026, 9, 1), "2026/2027"},   {QDate(2026, 12, 31), "2026/2027"}, {QDate(2000, 2, 29), "1999/2000"},
        {QDate(2099, 8, 31), "2099/2100"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfAbout::SchoolYear(c.date), QString::fromLatin1(c.year)) << c.date.toString().toStdString();
}

TEST(About, TextsFromTheProductSettings)
{
    Folder f(kGlobal);
    TfAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Конструктор рабочих программ"));
    const QString credits = about.lblCredits->text();
    EXPECT_TRUE(credits.endsWith(QStringLiteral("\nРедакция: Е. В. Соколова\nПрограммирование: И. С. Воронин")))
        << credits.toStdString();
    // The dialog uses today's date, so the expected text is built from SchoolYear of the current
    // date instead of a fixed string.
    EXPECT_EQ(about.txtAppType->text(), QStringLiteral("Конструктор рабочих программ на ") +
                                            TfAbout::SchoolYear(QDate::currentDate()) +
                                            QStringLiteral(" учебный год"));
    // A fixed date pins the whole sentence: 10 March 2027 falls before June, so the year is
    // 2026/2027.
    EXPECT_EQ(TfAbout::ProductLine(QDate(2027, 3, 10)),
              QStringLiteral("Конструктор рабочих программ на 2026/2027 учебный год"));
    ASSERT_FALSE(about.imgLogo->pixmap().isNull());
    EXPECT_EQ(about.imgLogo->pixmap().size(), QSize(96, 96));
    EXPECT_EQ(about.imgLogo2->pixmap().size(), QSize(96, 96));
}

TEST(About, EmptyAuthorsAddNothingVisible)
{
    Folder f(QStringLiteral("[Main]\nTitle=T\nAuthors=\n"));
    TfAbout about;
    const QString credits = about.lblCredits->text();
    EXPECT_FALSE(credits.isEmpty());
    // An empty Authors key must not leave blank lines at either end of the credits.
    EXPECT_EQ(credits, credits.trimmed());
}

TEST(About, LogosAndCreditsOpenTheSitesWithTheProductTag)
{
    Folder f(kGlobal);
    UrlRecorder urls;
    TfAbout about;
    about.show();
    click(about.imgLogo);
    click(about.lblCredits);
    click(about.imgLogo2);
    click(about.txtAppType); // no link
    // Three links from four clicks: the publisher link opens from both the logo and the credits.
    // Each URL gains r1 and r2 with the ID in lower case, joined with & when it already has a
    // query.
    EXPECT_EQ(urls.opened, (QStringList{"https://prosveta-izdat.ru/?r1=product&r2=krp",
                                        "https://prosveta-izdat.ru/?r1=product&r2=krp",
                                        "https://uchplan.ru/about?x=1&r1=product&r2=krp"}));
}

TEST(About, MissingOrForeignAddressesOpenNothing)
{
    // There is no publisher link, and the developer link uses the file scheme; neither logo opens
    // anything.
    Folder f(QStringLiteral("[Main]\nTitle=T\nDeveloperUrl=file:///etc/passwd\n"));
    UrlRecorder urls;
    TfAbout about;
    about.show();
    click(about.imgLogo);
    click(about.imgLogo2);
    EXPECT_TRUE(urls.opened.isEmpty());
}

TEST(About, OnlyEscCtrlWAndTheCloseBoxClose)
{
    Folder f(kGlobal);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool closes;
    } cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, true},     {Qt::Key_W, Qt::ControlModifier, true},
        {Qt::Key_Escape, Qt::ShiftModifier, false}, {Qt::Key_Return, Qt::NoModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},         {Qt::Key_F4, Qt::NoModifier, false},
    };
    for (const Case &c : cases) {
        // Each key gets a fresh dialog, so one that closed does not hide the result of the next
        // case.
        TfAbout about;
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        QTest::keyClick(&about, c.key, c.mods);
        EXPECT_EQ(!about.isVisible(), c.closes) << c.key;
    }
    TfAbout about;
    about.show();
    // close() returning true shows the close box is not refused.
    EXPECT_TRUE(about.close());
    EXPECT_FALSE(about.isVisible());
}

#include "test_about.moc"
