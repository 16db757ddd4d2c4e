/*
 * Formats a text by walking it once, copying plain text and turning each
 * %[index:][-][width][.prec]letter into formatOne's text for the next value. Each value used moves
 * next forward. An explicit index sets next, so the specifiers after it go on from index + 1.
 */
#include "Text/TextFormat.h"

namespace TextFormat {

namespace {
QString formatOne(QChar type, const QVariant &v, int prec)
{
    switch (type.toLower().unicode()) {
    case 'd': {
        QString s = QString::number(v.toLongLong());
        if (prec > 0) {
            const bool neg = s.startsWith(QLatin1Char('-'));
            QString digits = neg ? s.mid(1) : s;
            // The zero padding goes after the sign: -5 with precision 3 gives "-005".
            digits = digits.rightJustified(prec, QLatin1Char('0'));
            s = neg ? QLatin1Char('-') + digits : digits;
        }
        return s;
    }
    case 'u': return QString::number(v.toULongLong());
    case 'x': {
        QString s = QString::number(v.toLongLong(), 16).toUpper();
        return prec > 0 ? s.rightJustified(prec, QLatin1Char('0')) : s;
    }
    case 'f':
    case 'n': return QString::number(v.toDouble(), 'f', prec < 0 ? 2 : prec);
    // The precision counts significant digits: "%.3e" of 1234.5 gives "1.23E+03".
    case 'e': return QString::number(v.toDouble(), 'E', prec < 0 ? 15 : qMax(prec - 1, 0));
    case 'g': return QString::number(v.toDouble(), 'g', prec < 0 ? 15 : prec);
    case 's': {
        const QString s = v.toString();
        return prec >= 0 ? s.left(prec) : s;
    }
    // An unknown letter prints the value as text.
    default: return v.toString();
    }
}
} // namespace

QString format(const QString &fmt, const QVariantList &args)
{
    QString out;
    qsizetype next = 0; // the index of the next value
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        // A lone "%" at the end is copied as it is.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        if (fmt[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        auto readNumber = [&](int &value) {
            const qsizetype start = j;
            while (j < n && fmt[j].isDigit())
                ++j;
            if (j == start)
                return false;
            value = fmt.mid(start, j - start).toInt();
            return true;
        };
        int index = -1, width = 0, prec = -1, number = 0;
        const qsizetype save = j;
        // Digits followed by ":" are an index. Otherwise the scan rewinds, so "%5s" reads 5 as the
        // width.
        if (readNumber(number) && j < n && fmt[j] == QLatin1Char(':'))
            index = number, ++j;
        else
            j = save;
        const bool left = j < n && fmt[j] == QLatin1Char('-');
        if (left)
            ++j;
        readNumber(width);
        if (j < n && fmt[j] == QLatin1Char('.')) {
            ++j;
            // With "%.f", the precision is 0.
            prec = 0;
            readNumber(prec);
        }
        if (j >= n || !fmt[j].isLetter()) {
            out += fmt.mid(i, j - i); // not a format specifier: kept as written
            // The character at j is read again as text, so in "%5 x" the "%5" is kept and the
            // space follows.
            i = j - 1;
            continue;
        }
        if (index >= 0)
            next = index;
        // A missing value is an empty QVariant: 'd' gives "0" and 's' gives an empty text.
        const QVariant v = next < args.size() ? args[next] : QVariant();
        ++next;
        QString s = formatOne(fmt[j], v, prec);
        // The width only pads with spaces, and never cuts; cutting is what the precision does for
        // 's'.
        if (s.size() < width)
            s = left ? s.leftJustified(width) : s.rightJustified(width);
        out += s;
        i = j;
    }
    return out;
}

} // namespace TextFormat
