/*
 * Draws the program's toolbar and menu pictures in code with QPainter and hands them out as cached
 * QIcons. Every picture is drawn on a 32 by 32 grid. picture and rvPicture make a transparent
 * pixmap of the asked size, scale the painter by size/32, and pass it to draw or to one of the rv
 * helpers. Image serves the numbered program pictures at 24 and 32 pixels. RvImage serves the
 * rich-text action pictures, described by the kRvPictures table, at 16, 24 and 32 pixels. A number
 * that no drawing knows gives an empty icon, and that icon is cached like any other.
 */
#include "udmRes.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPixmap>

#include <cmath>

namespace {
// Colours shared by all pictures, so the same part (ink, paper, gold pencil) looks alike
// everywhere.
const QColor kGreen(46, 160, 67), kRed(207, 52, 52), kBlue(38, 110, 196), kNavy(30, 60, 120);
const QColor kPaper(252, 252, 246), kInk(70, 70, 70), kGold(235, 170, 30);

void page(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (qreal y = r.top() + 5; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
}

// A filled circle with a darker rim over most of the canvas. It leaves a white, 4-unit,
// round-capped pen set, so the caller's next lines or text (the plus, the cross, the question
// mark) come out white on the disc.
void disc(QPainter &p, const QColor &c)
{
    p.setPen(QPen(c.darker(130), 1.2));
    p.setBrush(c);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
}

// One block arrow pointing up; down is drawn as its mirror image.
void arrow(QPainter &p, bool up)
{
    // translate(0, 32) with scale(1, -1) maps each y to 32 − y, so the tip at (16, 3) lands at
    // (16, 29). The transform is not undone; each picture gets a fresh painter and the arrow is
    // the last thing drawn.
    if (!up) { // the up arrow upside down
        p.translate(0, 32);
        p.scale(1, -1);
    }
    p.setPen(QPen(kBlue.darker(130), 1.2));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(29, 16), QPointF(21, 16), QPointF(21, 29), QPointF(11, 29),
                             QPointF(11, 16), QPointF(3, 16)}));
}

// A paging triangle pointing left or right, with a stop bar at its point for the
// first and last page.
void pager(QPainter &p, bool right, bool stop)
{
    // Mirroring maps each x to 32 − x; a tip at x = 7 lands at 25.
    if (right) { // the left one mirrored
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(kBlue.darker(130), 1.2));
    p.setBrush(kBlue);
    // With a stop bar the tip moves from 7 to 11, leaving room for the bar at x 5 to 9.
    const qreal tip = stop ? 11 : 7;
    p.drawPolygon(QPolygonF({QPointF(tip, 16), QPointF(tip + 16, 5), QPointF(tip + 16, 27)}));
    if (stop)
        p.drawRect(QRectF(5, 5, 4, 22));
}

// A pencil from its top end, turned by angle degrees, half as wide as given.
void pencil(QPainter &p, const QPointF &top, qreal angle, qreal halfWidth)
{
    // save and restore keep the translation and rotation from leaking into shapes drawn after the
    // pencil.
    p.save();
    p.translate(top);
    p.rotate(angle);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGold);
    // The body runs 16 units along the rotated axis from the top end. The dark point ends 5 units
    // further, at 21.
    p.drawRect(QRectF(-halfWidth, 0, 2 * halfWidth, 16));
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(-halfWidth, 16), QPointF(halfWidth, 16), QPointF(0, 21)}));
    p.restore();
}

// The printer with a sheet coming out, drawn into box (32 x 32 at full size).
void printer(QPainter &p, const QRectF &box)
{
    // The printer is laid out on its own 32 grid and scaled into box. For box (8, 10, 24, 22) the
    // scale is 0.75 by 0.6875, which places a smaller printer at the lower right.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 32, box.height() / 32);
    page(p, QRectF(9, 2, 14, 12));
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(2, 12, 28, 12), 3, 3);
    p.setBrush(kPaper);
    p.drawRect(QRectF(8, 20, 16, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    // Green power light on the printer body.
    p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
    p.restore();
}

// A page number: white digits on a red square.
void number(QPainter &p, const QRectF &r, const QString &text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRect(r);
    QFont f(QStringLiteral("DejaVu Sans"));
    // The digit height follows the square; a 9-unit square gives 9-pixel digits before the canvas
    // scaling.
    f.setPixelSize(qRound(r.height()));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

// Three books standing on a shelf, in the left part of the canvas.
void books(QPainter &p)
{
    const QColor colours[] = {kRed, kBlue, kGreen};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(colours[i].darker(150), 1));
        p.setBrush(colours[i]);
        // The books stand at x = 3, 9 and 15. The middle one starts 3 lower and is 3 shorter, so
        // all three end at y = 25, just above the shelf line at 26.
        p.drawRect(QRectF(3 + i * 6, 5 + (i % 2) * 3, 5, 20 - (i % 2) * 3));
    }
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(1, 26), QPointF(22, 26));
}

// A short thick arrow from one point to another with its head at the end.
void pointer(QPainter &p, const QColor &c, const QPointF &from, const QPointF &to)
{
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // d is the unit direction scaled to 5, and n is d turned a quarter turn. The two barbs end at
    // to − d ± n. From (15, 16) to (29, 16): d = (5, 0) and n = (0, 5), so the head runs (24, 21),
    // (29, 16), (24, 11). from and to must differ, because their distance is a divisor.
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y()) * 5;
    const QPointF n(-d.y(), d.x());
    p.drawPolyline(QPolygonF({to - d + n, to, to - d - n}));
}

// Draws picture n on a 32 x 32 canvas.
bool draw(QPainter &p, int n)
{
    // Returns false, having drawn nothing, for a number with no case; picture then gives a null
    // pixmap.
    switch (n) {
    case dmRes::imgSave:
        p.setPen(QPen(kNavy.darker(120), 1.2));
        p.setBrush(kNavy);
        p.drawPolygon(QPolygonF({QPointF(3, 3), QPointF(25, 3), QPointF(29, 7), QPointF(29, 29), QPointF(3, 29)}));
        p.setBrush(kPaper);
        p.drawRect(QRectF(8, 3, 15, 10));
        p.setBrush(QColor(190, 190, 200));
        p.drawRect(QRectF(8, 18, 16, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        p.drawRect(QRectF(18, 5, 3, 6));
        return true;
    case dmRes::imgPrint:
        printer(p, QRectF(0, 0, 32, 32));
        return true;
    case dmRes::imgPrintSetup: { // the printer and a gear
        // The printer shrinks to 26 units in the lower left, leaving the upper right for the gear.
        printer(p, QRectF(0, 6, 26, 26));
        p.setPen(QPen(kNavy.darker(120), 1));
        p.setBrush(kNavy);
        QPolygonF gear;
        // Sixteen points around (24, 8), one every π/8 and turned by π/16. The radius is 7.5 when
        // i % 4 is 0 or 1 and 5.5 when it is 2 or 3, so each pair of outer points forms a tooth:
        // four teeth.
        for (int i = 0; i < 16; ++i) {
            const qreal a = i * M_PI / 8, r = i % 4 < 2 ? 7.5 : 5.5;
            gear << QPointF(24 + r * std::cos(a + M_PI / 16), 8 + r * std::sin(a + M_PI / 16));
        }
        p.drawPolygon(gear);
        p.setBrush(kPaper);
        // A paper-coloured hole in the middle of the gear.
        p.drawEllipse(QPointF(24, 8), 2.2, 2.2);
        return true;
    }
    case dmRes::imgPrintAll: // a stack of pages before the printer
        page(p, QRectF(12, 1, 15, 18));
        page(p, QRectF(9, 3, 15, 18));
        page(p, QRectF(6, 5, 15, 18));
        // The printer is drawn after the pages so it covers their lower part.
        printer(p, QRectF(8, 10, 24, 22));
        return true;
    case dmRes::imgPrintSection: // a page on its tab, before the printer
        page(p, QRectF(4, 1, 17, 20));
        p.setPen(QPen(kBlue.darker(130), 1));
        p.setBrush(kBlue);
        // A blue tab under the page marks it as one section.
        p.drawRect(QRectF(4, 21, 10, 4));
        printer(p, QRectF(8, 10, 24, 22));
        return true;
    case dmRes::imgPrintPage: // one page with its number, before the printer
        page(p, QRectF(4, 1, 17, 22));
        number(p, QRectF(6, 12, 9, 9), QStringLiteral("1"));
        printer(p, QRectF(8, 10, 24, 22));
        return true;
    case dmRes::imgPageNumber: // a page with its number at the foot
        page(p, QRectF(5, 1, 22, 30));
        number(p, QRectF(11, 19, 10, 10), QStringLiteral("1"));
        return true;
    case dmRes::imgExit: { // an open door and an arrow out of it
        p.setPen(QPen(QColor(120, 70, 30), 1.2));
        p.setBrush(QColor(90, 60, 40));
        p.drawRect(QRectF(3, 2, 16, 28));
        p.setBrush(QColor(176, 110, 60));
        // The opened door leaf, drawn over the dark door frame.
        p.drawPolygon(QPolygonF({QPointF(3, 2), QPointF(12, 6), QPointF(12, 32), QPointF(3, 30)}));
        p.setPen(Qt::NoPen);
        p.setBrush(kGold);
        p.drawEllipse(QPointF(10, 18), 1.3, 1.3);
        // The arrow out of the door: from (15, 16) to (29, 16), pointing right.
        pointer(p, kGreen, QPointF(15, 16), QPointF(29, 16));
        return true;
    }
    case dmRes::imgGenerate: {
        // The wand: a thick black stroke, then a short white flat-capped stroke over its upper end
        // as the tip.
        p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 27), QPointF(19, 13));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(17, 15), QPointF(19.5, 12.5));
        p.setPen(QPen(kGold.darker(130), 1));
        p.setBrush(kGold);
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten points around (23, 9) alternating between outer radius 7.5 and inner radius 3.
            // They start straight up at −π/2 and step π/5, giving a five-pointed star.
            const qreal a = i * M_PI / 5 - M_PI / 2, r = i % 2 ? 3 : 7.5;
            star << QPointF(23 + r * std::cos(a), 9 + r * std::sin(a));
        }
        p.drawPolygon(star);
        p.setPen(QPen(kGold, 1.5, Qt::SolidLine, Qt::RoundCap));
        // Two small plus-shaped sparkles, each with arms 2.5 units long.
        for (const QPointF &c : {QPointF(9, 7), QPointF(27, 22)}) {
            p.drawLine(c - QPointF(2.5, 0), c + QPointF(2.5, 0));
            p.drawLine(c - QPointF(0, 2.5), c + QPointF(0, 2.5));
        }
        return true;
    }
    case dmRes::imgSpelling: {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kInk);
        p.drawText(QRectF(0, 1, 32, 16), Qt::AlignCenter, QStringLiteral("АБВ"));
        QPainterPath wave;
        wave.moveTo(3, 19);
        // Each pass adds a dip to y = 22 and a rise to y = 16 over 4 units. x = 3, 7, 11 and 15
        // give four waves from x = 3 to x = 19, under the letters.
        for (int x = 3; x < 17; x += 4)
            wave.quadTo(x + 1, 22, x + 2, 19), wave.quadTo(x + 3, 16, x + 4, 19);
        p.setPen(QPen(kRed, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        p.setPen(QPen(kGreen, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A green check mark to the right of the wave.
        p.drawPolyline(QPolygonF({QPointF(17, 22), QPointF(21, 27), QPointF(29, 16)}));
        return true;
    }
    case dmRes::imgLibrarySave:
        books(p);
        // Saving points down toward the shelf; loading, below, points up away from it.
        pointer(p, kGreen, QPointF(27, 3), QPointF(27, 22));
        return true;
    case dmRes::imgLibraryLoad:
        books(p);
        pointer(p, kBlue, QPointF(27, 22), QPointF(27, 3));
        return true;
    case dmRes::imgLibraryShow:
        books(p);
        p.setPen(QPen(kNavy, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(200, 225, 250, 200));
        // A magnifying glass: a tinted lens and a handle running down to the lower right.
        p.drawEllipse(QPointF(20, 17), 6, 6);
        p.drawLine(QPointF(24.5, 21.5), QPointF(30, 27));
        return true;
    case dmRes::imgPageTitle: // a page with a bold heading in its upper third
        page(p, QRectF(5, 2, 22, 28));
        // A wide bar and a narrower one below it form the heading.
        p.fillRect(QRectF(9, 8, 14, 4), kNavy);
        p.fillRect(QRectF(11, 13.5, 10, 2), kNavy);
        return true;
    case dmRes::imgPageNotes: // a page and a pencil
        page(p, QRectF(4, 2, 20, 27));
        pencil(p, QPointF(24, 8), 30, 2.5);
        return true;
    case dmRes::imgPagePlan: { // a table of rows and a narrow hours column
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 4, 26, 24));
        // The header band is inset 0.6 units so the outline stays visible around it.
        p.fillRect(QRectF(3.6, 4.6, 24.8, 5), QColor(225, 236, 250));
        for (qreal y : {10.0, 16.0, 22.0})
            p.drawLine(QPointF(3, y), QPointF(29, y));
        // Two column lines: a narrow first column up to x = 9 and the narrow hours column from x =
        // 23.
        p.drawLine(QPointF(9, 4), QPointF(9, 28));
        p.drawLine(QPointF(23, 4), QPointF(23, 28));
        return true;
    }
    case dmRes::imgPageCalendar: { // a calendar sheet on two rings
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 5, 26, 24));
        p.setBrush(kRed);
        p.drawRect(QRectF(3, 5, 26, 7));
        p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 2), QPointF(10, 8));
        p.drawLine(QPointF(22, 2), QPointF(22, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // A 3 by 4 grid of day blocks, 6 units apart across and 4.5 down.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(QRectF(6 + c * 6, 15 + r * 4.5, 3.5, 2.5));
        return true;
    }
    case dmRes::imgPageComments: { // a speech bubble with lines of text
        p.setPen(QPen(kBlue.darker(130), 1.2));
        p.setBrush(QColor(225, 236, 250));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(2, 4, 28, 19), 5, 5);
        QPainterPath tail;
        tail.addPolygon(QPolygonF({QPointF(8, 21), QPointF(7, 29), QPointF(15, 21)}));
        // The bubble and its tail are united into one path, so they share a single outline with no
        // seam where the tail joins.
        p.drawPath(bubble.united(tail));
        p.setPen(QPen(kBlue, 2));
        for (qreal y : {10.0, 14.5, 19.0})
            p.drawLine(QPointF(7, y), QPointF(y < 15 ? 25 : 18, y));
        return true;
    }
    case dmRes::imgNew:
        disc(p, kGreen);
        // These lines use the white pen that disc leaves set.
        p.drawLine(QPointF(16, 9), QPointF(16, 23));
        p.drawLine(QPointF(9, 16), QPointF(23, 16));
        return true;
    case dmRes::imgEdit:
        page(p, QRectF(4, 3, 18, 25));
        pencil(p, QPointF(20, 12), 45, 3);
        return true;
    case dmRes::imgDelete:
        disc(p, kRed);
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        return true;
    case dmRes::imgUp:
    case dmRes::imgDown:
        // Both numbers share one drawing; only imgUp keeps it unflipped.
        arrow(p, n == dmRes::imgUp);
        return true;
    case dmRes::imgExport:
        page(p, QRectF(3, 3, 17, 22));
        p.setPen(QPen(kGreen, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(14, 22), QPointF(28, 22));
        p.drawPolyline(QPolygonF({QPointF(23, 17), QPointF(28, 22), QPointF(23, 27)}));
        return true;
    case dmRes::imgCard:
        p.setPen(QPen(kNavy, 1.2));
        p.setBrush(QColor(225, 236, 250));
        p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
        p.setBrush(kNavy);
        p.drawEllipse(QRectF(6, 10, 7, 7));
        // drawPie takes angles in sixteenths of a degree. 0 to 180 × 16 is the upper half of the
        // ellipse, which draws the shoulders under the head.
        p.drawPie(QRectF(4, 17, 11, 10), 0, 180 * 16);
        p.setPen(QPen(kNavy, 2));
        for (int y : {12, 16, 20})
            p.drawLine(17, y, 27, y);
        return true;
    case dmRes::imgHelp: {
        disc(p, kBlue);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        // The question mark is drawn with the white pen left by disc.
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        return true;
    }
    case dmRes::imgMovie:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(60, 60, 60));
        p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(13, 11), QPointF(22, 16), QPointF(13, 21)}));
        return true;
    case dmRes::imgClone:
        page(p, QRectF(3, 3, 17, 20));
        page(p, QRectF(11, 9, 17, 20));
        return true;
    case dmRes::imgDirectory:
        p.setPen(QPen(QColor(120, 40, 20), 1.2));
        p.setBrush(QColor(176, 64, 36));
        p.drawRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 6, 15, 6));
        p.setPen(QPen(QColor(120, 40, 20), 2));
        // A darker line near the left edge as the spine.
        p.drawLine(8, 3, 8, 29);
        return true;
    case dmRes::imgCardPlan: // a bound programme with a title plate and a bookmark
        p.setPen(QPen(kGreen.darker(150), 1.2));
        p.setBrush(kGreen);
        p.drawRoundedRect(QRectF(6, 2, 21, 28), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(10, 7, 13, 8));
        p.setPen(QPen(kInk, 1.2));
        for (qreal y : {9.5, 12.5})
            p.drawLine(QPointF(12, y), QPointF(21, y));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        // A red bookmark hanging below the cover, with a notch at its lower end.
        p.drawPolygon(QPolygonF({QPointF(20, 22), QPointF(24, 22), QPointF(24, 31), QPointF(22, 28.5),
                                 QPointF(20, 31)}));
        return true;
    case dmRes::imgCardBook: // an open textbook
        p.setPen(QPen(kNavy, 1.2));
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF({QPointF(2, 8), QPointF(16, 11), QPointF(30, 8), QPointF(30, 27), QPointF(16, 30),
                                 QPointF(2, 27)}));
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF({QPointF(4, 5), QPointF(16, 8), QPointF(16, 27), QPointF(4, 24)}));
        p.drawPolygon(QPolygonF({QPointF(28, 5), QPointF(16, 8), QPointF(16, 27), QPointF(28, 24)}));
        p.setPen(QPen(QColor(150, 150, 150), 1));
        // For d = 4, 8 and 12, one ruled line on each page, slanting with the page edges.
        for (qreal d : {4.0, 8.0, 12.0}) {
            p.drawLine(QPointF(6, 7 + d), QPointF(14, 9 + d));
            p.drawLine(QPointF(18, 9 + d), QPointF(26, 7 + d));
        }
        return true;
    case dmRes::imgCardUser: // a teacher at the blackboard
        p.setPen(QPen(QColor(110, 70, 30), 1.2));
        p.setBrush(QColor(40, 90, 60));
        p.drawRect(QRectF(12, 3, 18, 13));
        p.setPen(QPen(Qt::white, 1.2));
        p.drawLine(QPointF(15, 7), QPointF(26, 7));
        p.drawLine(QPointF(15, 11), QPointF(22, 11));
        p.setPen(QPen(kNavy.darker(130), 1.2));
        p.setBrush(QColor(240, 200, 160));
        p.drawEllipse(QRectF(4, 7, 9, 9));
        p.setBrush(kNavy);
        // The upper half of a 15 by 24 ellipse centred at y = 29, so the shoulders rise from 29 to
        // 17.
        p.drawPie(QRectF(1, 17, 15, 24), 0, 180 * 16);
        return true;
    case dmRes::imgLicense:
        page(p, QRectF(5, 2, 20, 26));
        p.setPen(QPen(kRed.darker(120), 1));
        p.setBrush(kRed);
        p.drawEllipse(QRectF(17, 19, 10, 10));
        return true;
    case dmRes::imgDocs:
        page(p, QRectF(9, 2, 19, 24));
        page(p, QRectF(6, 4, 19, 24));
        page(p, QRectF(3, 6, 19, 24));
        return true;
    case dmRes::imgFirst:
    case dmRes::imgPrior:
    case dmRes::imgNext:
    case dmRes::imgLast:
        // Next and last point right; first and last add the stop bar.
        pager(p, n == dmRes::imgNext || n == dmRes::imgLast, n == dmRes::imgFirst || n == dmRes::imgLast);
        return true;
    default:
        return false;
    }
}

QPixmap picture(int n, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales the 32-unit drawing to the pixmap; at 24 pixels the scale is 0.75.
    p.scale(size / 32.0, size / 32.0);
    if (!draw(p, n))
        return {};
    return pm;
}
} // namespace

namespace {
// Icons of pictures at the given sizes, made once per number.
QIcon cachedIcon(QHash<int, QIcon> &cache, int n, std::initializer_list<int> sizes, QPixmap (*draw)(int, int))
{
    // A number already asked for is returned from the cache without drawing.
    if (auto it = cache.constFind(n); it != cache.constEnd())
        return *it;
    QIcon icon;
    for (int size : sizes)
        if (QPixmap pm = draw(n, size); !pm.isNull())
            icon.addPixmap(pm);
    // An empty icon is cached too, so asking again for an unknown number does not draw again.
    cache.insert(n, icon);
    return icon;
}
} // namespace

QIcon dmRes::Image(int n)
{
    // One cache per function for the program's lifetime, kept apart from RvImage's cache, which
    // has its own numbering.
    static QHash<int, QIcon> cache;
    return cachedIcon(cache, n, {24, 32}, picture);
}

// ---------------------------------------------------------------- rich-text actions

namespace {
// How a picture of the rich-text actions is drawn: a glyph in a face, lines of
// text aligned, a table with a part marked, a page with a sign, or a colour bar.
enum class RvKind { None, Glyph, Lines, Grid, Page, Bar };
// One table row: the drawing routine to use plus the text and look strings it reads.
struct RvPicture {
    RvKind kind;
    const char *text; // glyph, or what the lines, grid or page show
    const char *look; // glyph flags: b i u s o ^ _ ; colour names for bars
};

// In the order of the action list; 83..86 and 87 are unused.
const RvPicture kRvPictures[] = {
    // File: open, save, export
    {RvKind::Page, "open", ""}, {RvKind::Page, "save", ""}, {RvKind::Page, "export", ""},
    // Edit: cut, copy, paste, paste special, select all, undo, redo, find, find next, replace, case
    {RvKind::Glyph, "✂", ""}, {RvKind::Page, "copy", ""}, {RvKind::Page, "paste", ""}, {RvKind::Page, "paste*", ""},
    {RvKind::Lines, "all", ""}, {RvKind::Glyph, "↶", "b"}, {RvKind::Glyph, "↷", "b"}, {RvKind::Page, "find", ""},
    {RvKind::Page, "find+", ""}, {RvKind::Glyph, "ab", "u"}, {RvKind::Glyph, "Aa", ""},
    // Text: font, bold, italic, underline, strike-out, grow, shrink, grow 1, shrink 1, caps, overline,
    // colour, back colour, subscript, superscript
    {RvKind::Glyph, "A", "b"}, {RvKind::Glyph, "Ж", "b"}, {RvKind::Glyph, "К", "i"}, {RvKind::Glyph, "Ч", "u"},
    {RvKind::Glyph, "abc", "s"}, {RvKind::Glyph, "A↑", ""}, {RvKind::Glyph, "A↓", ""}, {RvKind::Glyph, "A+", ""},
    {RvKind::Glyph, "A−", ""}, {RvKind::Glyph, "AA", ""}, {RvKind::Glyph, "Ā", "o"}, {RvKind::Bar, "A", "red"},
    {RvKind::Bar, "ab", "yellow"}, {RvKind::Glyph, "x₂", ""}, {RvKind::Glyph, "x²", ""},
    // Paragraph: dialog, indent +, indent -, wrap, left, right, centre, justify, colour, 1, 1.5, 2, borders
    {RvKind::Glyph, "¶", "b"}, {RvKind::Lines, "indent+", ""}, {RvKind::Lines, "indent-", ""},
    {RvKind::Glyph, "↵", ""}, {RvKind::Lines, "left", ""}, {RvKind::Lines, "right", ""}, {RvKind::Lines, "center", ""},
    {RvKind::Lines, "justify", ""}, {RvKind::Bar, "¶", "cyan"}, {RvKind::Lines, "1", ""}, {RvKind::Lines, "1.5", ""},
    {RvKind::Lines, "2", ""}, {RvKind::Lines, "border", ""},
    // List: dialog, bullets, numbering
    {RvKind::Lines, "list", ""}, {RvKind::Lines, "bullets", ""}, {RvKind::Lines, "numbers", ""},
    // Insert: file, picture, line, hyperlink, symbol
    {RvKind::Page, "file", ""}, {RvKind::Page, "picture", ""}, {RvKind::Lines, "hline", ""},
    {RvKind::Page, "link", ""}, {RvKind::Glyph, "Ω", "b"},
    // Table: insert, rows above, rows below, column left, column right, delete rows, delete columns,
    // delete table, merge, split, select table, rows, columns, cell, align top, middle, bottom, default,
    // properties, grid, left, right, top, bottom, all, no borders
    {RvKind::Grid, "all", ""}, {RvKind::Grid, "row0+", ""}, {RvKind::Grid, "row2+", ""}, {RvKind::Grid, "col0+", ""},
    {RvKind::Grid, "col2+", ""}, {RvKind::Grid, "row1-", ""}, {RvKind::Grid, "col1-", ""}, {RvKind::Grid, "all-", ""},
    {RvKind::Grid, "merge", ""}, {RvKind::Grid, "split", ""}, {RvKind::Grid, "all", ""}, {RvKind::Grid, "row1", ""},
    {RvKind::Grid, "col1", ""}, {RvKind::Grid, "cell", ""}, {RvKind::Grid, "top", ""}, {RvKind::Grid, "middle", ""},
    {RvKind::Grid, "bottom", ""}, {RvKind::Grid, "default", ""}, {RvKind::Grid, "props", ""},
    {RvKind::Grid, "dots", ""}, {RvKind::Grid, "bl", ""}, {RvKind::Grid, "br", ""}, {RvKind::Grid, "bt", ""},
    {RvKind::Grid, "bb", ""}, {RvKind::Grid, "ball", ""}, {RvKind::Grid, "bnone", ""},
    // Miscellaneous: colour, fill, page break, remove page break, properties, background, special characters
    {RvKind::Bar, "▦", "green"}, {RvKind::Bar, "▤", "orange"}, {RvKind::Page, "break", ""},
    {RvKind::Page, "break-", ""}, {RvKind::Page, "props", ""}, {RvKind::Page, "back", ""},
    {RvKind::Glyph, "¶", ""},
    // Direction: text right to left, left to right; paragraph right to left, left to right
    {RvKind::Glyph, "←a", "b"}, {RvKind::Glyph, "a→", "b"}, {RvKind::Lines, "rtl", ""}, {RvKind::Lines, "ltr", ""},
    // Unused
    {RvKind::None, "", ""},
    // Splitting a table
    {RvKind::Grid, "cut", ""},
};
// The table must have exactly one row for each number up to rvImgSplitTable. rvPicture indexes it
// directly after its range check, so a missing or extra row fails to compile.
static_assert(sizeof kRvPictures / sizeof kRvPictures[0] == dmRes::rvImgSplitTable + 1);

void rvGlyph(QPainter &p, const QString &text, const QString &look, const QRectF &r = QRectF(1, 1, 30, 30))
{
    QFont f(QStringLiteral("DejaVu Serif"));
    // Longer text gets a smaller font so it fits: "abc" gets 13 pixels, "ab" 16, and a single
    // character such as "A" 22.
    f.setPixelSize(text.size() > 2 ? 13 : text.size() > 1 ? 16 : 22);
    // Only the letters b, i, u, s and o in look change the font; other characters are ignored
    // here.
    f.setBold(look.contains(QLatin1Char('b')));
    f.setItalic(look.contains(QLatin1Char('i')));
    f.setUnderline(look.contains(QLatin1Char('u')));
    f.setStrikeOut(look.contains(QLatin1Char('s')));
    f.setOverline(look.contains(QLatin1Char('o')));
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(r, Qt::AlignCenter, text);
}

void rvLines(QPainter &p, const QString &what)
{
    p.setPen(QPen(kInk, 2));
    const bool spacing = what == QLatin1String("1") || what == QLatin1String("1.5") || what == QLatin1String("2");
    const qreal step = spacing ? 4 + 4 * what.toDouble() : 5;
    const bool direction = what == QLatin1String("rtl") || what == QLatin1String("ltr");
    int i = 0;
    // From y = 6 and a step of 5, lines fall at 6, 11, 16, 21 and 26; a step of 8 gives 6, 14 and
    // 22. Direction pictures start at 10 to leave room for the arrow above.
    for (qreal y = direction ? 10 : 6; y < 29; y += step, ++i) {
        qreal l = 4, r = 28;
        if (what == QLatin1String("left") || what == QLatin1String("ltr"))
            r = i % 2 ? 20 : 28;
        else if (what == QLatin1String("right") || what == QLatin1String("rtl"))
            l = i % 2 ? 12 : 4;
        else if (what == QLatin1String("center"))
            l = i % 2 ? 9 : 4, r = i % 2 ? 23 : 28;
        else if (what.startsWith(QLatin1String("indent")) || what == QLatin1String("bullets") ||
                 what == QLatin1String("numbers") || what == QLatin1String("list"))
            l = 13;
        p.drawLine(QPointF(l, y), QPointF(r, y));
        if (what == QLatin1String("bullets") || what == QLatin1String("list")) {
            p.setBrush(kInk);
            p.drawEllipse(QPointF(7, y), 1.5, 1.5);
        } else if (what == QLatin1String("numbers")) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(6);
            p.setFont(f);
            // Numbers count from 1 with the line index i.
            p.drawText(QPointF(3, y + 2.5), QString::number(i + 1));
        }
    }
    if (what.startsWith(QLatin1String("indent"))) {
        p.setPen(QPen(kBlue, 2));
        p.setBrush(kBlue);
        const bool inc = what.endsWith(QLatin1Char('+'));
        // For "indent+" the triangle points right, from x = 3 to 10; for "indent-" it points left.
        p.drawPolygon(QPolygonF({QPointF(inc ? 3 : 10, 12), QPointF(inc ? 10 : 3, 16), QPointF(inc ? 3 : 10, 20)}));
    } else if (what == QLatin1String("border")) {
        p.setPen(QPen(kBlue, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 3, 28, 26));
    } else if (what == QLatin1String("hline")) {
        p.setPen(QPen(kRed, 3));
        p.drawLine(QPointF(2, 16), QPointF(30, 16));
    } else if (direction) { // an arrow above the lines, in the paragraph's direction
        const bool rtl = what == QLatin1String("rtl");
        p.setPen(QPen(kBlue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(4, 4), QPointF(28, 4));
        // The arrowhead sits at the left end (x = 3) for right to left, at the right end (x = 29)
        // otherwise.
        const qreal tip = rtl ? 3 : 29, back = rtl ? 8 : 24;
        p.drawPolyline(QPolygonF({QPointF(back, 1), QPointF(tip, 4), QPointF(back, 7)}));
    } else if (what == QLatin1String("all")) {
        // A translucent blue wash over the lines shows everything selected.
        p.fillRect(QRectF(3, 3, 26, 26), QColor(38, 110, 196, 90));
    }
}

void rvGrid(QPainter &p, const QString &what)
{
    const QRectF box(3, 5, 26, 22);
    // The 26 by 22 box splits into 3 by 3 cells of about 8.67 by 7.33 units.
    const qreal cw = box.width() / 3, rh = box.height() / 3;
    auto cellRect = [&](int r, int c, int rs = 1, int cs = 1) {
        return QRectF(box.left() + c * cw, box.top() + r * rh, cw * cs, rh * rs);
    };
    const QColor mark(38, 110, 196, 110);
    p.fillRect(box, Qt::white);
    if (what == QLatin1String("all") || what == QLatin1String("props"))
        p.fillRect(box, QColor(225, 236, 250));
    else if (what.startsWith(QLatin1String("row")))
        p.fillRect(cellRect(what.mid(3, 1).toInt(), 0, 1, 3), what.endsWith(QLatin1Char('+')) ? kGreen : mark);
    else if (what.startsWith(QLatin1String("col")))
        p.fillRect(cellRect(0, what.mid(3, 1).toInt(), 3, 1), what.endsWith(QLatin1Char('+')) ? kGreen : mark);
    else if (what == QLatin1String("cell") || what == QLatin1String("merge"))
        p.fillRect(what == QLatin1String("cell") ? cellRect(1, 1) : cellRect(1, 0, 1, 2), mark);
    // "dots" draws the whole grid dotted.
    const bool dotted = what == QLatin1String("dots");
    p.setPen(QPen(kInk, 1, dotted ? Qt::DotLine : Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    // Any name starting with 'b' gets a faint dotted grid, so the thick borders drawn later stand
    // out.
    const bool bordersOnly = what.startsWith(QLatin1Char('b'));
    if (bordersOnly)
        p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
    for (int i = 0; i <= 3; ++i) {
        // For "merge" the inner line between the first two columns is left out here; only its top
        // and bottom thirds are drawn below, so the two marked cells of the middle row look
        // joined.
        if (!(what == QLatin1String("merge") && i == 1))
            p.drawLine(QPointF(box.left() + i * cw, box.top()), QPointF(box.left() + i * cw, box.bottom()));
        p.drawLine(QPointF(box.left(), box.top() + i * rh), QPointF(box.right(), box.top() + i * rh));
    }
    if (what == QLatin1String("merge"))
        p.drawLine(QPointF(box.left() + cw, box.top()), QPointF(box.left() + cw, box.top() + rh)),
            p.drawLine(QPointF(box.left() + cw, box.top() + 2 * rh), QPointF(box.left() + cw, box.bottom()));
    if (bordersOnly) {
        p.setPen(QPen(kNavy, 2.5));
        // The name after its 'b' picks the borders: "bl" draws the left edge, "ball" all four, and
        // "bnone" none.
        const QString s = what.mid(1);
        if (s == QLatin1String("l") || s == QLatin1String("all"))
            p.drawLine(box.topLeft(), box.bottomLeft());
        if (s == QLatin1String("r") || s == QLatin1String("all"))
            p.drawLine(box.topRight(), box.bottomRight());
        if (s == QLatin1String("t") || s == QLatin1String("all"))
            p.drawLine(box.topLeft(), box.topRight());
        if (s == QLatin1String("b") || s == QLatin1String("all"))
            p.drawLine(box.bottomLeft(), box.bottomRight());
    }
    p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
    // A name ending in '-' gets a red cross at the lower right for deleting.
    if (what.endsWith(QLatin1Char('-'))) {
        p.drawLine(QPointF(18, 18), QPointF(29, 29));
        p.drawLine(QPointF(29, 18), QPointF(18, 29));
    } else if (what == QLatin1String("split") || what == QLatin1String("cut")) {
        // "split" gets a diagonal stroke across the table; "cut" gets a horizontal stroke through
        // its middle.
        p.drawLine(QPointF(1, what == QLatin1String("cut") ? 16 : 5), QPointF(31, what == QLatin1String("cut") ? 16 : 27));
    } else if (what == QLatin1String("top") || what == QLatin1String("middle") || what == QLatin1String("bottom") ||
               what == QLatin1String("default")) {
        // Vertical alignment shows as a blue bar: at y = 8 for top, 24 for bottom, and 16 for
        // middle and default.
        const qreal y = what == QLatin1String("top") ? 8 : what == QLatin1String("bottom") ? 24 : 16;
        p.setPen(QPen(kBlue, 2.5));
        p.drawLine(QPointF(8, y), QPointF(24, y));
    }
}

void rvPage(QPainter &p, const QString &what)
{
    // Every page picture starts from the same sheet; the name then adds its sign over it.
    page(p, QRectF(6, 3, 20, 26));
    p.setPen(QPen(kBlue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (what == QLatin1String("open")) {
        p.setBrush(kGold);
        p.setPen(QPen(kGold.darker(140), 1));
        p.drawPolygon(QPolygonF({QPointF(2, 14), QPointF(24, 14), QPointF(30, 28), QPointF(8, 28)}));
    } else if (what == QLatin1String("save")) {
        p.setBrush(kNavy);
        p.drawRect(QRectF(10, 18, 12, 9));
    } else if (what == QLatin1String("export") || what == QLatin1String("file")) {
        p.drawLine(QPointF(14, 22), QPointF(28, 22));
        p.drawPolyline(QPolygonF({QPointF(23, 17), QPointF(28, 22), QPointF(23, 27)}));
    } else if (what.startsWith(QLatin1String("copy")) || what.startsWith(QLatin1String("paste"))) {
        // Copy and paste add a second, offset sheet. "paste*" also puts a bold asterisk on it.
        page(p, QRectF(12, 10, 16, 20));
        if (what.endsWith(QLatin1Char('*')))
            rvGlyph(p, QStringLiteral("*"), QStringLiteral("b"), QRectF(12, 10, 16, 20));
    } else if (what == QLatin1String("picture")) {
        p.fillRect(QRectF(9, 8, 14, 14), QColor(120, 190, 240));
        p.setBrush(kGreen);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(9, 22), QPointF(15, 13), QPointF(23, 22)}));
    } else if (what.startsWith(QLatin1String("break"))) {
        p.setPen(QPen(kRed, 2, Qt::DashLine));
        p.drawLine(QPointF(3, 16), QPointF(29, 16));
        // "break-" adds a red cross over the dashed break line.
        if (what.endsWith(QLatin1Char('-')))
            p.setPen(QPen(kRed, 2.5)), p.drawLine(QPointF(20, 20), QPointF(29, 29)),
                p.drawLine(QPointF(29, 20), QPointF(20, 29));
    } else if (what.startsWith(QLatin1String("find"))) {
        p.setPen(QPen(kNavy, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(200, 225, 250));
        p.drawEllipse(QPointF(14, 14), 7, 7);
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        // "find+" adds a small green arrow at the lower left.
        if (what.endsWith(QLatin1Char('+')))
            p.setPen(QPen(kGreen, 2.5)), p.drawLine(QPointF(3, 27), QPointF(12, 27)),
                p.drawLine(QPointF(9, 24), QPointF(12, 27));
    } else if (what == QLatin1String("link")) {
        p.setPen(QPen(kBlue, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4, 17, 14, 8), 4, 4);
        p.drawRoundedRect(QRectF(14, 9, 14, 8), 4, 4);
    } else if (what == QLatin1String("props")) {
        // A single gear character: rvGlyph gives it 22 pixels inside the 18-unit box.
        rvGlyph(p, QStringLiteral("⚙"), QString(), QRectF(8, 8, 18, 18));
    } else if (what == QLatin1String("back")) {
        p.fillRect(QRectF(7, 4, 18, 24), QColor(200, 230, 200, 160));
    }
}

void rvBar(QPainter &p, const QString &text, const QString &colour)
{
    // The glyph sits in the upper 24 units, leaving the bottom strip for the colour bar.
    rvGlyph(p, text, QStringLiteral("b"), QRectF(1, 0, 30, 24));
    // The bar colour comes from a colour name such as "red" or "cyan", which QColor resolves
    // itself.
    p.fillRect(QRectF(4, 24, 24, 6), QColor(colour));
}

QPixmap rvPicture(int n, int size)
{
    // Numbers out of range and rows marked None give a null pixmap, so cachedIcon makes an empty
    // icon for them.
    if (n < 0 || n > dmRes::rvImgSplitTable || kRvPictures[n].kind == RvKind::None)
        return {};
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    const RvPicture &d = kRvPictures[n];
    // The table's strings hold non-ASCII characters, so they are read as UTF-8.
    const QString text = QString::fromUtf8(d.text), look = QString::fromUtf8(d.look);
    switch (d.kind) {
    case RvKind::Glyph:
        rvGlyph(p, text, look);
        break;
    case RvKind::Lines:
        rvLines(p, text);
        break;
    case RvKind::Grid:
        rvGrid(p, text);
        break;
    case RvKind::Page:
        rvPage(p, text);
        break;
    case RvKind::Bar:
        rvBar(p, text, look);
        break;
    case RvKind::None:
        break;
    }
    return pm;
}
} // namespace

QIcon dmRes::RvImage(int n)
{
    static QHash<int, QIcon> cache;
    // Rich-text pictures are also made at 16 pixels, unlike Image, which starts at 24.
    return cachedIcon(cache, n, {16, 24, 32}, rvPicture);
}
