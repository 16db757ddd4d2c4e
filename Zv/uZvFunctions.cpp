/*
 * Writes n in Roman numerals: one M per thousand, then hundreds, tens and units by appendDigit
 * with each place's one, five and ten letters; 1994 gives M, CM, XC, IV, so MCMXCIV.
 */
#include "uZvFunctions.h"

namespace {
void appendDigit(QString &out, int d, QChar one, QChar five, QChar ten)
{
    if (d == 9) {
        out += one;
        out += ten;
    } else if (d >= 5) {
        out += five;
        out += QString(d - 5, one);
    } else if (d == 4) {
        out += one;
        out += five;
    } else {
        out += QString(d, one);
    }
}
} // namespace

QString IntToRoman(int n)
{
    if (n < 1)
        return {};
    QString out(n / 1000, QLatin1Char('M'));
    n %= 1000;
    appendDigit(out, n / 100, QLatin1Char('C'), QLatin1Char('D'), QLatin1Char('M'));
    appendDigit(out, n / 10 % 10, QLatin1Char('X'), QLatin1Char('L'), QLatin1Char('C'));
    appendDigit(out, n % 10, QLatin1Char('I'), QLatin1Char('V'), QLatin1Char('X'));
    return out;
}
