/*
 * Implements the XXTEA block cipher over vectors of 32-bit words and wraps it for byte arrays.
 * StrToLongs packs bytes little-endian into words. Encryption appends a word holding the plain
 * byte length, enciphers all the words and unpacks them without a length. Deciphering reverses
 * these steps and uses the final word to trim the padding, rejecting a length that cannot fit.
 * Keys come from the key text's bytes, padded with zero words to at least four.
 */
#include "uXXTEA.h"

#include <exception>

namespace {
// Added to sum once per round, so after r rounds sum is r*Delta modulo 2^32, the value that
// decryption starts from.
constexpr uint32_t Delta = 0x9E3779B9u;

inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t *k)
{
    // Mixes the neighbours y and z with one of the four key words, chosen by the low two bits of p
    // and by e.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void extendKey(TLongWordDynArray &Key)
{
    // Only key words 0 to 3 are ever indexed, so a short key is padded with zeros and any extra
    // words go unused.
    if (Key.size() < 4)
        Key.resize(4, 0);
}

TLongWordDynArray keyWords(const QByteArray &KeyText)
{
    TLongWordDynArray key = KeyText.isEmpty() ? TLongWordDynArray() : StrToLongs(KeyText, false);
    extendKey(key);
    return key;
}

TLongWordDynArray decipheredWords(const QByteArray &Cipher, const QByteArray &KeyText)
{
    TLongWordDynArray data = StrToLongs(Cipher, false);
    TLongWordDynArray key = keyWords(KeyText);
    XXTEADecrypt(data, key);
    return data;
}
} // namespace

void XXTEAEncrypt(TLongWordDynArray &Data, TLongWordDynArray &Key)
{
    const size_t n = Data.size();
    // Fewer than two words are left unchanged.
    if (n < 2)
        return;
    extendKey(Key);
    uint32_t *v = Data.data();
    const uint32_t *k = Key.data();
    // The round count falls as the data grows: 2 words give 6+26=32 rounds, 52 words give 7, and
    // 53 or more give 6.
    uint32_t rounds = 6 + 52 / uint32_t(n);
    uint32_t sum = 0, z = v[n - 1], y;
    do {
        sum += Delta;
        const uint32_t e = (sum >> 2) & 3;
        size_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            // z carries the word just changed into the next step, so each word depends on the one
            // before it.
            z = v[p] += mx(sum, y, z, uint32_t(p), e, k);
        }
        y = v[0];
        // After the loop p is n-1, so the last word wraps round and mixes with v[0].
        z = v[n - 1] += mx(sum, y, z, uint32_t(p), e, k);
    } while (--rounds);
}

void XXTEADecrypt(TLongWordDynArray &Data, TLongWordDynArray &Key)
{
    const size_t n = Data.size();
    if (n < 2)
        return;
    extendKey(Key);
    uint32_t *v = Data.data();
    const uint32_t *k = Key.data();
    uint32_t rounds = 6 + 52 / uint32_t(n);
    // Decryption starts from the final sum of encryption and walks the words backwards, undoing
    // each step in reverse order.
    uint32_t sum = rounds * Delta, y = v[0], z;
    do {
        const uint32_t e = (sum >> 2) & 3;
        size_t p;
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, uint32_t(p), e, k);
        }
        z = v[n - 1];
        // After the loop p is 0, the same key index that encryption used for word 0.
        y = v[0] -= mx(sum, y, z, uint32_t(p), e, k);
        sum -= Delta;
    } while (--rounds);
}

TLongWordDynArray StrToLongs(const QByteArray &Text, bool WithLength)
{
    const size_t len = size_t(Text.size());
    // Example: 5 bytes give 2 words, the second holding byte 4 in its low 8 bits and zeros above;
    // with WithLength a third word holds 5.
    const size_t words = (len + 3) / 4;
    TLongWordDynArray r(words + (WithLength ? 1 : 0), 0);
    const auto *b = reinterpret_cast<const uint8_t *>(Text.constData());
    for (size_t i = 0; i < len; ++i)
        r[i >> 2] |= uint32_t(b[i]) << (8 * (i & 3));
    if (WithLength)
        r[words] = uint32_t(len);
    return r;
}

QByteArray LongsToStr(const TLongWordDynArray &Words, bool WithLength)
{
    const size_t n = Words.size();
    QByteArray r(qsizetype(n * 4), Qt::Uninitialized);
    auto *b = reinterpret_cast<uint8_t *>(r.data());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t w = Words[i];
        b[4 * i] = uint8_t(w);
        b[4 * i + 1] = uint8_t(w >> 8);
        b[4 * i + 2] = uint8_t(w >> 16);
        b[4 * i + 3] = uint8_t(w >> 24);
    }
    if (WithLength) {
        if (n == 0)
            return {};
        const uint32_t m = Words.back();
        // The comparison is done in 64 bits, so n*4 cannot overflow.
        if (uint64_t(m) > uint64_t(n) * 4)
            return {};
        r.truncate(qsizetype(m));
    }
    return r;
}

QByteArray XXTEAEncryptString(const QByteArray &Plain, const QByteArray &KeyText)
{
    // Empty plain text gives an empty cipher, not a lone enciphered length word.
    if (Plain.isEmpty())
        return {};
    TLongWordDynArray data = StrToLongs(Plain, true);
    TLongWordDynArray key = keyWords(KeyText);
    XXTEAEncrypt(data, key);
    return LongsToStr(data, false);
}

QByteArray XXTEADecryptString(const QByteArray &Cipher, const QByteArray &KeyText)
{
    if (Cipher.isEmpty())
        return {};
    return LongsToStr(decipheredWords(Cipher, KeyText), true);
}

bool XXTEAEncryptStream(QByteArray &Stream, const QByteArray &KeyText)
{
    if (Stream.isEmpty())
        return false;
    try {
        Stream = XXTEAEncryptString(Stream, KeyText);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool XXTEADecryptStream(QByteArray &Stream, const QByteArray &KeyText)
{
    if (Stream.isEmpty())
        return false;
    try {
        // The length word must fit in the words before it: anything else is
        // damaged data, data never enciphered or another key.
        const TLongWordDynArray data = decipheredWords(Stream, KeyText);
        // With three words, lengths 0 to 8 pass and 9 fails.
        if (data.size() < 2 || uint64_t(data.back()) > uint64_t(data.size() - 1) * 4)
            return false;
        QByteArray plain = LongsToStr(data, false);
        plain.truncate(qsizetype(data.back()));
        // The stream is assigned only after every check passes, so a failure leaves it untouched.
        Stream = plain;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
