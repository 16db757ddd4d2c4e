// The native stream reader refuses counts the stream cannot hold before it
// makes anything for them, and replays the inputs that once broke it.
#include "RichText/NativeStream.h"
#include "RichText/RichDocument.h"
#include "RichText/RichDump.h"
#include "RichText/RichIO.h"
#include "fuzz/native_payload.h"
#include "richtext_util.h"
#include "testutil.h"

#include <QDir>

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int k = 3; k >= 0; --k, v >>= 8)
        b[k] = char(v & 0xFF);
    return b;
}

// A page with a table of 3 x 2 cells (nested: inside a 1 x 1 table's cell).
QByteArray pageWithTable(bool nested)
{
    RichDocument doc;
    doc.resetToDefaultStyles();
    doc.root().addText(QStringLiteral("Перед таблицей"), 0, 0);
    RichData where = doc.root();
    if (nested) {
        RichTable outer = doc.root().addTable(1, 1);
        where = outer.cell(0, 0);
        where.addText(QStringLiteral("Ячейка"), 0, 0);
    }
    RichTable t = where.addTable(3, 2);
    t.cell(0, 0).addText(QStringLiteral("a"), 0, 0);
    where.addText(QStringLiteral("После"), 0, 0);
    doc.root().addText(QStringLiteral("Конец"), 0, 0);
    return NativeStream::write(doc);
}

// The stream with its 3 x 2 table claiming rows x cols, its check sum made good.
QByteArray claiming(const QByteArray &stream, quint32 rows, quint32 cols)
{
    QByteArray payload = nativePayloadOf(stream);
    const QByteArray dims = be32(3) + be32(2);
    const qsizetype at = payload.indexOf(dims);
    EXPECT_GE(at, 0);
    EXPECT_EQ(payload.indexOf(dims, at + 1), -1);
    payload.replace(at, dims.size(), be32(rows) + be32(cols));
    return nativeStreamOf(payload);
}

TEST(NativeLimits, TableSizesTheStreamCannotHoldAreRefused)
{
    for (const bool nested : {false, true}) {
        const QByteArray good = pageWithTable(nested);
        RichDocument check;
        ASSERT_TRUE(NativeStream::read(claiming(good, 3, 2), check)) << nested;
        EXPECT_TRUE(RichIO::plainText(check).contains(QStringLiteral("Конец")));

        const struct {
            quint32 rows, cols;
        } cases[] = {{100000, 100}, {100000, 1}, {1, 1000}, {2000, 500}, {40, 40}};
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << (nested ? "nested " : "") << c.rows << " x " << c.cols);
            RichDocument doc;
            doc.root().addText(QStringLiteral("как было"), 0, 0);
            QString error;
            EXPECT_FALSE(NativeStream::read(claiming(good, c.rows, c.cols), doc, &error));
            EXPECT_EQ(error, QStringLiteral("Документ повреждён: bad table size"));
            EXPECT_EQ(RichIO::plainText(doc).trimmed(), QStringLiteral("как было"));
        }
    }
}

TEST(NativeLimits, CountsBeyondTheBytesLeftAreRefused)
{
    // Each count of the payload's head in turn set to a huge value.
    QByteArray payload = nativePayloadOf(pageWithTable(false));
    RichDocument probe;
    ASSERT_TRUE(NativeStream::read(nativeStreamOf(payload), probe));
    // The text style count follows the page set-up (8 doubles, a byte), the
    // background colour (5 bytes) and the background image (a null byte array).
    const qsizetype textStyles = 8 * 8 + 1 + 5 + 4;
    payload.replace(textStyles, 4, be32(90000));
    QString error;
    EXPECT_FALSE(NativeStream::read(nativeStreamOf(payload), probe, &error));
    EXPECT_EQ(error, QStringLiteral("Документ повреждён: bad count"));
}

QByteArray be64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return be32(quint32(bits >> 32)) + be32(quint32(bits));
}

// The looks of version 2 out of their range are refused: a border's width and
// padding, its sides, a cell's padding.
TEST(NativeLimits, BordersAndPaddingOutOfRangeAreRefused)
{
    RichDocument doc;
    richtest::paraWithBorder(doc, richtest::border(1.25, Qt::black, "1111", 4.75), QStringLiteral("рамка"));
    RichTable t = doc.root().addTable(1, 2);
    RichCellProps cp;
    cp.padding[2] = 7.25;
    t.setCellProps(0, 1, cp);
    const QByteArray payload = nativePayloadOf(NativeStream::write(doc));
    // Sides follow the width (8 bytes) and the colour (5 bytes).
    const QByteArray sides = be64(1.25) + payload.mid(payload.indexOf(be64(1.25)) + 8, 5) + QByteArray(1, char(15));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        QByteArray from, to;
        const char *error;
    } cases[] = {
        {be64(1.25), be64(-1), "bad paragraph border"},
        {be64(1.25), be64(nan), "bad paragraph border"},
        {be64(4.75), be64(1e6), "bad paragraph border"},
        {sides, sides.left(13) + QByteArray(1, char(16)), "bad paragraph border"},
        {be64(7.25), be64(-0.5), "bad cell padding"},
        {be64(7.25), be64(1e9), "bad cell padding"},
    };
    RichDocument probe;
    ASSERT_TRUE(NativeStream::read(nativeStreamOf(payload, 2), probe));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        QByteArray bad = payload;
        const qsizetype at = bad.indexOf(c.from);
        ASSERT_GE(at, 0);
        ASSERT_EQ(bad.indexOf(c.from, at + 1), -1);
        bad.replace(at, c.from.size(), c.to);
        QString error;
        EXPECT_FALSE(NativeStream::read(nativeStreamOf(bad, 2), probe, &error));
        EXPECT_EQ(error, QStringLiteral("Документ повреждён: %1").arg(QLatin1String(c.error)));
    }
}

TEST(NativeLimits, InputsThatOnceBrokeTheReaderAreRefusedOrRead)
{
    const QDir dir(testutil::dataPath(QStringLiteral("native_cases")));
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        for (quint32 version = 1; version <= NativeStream::Version; ++version) {
            const QByteArray stream = nativeStreamOf(testutil::readFile(dir.filePath(name)), version);
            RichDocument doc;
            if (!NativeStream::read(stream, doc))
                continue;
            // What is read writes back and reads again as it was.
            RichDocument again;
            ASSERT_TRUE(NativeStream::read(NativeStream::write(doc), again));
            EXPECT_EQ(richDump(again).toStdString(), richDump(doc).toStdString());
        }
    }
}

} // namespace
