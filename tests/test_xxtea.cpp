/*
 * Tests the XXTEA routines at three levels: whole-word encryption in place, packing bytes into
 * little-endian words with an optional trailing length word, and the string and stream wrappers
 * built on both. The string routines add a length word when enciphering and check it when
 * deciphering, returning empty bytes when the check fails. The stream routines work in place and
 * report success. On failure they leave the buffer exactly as it was, and their length rule is
 * stricter than the string routine's.
 */
#include "uXXTEA.h"

#include <gtest/gtest.h>

namespace {

// Builds from a C string, stopping at its first NUL.
QByteArray bytesOf(const char *s) { return QByteArray(s); }

// Published XXTEA vectors (words in, words out, key words).
TEST(XXTEA, PublishedVectors)
{
    struct Case {
        TLongWordDynArray key, plain, cipher;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0x00000000, 0x00000000}, {0x053704AB, 0x575D8C80}},
        {{0, 0, 0, 0}, {0x01020304, 0x05060708}, {0xE6911910, 0x0C35DCDA}},
        {{0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF}, {0x01020304, 0x05060708}, {0x961D49FC, 0x61FF12D6}},
        {{0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF}, {0x01234567, 0x89ABCDEF}, {0x34354989, 0xDD7D1A7A}},
        {{0, 0, 0, 0}, {0, 0, 0}, {0x5E3CD3F0, 0xE109E3CE, 0x79D7C945}},
    };
    for (const Case &c : cases) {
        // Both arrays are copied because the routines change them in place; the key can grow, as
        // the next test shows.
        TLongWordDynArray data = c.plain, key = c.key;
        XXTEAEncrypt(data, key);
        EXPECT_EQ(data, c.cipher);
        XXTEADecrypt(data, key);
        EXPECT_EQ(data, c.plain);
    }
}

TEST(XXTEA, ShortKeyArrayIsExtendedSingleWordUntouched)
{
    // An empty key is padded in place to four words, and the result matches the all-zero-key
    // vector, so the padding words are zero.
    TLongWordDynArray data = {0, 0}, key = {};
    XXTEAEncrypt(data, key);
    EXPECT_EQ(key.size(), 4u);
    EXPECT_EQ(data, (TLongWordDynArray{0x053704AB, 0x575D8C80}));

    // A single word is left as it is and the key is not padded, so fewer than two words are never
    // enciphered.
    TLongWordDynArray one = {42}, key2 = {1};
    XXTEAEncrypt(one, key2);
    EXPECT_EQ(one, TLongWordDynArray{42});
    EXPECT_EQ(key2.size(), 1u);
}

TEST(XXTEA, PackingIsLittleEndianWithLengthWord)
{
    // Five bytes fill one word and one byte of the next, lowest byte first, and then the length 5
    // is appended as a third word.
    EXPECT_EQ(StrToLongs(QByteArray("\x01\x02\x03\x04\x05", 5), true),
              (TLongWordDynArray{0x04030201, 0x00000005, 5}));
    EXPECT_EQ(LongsToStr({0x04030201, 0x00000005, 5}, true), QByteArray("\x01\x02\x03\x04\x05", 5));
    // Two words give at most 8 bytes, counting the length word itself, so a length of 9 cannot
    // fit; a length of 0 also yields nothing.
    EXPECT_EQ(LongsToStr({0x04030201, 9}, true), QByteArray()); // the length word does not fit
    EXPECT_EQ(LongsToStr({0x04030201, 0}, true), QByteArray());
}

TEST(XXTEA, FramingSizes)
{
    const QByteArray key = bytesOf("{00000000-1111-2222-3333-444444444444}");
    // Data words plus one length word: 1 or 4 bytes make 1+1 words (8 bytes), 5 bytes make 2+1
    // (12), and 4096 bytes make 1024+1 (4100).
    EXPECT_EQ(XXTEAEncryptString(QByteArray(1, 'a'), key).size(), 8);
    EXPECT_EQ(XXTEAEncryptString(QByteArray(4, 'a'), key).size(), 8);
    EXPECT_EQ(XXTEAEncryptString(QByteArray(5, 'a'), key).size(), 12);
    EXPECT_EQ(XXTEAEncryptString(QByteArray(4096, 'a'), key).size(), 4100);
    EXPECT_TRUE(XXTEAEncryptString(QByteArray(), key).isEmpty());
    EXPECT_TRUE(XXTEADecryptString(QByteArray(), key).isEmpty());
}

TEST(XXTEA, RoundTrips)
{
    const QByteArray key = bytesOf("{645F622B-D591-4304-8A67-9784CB110D68}");
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QByteArray samples[] = {
        QByteArray(1, '\0'), QByteArray(3, '\0'), QByteArray("\0a\0b\0", 5), all, all.repeated(17) + "x",
        QByteArray(100000, '\0'),
    };
    for (const QByteArray &plain : samples) {
        const QByteArray c = XXTEAEncryptString(plain, key);
        // The leading bytes must differ from the plain text, which shows the data was really
        // enciphered and not just framed.
        EXPECT_NE(c.left(plain.size()), plain);
        EXPECT_EQ(XXTEADecryptString(c, key), plain) << plain.size();
    }
}

TEST(XXTEA, OnlyTheFirstSixteenKeyBytesCount)
{
    const QByteArray plain = "Рабочая программа";
    // Only the first 16 key bytes are used, so the differing tails give equal results, while
    // changing the 16th byte changes them.
    const QByteArray a = XXTEAEncryptString(plain, bytesOf("0123456789ABCDEF-first"));
    const QByteArray b = XXTEAEncryptString(plain, bytesOf("0123456789ABCDEF-second"));
    EXPECT_EQ(a, b);
    const QByteArray shortKey = XXTEAEncryptString(plain, bytesOf("abc"));
    // A shorter key behaves as if padded with zero bytes up to 16.
    EXPECT_EQ(shortKey, XXTEAEncryptString(plain, QByteArray("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)));
    EXPECT_NE(a, XXTEAEncryptString(plain, bytesOf("0123456789ABCDEx")));
}

TEST(XXTEA, ShortAndRaggedCipherTexts)
{
    const QByteArray key = bytesOf("key");
    // One word: no cycles, the word is the length word.
    EXPECT_EQ(XXTEADecryptString(QByteArray("\x02\x00\x00\x00", 4), key), QByteArray("\x02\x00", 2));
    EXPECT_EQ(XXTEADecryptString(QByteArray("\x03", 1), key), QByteArray("\x03\x00\x00", 3));
    EXPECT_EQ(XXTEADecryptString(QByteArray("\x09", 1), key), QByteArray());
    // A length that is not a multiple of 4 is padded; as a rule the length check fails.
    const QByteArray c = XXTEAEncryptString("hello world", key);
    // "hello world" makes 3+1 words (16 bytes); one more byte pads to 20 bytes, 5 words, so
    // deciphering scrambles them and the length almost always fails to fit.
    EXPECT_EQ(XXTEADecryptString(c + "z", key), QByteArray());
}

TEST(XXTEA, Streams)
{
    const QByteArray key = bytesOf("{645F622B-D591-4304-8A67-9784CB110D68}");
    QByteArray empty;
    // Empty input is a failure in both directions, and the buffer stays empty.
    EXPECT_FALSE(XXTEAEncryptStream(empty, key));
    EXPECT_FALSE(XXTEADecryptStream(empty, key));
    EXPECT_TRUE(empty.isEmpty());

    QByteArray s("page\0text", 9);
    ASSERT_TRUE(XXTEAEncryptStream(s, key));
    // 9 bytes become 3 data words plus a length word, 16 bytes in all.
    EXPECT_EQ(s.size(), 16);
    ASSERT_TRUE(XXTEADecryptStream(s, key));
    EXPECT_EQ(s, QByteArray("page\0text", 9));
}

TEST(XXTEA, DamagedStreamIsAFailureAndStaysAsItWas)
{
    const QByteArray key = bytesOf("{645F622B-D591-4304-8A67-9784CB110D68}");
    QByteArray s = QByteArray("a page of some length").repeated(10);
    ASSERT_TRUE(XXTEAEncryptStream(s, key));

    // Another key, flipped bytes, plain data: the length word does not fit.
    const QByteArray damaged[] = {
        s, [&] { QByteArray d = s; d[d.size() - 1] = char(d[d.size() - 1] ^ 0x55); return d; }(),
        QByteArray("never enciphered, plain text of a page").repeated(3),
    };
    const QByteArray keys[] = {bytesOf("{11111111-D591-4304-8A67-9784CB110D68}"), key, key};
    for (int i = 0; i < 3; ++i) {
        QByteArray d = damaged[i];
        EXPECT_FALSE(XXTEADecryptStream(d, keys[i])) << i;
        // Each failed decipher must leave the buffer byte for byte as it was before the call.
        EXPECT_EQ(d, damaged[i]) << i;
    }

    // The length word must fit in the bytes before it: a lone word, or a length
    // that would take the length word itself, is no page.
    const QByteArray tooShort[] = {QByteArray("\x02\x00\x00\x00", 4), QByteArray("\x01", 1)};
    for (const QByteArray &bytes : tooShort) {
        QByteArray d = bytes;
        EXPECT_FALSE(XXTEADecryptStream(d, key));
        EXPECT_EQ(d, bytes);
    }
    // Enciphered by hand so the length word claims 8 bytes while only 4 bytes of data precede it.
    TLongWordDynArray words = {0x64636261, 8}; // "abcd", then a length of 8 bytes
    TLongWordDynArray k = StrToLongs(key, false);
    XXTEAEncrypt(words, k);
    const QByteArray overlong = LongsToStr(words, false);
    // The string routine counts the length word's own bytes (2 words, 8 bytes) and accepts this,
    // while the stream routine requires the length to fit before that word and refuses it.
    EXPECT_EQ(XXTEADecryptString(overlong, key).size(), 8); // the string routine's own rule
    QByteArray d = overlong;
    EXPECT_FALSE(XXTEADecryptStream(d, key));
    EXPECT_EQ(d, overlong);
}

} // namespace
