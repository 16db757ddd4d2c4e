// The general loader, plain text and HTML export.
#include "RichText/NativeStream.h"
#include "RichText/RichDocument.h"
#include "RichText/RichIO.h"
#include "RichText/RtfWriter.h"
#include "richtext_util.h"
#include "testutil.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives one string per root item, in order, so an empty document yields an empty list; the "empty"
// case relies on this.
QStringList texts(RichDocument &d)
{
    QStringList l;
    for (int i = 0; i < d.root().count(); ++i)
        l << d.root().text(i);
    return l;
}

TEST(RichIO, LoaderTriesNativeThenRtfThenText)
{
    RichDocument src;
    src.root().addText(QStringLiteral("Привет"), 1, 0);
    // CRLF line endings and a blank line: the expected list splits on each CRLF and keeps the
    // blank line as an empty string, for four items.
    const QString text = QStringLiteral("Привет, мир\r\nвторая строка\r\n\r\nконец");
    const QStringList lines = {QStringLiteral("Привет, мир"), QStringLiteral("вторая строка"), QString(), QStringLiteral("конец")};
    // Encodes the same text in each encoding, with or without a byte-order mark, so every text
    // case checks detection against identical content.
    auto enc = [&](QStringEncoder::Encoding e, bool bom) {
        QStringEncoder en(e, bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        return QByteArray(en.encode(text));
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        RichIO::Format format;
        QStringList items;
    };
    // Each case gives the bytes, the format load must report and the root texts expected after it;
    // the native and RTF cases carry only the single "Привет" item of src.
    const std::vector<Case> cases = {
        {"native", NativeStream::write(src), RichIO::Format::Native, {QStringLiteral("Привет")}},
        {"rtf", RtfWriter::write(src), RichIO::Format::Rtf, {QStringLiteral("Привет")}},
        {"utf-16le bom", enc(QStringEncoder::Utf16LE, true), RichIO::Format::Text, lines},
        {"utf-16be bom", enc(QStringEncoder::Utf16BE, true), RichIO::Format::Text, lines},
        {"utf-16le", enc(QStringEncoder::Utf16LE, false), RichIO::Format::Text, lines},
        {"utf-16be", enc(QStringEncoder::Utf16BE, false), RichIO::Format::Text, lines},
        {"utf-8 bom", enc(QStringEncoder::Utf8, true), RichIO::Format::Text, lines},
        {"utf-8", enc(QStringEncoder::Utf8, false), RichIO::Format::Text, lines},
        {"windows-1251", QStringEncoder("windows-1251").encode(text), RichIO::Format::Text, lines},
        {"empty", QByteArray(), RichIO::Format::Text, {}},
    };
    for (const Case &c : cases) {
        RichDocument d;
        // "old" is placed first so that each successful load must replace the previous content
        // rather than append to it.
        d.root().addText(QStringLiteral("old"), 0, 0);
        RichIO::Format f;
        QString err;
        ASSERT_TRUE(RichIO::load(c.bytes, d, &f, &err)) << c.name << err.toStdString();
        EXPECT_EQ(int(f), int(c.format)) << c.name;
        EXPECT_EQ(texts(d), c.items) << c.name << " " << texts(d).join('|').toStdString();
    }
    // A damaged native stream is no text: it fails and leaves the document.
    QByteArray bad = NativeStream::write(src);
    // Cutting three bytes from the end damages the native stream; load must fail instead of
    // reading the bytes as text, and the document must keep "old".
    bad.chop(3);
    RichDocument d;
    d.root().addText(QStringLiteral("old"), 0, 0);
    QString err;
    EXPECT_FALSE(RichIO::load(bad, d, nullptr, &err));
    EXPECT_EQ(texts(d), QStringList{QStringLiteral("old")});
}

TEST(RichIO, PlainTextOfParagraphsAndTables)
{
    RichDocument d;
    RichData r = d.root();
    r.addText(QStringLiteral("Заголовок"), 0, 0);
    // The picture adds nothing to the plain text, as the expected string shows.
    r.addPicture(RichPicture{richtest::pngBytes(), QSizeF(5, 5)}, 0, false);
    RichTable t = r.addTable(2, 2);
    t.cell(0, 0).setText(0, QStringLiteral("а"));
    t.cell(0, 1).setText(0, QStringLiteral("б"));
    t.cell(1, 1).setText(0, QStringLiteral("г"));
    r.addText(QStringLiteral("Конец"), 0, 0);
    // Each paragraph and each table row ends with CRLF, and cells are joined by a tab; the empty
    // cell (1,0) leaves the row as "\tг".
    EXPECT_EQ(RichIO::plainText(d), QStringLiteral("Заголовок\r\nа\tб\r\n\tг\r\nКонец\r\n"));
    // saveText is expected to give exactly the plain text encoded as windows-1251.
    EXPECT_EQ(RichIO::saveText(d), QStringEncoder("windows-1251").encode(RichIO::plainText(d)));
    RichDocument e;
    // An empty document gives an empty string, not a lone CRLF.
    EXPECT_EQ(RichIO::plainText(e), QString());
}

TEST(RichIO, HtmlExportWritesPicturesBeside)
{
    QTemporaryDir dir;
    RichDocument d;
    richtest::buildRich(d);
    // The file name is not ASCII; pictures are expected in "Документ_files" beside it, numbered
    // image1, image2, with extensions matching their formats.
    const QString path = dir.path() + QStringLiteral("/Документ.html");
    QString err;
    ASSERT_TRUE(RichIO::exportHtml(path, d, &err)) << err.toStdString();
    const QString html = QString::fromUtf8(testutil::readFile(path));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("Заголовок")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"http://example.org/\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("colspan=\"2\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("rowspan=\"2\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"Документ_files/image1.png\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("page-break-before:always")));
    // Picture files must hold the original bytes unchanged.
    EXPECT_EQ(testutil::readFile(dir.path() + QStringLiteral("/Документ_files/image1.png")), richtest::pngBytes());
    EXPECT_EQ(testutil::readFile(dir.path() + QStringLiteral("/Документ_files/image2.jpg")), richtest::jpegBytes());
    // A folder that cannot be made: a clear failure, nothing reported as done.
    EXPECT_FALSE(RichIO::exportHtml(dir.path() + QStringLiteral("/нет/такой/x.html"), d, &err));
    // On failure, the error text must be filled so the reason can be shown.
    EXPECT_FALSE(err.isEmpty());
}

} // namespace
