#include "RichPictureDrawing.h"

#include <QAbstractTextDocumentLayout>
#include <QAtomicInt>
#include <QBuffer>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintDevice>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

#include <cmath>

// The resolution Qt lays pictures out for (a picture's pixel is one pixel there).
Q_GUI_EXPORT int qt_defaultDpi();

namespace {

// Copies by picture and size. A picture kept as bytes is known by its resource
// name (made from its bytes), an image by its cache key.
struct CopyKey {
    QString picture;
    QSize px;
    bool operator==(const CopyKey &o) const { return picture == o.picture && px == o.px; }
};
size_t qHash(const CopyKey &k, size_t seed = 0) { return qHashMulti(seed, k.picture, k.px.width(), k.px.height()); }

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

// A picture's own size by its resource name, which is made from its bytes: the
// header is read once, not on every paint.
QSize sizeOf(const QString &name, const QByteArray &bytes)
{
    static QHash<QString, QSize> sizes;
    {
        QMutexLocker lock(&cacheLock);
        if (const auto it = sizes.constFind(name); it != sizes.cend())
            return *it;
    }
    const QSize own = RichPictureDrawing::pictureSize(bytes);
    QMutexLocker lock(&cacheLock);
    sizes.insert(name, own);
    return own;
}

// What an image format of a document shows: a picture's bytes or an image.
struct Picture {
    QString id;
    QByteArray bytes;
    QImage image;
    QSize own; // pixels; invalid: nothing to draw

    Picture(QTextDocument *doc, const QString &name)
    {
        const QVariant v = doc->resource(QTextDocument::ImageResource, QUrl(name));
        if (v.userType() == QMetaType::QByteArray) {
            bytes = v.toByteArray();
            own = sizeOf(name, bytes);
            id = name;
        } else if (v.userType() == QMetaType::QImage) {
            image = v.value<QImage>();
            own = image.isNull() ? QSize() : image.size();
            id = QString::number(image.cacheKey());
        }
    }
    bool isValid() const { return own.isValid() && !own.isEmpty(); }
    // As Qt's layout sizes it: the size asked for, a missing side after the
    // picture's proportions.
    QSize layoutSize(const QTextImageFormat &f) const
    {
        const bool hasW = f.hasProperty(QTextFormat::ImageWidth), hasH = f.hasProperty(QTextFormat::ImageHeight);
        QSize s(qRound(f.width()), qRound(f.height()));
        const QSizeF natural = image.isNull() ? QSizeF(own) : image.deviceIndependentSize();
        if (!hasW)
            s.setWidth(hasH ? qRound(s.height() * natural.width() / natural.height()) : int(natural.width()));
        if (!hasH)
            s.setHeight(hasW ? qRound(s.width() * natural.height() / natural.width()) : int(natural.height()));
        return s;
    }
    // The copy's size for a picture shown over `shown` device pixels: never larger
    // than the picture itself (a printer's fine resolution gets it whole).
    QSize copySize(const QSizeF &shown) const
    {
        return QSize(qBound(1, int(std::ceil(shown.width() - 0.01)), own.width()),
                     qBound(1, int(std::ceil(shown.height() - 0.01)), own.height()));
    }
};

QImage decode(const QByteArray &bytes, const QSize &px, const QSize &own)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf);
    if (px != own)
        r.setScaledSize(px); // a JPEG is decoded at a fraction of its size
    return r.read();
}

// The picture at size px, in a format the painter draws without converting it;
// kept for the next drawing when keep. whole: the picture decoded whole, if at hand.
QImage copyAt(const Picture &pic, const QSize &px, bool keep, const QImage &whole = QImage())
{
    const CopyKey key{pic.id, px};
    {
        QMutexLocker lock(&cacheLock);
        if (const QImage *c = copies().object(key))
            return *c;
    }
    const QImage &from = whole.isNull() ? pic.image : whole;
    QImage copy;
    if (!from.isNull())
        copy = px == from.size() ? from : from.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else
        copy = decode(pic.bytes, px, pic.own);
    if (copy.isNull())
        return copy;
    if (copy.size() != px) // a reader that gave the picture at another size
        copy = copy.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!drawsAsIs(copy))
        copy = copy.convertToFormat(copy.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    made.ref();
    if (keep) {
        QMutexLocker lock(&cacheLock);
        copies().insert(key, new QImage(copy), int(copy.sizeInBytes() / 1024) + 1); // one larger than the cache is dropped
    }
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
        QPaintDevice *device = m_layout->paintDevice();
        if (f.hasProperty(QTextFormat::ImageWidth) && f.hasProperty(QTextFormat::ImageHeight) && !device)
            return QSizeF(qRound(f.width()), qRound(f.height()));
        const Picture pic(doc, f.name());
        if (!pic.isValid())
            return m_qtOwn ? m_qtOwn->intrinsicSize(doc, pos, format) : QSizeF();
        // Scaled to the layout's device, as Qt does.
        QSize s = pic.layoutSize(f);
        if (device)
            s *= qreal(device->logicalDpiY()) / qreal(qt_defaultDpi());
        return QSizeF(s);
    }

    void drawObject(QPainter *p, const QRectF &rect, QTextDocument *doc, int pos, const QTextFormat &format) override
    {
        const Picture pic(doc, format.toImageFormat().name());
        const QTransform t = p->deviceTransform();
        QImage img;
        if (pic.isValid() && !t.isRotating() && !rect.isEmpty()) {
            const QSize px = pic.copySize(t.mapRect(rect).size());
            if (px == pic.own && drawsAsIs(pic.image))
                img = pic.image;
            else // kept for a screen or an image; a printer's or a PDF's is made for its page only
                img = copyAt(pic, px, p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster);
        }
        if (!img.isNull())
            p->drawImage(rect, img);
        else if (m_qtOwn)
            m_qtOwn->drawObject(p, rect, doc, pos, format);
    }

private:
    QAbstractTextDocumentLayout *m_layout;
    QTextObjectInterface *m_qtOwn; // Qt's own, for what is no picture of the document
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

QSize pictureSize(const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return QImageReader(&buf).size();
}

QSize pictureSize(QTextDocument *doc, const QString &name)
{
    const Picture pic(doc, name);
    return pic.own;
}

qint64 largestPicture() { return qint64(QImageReader::allocationLimit()) * 1024 * 1024 / 4; }

bool tooLarge(const QSize &px)
{
    const qint64 most = largestPicture();
    return most > 0 && qint64(px.width()) * px.height() > most;
}

bool prepare(QTextDocument *doc, const QTextImageFormat &f, qreal dpr, const QImage &whole)
{
    const Picture pic(doc, f.name());
    if (!pic.isValid())
        return false;
    const QSize px = pic.copySize(QSizeF(pic.layoutSize(f)) * dpr);
    return !copyAt(pic, px, true, whole).isNull();
}

int copiesMade() { return made.loadRelaxed(); }

} // namespace RichPictureDrawing

#include "RichPictureDrawing.moc"
