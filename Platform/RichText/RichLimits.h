#pragma once
// Limits every document keeps before it reaches a page: a picture is shown at a
// size that fits the page's printable area, and tables nest kMaxTableDepth deep
// at most. The readers, the editor's ways in and the native writer all use them.
#include <QSizeF>

#include <cmath>

class QTextCursor;
class QTextDocument;
class RichDocument;
struct RichPageSetup;

namespace RichLimits {

constexpr int kMaxTableDepth = 12;
constexpr double kMinPictureSide = 0.05; // points: one twip

// The page's printable area in points, in whole twips.
QSizeF printableArea(const RichPageSetup &page);
// Values kept in points are rounded to twips, so that conversions round-trip.
inline double twipRound(double v) { return std::round(v * 20.0) / 20.0; }

// The size a picture is shown at: the size asked for, or its natural size when no
// usable size is asked, scaled down keeping its proportions when it exceeds area.
// Invalid when neither size is usable. Applying it to its own result changes nothing.
QSizeF pictureSize(const QSizeF &asked, const QSizeF &natural, const QSizeF &area);

// The number of tables round the position.
int tableDepth(const QTextCursor &c);
// The deepest nesting of tables in the document.
int tableDepth(const QTextDocument *doc);

// Tables nested deeper than the cap, counted from outerDepth tables round the
// place the document goes, become paragraphs of their parent cell (all their text
// kept, cell after cell). So do levels below the eighth when so many paragraphs
// lie deep that laying them out would hold the window for long. Returns whether
// any table was flattened.
bool flattenTables(QTextDocument *doc, int outerDepth = 0);
// Every picture fitted to area (points). Returns whether any changed.
bool fitPictures(QTextDocument *doc, const QSizeF &area);
// Both, for a document going into a page with outerDepth tables round the place
// it goes: tables flattened below the cap, pictures fitted to the page.
bool apply(QTextDocument *doc, const RichPageSetup &page, int outerDepth);

}
