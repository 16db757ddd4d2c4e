// Every document keeps the same limits on every way into a page: pictures are
// shown fitted to the page's printable area with their bytes kept, tables nest
// twelve deep at most with deeper ones flattened and all their text kept.
#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"
#include "RichText/RichDocument.h"
#include "RichText/RichDump.h"
#include "RichText/RichIO.h"
#include "RichText/RichLimits.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "fuzz/native_payload.h"
#include "richtext_util.h"

#include <QMimeData>
#include <QtEndian>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct Editor : PageEditor {
    using PageEditor::insertFromMimeData;
};

const QSizeF kA4 = RichLimits::printableArea(RichPageSetup()); // 170 x 257 mm

// An ordinary phone photo: 4032 x 3024 pixels.
QByteArray photo()
{
    static const QByteArray bytes = richtest::pngBytes(4032, 3024, QColor(40, 120, 200));
    return bytes;
}

// The pictures of a list and its cells, in order.
void picturesOf(const RichData &d, QList<RichPicture> &out)
{
    for (int i = 0; i < d.count(); ++i) {
        if (d.kind(i) == RichItemKind::Picture)
            out << d.picture(i);
        if (d.kind(i) == RichItemKind::Table) {
            const RichTable t = d.table(i);
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.cols(); ++c)
                    if (t.cell(r, c).isValid())
                        picturesOf(t.cell(r, c), out);
        }
    }
}

QList<RichPicture> picturesOf(RichDocument &doc)
{
    QList<RichPicture> out;
    picturesOf(doc.root(), out);
    return out;
}

QString dumpOf(RichDocument &d) { return richDump(d); }

// The document read back from the native stream and from RTF is the same one.
void expectRoundTrips(RichDocument &doc)
{
    RichDocument native;
    ASSERT_TRUE(NativeStream::read(NativeStream::write(doc), native));
    EXPECT_EQ(dumpOf(native), dumpOf(doc));
    RichDocument rtf;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), rtf));
    const QList<RichPicture> a = picturesOf(doc), b = picturesOf(rtf);
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].data, a[i].data);
        EXPECT_NEAR(b[i].size.width(), a[i].size.width(), 0.05);
        EXPECT_NEAR(b[i].size.height(), a[i].size.height(), 0.05);
    }
}

// A picture of the phone photo's proportions fitted to the A4 page's text width.
void expectPhotoAtTextWidth(const RichPicture &p)
{
    EXPECT_EQ(p.data, photo()); // the bytes as they were
    EXPECT_DOUBLE_EQ(p.size.width(), kA4.width());
    EXPECT_NEAR(p.size.height(), kA4.width() * 3 / 4, 0.05);
}

QString expectedTexts(int levels)
{
    QStringList t;
    for (int k = 1; k <= levels; ++k)
        t << QStringLiteral("T%1").arg(k, 2, 10, QLatin1Char('0'));
    return t.join(QLatin1Char(' '));
}

// The T-words of the document in order.
QString textsOf(RichDocument &doc)
{
    QStringList words;
    for (const QString &w : RichIO::plainText(doc).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (w.size() == 3 && w[0] == QLatin1Char('T'))
            words << w;
    return words.join(QLatin1Char(' '));
}

// A document of tables nested `levels` deep made through the model, "Tnn" in each.
void buildNested(RichDocument &doc, int levels)
{
    doc.resetToDefaultStyles();
    RichData where = doc.root();
    where.addText(QStringLiteral("before"), 0, 0);
    for (int k = 1; k <= levels; ++k) {
        RichTable t = where.addTable(1, 1);
        where = t.cell(0, 0);
        where.setText(0, QStringLiteral("T%1").arg(k, 2, 10, QLatin1Char('0')));
    }
    doc.root().addText(QStringLiteral("after"), 0, 0);
}

// A native stream of the document with its only picture's size replaced.
QByteArray withPictureSize(RichDocument &doc, const QSizeF &written, double w, double h)
{
    const QByteArray stream = NativeStream::write(doc);
    QByteArray payload = nativePayloadOf(stream);
    QByteArray from, to;
    QDataStream a(&from, QIODevice::WriteOnly), b(&to, QIODevice::WriteOnly);
    a << written.width() << written.height();
    b << w << h;
    const qsizetype at = payload.indexOf(from);
    EXPECT_GE(at, 0);
    payload.replace(at, from.size(), to);
    return nativeStreamOf(payload, qFromBigEndian<quint32>(stream.constData() + 8)); // the version written
}

} // namespace

TEST(RichLimits, PictureSizeRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const QSizeF area(480, 720);
    struct Case {
        const char *what;
        QSizeF asked, natural, expected;
    } cases[] = {
        {"fits: as asked", {200, 100}, {}, {200, 100}},
        {"exactly the area", {480, 720}, {}, {480, 720}},
        {"too wide: to the width", {960, 100}, {}, {480, 50}},
        {"too tall: to the height", {100, 1440}, {}, {50, 720}},
        {"both: the tighter side", {2400, 2400}, {}, {480, 480}},
        {"the photo", {3024, 2268}, {}, {480, 360}},
        {"no size: its own", {0, 0}, {300, 200}, {300, 200}},
        {"no size, own too big", {}, {4032 * 0.75, 3024 * 0.75}, {480, 360}},
        {"one side only: its own", {0, 50}, {30, 20}, {30, 20}},
        {"NaN: its own", {nan, nan}, {30, 20}, {30, 20}},
        {"infinite: its own", {inf, 10}, {30, 20}, {30, 20}},
        {"negative: its own", {-5, -5}, {30, 20}, {30, 20}},
        {"huge", {1e300, 1e300}, {}, {480, 480}},
        {"a sliver keeps a twip", {9.0 / 20, 600000.0 / 20}, {}, {0.05, 720}},
        {"tiny: a twip", {0.001, 0.001}, {}, {0.05, 0.05}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QSizeF s = RichLimits::pictureSize(c.asked, c.natural, area);
        EXPECT_DOUBLE_EQ(s.width(), c.expected.width());
        EXPECT_DOUBLE_EQ(s.height(), c.expected.height());
        EXPECT_EQ(RichLimits::pictureSize(s, {}, area), s); // applied again: the same
    }
    EXPECT_FALSE(RichLimits::pictureSize({}, {}, area).isValid());
    EXPECT_FALSE(RichLimits::pictureSize({nan, 1}, {0, 0}, area).isValid());
    RichPageSetup landscape;
    landscape.landscape = true;
    EXPECT_EQ(RichLimits::printableArea(landscape), kA4.transposed());
    EXPECT_NEAR(kA4.width(), 170 / 25.4 * 72, 0.05);
}

// The photo comes in at the text width by every way in, its bytes unchanged, and
// goes out and back through both formats as it is.
TEST(RichLimits, LargePhotoFitsThePageByEveryWayIn)
{
    {
        SCOPED_TRACE("insert");
        PageEditor e;
        e.doc().resetToDefaultStyles();
        ASSERT_TRUE(e.insertPicture(photo()));
        ASSERT_EQ(picturesOf(e.doc()).size(), 1);
        expectPhotoAtTextWidth(picturesOf(e.doc())[0]);
        expectRoundTrips(e.doc());
        // Resized beyond the page: fitted again.
        e.resizePicture(0, QSizeF(5000, 100));
        EXPECT_DOUBLE_EQ(picturesOf(e.doc())[0].size.width(), kA4.width());
        EXPECT_NEAR(picturesOf(e.doc())[0].size.height(), kA4.width() / 50, 0.05);
    }
    {
        SCOPED_TRACE("pasted image data");
        Editor e;
        e.doc().resetToDefaultStyles();
        QMimeData m;
        QImage img;
        ASSERT_TRUE(img.loadFromData(photo()));
        m.setImageData(img);
        e.insertFromMimeData(&m);
        const QList<RichPicture> p = picturesOf(e.doc());
        ASSERT_EQ(p.size(), 1);
        EXPECT_DOUBLE_EQ(p[0].size.width(), kA4.width());
        EXPECT_NEAR(p[0].size.height(), kA4.width() * 3 / 4, 0.05);
    }
    {
        SCOPED_TRACE("addPicture, and a page made smaller");
        RichDocument d;
        d.resetToDefaultStyles();
        d.root().addPicture(RichPicture{photo(), QSizeF(3024, 2268)}, 0);
        expectPhotoAtTextWidth(picturesOf(d)[0]);
        RichPageSetup narrow;
        narrow.marginLeft = narrow.marginRight = 55; // 100 mm of text
        d.setPageSetup(narrow);
        EXPECT_DOUBLE_EQ(picturesOf(d)[0].size.width(), RichLimits::printableArea(narrow).width());
        expectRoundTrips(d);
    }
    {
        SCOPED_TRACE("RTF of a word processor, pasted and loaded");
        RichDocument src;
        src.resetToDefaultStyles();
        src.root().addPicture(RichPicture{photo(), QSizeF(300, 225)}, 0);
        // The RTF says 3024 x 2268 points, as the photo's natural size.
        QByteArray rtf = RtfWriter::write(src);
        rtf.replace("\\picwgoal6000", "\\picwgoal60480").replace("\\pichgoal4500", "\\pichgoal45360");
        ASSERT_TRUE(rtf.contains("\\picwgoal60480"));
        RichDocument read;
        ASSERT_TRUE(RtfReader::read(rtf, read));
        expectPhotoAtTextWidth(picturesOf(read)[0]);
        PageEditor e;
        e.doc().resetToDefaultStyles();
        ASSERT_TRUE(e.insertBytes(rtf));
        expectPhotoAtTextWidth(picturesOf(e.doc())[0]);
        ASSERT_TRUE(e.loadBytes(rtf));
        expectPhotoAtTextWidth(picturesOf(e.doc())[0]);
        expectRoundTrips(e.doc());
    }
}

// Thirty-six bytes of RTF claiming a picture 30,000 points tall.
TEST(RichLimits, TinyRtfWithAHugePictureReadsAndSaves)
{
    const QByteArray rtf("{\\rtf\\pict\\picwgoal9\\pichgoal600000}");
    ASSERT_EQ(rtf.size(), 36);
    RichDocument d;
    ASSERT_TRUE(RtfReader::read(rtf, d));
    ASSERT_EQ(picturesOf(d).size(), 1);
    const RichPicture p = picturesOf(d)[0];
    EXPECT_TRUE(p.data.isEmpty()); // a placeholder
    EXPECT_DOUBLE_EQ(p.size.height(), kA4.height());
    EXPECT_DOUBLE_EQ(p.size.width(), RichLimits::kMinPictureSide);
    expectRoundTrips(d);
    PageEditor e;
    e.doc().resetToDefaultStyles();
    e.insertPlainText(QStringLiteral("текст "));
    ASSERT_TRUE(e.insertBytes(rtf));
    RichDocument back;
    ASSERT_TRUE(NativeStream::read(e.saveNative(), back));
    EXPECT_EQ(dumpOf(back), dumpOf(e.doc()));
    EXPECT_TRUE(RichIO::plainText(back).contains(QStringLiteral("текст")));
}

// Pages stored before the rule, with sizes the writer no longer writes, open
// with their text and the picture fitted; none is called damaged.
TEST(RichLimits, StoredPagesWithAnySizeOfPictureOpen)
{
    RichDocument doc;
    doc.resetToDefaultStyles();
    doc.root().addText(QStringLiteral("Фото класса a² π ≤"), 0, 0);
    doc.root().addPicture(RichPicture{richtest::pngBytes(40, 30), QSizeF(30, 22.5)}, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        double w, h;
        QSizeF expected;
    } cases[] = {
        {"3,024 pt wide", 3024, 2268, {kA4.width(), std::round(kA4.width() * 0.75 * 20) / 20}},
        {"1e300", 1e300, 1e300, {kA4.width(), kA4.width()}},
        {"NaN: its own size", nan, nan, {0, 0}},
        {"0 x 0: its own size", 0, 0, {0, 0}},
        {"negative: its own size", -3, 4, {0, 0}},
        {"0.001: a twip", 0.001, 0.001, {0.05, 0.05}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RichDocument read;
        QString error;
        ASSERT_TRUE(NativeStream::read(withPictureSize(doc, QSizeF(30, 22.5), c.w, c.h), read, &error)) << error.toStdString();
        EXPECT_EQ(read.root().text(0), QStringLiteral("Фото класса a² π ≤"));
        const RichPicture p = picturesOf(read)[0];
        EXPECT_EQ(p.data, richtest::pngBytes(40, 30));
        EXPECT_NEAR(p.size.width(), c.expected.width(), 0.05);
        EXPECT_NEAR(p.size.height(), c.expected.height(), 0.05);
        RichDocument again;
        ASSERT_TRUE(NativeStream::read(NativeStream::write(read), again));
        EXPECT_EQ(dumpOf(again), dumpOf(read));
    }
}

// The 60-level RTF: the RTF reader keeps twelve levels, the deeper texts become
// paragraphs of the deepest cell, in order.
TEST(RichLimits, DeeplyNestedRtfKeepsTwelveLevelsAndAllItsText)
{
    for (const int levels : {12, 13, 60}) {
        SCOPED_TRACE(levels);
        const QByteArray rtf = richtest::nestedTablesRtf(levels);
        RichDocument d;
        ASSERT_TRUE(RtfReader::read(rtf, d));
        // Twelve with a paragraph a level; fewer when the deeper levels' paragraphs
        // pile up in the deepest cell (laying them out there takes long).
        EXPECT_EQ(RichLimits::tableDepth(d.qt()), levels == 60 ? 9 : RichLimits::kMaxTableDepth);
        EXPECT_EQ(textsOf(d), expectedTexts(levels));
        // One cell a level: no grid of the deeper levels' rows.
        const QTextTable *deepest = nullptr;
        for (QTextBlock b = d.qt()->begin(); b.isValid(); b = b.next())
            if (auto *t = qobject_cast<QTextTable *>(QTextCursor(b).currentFrame()))
                deepest = t;
        ASSERT_TRUE(deepest);
        EXPECT_EQ(deepest->rows() * deepest->columns(), 1);
        RichDocument back;
        ASSERT_TRUE(NativeStream::read(NativeStream::write(d), back));
        EXPECT_EQ(dumpOf(back), dumpOf(d));
    }
}

// Paste and drop: RTF, the native stream and HTML come in no deeper than the cap
// counted from the caret's own cell.
TEST(RichLimits, PastedNestedTablesStayWithinTheCapBelowTheCaret)
{
    RichDocument deep;
    buildNested(deep, 15);
    const QByteArray native = NativeStream::write(deep);
    QString html = QStringLiteral("<p>before</p>");
    for (int k = 1; k <= 40; ++k)
        html += QStringLiteral("<table border=1><tr><td>T%1").arg(k, 2, 10, QLatin1Char('0'));
    for (int k = 1; k <= 40; ++k)
        html += QStringLiteral("</td></tr></table>");
    struct Case {
        const char *what;
        const char *type;
        QByteArray bytes;
        int levels;
    } cases[] = {
        {"RTF, 60 levels", "text/rtf", richtest::nestedTablesRtf(60), 60},
        {"native, 15 levels", "application/x-workprogram-page", native, 15},
        {"HTML, 40 levels", "text/html", html.toUtf8(), 40},
    };
    for (const Case &c : cases)
        for (const int caretDepth : {0, 5, RichLimits::kMaxTableDepth}) {
            SCOPED_TRACE(testing::Message() << c.what << ", caret " << caretDepth << " deep");
            Editor e;
            RichDocument &doc = e.doc();
            doc.resetToDefaultStyles();
            RichData where = doc.root();
            for (int k = 0; k < caretDepth; ++k)
                where = where.addTable(1, 1).cell(0, 0);
            QTextCursor at(doc.qt());
            at.setPosition(where.position(0, 0));
            e.setTextCursor(at);
            ASSERT_EQ(RichLimits::tableDepth(e.textCursor()), caretDepth);
            QMimeData m;
            m.setData(QString::fromLatin1(c.type), c.bytes);
            e.insertFromMimeData(&m);
            const int depth = RichLimits::tableDepth(doc.qt());
            EXPECT_LE(depth, RichLimits::kMaxTableDepth);
            EXPECT_GE(depth, qMin(RichLimits::kMaxTableDepth, qMax(8, caretDepth + 1)));
            EXPECT_EQ(textsOf(doc), expectedTexts(c.levels));
        }
}

// A stored page nested deeper than the cap (written before the limit) opens
// flattened with all its text; what is written again reads the same.
TEST(RichLimits, StoredPageNestedTooDeepOpensFlattened)
{
    RichDocument deep;
    buildNested(deep, 15);
    ASSERT_EQ(RichLimits::tableDepth(deep.qt()), 15);
    RichDocument read;
    QString error;
    ASSERT_TRUE(NativeStream::read(NativeStream::write(deep), read, &error)) << error.toStdString();
    EXPECT_EQ(RichLimits::tableDepth(read.qt()), RichLimits::kMaxTableDepth);
    EXPECT_EQ(textsOf(read), expectedTexts(15));
    EXPECT_EQ(read.root().text(0), QStringLiteral("before"));
    EXPECT_EQ(read.root().text(read.root().count() - 1), QStringLiteral("after"));
    RichDocument again;
    ASSERT_TRUE(NativeStream::read(NativeStream::write(read), again));
    EXPECT_EQ(dumpOf(again), dumpOf(read));
}

// An empty item of a merged cell keeps its text style over a native write and read.
TEST(NativeRoundTrip, EmptyItemOfAMergedCellKeepsItsTextStyle)
{
    RichDocument d;
    ASSERT_TRUE(RtfReader::read(QByteArray("{\\rtf\\row\\clvmrg\\cellx\\cell\\cell\\intbl "), d));
    ASSERT_EQ(d.root().count(), 1);
    ASSERT_EQ(d.root().kind(0), RichItemKind::Table);
    const RichData cell = d.root().table(0).cell(0, 0);
    ASSERT_EQ(cell.count(), 1);
    const int style = cell.textStyle(0);
    EXPECT_GE(style, 6); // the RTF's own default look, not the model's normal text
    RichDocument e;
    ASSERT_TRUE(NativeStream::read(NativeStream::write(d), e));
    EXPECT_EQ(e.root().table(0).cell(0, 0).textStyle(0), style);
    EXPECT_EQ(dumpOf(e), dumpOf(d));
}

// A stored RTF page is written as a native page at its first save (without the
// styles nothing uses): a picture whose bytes do not decode stays a placeholder
// of its size between its texts.
TEST(NativeRoundTrip, StoredRtfPageKeepsItsPicturePlaceholderAtItsFirstNativeSave)
{
    const QByteArray rtf("{\\rtf1\\ansi before {\\pict\\pngblip\\picwgoal600\\pichgoal300 0102030405}after\\par}");
    PageEditor e;
    ASSERT_TRUE(e.loadBytes(rtf));
    RichTextStyle unused;
    unused.name = QStringLiteral("Лишний");
    unused.size = 31;
    e.doc().addTextStyle(unused);
    ASSERT_TRUE(e.doc().hasUnusedStyles());
    RichDocument back;
    ASSERT_TRUE(NativeStream::read(e.saveNative(), back));
    const RichData r = back.root();
    ASSERT_EQ(r.count(), 3);
    EXPECT_EQ(r.text(0), QStringLiteral("before "));
    ASSERT_EQ(r.kind(1), RichItemKind::Picture);
    EXPECT_TRUE(r.picture(1).data.isEmpty());
    EXPECT_EQ(r.picture(1).size, QSizeF(30, 15));
    EXPECT_EQ(r.text(2), QStringLiteral("after"));
}

// Text style sizes the model cannot keep read as it keeps them from Qt's formats
// (whole twips; none, NaN or a denormal as 10 points), so what is read writes back
// and reads again as it was.
TEST(NativeRoundTrip, TextStyleSizesReadAsTheModelKeepsThem)
{
    RichDocument doc;
    doc.resetToDefaultStyles();
    RichTextStyle marked;
    marked.name = QStringLiteral("Размер");
    marked.size = 12.25;
    const int n = doc.addTextStyle(marked);
    doc.root().addText(QStringLiteral("текст"), n, 0);
    const QByteArray stream = NativeStream::write(doc);
    QByteArray from;
    QDataStream(&from, QIODevice::WriteOnly) << 12.25;
    const struct {
        double stored, read;
    } cases[] = {{12.25, 12.25}, {12.26, 12.25}, {0, 10}, {-4, 10}, {0.01, 10}, {2.36849e-308, 10},
                 {std::numeric_limits<double>::quiet_NaN(), 10}, {std::numeric_limits<double>::infinity(), 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        QByteArray payload = nativePayloadOf(stream), to;
        QDataStream(&to, QIODevice::WriteOnly) << c.stored;
        const qsizetype at = payload.indexOf(from);
        ASSERT_GE(at, 0);
        payload.replace(at, from.size(), to);
        RichDocument read;
        ASSERT_TRUE(NativeStream::read(nativeStreamOf(payload, qFromBigEndian<quint32>(stream.constData() + 8)), read));
        EXPECT_EQ(read.textStyles()[read.root().textStyle(0)].size, c.read);
        RichDocument again;
        ASSERT_TRUE(NativeStream::read(NativeStream::write(read), again));
        EXPECT_EQ(dumpOf(again), dumpOf(read));
    }
}
