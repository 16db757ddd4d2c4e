// The page editor over the model, and pages laid out off-screen.
#include "RichText/NativeStream.h"
#include "RichText/RichPages.h"
#include "RichText/RichPictureDrawing.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "richtext_util.h"
#include "testutil.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

TEST(PageEditor, LoadsEditsAndFollowsTheModel)
{
    PageEditor e;
    e.setTag(3);
    e.resize(800, 600);
    e.show();
    QString err;
    ASSERT_TRUE(e.loadBytes(testutil::readFile(testutil::dataPath("tables.rtf")), &err)) << err.toStdString();
    EXPECT_EQ(e.document(), e.doc().qt());
    EXPECT_EQ(e.itemCount(), 3);
    EXPECT_FALSE(e.isModified());
    EXPECT_FALSE(e.document()->isUndoAvailable());
    // Typing goes into the model's document.
    e.doc().setCaret(RichPos{e.doc().root(), 0, 0});
    EXPECT_EQ(e.textCursor().position(), e.doc().root().position(0, 0));
    QTest::keyClicks(e.viewport(), QStringLiteral("X"));
    EXPECT_TRUE(e.isModified());
    EXPECT_EQ(e.doc().root().text(0), QStringLiteral("XТаблица"));
    // The editor's caret is the model's caret.
    QTextCursor c = e.textCursor();
    c.movePosition(QTextCursor::End);
    e.setTextCursor(c);
    EXPECT_EQ(e.doc().caretPos().item, 2);
    // A document read in place of the old one is shown.
    RichDocument other;
    other.root().addText(QStringLiteral("другой"), 0, 0);
    ASSERT_TRUE(NativeStream::read(NativeStream::write(other), e.doc()));
    EXPECT_EQ(e.document(), e.doc().qt());
    EXPECT_EQ(e.toPlainText(), QStringLiteral("другой"));
    // A damaged stream leaves the page as it was.
    EXPECT_FALSE(e.loadBytes(NativeStream::write(other).left(30), &err));
    EXPECT_EQ(e.toPlainText(), QStringLiteral("другой"));
}

TEST(PageEditor, LaysTextOutAtThePrintableWidth)
{
    PageEditor e;
    RichPageSetup p;
    p.marginLeft = 30;
    p.marginRight = 15;
    e.setPageSetup(p);
    const int portrait = e.printableWidthPx();
    EXPECT_EQ(portrait, qRound(mmToPx(165, e.logicalDpiX())));
    EXPECT_EQ(e.lineWrapMode(), QTextEdit::FixedPixelWidth);
    EXPECT_EQ(e.lineWrapColumnOrWidth(), portrait);
    p.landscape = true;
    e.setPageSetup(p);
    EXPECT_EQ(e.lineWrapColumnOrWidth(), qRound(mmToPx(252, e.logicalDpiX())));
    e.setMinTextWidth(5000);
    EXPECT_EQ(e.lineWrapColumnOrWidth(), 5000);
}

TEST(PageEditor, StylesAtTheCaretAndUndoGroups)
{
    PageEditor e;
    RichData r = e.doc().root();
    r.addText(QStringLiteral("один"), 1, 1);
    r.addText(QStringLiteral("два"), 0, 0);
    e.document()->clearUndoRedoStacks();
    QSignalSpy textSpy(&e, &PageEditor::currentTextStyleChanged);
    e.doc().setCaret(RichPos{r, 0, 2});
    EXPECT_EQ(e.currentTextStyle(), 1);
    EXPECT_EQ(e.currentParaStyle(), 1);
    e.doc().setCaret(RichPos{r, 1, 1});
    EXPECT_EQ(e.currentTextStyle(), 0);
    EXPECT_GE(textSpy.count(), 2);
    e.doc().setSelection(RichPos{r, 1, 0}, RichPos{r, 1, 3});
    e.applyTextStyle(3);
    EXPECT_EQ(r.textStyle(1), 3);
    e.applyParaStyle(1);
    EXPECT_EQ(r.paraStyle(1), 1);
    // Two model edits in one group undo together.
    e.document()->clearUndoRedoStacks();
    e.beginUndoGroup();
    r.setText(0, QStringLiteral("раз"));
    r.addText(QStringLiteral("три"), 0, 0);
    e.endUndoGroup();
    ASSERT_EQ(r.count(), 3);
    e.undo();
    EXPECT_EQ(r.count(), 2);
    EXPECT_EQ(r.text(0), QStringLiteral("один"));
    EXPECT_FALSE(e.document()->isUndoAvailable());
}

TEST(RichPages, CountsAndDrawsPages)
{
    RichDocument d;
    RichData r = d.root();
    r.addText(QStringLiteral("Первая страница"), 1, 0);
    r.addText(QStringLiteral("Вторая"), 0, 0);
    r.setPageBreak(1, true);
    r.addText(QStringLiteral("Третья"), 0, 0);
    r.setPageBreak(2, true);
    RichPages pages(d, 96);
    EXPECT_EQ(pages.pageCount(), 3);
    EXPECT_NEAR(pages.paperSize().width(), mmToPx(210, 96), 0.01);
    RichPageSetup p = d.pageSetup();
    p.landscape = true;
    d.setPageSetup(p);
    RichPages land(d, 96);
    EXPECT_GT(land.paperSize().width(), land.paperSize().height());
    QImage img(200, 283, QImage::Format_RGB32);
    img.fill(Qt::gray);
    {
        QPainter painter(&img);
        pages.drawPage(&painter, 1, QRectF(0, 0, 200, 283));
    }
    // A white sheet with dark text on it.
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::white));
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 5);
    // An empty document is one empty page.
    RichDocument e;
    EXPECT_EQ(RichPages(e).pageCount(), 1);
}

} // namespace

#include <QMimeData>
#include <QTemporaryDir>

namespace {

class MimeEditor : public PageEditor {
public:
    using PageEditor::canInsertFromMimeData;
    using PageEditor::createMimeDataFromSelection;
    using PageEditor::insertFromMimeData;
};

// Copying out gives RTF and the native stream; pasting RTF, the native stream or
// a dropped RTF file inserts it with its formatting and pictures.
TEST(PageEditor, ClipboardAndDropCarryRichText)
{
    MimeEditor a;
    RichData r = a.doc().root();
    r.addText(QStringLiteral("Жирный"), 1, 0);
    r.addPicture(RichPicture{richtest::pngBytes(), QSizeF(10, 10)}, 0, false);
    r.addText(QStringLiteral("хвост"), 0, 0);
    a.doc().setSelection(RichPos{r, 0, 0}, RichPos{r, 1, 1});
    std::unique_ptr<QMimeData> m(a.createMimeDataFromSelection());
    ASSERT_TRUE(m->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_TRUE(m->data(QStringLiteral("text/rtf")).contains("\\pngblip"));

    for (const QString &type : {QStringLiteral("text/rtf"), QStringLiteral("application/x-workprogram-page")}) {
        MimeEditor b;
        b.doc().root().addText(QStringLiteral("было"), 0, 0);
        b.doc().moveCaretToEnd();
        QMimeData only;
        only.setData(type, m->data(type));
        ASSERT_TRUE(b.canInsertFromMimeData(&only));
        b.insertFromMimeData(&only);
        RichData s = b.doc().root();
        ASSERT_EQ(s.count(), 3) << type.toStdString();
        EXPECT_EQ(s.text(0), QStringLiteral("было"));
        EXPECT_EQ(s.text(1), QStringLiteral("Жирный"));
        EXPECT_TRUE(b.doc().textStyles()[s.textStyle(1)].bold);
        EXPECT_EQ(s.picture(2).data, richtest::pngBytes()) << type.toStdString();
    }

    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/шаблон.rtf");
    testutil::writeFile(file, testutil::readFile(testutil::dataPath("tables.rtf")));
    MimeEditor c;
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(file)});
    ASSERT_TRUE(c.canInsertFromMimeData(&drop));
    c.insertFromMimeData(&drop);
    EXPECT_EQ(c.doc().root().kind(1), RichItemKind::Table);
}

} // namespace

namespace {
// Text typed on an empty page looks as it will after saving and reading it again.
TEST(PageEditor, TypingOnAnEmptyPageUsesTheNormalStyle)
{
    for (const bool loaded : {false, true}) {
        PageEditor e;
        QFont screenFont(QStringLiteral("DejaVu Sans"));
        screenFont.setPixelSize(20);
        e.setFont(screenFont);
        e.resize(600, 400);
        e.show();
        if (loaded) {
            PageEditor empty;
            ASSERT_TRUE(e.loadBytes(empty.saveNative()));
        }
        e.setFocus();
        QTest::keyClicks(e.viewport(), QStringLiteral("Text"));
        const QTextCharFormat typed = e.textCursor().charFormat();

        PageEditor again;
        ASSERT_TRUE(again.loadBytes(e.saveNative()));
        QTextCursor c(again.document());
        c.movePosition(QTextCursor::End);
        const QTextCharFormat read = c.charFormat();
        EXPECT_EQ(again.doc().root().text(0), QStringLiteral("Text")) << loaded;
        EXPECT_EQ(typed.font().family(), read.font().family()) << loaded;
        EXPECT_EQ(typed.font().pointSizeF(), read.font().pointSizeF()) << loaded;
        EXPECT_EQ(e.currentTextStyle(), 0) << loaded;
    }
}
} // namespace

namespace {
// End in an empty paragraph or cell keeps the caret in the paragraph's format:
// what is typed there shows and saves in it.
TEST(PageEditor, EndInAnEmptyParagraphOrCellKeepsItsFormat)
{
    PageEditor e;
    e.resize(600, 400);
    e.show();
    RichData r = e.doc().root();
    r.addText(QStringLiteral("Заголовок"), 1, 0);
    r.addText(QString(), 2, 0);
    RichTable t = r.addTable(1, 2);
    t.cell(0, 0).setTextStyle(0, 2);
    r.addText(QStringLiteral("Конец"), 0, 0);
    e.setFocus();
    const std::vector<RichData> targets = {r, t.cell(0, 0)};
    const std::vector<int> items = {1, 0};
    for (size_t k = 0; k < targets.size(); ++k) {
        e.doc().setCaret(RichPos{targets[k], items[k], 0});
        QTest::keyClick(e.viewport(), Qt::Key_End);
        QTest::keyClicks(e.viewport(), QStringLiteral("ok"));
        EXPECT_EQ(targets[k].text(items[k]), QStringLiteral("ok")) << k;
        EXPECT_EQ(targets[k].textStyle(items[k]), 2) << k;
        EXPECT_EQ(e.currentTextStyle(), 2) << k;
    }
    PageEditor again;
    ASSERT_TRUE(again.loadBytes(e.saveNative()));
    EXPECT_EQ(again.doc().root().textStyle(1), 2);
    EXPECT_EQ(again.doc().root().table(2).cell(0, 0).textStyle(0), 2);
}
} // namespace

namespace {
// A document put into a page (a library file, a generated page) keeps the look of its
// paragraphs' empty items: the style numbers of the page and of the document differ.
TEST(PageEditor, InsertedParagraphsKeepTheLookOfTheirEmptyItems)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n"
                           "{\\fonttbl{\\f0\\fnil\\fcharset204 Times New Roman;}}\n"
                           "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\n"
                           "\\pard\\plain\\ql {\\f0\\fs20 one }\\par\n"
                           "\\pard\\plain\\ql {\\f0\\fs20 site }{\\field{\\*\\fldinst HYPERLINK \"http://www.example.ru\"}"
                           "{\\fldrslt {\\f0\\fs20\\ul\\cf2 www.example.ru}}}{\\f0\\fs20  end}\\par\n}";
    // The page was saved once with a link in it, and opened again.
    PageEditor first;
    ASSERT_TRUE(first.loadBytes(rtf));
    PageEditor e;
    e.resize(600, 400);
    e.show();
    ASSERT_TRUE(e.loadBytes(first.saveNative()));
    RichDocument loaded;
    ASSERT_TRUE(RtfReader::read(rtf, loaded));
    QList<RichTextStyle> looks;
    for (QTextBlock b = loaded.qt()->begin(); b.isValid(); b = b.next())
        looks << RichDocument::styleFromFormat(loaded.blockItemFormat(b));
    e.selectAll();
    ASSERT_TRUE(e.insertBytes(NativeStream::write(loaded)));
    int i = 0;
    for (QTextBlock b = e.document()->begin(); b.isValid() && i < looks.size(); b = b.next(), ++i)
        EXPECT_TRUE(RichDocument::styleFromFormat(e.doc().blockItemFormat(b)).sameLook(looks[i])) << i;
    // A new paragraph after the first one is not a link.
    QTextCursor c(e.document()->begin());
    c.movePosition(QTextCursor::EndOfBlock);
    e.setTextCursor(c);
    e.setFocus();
    QTest::keyClick(e.viewport(), Qt::Key_Return);
    QTest::keyClicks(e.viewport(), QStringLiteral("x"));
    QTextCursor x(e.document()->begin().next());
    x.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(e.document()->begin().next().text(), QStringLiteral("x"));
    EXPECT_FALSE(x.charFormat().isAnchor());
    EXPECT_FALSE(x.charFormat().fontUnderline());
}
} // namespace

namespace {
// The middle of the picture at the start of the page, in viewport pixels.
QPoint pictureMiddle(PageEditor &e)
{
    const QTextBlock b = e.document()->begin();
    const QTextImageFormat f = b.begin().fragment().charFormat().toImageFormat();
    const QRectF r = e.document()->documentLayout()->blockBoundingRect(b);
    return (r.topLeft() + QPointF(f.width() / 2, f.height() / 2)).toPoint();
}
} // namespace

// A picture is drawn from a copy scaled to the size it is shown at, made once
// per size (on screen and on printed pages); the stored bytes are the picture's own.
TEST(PagePictures, DrawnFromOneScaledCopyPerSizeAndStoredWhole)
{
    const QColor color(200, 150, 100);
    const QByteArray bytes = richtest::pngBytes(1600, 1200, color); // larger than the page
    PageEditor e;
    e.resize(900, 700);
    e.show();
    const int first = RichPictureDrawing::copiesMade();
    ASSERT_TRUE(e.insertPicture(bytes));
    QCoreApplication::processEvents();
    const int pos = e.textCursor().position() - 1;
    const QSizeF shown = e.doc().root().picture(0).size;
    for (int i = 0; i < 5; ++i)
        e.viewport()->repaint();
    EXPECT_EQ(RichPictureDrawing::copiesMade(), first + 1);
    // What is drawn is the picture.
    const QImage screen = e.viewport()->grab().toImage();
    const QPoint inside = pictureMiddle(e);
    ASSERT_TRUE(screen.rect().contains(inside));
    EXPECT_EQ(screen.pixelColor(inside), color);
    // Another size makes one copy more; back at the first size none.
    e.resizePicture(pos, shown / 2);
    for (int i = 0; i < 3; ++i)
        e.viewport()->repaint();
    EXPECT_EQ(RichPictureDrawing::copiesMade(), first + 2);
    e.resizePicture(pos, shown);
    e.viewport()->repaint();
    EXPECT_EQ(RichPictureDrawing::copiesMade(), first + 2);
    // Printed pages: one copy for the page's size, however often it is drawn.
    RichPages pages(e.doc());
    QImage sheet(400, 566, QImage::Format_RGB32);
    for (int i = 0; i < 3; ++i) {
        QPainter p(&sheet);
        pages.drawPage(&p, 1, sheet.rect());
    }
    EXPECT_EQ(RichPictureDrawing::copiesMade(), first + 3);

    // The page keeps the picture's own bytes, in the native stream and in RTF.
    EXPECT_EQ(e.doc().root().picture(0).data, bytes);
    RichDocument again;
    ASSERT_TRUE(NativeStream::read(e.saveNative(), again));
    EXPECT_EQ(again.root().picture(0).data, bytes);
    RichDocument fromRtf;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(e.doc()), fromRtf));
    EXPECT_EQ(fromRtf.root().picture(0).data, bytes);
}

namespace {
// A photo-like colour JPEG: a gradient with some texture.
QByteArray photoJpeg(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 255);
    }
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return b;
}

// The pixel sizes of the pictures in a PDF, as pdfimages lists them.
std::vector<QSize> picturesInPdf(const QString &file)
{
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    list.waitForFinished(60000);
    std::vector<QSize> sizes;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        if (cols.size() > 4 && cols[2] == QLatin1String("image"))
            sizes.emplace_back(cols[3].toInt(), cols[4].toInt());
    }
    return sizes;
}
} // namespace

// A page keeps a photo as its file's bytes. The insert decodes it once, at the
// size the page shows it at, and the screen draws that copy; the page opened
// again draws the same copy; a printer gets the photo whole, decoded for the
// page and dropped. The bytes stay as they came.
TEST(PagePictures, KeptAsTheirBytesAndDecodedOnlyWhereDrawn)
{
    const QByteArray bytes = photoJpeg(2400, 1800);
    PageEditor e;
    e.resize(900, 700);
    e.show();
    const int first = RichPictureDrawing::copiesMade();
    ASSERT_TRUE(e.insertPicture(bytes));
    for (int i = 0; i < 3; ++i)
        e.viewport()->repaint();
    EXPECT_EQ(RichPictureDrawing::copiesMade(), first + 1);
    const QTextImageFormat f = e.document()->begin().begin().fragment().charFormat().toImageFormat();
    const QVariant held = e.document()->resource(QTextDocument::ImageResource, QUrl(f.name()));
    EXPECT_EQ(held.userType(), QMetaType::QByteArray);
    EXPECT_EQ(held.toByteArray(), bytes);

    PageEditor again;
    again.resize(900, 700);
    again.show();
    ASSERT_TRUE(again.loadBytes(e.saveNative()));
    again.viewport()->repaint();
    EXPECT_EQ(RichPictureDrawing::copiesMade(), first + 1);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    for (int i = 0; i < 2; ++i)
        testutil::printToPdf(again.doc(), pdf);
    EXPECT_EQ(RichPictureDrawing::copiesMade(), first + 3);
    EXPECT_EQ(picturesInPdf(pdf), std::vector<QSize>{QSize(2400, 1800)});

    EXPECT_EQ(again.doc().root().picture(0).data, bytes);
    RichDocument fromRtf;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(again.doc()), fromRtf));
    EXPECT_EQ(fromRtf.root().picture(0).data, bytes);
}
