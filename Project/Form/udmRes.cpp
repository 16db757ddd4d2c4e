#include "udmRes.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPixmap>

namespace {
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

void disc(QPainter &p, const QColor &c)
{
    p.setPen(QPen(c.darker(130), 1.2));
    p.setBrush(c);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
}

void arrow(QPainter &p, bool up)
{
    if (!up) { // the up arrow upside down
        p.translate(0, 32);
        p.scale(1, -1);
    }
    p.setPen(QPen(kBlue.darker(130), 1.2));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(29, 16), QPointF(21, 16), QPointF(21, 29), QPointF(11, 29),
                             QPointF(11, 16), QPointF(3, 16)}));
}

// Draws picture n on a 32 x 32 canvas.
bool draw(QPainter &p, int n)
{
    switch (n) {
    case dmRes::imgNew:
        disc(p, kGreen);
        p.drawLine(QPointF(16, 9), QPointF(16, 23));
        p.drawLine(QPointF(9, 16), QPointF(23, 16));
        return true;
    case dmRes::imgEdit: {
        page(p, QRectF(4, 3, 18, 25));
        p.translate(20, 12);
        p.rotate(45);
        p.setPen(QPen(kInk, 1));
        p.setBrush(kGold);
        p.drawRect(QRectF(-3, 0, 6, 16));
        p.setBrush(kInk);
        QPainterPath tip;
        tip.moveTo(-3, 16);
        tip.lineTo(3, 16);
        tip.lineTo(0, 21);
        tip.closeSubpath();
        p.drawPath(tip);
        return true;
    }
    case dmRes::imgDelete:
        disc(p, kRed);
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        return true;
    case dmRes::imgUp:
    case dmRes::imgDown:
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
        p.drawLine(8, 3, 8, 29);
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
    p.scale(size / 32.0, size / 32.0);
    if (!draw(p, n))
        return {};
    return pm;
}
} // namespace

QIcon dmRes::Image(int n)
{
    static QHash<int, QIcon> cache;
    if (auto it = cache.constFind(n); it != cache.constEnd())
        return *it;
    QIcon icon;
    for (int size : {24, 32})
        if (QPixmap pm = picture(n, size); !pm.isNull())
            icon.addPixmap(pm);
    cache.insert(n, icon);
    return icon;
}
