#pragma once
// XXTEA block cipher of stored blobs. An enciphered blob is a whole number of
// little-endian 32-bit words; the last one, once deciphered, holds the byte
// length of the plain data.
#include <QByteArray>

#include <cstdint>
#include <vector>

using TLongWordDynArray = std::vector<uint32_t>;

void XXTEAEncrypt(TLongWordDynArray &Data, TLongWordDynArray &Key);
void XXTEADecrypt(TLongWordDynArray &Data, TLongWordDynArray &Key);

// Bytes packed little-endian into words, the last word zero-padded; with
// WithLength one more word holding the byte count.
TLongWordDynArray StrToLongs(const QByteArray &Text, bool WithLength);
// With WithLength the last word gives the byte count: a count larger than the
// bytes there are gives an empty result.
QByteArray LongsToStr(const TLongWordDynArray &Words, bool WithLength);

QByteArray XXTEAEncryptString(const QByteArray &Plain, const QByteArray &KeyText);
QByteArray XXTEADecryptString(const QByteArray &Cipher, const QByteArray &KeyText);

// Replace the stream's bytes by their enciphered or deciphered form. An empty
// stream gives false and stays empty. Deciphering data whose length word does
// not fit in the bytes before it (damaged data, data never enciphered, another
// key) gives false and leaves the stream as it was.
bool XXTEAEncryptStream(QByteArray &Stream, const QByteArray &KeyText);
bool XXTEADecryptStream(QByteArray &Stream, const QByteArray &KeyText);
