#!/usr/bin/env python3
"""Writes table_heavy_<pages>.html: per page a heading, four paragraphs of 60 words
and an 8 x 4 table with borders on every cell. See README.md for the RTF."""
import sys

WORDS = ("учащиеся изучают основные понятия темы выполняют практические задания "
         "анализируют результаты сравнивают способы решения формулируют выводы "
         "работают с учебником таблицами схемами и картами развивают умения "
         "самостоятельной работы контроль знаний проводится в форме теста "
         "беседы письменной работы или защиты проекта планируемые результаты "
         "личностные метапредметные предметные").split()


def paragraph(seed):
    return " ".join(WORDS[(seed * 7 + k * 13) % len(WORDS)] for k in range(60)).capitalize() + "."


def page(n):
    out = ['<h1 style="page-break-before: always">Раздел %d. Тематическое планирование</h1>' % n
           if n > 1 else '<h1>Раздел 1. Тематическое планирование</h1>']
    for p in range(4):
        out.append("<p>%s</p>" % paragraph(n * 4 + p))
    out.append('<table border="1" cellspacing="0" cellpadding="4" width="100%" style="border-collapse: collapse">')
    for r in range(8):
        cells = "".join('<td style="border: 1px solid #000000">Тема %d.%d, %d ч</td>' % (r + 1, c + 1, (r + c) % 5 + 1)
                        for c in range(4))
        out.append("<tr>%s</tr>" % cells)
    out.append("</table>")
    return "\n".join(out)


def main():
    pages = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    body = "\n".join(page(n) for n in range(1, pages + 1))
    html = ('<!DOCTYPE html>\n<html lang="ru"><head><meta charset="utf-8"><title>Планирование</title></head>\n'
            "<body>\n%s\n</body></html>\n" % body)
    with open("table_heavy_%d.html" % pages, "w", encoding="utf-8") as f:
        f.write(html)


main()
