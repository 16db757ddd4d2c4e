#include "RichPictureDrawing.h"

#include <QAbstractTextDocumentLayout>
#include <QAtomicInt>
#include <QCache>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPaintDevice>
#include <QPointer>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

#include <cmath>
#include <utility>

// The resolution Qt lays pictures out for (a picture's pixel is one pixel there).
Q_GUI_EXPORT int qt_defaultDpi();

namespace {

// Copies by picture and size: the picture's cache key, then width and height.
using CopyKey = std::pair<qint64, qint64>;
constexpr int kCacheKb = 64 * 1024; // the least recently drawn go first

QMutex cacheLock;
QCache<CopyKey, QImage> &copies()
{
    static QCache<CopyKey, QImage> cache(kCacheKb);
    return cache;
}
QAtomicInt made;

bool drawsAsIs(const QImage &img)
{
    return img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32_Premultiplied;
}

// The picture at size px, in a format the painter draws without converting it.
QImage copyAt(const QImage &img, const QSize &px)
{
    const CopyKey key(img.cacheKey(), (qint64(px.width()) << 32) | px.height());
    {
        QMutexLocker lock(&cacheLock);
        if (const QImage *c = copies().object(key))
            return *c;
    }
    QImage copy = px == img.size() ? img : img.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!drawsAsIs(copy))
        copy = copy.convertToFormat(copy.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    made.ref();
    QMutexLocker lock(&cacheLock);
    copies().insert(key, new QImage(copy), int(copy.sizeInBytes() / 1024) + 1); // one larger than the cache is dropped
    return copy;
}

class Handler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    Handler(QAbstractTextDocumentLayout *layout, QTextObjectInterface *qtOwn)
        : QObject(layout), m_layout(layout), m_qtOwn(qtOwn)
    {
    }

    QSizeF intrinsicSize(QTextDocument *doc, int pos, const QTextFormat &format) override
    {
        const QTextImageFormat f = format.toImageFormat();
        const bool hasW = f.hasProperty(QTextFormat::ImageWidth), hasH = f.hasProperty(QTextFormat::ImageHeight);
        QPaintDevice *device = m_layout->paintDevice();
        QSize s(qRound(f.width()), qRound(f.height()));
        if (hasW && hasH && !device)
            return QSizeF(s);
        const QImage img = imageOf(doc, f);
        if (img.isNull())
            return m_qtOwn ? m_qtOwn->intrinsicSize(doc, pos, format) : QSizeF();
        // As Qt sizes it: the size asked for, a missing side after the picture's
        // proportions, scaled to the layout's device.
        const QSizeF own = img.deviceIndependentSize();
        if (!hasW)
            s.setWidth(hasH ? qRound(s.height() * own.width() / own.height()) : int(own.width()));
        if (!hasH)
            s.setHeight(hasW ? qRound(s.width() * own.height() / own.width()) : int(own.height()));
        if (device)
            s *= qreal(device->logicalDpiY()) / qreal(qt_defaultDpi());
        return QSizeF(s);
    }

    void drawObject(QPainter *p, const QRectF &rect, QTextDocument *doc, int pos, const QTextFormat &format) override
    {
        const QImage img = imageOf(doc, format.toImageFormat());
        const QTransform t = p->deviceTransform();
        if (img.isNull() || t.isRotating() || rect.isEmpty()) {
            if (m_qtOwn)
                m_qtOwn->drawObject(p, rect, doc, pos, format);
            return;
        }
        // Never larger than the picture itself: a printer's fine resolution gets it whole.
        const QRectF shown = t.mapRect(rect);
        const QSize px(qBound(1, int(std::ceil(shown.width() - 0.01)), img.width()),
                       qBound(1, int(std::ceil(shown.height() - 0.01)), img.height()));
        if (px == img.size() && drawsAsIs(img))
            p->drawImage(rect, img);
        else
            p->drawImage(rect, copyAt(img, px));
    }

private:
    static QImage imageOf(QTextDocument *doc, const QTextImageFormat &f)
    {
        const QVariant v = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
        return v.userType() == QMetaType::QImage ? v.value<QImage>() : QImage();
    }

    QAbstractTextDocumentLayout *m_layout;
    QTextObjectInterface *m_qtOwn; // Qt's own, for what is no image of the document
};

} // namespace

namespace RichPictureDrawing {

void install(QTextDocument *doc)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    QTextObjectInterface *current = layout->handlerForObject(QTextFormat::ImageObject);
    if (dynamic_cast<Handler *>(current))
        return;
    layout->registerHandler(QTextFormat::ImageObject, new Handler(layout, current));
}

int copiesMade() { return made.loadRelaxed(); }

} // namespace RichPictureDrawing

#include "RichPictureDrawing.moc"
