#pragma once
// Pictures of a document are kept as their files' bytes (the document's image
// resource is the PNG or JPEG itself) and drawn from copies decoded at the size
// they are shown at: made once per size and kept for the screen, made for the
// page and dropped for a printer or a PDF. An image Qt put into a document is
// drawn the same way, from copies of that image.
#include <QSize>

class QByteArray;
class QImage;
class QString;
class QTextDocument;
class QTextImageFormat;

namespace RichPictureDrawing {

// Draws the pictures of doc's layout (created when it has none) from scaled copies;
// again on the same layout does nothing.
void install(QTextDocument *doc);
// The picture's own size in pixels, read from its header without decoding it;
// invalid when the bytes hold no picture.
QSize pictureSize(const QByteArray &bytes);
// The own size of the picture named by an image format of doc; invalid when none.
QSize pictureSize(QTextDocument *doc, const QString &name);
// The most pixels a picture may have to be decoded whole (Qt's limit on the memory
// of one image, at four bytes a pixel); 0: no limit.
qint64 largestPicture();
// A picture of this size is more than can be decoded whole.
bool tooLarge(const QSize &px);
// Decodes the picture of f once, at the size a screen of pixel ratio dpr shows it
// at, and keeps that copy for drawing; whole: the picture already decoded whole,
// scaled instead of decoding. False when the picture does not decode.
bool prepare(QTextDocument *doc, const QTextImageFormat &f, qreal dpr, const QImage &whole);
// Copies decoded or scaled so far, in this process.
int copiesMade();

} // namespace RichPictureDrawing
