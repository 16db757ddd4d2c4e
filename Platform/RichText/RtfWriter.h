#pragma once
// RTF writer: Windows-1251 text (\ansicpg1251, fonts with \fcharset204, \'hh),
// \uN? for characters outside the code page, character and paragraph properties,
// lists, tables (\clmgf/\clmrg and \clvmgf/\clvmrg merges, borders, shading,
// widths; nested tables as \itap/\nestcell/\nestrow), PNG and JPEG pictures,
// links as HYPERLINK fields, page breaks and the page set-up in twips.
//
// Two tables with nothing between them get an empty paragraph between them, as
// RTF joins the rows of adjacent tables; it reads back as Qt's structural block
// between two tables. Item tags other than link targets and
// empty picture placeholders are not written.
#include <QByteArray>

class RichDocument;

namespace RtfWriter {

QByteArray write(RichDocument &doc);

}
