/*
 * Builds the modal about box: two painted logos on either side of the credits text, with a product
 * line naming the school year below them. Left clicks on either logo or on the credits are caught
 * by the form's event filter and open a web address read from the global settings under a key,
 * after it passes through AddProductLinkParams. Escape closes the box only when the base form has
 * not already handled the key.
 */
#include "ufAbout.h"

#include "uGlobals.h"
#include "uZvKestrin.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QUrl>

namespace {
const QString kCredits = QStringLiteral("© Издательство «Просвета», 2026. Все права защищены.\n"
                                        "Разработка: студия «Учебный план».");

// Drops leading and trailing blanks and control characters.
QString trimControls(const QString &s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    // Anything at or below U+0020 counts, so spaces, tabs, CR and LF all go: "\n Abc\r\n" gives
    // "Abc".
    while (from < to && s.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && s.at(to - 1).unicode() <= 0x20)
        --to;
    return s.mid(from, to - from);
}

QFont tahoma(int pixels, bool bold)
{
    // Only the pixel size and weight change; the family and other properties follow
    // TfZvForm::DefaultFont.
    QFont f = TfZvForm::DefaultFont();
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A rounded tile with a vertical gradient, the ground of both logos.
void paintTile(QPainter &p, int size, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The corner radius is 18% of the side: a 96-pixel tile gets 17.28, drawn on a 94×94 square
    // inset by one pixel.
    const qreal r = size * 0.18;
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), r, r);
}
} // namespace

TfAbout::TfAbout(QWidget *parent) : TfZvForm(parent)
{
    // CustomizeWindowHint turns off the default decorations, so only the title, the system menu
    // and the close button stay.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // FormCreate: the caption is the program's title.
    setWindowTitle(AppTitle);

    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    pnl = new QWidget(this);
    pnl->setObjectName(QStringLiteral("pnl"));
    outer->addWidget(pnl);

    imgLogo = new QLabel(pnl);
    imgLogo->setPixmap(PublisherLogo(96));
    imgLogo->setFixedSize(96, 96);
    imgLogo->setToolTip(QStringLiteral("Перейти на сайт издательства"));
    imgLogo2 = new QLabel(pnl);
    imgLogo2->setPixmap(DeveloperLogo(96));
    imgLogo2->setFixedSize(96, 96);
    imgLogo2->setToolTip(QStringLiteral("Перейти на сайт разработчика"));

    lblCredits = new QLabel(pnl);
    lblCredits->setWordWrap(true);
    lblCredits->setFont(tahoma(15, false));
    lblCredits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With no settings object the authors part is empty, and trimControls then drops the newline
    // left after kCredits.
    QString authors = GlobalSettings ? GlobalSettings->GetValue(QStringLiteral("Authors")) : QString();
    // CRLF becomes LF so that no stray CR reaches the label.
    authors.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lblCredits->setText(trimControls(kCredits + QLatin1Char('\n') + authors));

    txtAppType = new QLabel(pnl);
    txtAppType->setFont(tahoma(13, true));
    txtAppType->setAlignment(Qt::AlignCenter);
    txtAppType->setText(ProductLine(QDate::currentDate()));

    // Only these three get the hand cursor and the filter; clicks on txtAppType do nothing.
    for (QLabel *l : {imgLogo, lblCredits, imgLogo2}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    auto *grid = new QGridLayout(pnl);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(12);
    grid->addWidget(imgLogo, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(lblCredits, 0, 1);
    grid->addWidget(imgLogo2, 0, 2, Qt::AlignRight | Qt::AlignTop);
    // The empty row 1 takes the spare height and pushes the product line to the bottom. Column 1
    // takes the spare width for the credits.
    grid->setRowStretch(1, 1);
    grid->addWidget(txtAppType, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    setFixedSize(560, 230);
    // With no primary screen the window keeps the position the system gives it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TfAbout::SchoolYear(const QDate &date)
{
    // Programmes are written for the coming year from the summer on.
    const int first = date.month() >= 6 ? date.year() : date.year() - 1;
    // The cut-over is June 1: 31 May 2026 gives "2025/2026", and 1 June 2026 gives "2026/2027".
    return QString::number(first) + QLatin1Char('/') + QString::number(first + 1);
}

QString TfAbout::ProductLine(const QDate &date)
{
    return AppTitle + QStringLiteral(" на ") + SchoolYear(date) + QStringLiteral(" учебный год");
}

QPixmap TfAbout::PublisherLogo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paintTile(p, size, QColor(0x2f, 0x6f, 0xb8), QColor(0x1b, 0x3f, 0x7a));
    // An open book: two pages bent towards the spine.
    const qreal s = size / 96.0;
    // The tile is painted in pixels first; everything after it is drawn in a 96-unit space, so the
    // shapes scale to any size.
    p.scale(s, s);
    p.setPen(QPen(QColor(0x1b, 0x3f, 0x7a), 2));
    p.setBrush(QColor(0xfb, 0xf8, 0xef));
    // The two pages mirror each other about the spine at x = 48.
    QPainterPath left;
    left.moveTo(48, 34);
    left.cubicTo(38, 26, 24, 26, 16, 30);
    left.lineTo(16, 70);
    left.cubicTo(24, 66, 38, 66, 48, 74);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(48, 34);
    right.cubicTo(58, 26, 72, 26, 80, 30);
    right.lineTo(80, 70);
    right.cubicTo(72, 66, 58, 66, 48, 74);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    // Lines of text on the pages.
    p.setPen(QPen(QColor(0x9a, 0xb3, 0xd6), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        // There are four lines per page, at y = 40, 47, 54 and 61, each dipping by 2 units towards
        // the spine.
        const qreal y = 40 + i * 7;
        p.drawLine(QPointF(22, y), QPointF(42, y + 2));
        p.drawLine(QPointF(54, y + 2), QPointF(74, y));
    }
    // A bookmark ribbon.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0x4a, 0x3c));
    QPainterPath ribbon;
    // The ribbon is 6 units wide, from y = 28 down to 46, with a notch at (67, 42) that forms its
    // forked end.
    ribbon.moveTo(64, 28);
    ribbon.lineTo(70, 28);
    ribbon.lineTo(70, 46);
    ribbon.lineTo(67, 42);
    ribbon.lineTo(64, 46);
    ribbon.closeSubpath();
    p.drawPath(ribbon);
    return pm;
}

QPixmap TfAbout::DeveloperLogo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paintTile(p, size, QColor(0x3c, 0xa5, 0x5c), QColor(0x1f, 0x6b, 0x3a));
    // A plan: a tree of rows, the last one ticked.
    const qreal s = size / 96.0;
    p.scale(s, s);
    const QColor paper(0xf4, 0xfb, 0xf5);
    p.setPen(QPen(paper, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The trunk at x = 24 has branches at y = 48 and y = 66 leading to the second and third rows.
    p.drawLine(QPointF(24, 30), QPointF(24, 66));
    p.drawLine(QPointF(24, 48), QPointF(34, 48));
    p.drawLine(QPointF(24, 66), QPointF(34, 66));
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(18, 22, 50, 10), 3, 3);
    p.drawRoundedRect(QRectF(38, 43, 38, 10), 3, 3);
    p.drawRoundedRect(QRectF(38, 61, 30, 10), 3, 3);
    p.setPen(QPen(QColor(0xff, 0xd5, 0x4a), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    // The tick sits just right of the third row, which ends at x = 68.
    tick.moveTo(70, 66);
    tick.lineTo(75, 72);
    tick.lineTo(84, 58);
    p.drawPath(tick);
    return pm;
}

void TfAbout::openSite(const QString &key)
{
    OpenProductSite(key);
}

void OpenProductSite(const QString &key)
{
    // A missing or blank key, or no settings object, opens nothing.
    const QString url = GlobalSettings ? GlobalSettings->GetValue(key).trimmed() : QString();
    if (url.isEmpty())
        return;
    QString link;
    AddProductLinkParams(url, link);
    // Only web addresses; one that cannot be opened is left to the desktop.
    const QUrl target(link);
    // Any other scheme, or a link that fails to parse, is dropped without a message.
    if (target.scheme() == QLatin1String("https") || target.scheme() == QLatin1String("http"))
        QDesktopServices::openUrl(target);
}

// The publisher logo and the credits both open PublisherUrl.
void TfAbout::imgLogoClick() { lblCreditsClick(); }
void TfAbout::lblCreditsClick() { openSite(QStringLiteral("PublisherUrl")); }
void TfAbout::imgLogo2Click() { openSite(QStringLiteral("DeveloperUrl")); }

bool TfAbout::FormKeyDown(QKeyEvent *event)
{
    if (TfZvForm::FormKeyDown(event))
        return true;
    // The keypad modifier is masked out so that Escape from any keyboard closes the box, while
    // Shift+Escape or Ctrl+Escape does not.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        close();
        return true;
    }
    return false;
}

bool TfAbout::eventFilter(QObject *watched, QEvent *event)
{
    // The release of the left button, not the press, acts as the click. Returning true stops the
    // watched label from handling it any further.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == imgLogo) {
            imgLogoClick();
            return true;
        }
        if (watched == lblCredits) {
            lblCreditsClick();
            return true;
        }
        if (watched == imgLogo2) {
            imgLogo2Click();
            return true;
        }
    }
    // All other events, and events from other watched objects, go to the base form's filter.
    return TfZvForm::eventFilter(watched, event);
}

// The box is shown through the base form's modal helper.
void ShowAbout() { TfZvForm::ShowModalForm<TfAbout>(); }
