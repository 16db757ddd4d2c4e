/*
 * Reads RTF bytes into a RichDocument in two passes. A Parser walks the bytes one character at a
 * time and keeps per-group state on a stack. It builds an intermediate tree of paragraphs and
 * tables, with one Level per open table depth, along with deduplicated character and paragraph
 * looks, list definitions and the first section's page set-up. A Builder then walks that tree with
 * a QTextCursor: looks become the document's styles, paragraphs become blocks and lists, and
 * tables become QTextTables laid on a grid of distinct cell edges with merged spans. read() runs
 * both passes into a fresh temporary document and moves the result into the caller's document.
 * Caps on group depth, table depth, rows, columns and numeric parameters bound how much malformed
 * input can build.
 */
#include "RtfReader.h"

#include "RichDocument.h"
#include "RichLimits.h"
#include "TableLooks.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Groups opened past this depth are only counted in m_overflow. Every word, symbol and text byte
// inside them is ignored until the matching braces close them again.
constexpr int kMaxGroupDepth = 1000;
constexpr int kMaxTableDepth = RichLimits::kMaxTableDepth;
// pushRow drops rows past this count. endCell and \cellx drop cells past kMaxCols, which also
// bounds the table grid the Builder makes.
constexpr int kMaxRows = 100000;
constexpr int kMaxCols = 1000;
// The floor for sectionTextW and availableWidth, so a relative row scaled into a tiny page or cell
// still gets 1440 twips (one inch).
constexpr int kMinTextWidth = 1440; // twips, on a page narrower than its margins or in a narrow cell

// Twips are 1/1440 inch, and the result is rounded to tenths of a millimetre: 12240 twips gives
// 12240 * 25.4 / 1440 = 215.9 mm.
double twipsToMm(int t) { return std::round(t * 25.4 / 1440.0 * 10.0) / 10.0; }
// Twenty twips to a point: 30 twips gives 1.5 pt. Rounding an int changes nothing here.
double twipsToPt(int t) { return std::round(t) / 20.0; }
// The inverse of twipsToMm, rounded to whole twips: 25.4 mm gives 1440.
int mmToTwips(double mm) { return int(std::lround(mm * 1440.0 / 25.4)); }

// ---------------------------------------------------------------- code pages

struct CodePage {
    bool multiByte = false;
    QChar high[128];
};

// Maps a Windows code page number to a QStringDecoder name. Any number not listed, including 1252
// itself, falls back to windows-1252.
const char *codecName(int cp)
{
    switch (cp) {
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "EUC-KR";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 866: return "IBM866";
    case 437: return "IBM437";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    default: return "windows-1252";
    }
}

// These pages' high bytes may combine with the next byte. decodeHigh therefore buffers them
// instead of looking each one up alone.
bool isMultiByte(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 65001; }

// Maps an \fcharset value to a code page. 0 means the font uses the document's \ansicpg page. -1
// means bytes are taken as the code points of the same value.
int charsetCodePage(int charset)
{
    switch (charset) {
    case 2: return -1; // symbol: bytes as they are
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0; // the document's code page
    }
}

// Built on first use and kept in a static map for the process. Each CodePage sits behind a
// unique_ptr, so the returned reference stays valid as the map grows.
const CodePage &codePage(int cp)
{
    static std::map<int, std::unique_ptr<CodePage>> pages;
    auto it = pages.find(cp);
    if (it != pages.end())
        return *it->second;
    auto p = std::make_unique<CodePage>();
    p->multiByte = isMultiByte(cp);
    // Symbol charset: byte 0x80 + i becomes U+0080 + i with no decoding.
    if (cp == -1) {
        for (int i = 0; i < 128; ++i)
            p->high[i] = QChar(0x80 + i);
    } else if (!p->multiByte) {
        // Decodes all 128 high bytes in one call. A decoder that returns fewer characters leaves
        // the rest as U+FFFD. An invalid codec name falls back to Latin-1.
        QByteArray bytes(128, 0);
        for (int i = 0; i < 128; ++i)
            bytes[i] = char(0x80 + i);
        QStringDecoder dec(codecName(cp));
        const QString s = dec.isValid() ? dec.decode(bytes) : QString::fromLatin1(bytes);
        for (int i = 0; i < 128; ++i)
            p->high[i] = i < s.size() ? s[i] : QChar(0xFFFD);
    }
    return *pages.emplace(cp, std::move(p)).first->second;
}

// ---------------------------------------------------------------- control words

enum Word {
    // The order matters: recordStyleWord selects style-sheet words by the ranges W_plain..W_v,
    // W_ql..W_box and W_brdrw..W_brsp. A word added inside or outside those ranges changes what a
    // style records.
    W_None,
    // destinations
    W_rtf, W_fonttbl, W_colortbl, W_stylesheet, W_info, W_pict, W_shppict, W_nonshppict, W_field, W_fldinst,
    W_fldrslt, W_listtable, W_listoverridetable, W_list, W_listlevel, W_leveltext, W_levelnumbers, W_listname,
    W_listoverride, W_s, W_cs, W_nesttableprops, W_nonesttables, W_object, W_result, W_skipdest, W_listtext, W_pntext,
    // document
    W_ansi, W_ansicpg, W_deff, W_paperw, W_paperh, W_margl, W_margr, W_margt, W_margb, W_landscape,
    W_pgwsxn, W_pghsxn, W_marglsxn, W_margrsxn, W_margtsxn, W_margbsxn, W_lndscpsxn, W_sectd, W_headery, W_footery,
    W_uc, W_u, W_bin,
    // font and colour tables
    W_f, W_fcharset, W_cpg, W_red, W_green, W_blue,
    // characters
    W_plain, W_fs, W_b, W_i, W_ul, W_ulnone, W_ulother, W_strike, W_striked, W_cf, W_cb, W_highlight,
    W_chcbpat, W_caps, W_sub, W_super, W_nosupersub, W_v, W_rtlch, W_ltrch,
    // special characters
    W_par, W_line, W_tab, W_page, W_sect, W_emdash, W_endash, W_lquote, W_rquote, W_ldblquote, W_rdblquote,
    W_bullet, W_emspace, W_enspace, W_qmspace,
    // paragraphs
    W_pard, W_ql, W_qc, W_qr, W_qj, W_qd, W_li, W_ri, W_fi, W_sb, W_sa, W_sl, W_slmult, W_keep, W_keepn,
    W_pagebb, W_tx, W_tqr, W_tqc, W_tqdec, W_cbpat, W_intbl, W_itap, W_ls, W_ilvl, W_brdrb, W_brdrt, W_brdrl,
    W_brdrr, W_box, W_rtlpar, W_ltrpar,
    // lists
    W_levelnfc, W_levelnfcn, W_levelstartat, W_listid,
    // tables
    W_sbknone, W_sbkpage,
    W_trowd, W_cellx, W_cell, W_row, W_nestcell, W_nestrow, W_trgaph, W_trleft, W_trql, W_trqc, W_trqr, W_trrh, W_trhdr,
    W_clpadt, W_clpadft, W_clpadl, W_clpadfl, W_clpadr, W_clpadfr, W_clpadb, W_clpadfb,
    W_trpaddl, W_trpaddfl, W_trpaddt, W_trpaddft, W_trpaddr, W_trpaddfr, W_trpaddb, W_trpaddfb, W_trspdl, W_trspdfl, W_trftsWidth, W_trwWidth, W_trcbpat, W_trbrdrl, W_trbrdrt,
    W_trbrdrr, W_trbrdrb, W_trbrdrh, W_trbrdrv, W_clmgf, W_clmrg, W_clvmgf, W_clvmrg, W_clvertalt,
    W_clvertalc, W_clvertalb, W_clcbpat, W_clftsWidth, W_clwWidth, W_clbrdrl, W_clbrdrt, W_clbrdrr, W_clbrdrb,
    // borders
    W_brdrw, W_brdrcf, W_brdrnone, W_brdrstyle, W_brsp,
    // pictures
    W_pngblip, W_jpegblip, W_wmetafile, W_emfblip, W_otherblip, W_picw, W_pich, W_picwgoal, W_pichgoal,
    W_picscalex, W_picscaley,
    // shapes (a picture as the shape's pib property)
    W_shp, W_shpinst, W_sn, W_sv, W_shpleft, W_shptop, W_shpright, W_shpbottom,
};

// Maps each known control word to its Word. Header, footer, footnote and similar destinations all
// map to W_skipdest, so their content is dropped. All underline variants map to W_ulother, and
// column, even and odd section breaks map to W_sbkpage. A word not listed becomes W_None in
// control(), except unknown brdr* words, which are border styles.
const std::unordered_map<std::string_view, Word> &words()
{
    static const std::unordered_map<std::string_view, Word> m = {
        {"rtf", W_rtf}, {"fonttbl", W_fonttbl}, {"colortbl", W_colortbl}, {"stylesheet", W_stylesheet},
        {"info", W_info}, {"pict", W_pict}, {"shppict", W_shppict}, {"nonshppict", W_nonshppict},
        {"field", W_field}, {"fldinst", W_fldinst}, {"fldrslt", W_fldrslt}, {"listtable", W_listtable},
        {"listoverridetable", W_listoverridetable}, {"list", W_list}, {"listlevel", W_listlevel},
        {"leveltext", W_leveltext}, {"levelnumbers", W_levelnumbers}, {"listname", W_listname},
        {"listoverride", W_listoverride}, {"s", W_s}, {"cs", W_cs}, {"nesttableprops", W_nesttableprops}, {"nonesttables", W_nonesttables},
        {"object", W_object}, {"result", W_result}, {"listtext", W_listtext}, {"pntext", W_pntext},
        {"header", W_skipdest}, {"headerl", W_skipdest}, {"headerr", W_skipdest}, {"headerf", W_skipdest},
        {"footer", W_skipdest}, {"footerl", W_skipdest}, {"footerr", W_skipdest}, {"footerf", W_skipdest},
        {"footnote", W_skipdest}, {"annotation", W_skipdest}, {"shp", W_shp}, {"shpinst", W_shpinst}, {"sn", W_sn}, {"sv", W_sv},
        {"shpleft", W_shpleft}, {"shptop", W_shptop}, {"shpright", W_shpright}, {"shpbottom", W_shpbottom},
        {"shprslt", W_skipdest}, {"revtbl", W_skipdest},
        {"ftnsep", W_skipdest}, {"ftnsepc", W_skipdest}, {"aftnsep", W_skipdest}, {"aftnsepc", W_skipdest},
        {"xe", W_skipdest}, {"tc", W_skipdest}, {"txe", W_skipdest}, {"pn", W_skipdest}, {"do", W_skipdest},
        {"pgdsctbl", W_skipdest}, {"template", W_skipdest}, {"objdata", W_skipdest}, {"datafield", W_skipdest},
        {"ansi", W_ansi}, {"ansicpg", W_ansicpg}, {"deff", W_deff}, {"paperw", W_paperw}, {"paperh", W_paperh},
        {"margl", W_margl}, {"margr", W_margr}, {"margt", W_margt}, {"margb", W_margb}, {"landscape", W_landscape},
        {"pgwsxn", W_pgwsxn}, {"pghsxn", W_pghsxn}, {"marglsxn", W_marglsxn}, {"margrsxn", W_margrsxn},
        {"margtsxn", W_margtsxn}, {"margbsxn", W_margbsxn}, {"lndscpsxn", W_lndscpsxn}, {"sectd", W_sectd}, {"headery", W_headery},
        {"footery", W_footery}, {"uc", W_uc}, {"u", W_u}, {"bin", W_bin},
        {"f", W_f}, {"fcharset", W_fcharset}, {"cpg", W_cpg}, {"red", W_red}, {"green", W_green}, {"blue", W_blue},
        {"plain", W_plain}, {"fs", W_fs}, {"b", W_b}, {"i", W_i}, {"ul", W_ul}, {"ulnone", W_ulnone},
        {"uld", W_ulother}, {"uldb", W_ulother}, {"ulw", W_ulother}, {"uldash", W_ulother}, {"ulth", W_ulother},
        {"ulwave", W_ulother}, {"uldashd", W_ulother}, {"uldashdd", W_ulother}, {"ulhwave", W_ulother},
        {"strike", W_strike}, {"striked", W_striked}, {"cf", W_cf}, {"cb", W_cb}, {"highlight", W_highlight},
        {"chcbpat", W_chcbpat}, {"caps", W_caps}, {"sub", W_sub}, {"super", W_super},
        {"nosupersub", W_nosupersub}, {"v", W_v}, {"rtlch", W_rtlch}, {"ltrch", W_ltrch},
        {"par", W_par}, {"line", W_line}, {"tab", W_tab}, {"page", W_page}, {"sect", W_sect},
        {"emdash", W_emdash}, {"endash", W_endash}, {"lquote", W_lquote}, {"rquote", W_rquote},
        {"ldblquote", W_ldblquote}, {"rdblquote", W_rdblquote}, {"bullet", W_bullet}, {"emspace", W_emspace},
        {"enspace", W_enspace}, {"qmspace", W_qmspace},
        {"pard", W_pard}, {"ql", W_ql}, {"qc", W_qc}, {"qr", W_qr}, {"qj", W_qj}, {"qd", W_qd}, {"li", W_li},
        {"ri", W_ri}, {"fi", W_fi}, {"sb", W_sb}, {"sa", W_sa}, {"sl", W_sl}, {"slmult", W_slmult},
        {"keep", W_keep}, {"keepn", W_keepn}, {"pagebb", W_pagebb}, {"tx", W_tx}, {"tqr", W_tqr}, {"tqc", W_tqc},
        {"tqdec", W_tqdec}, {"cbpat", W_cbpat}, {"intbl", W_intbl}, {"itap", W_itap}, {"ls", W_ls},
        {"ilvl", W_ilvl}, {"brdrb", W_brdrb}, {"brdrt", W_brdrt}, {"brdrl", W_brdrl}, {"brdrr", W_brdrr},
        {"box", W_box}, {"rtlpar", W_rtlpar}, {"ltrpar", W_ltrpar},
        {"levelnfc", W_levelnfc}, {"levelnfcn", W_levelnfcn}, {"levelstartat", W_levelstartat},
        {"listid", W_listid},
        {"sbknone", W_sbknone}, {"sbkpage", W_sbkpage}, {"sbkcol", W_sbkpage}, {"sbkeven", W_sbkpage},
        {"sbkodd", W_sbkpage}, {"clpadt", W_clpadt}, {"clpadft", W_clpadft},
        {"clpadl", W_clpadl}, {"clpadfl", W_clpadfl}, {"clpadr", W_clpadr}, {"clpadfr", W_clpadfr},
        {"clpadb", W_clpadb}, {"clpadfb", W_clpadfb},
        {"trowd", W_trowd}, {"cellx", W_cellx}, {"cell", W_cell}, {"row", W_row}, {"nestcell", W_nestcell},
        {"nestrow", W_nestrow}, {"trgaph", W_trgaph}, {"trleft", W_trleft}, {"trql", W_trql}, {"trqc", W_trqc},
        {"trqr", W_trqr}, {"trrh", W_trrh}, {"trhdr", W_trhdr}, {"trpaddl", W_trpaddl}, {"trpaddfl", W_trpaddfl},
        {"trpaddt", W_trpaddt}, {"trpaddft", W_trpaddft}, {"trpaddr", W_trpaddr}, {"trpaddfr", W_trpaddfr},
        {"trpaddb", W_trpaddb}, {"trpaddfb", W_trpaddfb},
        {"trspdl", W_trspdl}, {"trspdfl", W_trspdfl}, {"trftsWidth", W_trftsWidth}, {"trwWidth", W_trwWidth},
        {"trcbpat", W_trcbpat}, {"trbrdrl", W_trbrdrl}, {"trbrdrt", W_trbrdrt}, {"trbrdrr", W_trbrdrr},
        {"trbrdrb", W_trbrdrb}, {"trbrdrh", W_trbrdrh}, {"trbrdrv", W_trbrdrv}, {"clmgf", W_clmgf},
        {"clmrg", W_clmrg}, {"clvmgf", W_clvmgf}, {"clvmrg", W_clvmrg}, {"clvertalt", W_clvertalt},
        {"clvertalc", W_clvertalc}, {"clvertalb", W_clvertalb}, {"clcbpat", W_clcbpat},
        {"clftsWidth", W_clftsWidth}, {"clwWidth", W_clwWidth}, {"clbrdrl", W_clbrdrl}, {"clbrdrt", W_clbrdrt},
        {"clbrdrr", W_clbrdrr}, {"clbrdrb", W_clbrdrb},
        {"brdrw", W_brdrw}, {"brdrcf", W_brdrcf}, {"brdrnone", W_brdrnone}, {"brdrnil", W_brdrnone},
        {"brsp", W_brsp},
        {"pngblip", W_pngblip}, {"jpegblip", W_jpegblip}, {"wmetafile", W_wmetafile}, {"emfblip", W_emfblip},
        {"macpict", W_otherblip}, {"dibitmap", W_otherblip}, {"wbitmap", W_otherblip}, {"pmmetafile", W_otherblip},
        {"picw", W_picw}, {"pich", W_pich}, {"picwgoal", W_picwgoal}, {"pichgoal", W_pichgoal},
        {"picscalex", W_picscalex}, {"picscaley", W_picscaley},
    };
    return m;
}

// ---------------------------------------------------------------- intermediate document

struct Run {
    // Either text in one look and one link, or a picture when isPicture is set; a picture run has
    // empty text. look indexes Parser::looks.
    QString text;
    int look = 0;
    QString link;
    bool isPicture = false;
    RichPicture picture;
};

// look indexes paraLooks and emptyLook indexes looks. ls and ilvl come from \ls and \ilvl, with
// ilvl clamped to 0..8 in endPara.
struct Para {
    std::vector<Run> runs;
    int look = 0;        // paragraph look
    int emptyLook = 0;   // text look of an empty paragraph's item
    bool pageBreak = false;
    // A rule's paragraph look is made without its border (paraLook(false)), since the Builder
    // draws it as a horizontal ruler instead.
    bool rule = false;   // an empty paragraph with a bottom border: a break item
    int ls = 0, ilvl = 0;
};

struct Table;
// As the parser builds it, a node holds either a paragraph or a table. A Container is the document
// body or the content of one cell.
struct Node {
    std::unique_ptr<Para> para;
    std::unique_ptr<Table> table;
};
using Container = std::vector<Node>;

// A container counts as having text if it holds any table or any paragraph with runs. A cell of
// only empty paragraphs counts as empty.
bool hasText(const Container &c)
{
    for (const Node &n : c)
        if (n.table || (n.para && !n.para->runs.empty()))
            return true;
    return false;
}

// set means the side was named by a style word or \brdrnone, so it overrides \box for that side in
// paraBorder. visible is set only by a border style word.
struct Border {
    bool set = false;
    bool visible = false;
    int width = 0;       // twips
    QColor color;
    int space = 0;       // twips between a paragraph's border and its text
};

// right is the cell's right edge in twips from \cellx. The merge flags come from \clmgf, \clmrg,
// \clvmgf and \clvmrg. widthType 2 and 3 are read in Builder::table as fiftieths of a percent and
// as twips. -1 means no \clftsWidth was given.
struct CellDef {
    int right = 0;
    bool hFirst = false, hNext = false, vFirst = false, vNext = false;
    int vAlign = 0;
    QColor color;
    int widthType = -1, width = 0;
    // Twips: left, top, right, bottom. Word processors write the left padding
    // in \clpadt and the top one in \clpadl.
    int pad[4] = {-1, -1, -1, -1};
    Border borders[4]; // left, top, right, bottom
};

// Words for a cell collect in pending until \cellx copies it into cells and resets it. gaph and
// spacing of -1 mean not given. height is kept as an absolute value.
struct RowDef {
    std::vector<CellDef> cells;
    CellDef pending;
    int left = 0, gaph = -1, align = 0, height = 0;
    bool heading = false; // repeated on every page the table goes on to
    int pad[4] = {-1, -1, -1, -1}; // twips: left, top, right, bottom
    int spacing = -1;
    int widthType = -1, width = 0;
    QColor color;
    Border borders[6]; // left, top, right, bottom, inside h, inside v
    int relativeTo = 0; // twips: widths written relative to this width, scaled to it
};

struct Row {
    std::vector<Container> cells;
    RowDef def;
};

// pageBreak is set when a page or section break was pending as this table's level was opened.
struct Table {
    std::vector<Row> rows;
    bool pageBreak = false;
};

// nfc comes from \levelnfc or \levelnfcn. text is the raw \leveltext, decoded in
// Builder::listFormat.
struct ListLevel {
    int nfc = 0;
    QString text;
};
// id comes from \listid and is matched by list overrides. A list keeps at most nine levels.
struct ListDef {
    int id = 0;
    std::vector<ListLevel> levels;
};

// ---------------------------------------------------------------- parser state

enum Dest { D_Text, D_Skip, D_Stylesheet, D_FontTable, D_ColorTable, D_Pict, D_FldInst, D_ListTable, D_LevelText,
            D_ListOverride, D_NestProps, D_Object, D_Shape, D_ShapeName, D_ShapeValue };

// Which border the following \brdrw, \brdrcf, style and spacing words change. It is set by the
// side words and cleared by \pard, \trowd or \cellx.
enum BorderTarget { BT_None, BT_Cell, BT_Row, BT_Para };

// size2 is in half points, with a default of 24 (12 pt). vAlign is 0 for none, 1 for super and 2
// for sub. look caches charLook's result until a character word calls invalidateChar.
struct CharState {
    int font = -1;
    int size2 = 24;
    bool bold = false, italic = false, underline = false, strike = false, caps = false, hidden = false;
    bool rtl = false;
    int vAlign = 0;
    QColor color, back;
    QString link;
    int look = -1;       // cached look index
};

// Lengths are in twips. look caches paraLook's result with borders until a paragraph word calls
// invalidatePara. itap defaults to 1, so \intbl alone means the outermost table.
struct ParaState {
    int align = 0;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0, slmult = 0;
    bool keep = false, keepn = false, pagebb = false, rtl = false;
    QColor back;
    QList<RichTabStop> tabs;
    int tabAlign = 0;
    bool intbl = false;
    int itap = 1;
    int ls = 0, ilvl = 0;
    Border borders[5]; // left, top, right, bottom, all four (\box)
    int look = -1;
};

// Pushed on every group open and restored on close, so destination, character and paragraph words
// last only to the end of their group. field is an index into m_fields, or -1 outside a field.
struct State {
    Dest dest = D_Text;
    CharState ch;
    ParaState pa;
    int uc = 1;
    int field = -1;
    BorderTarget bt = BT_None;
    int btSide = 0;
};

// Built from a {\pict} group. hexHigh holds the first hex digit of a pair until its second
// arrives. Sizes are stored as written, in twips or pixels, and interpreted in addPicture.
struct Picture {
    enum Kind { Unknown, Png, Jpeg, Meta } kind = Unknown;
    QByteArray data;
    int hexHigh = -1;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
};

// A drawing shape (\shp): its picture, if any, and its extent in twips.
struct Shape {
    QString propName;
    bool hasPicture = false;
    Picture pict;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// m_levels[0] is the document itself, with no table. Level n is the table n deep, whose cur cell
// is being filled while earlier cells of the row wait in cells.
struct Level {
    std::unique_ptr<Table> table;
    std::vector<Container> cells; // finished cells of the current row
    Container cur;                // the cell (or document) being filled
};

class Parser {
public:
    // Level 0 is created here, so m_levels[0] exists for document(), endPara and ensureLevel(0).
    Parser(const QByteArray &bytes) : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size())
    {
        m_levels.emplace_back();
    }

    // Dispatches byte by byte. It stops at the brace that closes the outermost group, ignoring
    // anything after it. Bare CR and LF bytes carry no meaning and are dropped.
    void run()
    {
        while (m_p < m_end) {
            const char ch = *m_p++;
            switch (ch) {
            case '{':
                groupOpen();
                break;
            case '}':
                groupClose();
                if (m_done)
                    return;
                break;
            case '\\':
                control();
                break;
            case '\r':
            case '\n':
                break;
            default:
                textByte(uchar(ch));
            }
        }
    }

    // Must follow run(). It flushes collected text and keeps a final paragraph that never saw \par
    // if it has runs or a page break. Closing to level 0 attaches tables still open to the
    // document.
    void finish()
    {
        flushText();
        if (!m_cur.runs.empty() || m_cur.pageBreak)
            endPara();
        ensureLevel(0);
    }

    Container &document() { return m_levels[0].cur; }
    // Deduplicated character looks. A look's index is the number stored in Run::look and
    // Para::emptyLook.
    std::vector<RichTextStyle> looks;
    std::vector<RichParaStyle> paraLooks;
    RichPageSetup page;
    bool pageSeen = false;
    // Filled from the list override table. Builder::listLevel maps a paragraph's \ls through it to
    // a ListDef id.
    std::map<int, int> overrides;          // ls -> list id

private:
    // ---- groups
    void groupOpen()
    {
        // Flushing first hands text written before the brace to the outer group's destination, not
        // to the state about to be pushed.
        flushText();
        m_ucSkip = 0;
        // Once over the depth limit, nested groups only increase the count, so the matching braces
        // in groupClose undo exactly these.
        if (m_overflow > 0 || int(m_stack.size()) >= kMaxGroupDepth) {
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_st);
        if (m_st.dest == D_Stylesheet)
            m_styleId = 0; // an entry without \sN is style 0
    }

    // An extra closing brace with nothing on the stack ends parsing. Restoring the state may
    // change the font, so the code page is marked for recomputing.
    void groupClose()
    {
        flushText();
        m_ucSkip = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.empty()) {
            m_done = true;
            return;
        }
        const Dest was = m_st.dest;
        const int wasField = m_st.field;
        m_st = m_stack.back();
        m_stack.pop_back();
        m_cpDirty = true;
        // A closed picture, shape or font-table group acts on its content here. The test uses the
        // destination or field of the restored outer state: closing {\pict ...} inside text, for
        // example, adds the picture.
        if (was != m_st.dest || wasField != m_st.field)
            destEnded(was);
        // The stack empties when the group opened by the document's first brace closes.
        if (m_stack.empty())
            m_done = true; // the closing brace of the document
    }

    // d is the destination just left; m_st is already the restored outer state.
    void destEnded(Dest d)
    {
        switch (d) {
        case D_Pict:
            // A picture in running text or nested table properties becomes an inline run. One
            // inside a shape's pib value is stored for destEnded(D_Shape) to place.
            if (m_st.dest == D_Text || m_st.dest == D_NestProps) {
                addPicture();
            } else if (m_st.dest == D_ShapeValue) {
                m_shape.pict = m_pict;
                m_shape.hasPicture = true;
            }
            m_pict = Picture();
            break;
        case D_Shape:
            // A picture shape becomes an inline picture of the shape's size.
            if ((m_st.dest == D_Text || m_st.dest == D_NestProps) && m_shape.hasPicture) {
                m_pict = m_shape.pict;
                // The shape's extent in twips becomes the picture's goal size with no scaling. For
                // example, \shpleft0 \shpright2880 gives goalw 2880, which addPicture turns into
                // 144 pt.
                const int w = m_shape.right - m_shape.left, h = m_shape.bottom - m_shape.top;
                if (w > 0 && h > 0) {
                    m_pict.goalw = w;
                    m_pict.goalh = h;
                    m_pict.scalex = m_pict.scaley = 100;
                }
                addPicture();
                m_pict = Picture();
            }
            m_shape = Shape();
            break;
        case D_FontTable:
            // The last font entry may end without a ';', so its name is stored as the table
            // closes.
            if (!m_fontName.isEmpty())
                endFont();
            break;
        default:
            break;
        }
    }

    void setDest(Dest d)
    {
        // Flushes before switching, so text already collected reaches the old destination.
        flushText();
        m_st.dest = d;
        m_cpDirty = true;
    }

    // ---- text
    void textByte(uchar b)
    {
        // In a picture, each pair of hex digits makes one byte, and any other byte is skipped. For
        // example, "a" then "b" appends 0xAB; "a b" gives the same byte.
        if (m_st.dest == D_Pict) {
            int v = b >= '0' && b <= '9' ? b - '0' : b >= 'a' && b <= 'f' ? b - 'a' + 10 : b >= 'A' && b <= 'F' ? b - 'A' + 10 : -1;
            if (v < 0)
                return;
            if (m_pict.hexHigh < 0) {
                m_pict.hexHigh = v;
            } else {
                m_pict.data.append(char(m_pict.hexHigh << 4 | v));
                m_pict.hexHigh = -1;
            }
            return;
        }
        if (m_st.dest == D_Skip || m_st.dest == D_Object)
            return;
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        if (b < 0x80) {
            flushBytes();
            m_text.append(QChar(b));
        } else {
            decodeHigh(b);
        }
    }

    void decodeHigh(uchar b)
    {
        // The code page is recomputed only after a font, charset, group or destination change set
        // m_cpDirty.
        if (m_cpDirty) {
            m_cp = currentCodePage();
            m_cpDirty = false;
        }
        const CodePage &p = codePage(m_cp);
        // Multi-byte bytes are buffered. A code page change, an ASCII byte, a special character or
        // a flush decodes the buffer first, so bytes of two code pages never mix.
        if (p.multiByte) {
            if (m_bytesCp != m_cp)
                flushBytes();
            m_bytesCp = m_cp;
            m_bytes.append(char(b));
            return;
        }
        flushBytes();
        m_text.append(p.high[b - 0x80]);
    }

    // In the font table, the charset of the entry being read decides the code page. In text, field
    // instructions and nested properties, the current font's charset decides. A font with no
    // charset (cp 0), or any other destination, uses \ansicpg, which defaults to 1252.
    int currentCodePage() const
    {
        if (m_st.dest == D_FontTable) {
            auto it = m_fonts.find(m_fontId);
            if (it != m_fonts.end() && it->second.cp != 0)
                return it->second.cp;
        } else if (m_st.dest == D_Text || m_st.dest == D_FldInst || m_st.dest == D_NestProps) {
            auto it = m_fonts.find(m_st.ch.font);
            if (it != m_fonts.end() && it->second.cp != 0)
                return it->second.cp;
        }
        return m_docCp;
    }

    // The buffer is decoded in one call, so the two bytes of a character written as separate \'hh
    // escapes join.
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        QStringDecoder dec(codecName(m_bytesCp));
        m_text.append(dec.isValid() ? dec.decode(m_bytes) : QString::fromLatin1(m_bytes));
        m_bytes.clear();
    }

    void addChar(QChar c)
    {
        if (m_st.dest == D_Skip || m_st.dest == D_Pict || m_st.dest == D_Object)
            return;
        flushBytes();
        m_text.append(c);
    }

    // Hands the collected text to the destination.
    void flushText()
    {
        flushBytes();
        if (m_text.isEmpty())
            return;
        switch (m_st.dest) {
        case D_Text:
            appendText(m_text);
            break;
        case D_FontTable:
            for (QChar c : std::as_const(m_text)) {
                if (c == QLatin1Char(';'))
                    endFont();
                else
                    m_fontName.append(c);
            }
            break;
        case D_ColorTable:
            for (QChar c : std::as_const(m_text))
                if (c == QLatin1Char(';')) {
                    m_colors.append(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                    m_red = m_green = m_blue = 0;
                    m_colorSet = false;
                }
            break;
        case D_FldInst:
            if (m_st.field >= 0 && m_st.field < int(m_fields.size()))
                m_fields[m_st.field] += m_text;
            break;
        case D_LevelText:
            if (m_curList >= 0 && !m_lists[m_curList].levels.empty())
                m_lists[m_curList].levels.back().text += m_text;
            break;
        case D_ShapeName:
            if (m_shape.propName.size() < 64)
                m_shape.propName += m_text;
            break;
        default:
            break;
        }
        m_text.clear();
    }

    void endFont()
    {
        // The entry may not exist yet if no \f preceded the name; indexing creates it.
        Font &f = m_fonts[m_fontId];
        f.name = m_fontName.trimmed();
        m_fontName.clear();
        m_cpDirty = true;
    }

    // Builds a RichTextStyle from the character state and reuses an equal look found by sameLook.
    // The index is cached in the state until a character word invalidates it. A font number not in
    // the table falls back to \deff, and an unset colour becomes black.
    int charLook()
    {
        CharState &c = m_st.ch;
        if (c.look >= 0)
            return c.look;
        RichTextStyle s;
        auto it = m_fonts.find(c.font);
        if (it == m_fonts.end())
            it = m_fonts.find(m_deff);
        if (it != m_fonts.end() && !it->second.name.isEmpty())
            s.fontName = it->second.name;
        s.size = c.size2 / 2.0;
        s.bold = c.bold;
        s.italic = c.italic;
        s.underline = c.underline;
        s.strike = c.strike;
        s.caps = c.caps;
        s.vAlign = c.vAlign;
        s.color = c.color.isValid() ? c.color : QColor(Qt::black);
        s.backColor = c.back;
        s.jump = !c.link.isEmpty();
        s.rtl = c.rtl;
        for (size_t i = 0; i < looks.size(); ++i)
            if (looks[i].sameLook(s))
                return c.look = int(i);
        looks.push_back(s);
        return c.look = int(looks.size()) - 1;
    }

    // A paragraph's border: the sides drawn, as wide as the widest of them, in the
    // colour and at the distance of the first.
    static RichParaBorder paraBorder(const ParaState &p)
    {
        RichParaBorder b;
        const Border *first = nullptr;
        int width = 0;
        for (int k = 0; k < 4; ++k) {
            const Border &side = p.borders[k].set ? p.borders[k] : p.borders[4];
            b.sides[k] = side.visible;
            if (!side.visible)
                continue;
            width = std::max(width, side.width > 0 ? side.width : 10); // no width: the thinnest line
            if (!first)
                first = &side;
        }
        if (!first)
            return RichParaBorder();
        b.width = twipsToPt(std::min(width, 1000));
        b.color = first->color.isValid() ? first->color : QColor(Qt::black);
        b.padding = twipsToPt(std::min(first->space, 20000));
        return b;
    }

    // An empty paragraph with a bottom border and no other: a rule.
    static bool isRule(const ParaState &p)
    {
        const RichParaBorder b = paraBorder(p);
        return b.sides[3] && !b.sides[0] && !b.sides[1] && !b.sides[2];
    }

    // withBorder false is used for rules. Such a look is searched for or added but not cached in
    // p.look, so the bordered look of the same state is still made for the next paragraph.
    int paraLook(bool withBorder = true)
    {
        ParaState &p = m_st.pa;
        if (withBorder && p.look >= 0)
            return p.look;
        RichParaStyle s;
        s.align = p.align;
        s.leftIndent = twipsToPt(p.li);
        s.rightIndent = twipsToPt(p.ri);
        s.firstIndent = twipsToPt(p.fi);
        s.spaceBefore = twipsToPt(p.sb);
        s.spaceAfter = twipsToPt(p.sa);
        // Only multiple spacing is kept, as a percentage of single: \slmult1 \sl360 gives 360 *
        // 100 / 240 = 150, clamped to 10..1000. An exact or at-least \sl leaves the line spacing
        // unset.
        if (p.slmult == 1 && p.sl > 0)
            s.lineSpacing = qBound(10, int(std::lround(p.sl * 100.0 / 240.0)), 1000);
        s.keepTogether = p.keep;
        s.keepWithNext = p.keepn;
        s.background = p.back;
        s.tabs = p.tabs;
        s.rtl = p.rtl;
        if (withBorder)
            s.border = paraBorder(p);
        size_t i = 0;
        while (i < paraLooks.size() && !paraLooks[i].sameLook(s))
            ++i;
        if (i == paraLooks.size())
            paraLooks.push_back(s);
        if (withBorder)
            p.look = int(i);
        return int(i);
    }

    // Control characters other than tab and line ends, and the marks Qt keeps
    // for objects and frames, are no text: the writer could not give them back.
    static bool isText(QChar c)
    {
        const ushort u = c.unicode();
        if (u < 0x20)
            return u == '\t' || u == '\n' || u == '\r';
        return u != QChar::ObjectReplacementCharacter && u != 0xFDD0 && u != 0xFDD1;
    }

    static bool isLineEnd(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator; }

    void appendText(QString t)
    {
        // Hidden text (\v) is dropped whole and never becomes a run.
        if (m_st.ch.hidden)
            return;
        if (!std::all_of(t.cbegin(), t.cend(), isText))
            t.removeIf([](QChar c) { return !isText(c); });
        // A line end in the text ends its paragraph, as Qt would split it.
        qsizetype from = 0;
        // Each line end closes the paragraph so far. For example, "a\r\nb" gives a run "a",
        // endPara, then a run "b". CR followed by LF counts as one end.
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (!isLineEnd(t[i]))
                continue;
            appendRun(t.mid(from, i - from));
            if (t[i] == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n'))
                ++i;
            endPara();
            from = i + 1;
        }
        appendRun(from ? t.mid(from) : t);
    }

    // Text with the same look and link as the previous text run joins that run. Pictures always
    // stay separate runs.
    void appendRun(const QString &t)
    {
        if (t.isEmpty())
            return;
        const int look = charLook();
        if (!m_cur.runs.empty()) {
            Run &last = m_cur.runs.back();
            if (!last.isPicture && last.look == look && last.link == m_st.ch.link) {
                last.text += t;
                return;
            }
        }
        m_cur.runs.push_back(Run{t, look, m_st.ch.link, false, {}});
    }

    void addPicture()
    {
        RichPicture pic;
        QSize px;
        // PNG and JPEG bytes are kept only when the reader finds a size in their header. Metafiles
        // and other kinds keep no data, so the run shows a placeholder of the computed size.
        if (m_pict.kind == Picture::Png || m_pict.kind == Picture::Jpeg) {
            QBuffer buf(&m_pict.data);
            buf.open(QIODevice::ReadOnly);
            QImageReader r(&buf, m_pict.kind == Picture::Png ? "png" : "jpeg");
            px = r.size();
            if (px.isValid())
                pic.data = m_pict.data; // a picture that does not decode becomes a placeholder
        }
        double w = 0, h = 0;
        // The size comes from the first of: the goal size in twips (divided by 20 to give points),
        // the header's pixels at 0.75 pt each, or \picw/\pich. For example, a 400×300 px PNG with
        // \picscalex50 \picscaley50 gives 300×225 pt scaled to 150×112.5 pt.
        if (m_pict.goalw > 0 && m_pict.goalh > 0) {
            w = m_pict.goalw / 20.0;
            h = m_pict.goalh / 20.0;
        } else if (px.isValid()) {
            w = px.width() * 0.75;
            h = px.height() * 0.75;
        } else if (m_pict.picw > 0 && m_pict.pich > 0) {
            // Metafiles give their size in hundredths of a millimetre.
            const bool meta = m_pict.kind == Picture::Meta;
            // \picw 2540 on a metafile, in hundredths of a millimetre, gives 2540 / 2540 * 72 = 72
            // pt.
            w = meta ? m_pict.picw / 2540.0 * 72 : m_pict.picw * 0.75;
            h = meta ? m_pict.pich / 2540.0 * 72 : m_pict.pich * 0.75;
        }
        // Scale percentages are clamped to 1..10000. A picture whose size stays zero or negative
        // falls back to 12 pt square, and the result is rounded to 1/20 pt.
        w *= qBound(1, m_pict.scalex, 10000) / 100.0;
        h *= qBound(1, m_pict.scaley, 10000) / 100.0;
        if (w <= 0 || h <= 0)
            w = h = 12;
        pic.size = QSizeF(std::round(w * 20) / 20, std::round(h * 20) / 20); // fitted to the page when made
        Run r;
        r.isPicture = true;
        r.picture = pic;
        r.look = charLook();
        m_cur.runs.push_back(std::move(r));
    }

    // ---- paragraphs and tables
    int paraLevel() const
    {
        if (!m_st.pa.intbl)
            return 0;
        return qBound(1, m_st.pa.itap, kMaxTableDepth);
    }

    // ensureLevel first opens or closes tables so the paragraph lands in the current cell of its
    // own depth. m_cur is moved out and reset before any look is computed. A pending \page or
    // section break, or \pagebb, marks this paragraph.
    void endPara(int level = -1)
    {
        if (level < 0)
            level = paraLevel();
        ensureLevel(level);
        auto p = std::make_unique<Para>(std::move(m_cur));
        m_cur = Para();
        p->rule = isRule(m_st.pa) && p->runs.empty();
        p->look = paraLook(!p->rule);
        // The character look at the paragraph's end. The Builder uses it as the block's character
        // format, which an empty paragraph's list marker also takes.
        p->emptyLook = charLook();
        takeSectionBreak();
        p->pageBreak = p->pageBreak || m_pendingBreak || m_st.pa.pagebb;
        m_pendingBreak = false;
        p->ls = m_st.pa.ls;
        p->ilvl = qBound(0, m_st.pa.ilvl, 8);
        m_levels[level].cur.push_back(Node{std::move(p), nullptr});
    }

    // A section that starts a new page: a page break before its first paragraph.
    void takeSectionBreak()
    {
        if (m_sectionBreak)
            m_pendingBreak = true;
        m_sectionBreak = false;
    }

    void ensureLevel(int level)
    {
        // Deeper tables close first, each attached to its parent's current cell. Missing levels
        // are opened as empty tables, and the first opened takes any pending break.
        while (int(m_levels.size()) - 1 > level)
            closeLevel();
        while (int(m_levels.size()) - 1 < level) {
            Level l;
            l.table = std::make_unique<Table>();
            takeSectionBreak();
            l.table->pageBreak = m_pendingBreak;
            m_pendingBreak = false;
            m_levels.push_back(std::move(l));
        }
    }

    // Unfinished content becomes the last cell, and the last row is pushed. The table is attached
    // to the parent level's current cell only if it has rows, so an empty table disappears.
    void closeLevel()
    {
        const int lv = int(m_levels.size()) - 1;
        if (!m_levels[lv].cur.empty())
            m_levels[lv].cells.push_back(std::move(m_levels[lv].cur));
        if (!m_levels[lv].cells.empty())
            pushRow(lv);
        Level l = std::move(m_levels.back());
        m_levels.pop_back();
        if (!l.table->rows.empty())
            m_levels.back().cur.push_back(Node{nullptr, std::move(l.table)});
    }

    void pushRow(int lv)
    {
        Level &l = m_levels[lv];
        Row r;
        r.cells = std::move(l.cells);
        l.cells.clear();
        // The row takes the level's definition as it stands at row end. Later \trowd or \cellx
        // words do not change rows already pushed.
        r.def = m_rowDefs[lv];
        // An empty cell end beyond the row's cells (written after a nested table) is none.
        while (!r.def.cells.empty() && r.cells.size() > r.def.cells.size() && !hasText(r.cells.back()))
            r.cells.pop_back();
        // A relative row is scaled to twips of the space it may take. relativeTo records that
        // width, which the Builder uses to turn widths into percentages.
        if (isRelative(r.def)) {
            r.def.relativeTo = availableWidth(lv);
            scaleRow(r.def, r.def.relativeTo);
        }
        // Rows with no cells, and rows past kMaxRows, are dropped.
        if (!r.cells.empty() && int(l.table->rows.size()) < kMaxRows)
            l.table->rows.push_back(std::move(r));
    }

    // Page geometry in twips as its words give it; -1: not given.
    struct Geometry {
        int paperW = -1, paperH = -1, margL = -1, margR = -1, landscape = 0;
    };
    // Document words set both the defaults and the current section's geometry. Section words set
    // only the section's; \sectd resets the section to the defaults.
    void geometry(bool doc, int Geometry::*field, int n)
    {
        if (doc)
            m_docGeo.*field = n;
        m_secGeo.*field = n;
    }

    int sectionPaperW() const
    {
        // 12240 twips (8.5 in) when no width was given. Landscape takes the larger of width and
        // height.
        const int w = m_secGeo.paperW > 0 ? m_secGeo.paperW : 12240;
        return m_secGeo.landscape ? qMax(w, m_secGeo.paperH) : w;
    }

    // The text width of the section, on the model's default page where not given.
    int sectionTextW() const
    {
        // For example, a 12240-twip paper with 1800-twip margins gives 8640. Values not given come
        // from a default RichPageSetup, converted with mmToTwips.
        const RichPageSetup def;
        int w = m_secGeo.paperW > 0 ? m_secGeo.paperW : mmToTwips(def.paperWidth);
        if (m_secGeo.landscape)
            w = qMax(w, m_secGeo.paperH);
        w -= m_secGeo.margL >= 0 ? m_secGeo.margL : mmToTwips(def.marginLeft);
        w -= m_secGeo.margR >= 0 ? m_secGeo.margR : mmToTwips(def.marginRight);
        return qMax(kMinTextWidth, w);
    }

    // Word processors may write a row's widths relative to the width the row may
    // take, 65532 for the whole: a row whose last edge lies beyond the paper, and
    // within 65535, is such a row, unless it gives its width in twips or percents.
    bool isRelative(const RowDef &d) const
    {
        // For example, a last edge of 65532 on a 12240-twip paper, with no \trftsWidth 2 or 3,
        // marks the row as relative.
        return !d.cells.empty() && d.cells.back().right > sectionPaperW() && d.cells.back().right <= 65535
            && d.widthType != 2 && d.widthType != 3;
    }

    static void scaleRow(RowDef &d, int width)
    {
        // Each edge becomes v * width / 65532, capped at width. For example, with width 9000, an
        // edge of 32766 becomes 4500. Cell and row widths in twips (type 3) are scaled the same
        // way.
        const auto scale = [width](int v) { return qMin(width, int(std::lround(v * double(width) / 65532))); };
        d.left = scale(d.left);
        for (CellDef &c : d.cells) {
            c.right = scale(c.right);
            if (c.widthType == 3)
                c.width = scale(c.width);
        }
        if (d.widthType == 3)
            d.width = scale(d.width);
    }

    // The width a row of table level lv may take: the section's text width, or
    // the inside of the cell it lies in.
    int availableWidth(int lv) const
    {
        if (lv <= 1)
            return sectionTextW();
        // The outer row is scaled first if it is relative itself, recursing up to the outermost
        // table.
        RowDef outer = m_rowDefs[lv - 1];
        if (isRelative(outer))
            scaleRow(outer, availableWidth(lv - 1));
        // The number of cells already finished at the outer level is the index of the cell being
        // filled. If that index has no definition, the section width is used.
        const size_t k = m_levels[size_t(lv - 1)].cells.size(); // the cell being filled
        if (k >= outer.cells.size())
            return sectionTextW();
        const CellDef &cell = outer.cells[k];
        const int left = k ? outer.cells[k - 1].right : outer.left;
        const auto pad = [&](int side) {
            // Padding falls back from cell to row to \trgaph. For example, an outer cell from 1000
            // to 5000 with gaph 108 and no padding gives 4000 - 216 = 3784 twips.
            return cell.pad[side] >= 0 ? cell.pad[side] : outer.pad[side] >= 0 ? outer.pad[side] : qMax(0, outer.gaph);
        };
        return qMax(kMinTextWidth, cell.right - left - pad(0) - pad(2));
    }

    void endCell(int level)
    {
        // The paragraph is closed at the given depth, not at its \itap. The cell's content then
        // moves into the row's cells; past kMaxCols, the content is dropped.
        endPara(level);
        Level &l = m_levels[level];
        if (l.cells.size() < size_t(kMaxCols))
            l.cells.push_back(std::move(l.cur));
        l.cur.clear();
    }

    void endRow(int level)
    {
        // Text not yet closed by \cell becomes the row's last cell.
        if (!m_cur.runs.empty())
            endCell(level);
        if (int(m_levels.size()) - 1 < level)
            return; // a row end with no table open
        // Tables deeper than this level close first, so a nested table left open joins the last
        // cell.
        ensureLevel(level);
        if (!m_levels[level].cur.empty())
            m_levels[level].cells.push_back(std::move(m_levels[level].cur));
        m_levels[level].cur.clear();
        pushRow(level);
    }

    // Rows of tables below the deepest kept one define nothing kept: their words go
    // to the spare definition past it.
    int defLevel() const { return m_st.dest == D_NestProps ? qBound(2, m_st.pa.itap, kMaxTableDepth + 1) : 1; }

    // Cell borders change the pending cell, so they belong to the next \cellx. nullptr leaves
    // border words with no effect.
    Border *borderTarget()
    {
        switch (m_st.bt) {
        case BT_Cell: return &m_rowDefs[defLevel()].pending.borders[m_st.btSide];
        case BT_Row: return &m_rowDefs[defLevel()].borders[m_st.btSide];
        case BT_Para: return &m_st.pa.borders[m_st.btSide];
        default: return nullptr;
        }
    }

    // Index 0 and indexes past the table give an invalid colour, which callers read as automatic.
    // \cf0, for example, ends as black through charLook.
    QColor color(int n) const { return n > 0 && n < m_colors.size() ? m_colors[n] : QColor(); }

    // ---- control words
    void control()
    {
        if (m_p >= m_end)
            return;
        const char c = *m_p;
        if (!std::isalpha(uchar(c))) {
            ++m_p;
            symbol(c);
            return;
        }
        const char *w = m_p;
        while (m_p < m_end && std::isalpha(uchar(*m_p)) && m_p - w < 40)
            ++m_p;
        const std::string_view word(w, size_t(m_p - w));
        bool hasParam = false;
        long long param = 0;
        bool neg = false;
        if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && std::isdigit(uchar(m_p[1]))) {
            neg = true;
            ++m_p;
        }
        int digits = 0;
        while (m_p < m_end && std::isdigit(uchar(*m_p))) {
            if (digits++ < 10)
                param = param * 10 + (*m_p - '0');
            ++m_p;
            hasParam = true;
        }
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        // The parameter is clamped to half of int's range before the int cast used by apply.
        param = std::clamp<long long>(neg ? -param : param, INT_MIN / 2, INT_MAX / 2);
        const bool star = m_star;
        m_star = false;
        const auto it = words().find(word);
        Word wd = it == words().end() ? W_None : it->second;
        if (wd == W_None && word.size() > 4 && word.substr(0, 4) == "brdr" && word != "brdrsp" && word != "brdrbtw"
            && word != "brdrbar")
            wd = W_brdrstyle; // \brdrs, \brdrdb, \brdrth, ...
        // \bin is handled even in skipped or overflowing groups, so its raw bytes are always
        // stepped over and never read as text or words.
        if (wd == W_bin) {
            binary(hasParam ? param : 0);
            return;
        }
        if (m_overflow > 0 || m_st.dest == D_Skip)
            return;
        // Inside an object, only \result matters: it switches the group back to text so the
        // object's shown result is read.
        if (m_st.dest == D_Object) {
            if (wd == W_result)
                setDest(D_Text);
            return;
        }
        if (m_st.dest == D_Stylesheet && wd != W_None) {
            recordStyleWord(wd, int(param), hasParam);
            return;
        }
        // An unknown word right after \* makes its whole group skipped. Other unknown words are
        // ignored.
        if (wd == W_None) {
            if (star)
                setDest(D_Skip);
            return;
        }
        if (wd != W_u && wd != W_uc)
            m_ucSkip = 0;
        flushText();
        apply(wd, int(param), hasParam, star);
    }

    void binary(long long n)
    {
        // The count is clamped to the bytes left. Only a picture keeps the bytes; elsewhere they
        // are stepped over.
        n = std::clamp<long long>(n, 0, m_end - m_p);
        if (m_st.dest == D_Pict)
            m_pict.data.append(m_p, qsizetype(n));
        m_p += n;
    }

    void symbol(char c)
    {
        if (m_overflow > 0)
            return;
        switch (c) {
        // \'hh gives one byte. A non-hex digit ends the escape early, leaving the rest to be read
        // as text. The byte then goes through the same skip and code page steps as a literal byte.
        case '\'': {
            int v = 0;
            for (int k = 0; k < 2; ++k) {
                if (m_p >= m_end)
                    return;
                const char h = *m_p;
                const int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                if (d < 0)
                    return;
                v = v * 16 + d;
                ++m_p;
            }
            if (m_st.dest == D_Skip || m_st.dest == D_Pict || m_st.dest == D_Object)
                return;
            if (m_ucSkip > 0) {
                --m_ucSkip;
                return;
            }
            if (v < 0x80) {
                flushBytes();
                m_text.append(QChar(v));
            } else {
                decodeHigh(uchar(v));
            }
            return;
        }
        // \* marks only the next control word (see control()).
        case '*':
            m_star = true;
            return;
        case '\r':
        case '\n':
            // A backslash before a line end is a paragraph end in running text.
            if (m_st.dest == D_Text) {
                flushText();
                apply(W_par, 0, false, false);
            }
            return;
        default:
            break;
        }
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        switch (c) {
        case '{':
        case '}':
        case '\\':
            addChar(QLatin1Char(c));
            break;
        case '~':
            addChar(QChar(0x00A0));
            break;
        case '-':
            addChar(QChar(0x00AD));
            break;
        case '_':
            addChar(QChar(0x2011));
            break;
        case '\t':
            addChar(QLatin1Char('\t'));
            break;
        default:
            break;
        }
    }

    // The style sheet: the character and paragraph words of each style, replayed
    // where a paragraph names the style (\sN) or a run its character style (\csN).
    static constexpr int kCharStyleBase = 100000;

    void recordStyleWord(Word w, int n, bool has)
    {
        if (w == W_s || w == W_cs) {
            m_styleId = (w == W_cs ? kCharStyleBase : 0) + n;
            return;
        }
        // Only character and paragraph words are kept, up to 200 per style. \intbl and \itap are
        // left out, so a style cannot put a paragraph into a table.
        const bool charWord = w == W_f || (w >= W_plain && w <= W_v);
        const bool paraWord = (w >= W_ql && w <= W_box && w != W_intbl && w != W_itap) || (w >= W_brdrw && w <= W_brsp);
        auto &def = m_styles[m_styleId];
        if ((charWord || paraWord) && def.size() < 200)
            def.push_back({w, n, has});
    }

    // Replays a style's recorded words through apply as if written where \sN or \csN appears.
    // Outside text and nested properties, and for unknown ids, nothing happens.
    void replayStyle(int id)
    {
        if (m_st.dest != D_Text && m_st.dest != D_NestProps)
            return;
        auto it = m_styles.find(id);
        if (it == m_styles.end())
            return;
        for (const StyleWord &sw : it->second)
            apply(sw.word, sw.param, sw.hasParam, false);
    }

    void invalidateChar() { m_st.ch.look = -1; }
    void invalidatePara() { m_st.pa.look = -1; }
    // Only paragraph borders feed a look (paraLook). Row and cell borders go into row definitions
    // instead.
    void invalidateParaBorder()
    {
        if (m_st.bt == BT_Para)
            invalidatePara();
    }

    void apply(Word w, int n, bool has, bool star)
    {
        CharState &ch = m_st.ch;
        ParaState &pa = m_st.pa;
        switch (w) {
        // destinations
        case W_rtf: break;
        case W_fonttbl: setDest(D_FontTable); break;
        case W_colortbl: setDest(D_ColorTable); break;
        case W_stylesheet: setDest(D_Stylesheet); break;
        case W_s:
            replayStyle(n);
            break;
        case W_cs:
            replayStyle(kCharStyleBase + n);
            break;
        // The content of all these groups is dropped.
        case W_info: case W_nonshppict: case W_skipdest: case W_listtext: case W_pntext:
        case W_levelnumbers: case W_listname: case W_nonesttables:
            setDest(D_Skip);
            break;
        case W_pict:
            // A picture is read only where it can be placed or stored. Anywhere else its group is
            // skipped, so its hex is not read as text.
            if (m_st.dest == D_Text || m_st.dest == D_NestProps || m_st.dest == D_ShapeValue) {
                m_pict = Picture();
                setDest(D_Pict);
            } else {
                setDest(D_Skip);
            }
            break;
        case W_shppict: break;
        case W_shp:
            if (m_st.dest == D_Text || m_st.dest == D_NestProps) {
                m_shape = Shape();
                setDest(D_Shape);
            } else {
                setDest(D_Skip);
            }
            break;
        case W_shpinst:
            if (m_st.dest != D_Shape)
                setDest(D_Skip);
            break;
        case W_sn:
            if (m_st.dest == D_Shape) {
                m_shape.propName.clear();
                setDest(D_ShapeName);
            }
            break;
        case W_sv:
            if (m_st.dest == D_Shape)
                setDest(m_shape.propName.trimmed() == QLatin1String("pib") && !m_shape.hasPicture ? D_ShapeValue : D_Skip);
            break;
        case W_shpleft: if (m_st.dest == D_Shape) m_shape.left = n; break;
        case W_shptop: if (m_st.dest == D_Shape) m_shape.top = n; break;
        case W_shpright: if (m_st.dest == D_Shape) m_shape.right = n; break;
        case W_shpbottom: if (m_st.dest == D_Shape) m_shape.bottom = n; break;
        case W_object: setDest(D_Object); break;
        case W_result: break;
        case W_field:
            // Each field gets an entry. Its index lives in the group state, so it ends with the
            // field's group, and \fldinst collects the instruction there.
            m_fields.push_back(QString());
            m_st.field = int(m_fields.size()) - 1;
            break;
        case W_fldinst: setDest(m_st.field >= 0 ? D_FldInst : D_Skip); break;
        case W_fldrslt:
            // The result is text. A HYPERLINK instruction sets the link on the character state, so
            // every run of the result carries it.
            setDest(D_Text);
            if (m_st.field >= 0) {
                const QString link = hyperlink(m_fields[m_st.field]);
                if (!link.isEmpty()) {
                    ch.link = link;
                    invalidateChar();
                }
            }
            break;
        case W_listtable: setDest(D_ListTable); break;
        case W_listoverridetable: setDest(D_ListOverride); break;
        case W_list:
            if (m_st.dest == D_ListTable) {
                m_lists.push_back(ListDef());
                m_curList = int(m_lists.size()) - 1;
            }
            break;
        case W_listlevel:
            if (m_st.dest == D_ListTable && m_curList >= 0 && m_lists[m_curList].levels.size() < 9)
                m_lists[m_curList].levels.push_back(ListLevel());
            break;
        case W_leveltext:
            if (m_st.dest == D_ListTable)
                setDest(D_LevelText);
            break;
        case W_levelnfc: case W_levelnfcn:
            if (m_st.dest == D_ListTable && m_curList >= 0 && !m_lists[m_curList].levels.empty())
                m_lists[m_curList].levels.back().nfc = n;
            break;
        // Start numbers are ignored: lists begin at the Qt default.
        case W_levelstartat: break;
        case W_listid:
            if (m_st.dest == D_ListTable && m_curList >= 0)
                m_lists[m_curList].id = n;
            else if (m_st.dest == D_ListOverride)
                m_overrideList = n;
            break;
        // Resets so an override without \listid maps to list id 0.
        case W_listoverride: m_overrideList = 0; break;
        case W_ls:
            // In the override table, \lsN maps N to the current override's list id; elsewhere it
            // picks the paragraph's list.
            if (m_st.dest == D_ListOverride)
                overrides[n] = m_overrideList;
            else
                pa.ls = n;
            break;
        case W_ilvl: pa.ilvl = n; break;
        case W_nesttableprops: setDest(D_NestProps); break;
        // document
        case W_ansi: break;
        case W_ansicpg: m_docCp = n; m_cpDirty = true; break;
        case W_deff: m_deff = n; break;
        // The page is the first section's: later sections' set-ups are not kept.
        case W_paperw: case W_pgwsxn:
            geometry(w == W_paperw, &Geometry::paperW, n);
            // m_sections is zero only before the first \sect, so only the first section's set-up
            // reaches page.
            if (!m_sections) m_paperW = n, pageSeen = true;
            break;
        case W_paperh: case W_pghsxn:
            geometry(w == W_paperh, &Geometry::paperH, n);
            if (!m_sections) m_paperH = n, pageSeen = true;
            break;
        case W_margl: case W_marglsxn:
            geometry(w == W_margl, &Geometry::margL, n);
            if (!m_sections) page.marginLeft = twipsToMm(n), pageSeen = true;
            break;
        case W_margr: case W_margrsxn:
            geometry(w == W_margr, &Geometry::margR, n);
            if (!m_sections) page.marginRight = twipsToMm(n), pageSeen = true;
            break;
        case W_sectd: m_secGeo = m_docGeo; break;
        case W_margt: case W_margtsxn: if (!m_sections) page.marginTop = twipsToMm(n), pageSeen = true; break;
        case W_margb: case W_margbsxn: if (!m_sections) page.marginBottom = twipsToMm(n), pageSeen = true; break;
        case W_landscape: case W_lndscpsxn:
            geometry(w == W_landscape, &Geometry::landscape, 1);
            if (!m_sections) m_landscape = true, pageSeen = true;
            break;
        case W_headery: page.headerY = twipsToMm(n); break;
        case W_footery: page.footerY = twipsToMm(n); break;
        case W_uc: m_st.uc = qBound(0, n, 10); break;
        case W_u: {
            int v = n < 0 ? n + 65536 : n;
            if (v >= 0 && v <= 0xFFFF)
                addChar(QChar(ushort(v)));
            m_ucSkip = m_st.uc;
            break;
        }
        case W_bin: break;
        // font and colour tables
        case W_f:
            // In the font table, \f starts a new entry; indexing creates it. In text, \f sets the
            // run's font, which may change the code page.
            if (m_st.dest == D_FontTable) {
                m_fontId = n;
                m_fontName.clear();
                m_fonts[n];
            } else {
                ch.font = n;
                m_cpDirty = true;
                invalidateChar();
            }
            break;
        case W_fcharset:
            if (m_st.dest == D_FontTable)
                m_fonts[m_fontId].cp = charsetCodePage(n);
            m_cpDirty = true;
            break;
        case W_cpg:
            if (m_st.dest == D_FontTable && n > 0)
                m_fonts[m_fontId].cp = n;
            break;
        case W_red: m_red = qBound(0, n, 255); m_colorSet = true; break;
        case W_green: m_green = qBound(0, n, 255); m_colorSet = true; break;
        case W_blue: m_blue = qBound(0, n, 255); m_colorSet = true; break;
        // characters
        case W_plain: {
            // Resets character words but keeps the field's link, so \plain inside a hyperlink
            // result does not end the link. The font returns to \deff.
            const QString link = ch.link;
            ch = CharState();
            ch.font = m_deff;
            ch.link = link;
            m_cpDirty = true;
            break;
        }
        // Half points, 2..3276. \fs without a number gives 12 pt.
        case W_fs: ch.size2 = qBound(2, has ? n : 24, 3276); invalidateChar(); break;
        // Toggles: the word alone or with a non-zero number turns the property on; \b0 turns it
        // off.
        case W_b: ch.bold = !has || n != 0; invalidateChar(); break;
        case W_i: ch.italic = !has || n != 0; invalidateChar(); break;
        case W_ul: case W_ulother: ch.underline = !has || n != 0; invalidateChar(); break;
        case W_ulnone: ch.underline = false; invalidateChar(); break;
        case W_strike: case W_striked: ch.strike = !has || n != 0; invalidateChar(); break;
        case W_caps: ch.caps = !has || n != 0; invalidateChar(); break;
        case W_cf: ch.color = color(n); invalidateChar(); break;
        case W_cb: case W_highlight: case W_chcbpat: ch.back = color(n); invalidateChar(); break;
        case W_sub: ch.vAlign = (!has || n != 0) ? 2 : 0; invalidateChar(); break;
        case W_super: ch.vAlign = (!has || n != 0) ? 1 : 0; invalidateChar(); break;
        case W_nosupersub: ch.vAlign = 0; invalidateChar(); break;
        // Hidden is no part of the look. It only makes appendText drop text.
        case W_v: ch.hidden = !has || n != 0; break;
        case W_rtlch: ch.rtl = true; invalidateChar(); break;
        case W_ltrch: ch.rtl = false; invalidateChar(); break;
        // special characters
        case W_par:
            if (m_st.dest == D_Text)
                endPara();
            break;
        case W_line: addChar(QChar::LineSeparator); break;
        case W_tab: addChar(QLatin1Char('\t')); break;
        case W_page:
            // An empty pending paragraph is not ended. The break waits for the next paragraph or
            // table either way.
            if (m_st.dest == D_Text) {
                if (!m_cur.runs.empty())
                    endPara();
                m_pendingBreak = true;
            }
            break;
        case W_sect:
            // A section end closes a paragraph with runs and counts the section. The next
            // paragraph or table starts a page unless \sbknone follows.
            if (m_st.dest == D_Text) {
                if (!m_cur.runs.empty())
                    endPara();
                ++m_sections;
                m_sectionBreak = true; // by page unless the section says otherwise
            }
            break;
        case W_sbknone: m_sectionBreak = false; break;
        // \sbkpage in the first section adds no break, since no section has ended yet.
        case W_sbkpage: m_sectionBreak = m_sections > 0; break;
        case W_emdash: addChar(QChar(0x2014)); break;
        case W_endash: addChar(QChar(0x2013)); break;
        case W_lquote: addChar(QChar(0x2018)); break;
        case W_rquote: addChar(QChar(0x2019)); break;
        case W_ldblquote: addChar(QChar(0x201C)); break;
        case W_rdblquote: addChar(QChar(0x201D)); break;
        case W_bullet: addChar(QChar(0x2022)); break;
        case W_emspace: addChar(QChar(0x2003)); break;
        case W_enspace: addChar(QChar(0x2002)); break;
        case W_qmspace: addChar(QChar(0x2005)); break;
        // paragraphs
        case W_pard: {
            // Resets paragraph words. Only a paragraph border target is dropped; a row or cell
            // target stays.
            pa = ParaState();
            if (m_st.bt == BT_Para)
                m_st.bt = BT_None;
            break;
        }
        case W_ql: pa.align = 0; invalidatePara(); break;
        case W_qc: pa.align = 1; invalidatePara(); break;
        case W_qr: pa.align = 2; invalidatePara(); break;
        case W_qj: case W_qd: pa.align = 3; invalidatePara(); break;
        case W_li: pa.li = n; invalidatePara(); break;
        case W_ri: pa.ri = n; invalidatePara(); break;
        case W_fi: pa.fi = n; invalidatePara(); break;
        case W_sb: pa.sb = n; invalidatePara(); break;
        case W_sa: pa.sa = n; invalidatePara(); break;
        case W_sl: pa.sl = n; invalidatePara(); break;
        case W_slmult: pa.slmult = n; invalidatePara(); break;
        case W_keep: pa.keep = !has || n != 0; invalidatePara(); break;
        case W_keepn: pa.keepn = !has || n != 0; invalidatePara(); break;
        // No look change: a page break before is stored on the paragraph itself, not in its look.
        case W_pagebb: pa.pagebb = !has || n != 0; break;
        case W_rtlpar: pa.rtl = true; invalidatePara(); break;
        case W_ltrpar: pa.rtl = false; invalidatePara(); break;
        // A tab kind applies to the next \tx only, which resets it to left.
        case W_tqr: pa.tabAlign = 2; break;
        case W_tqc: pa.tabAlign = 1; break;
        case W_tqdec: pa.tabAlign = 3; break;
        case W_tx:
            if (pa.tabs.size() < 64)
                pa.tabs.append(RichTabStop{twipsToPt(n), pa.tabAlign});
            pa.tabAlign = 0;
            invalidatePara();
            break;
        case W_cbpat:
            pa.back = color(n);
            invalidatePara();
            break;
        case W_intbl: pa.intbl = true; break;
        // \itap0 means outside any table, however \intbl was set.
        case W_itap: pa.itap = n; if (n == 0) pa.intbl = false; else pa.intbl = true; break;
        case W_brdrl: m_st.bt = BT_Para; m_st.btSide = 0; break;
        case W_brdrt: m_st.bt = BT_Para; m_st.btSide = 1; break;
        case W_brdrr: m_st.bt = BT_Para; m_st.btSide = 2; break;
        case W_brdrb: m_st.bt = BT_Para; m_st.btSide = 3; break;
        case W_box: m_st.bt = BT_Para; m_st.btSide = 4; break;
        // tables
        case W_trowd: {
            // Resets the row definition at its level. A paragraph border target survives so \trowd
            // between paragraph border words does not end them.
            RowDef &d = m_rowDefs[defLevel()];
            d = RowDef();
            if (m_st.bt != BT_Para)
                m_st.bt = BT_None;
            break;
        }
        case W_cellx: {
            RowDef &d = m_rowDefs[defLevel()];
            // Closes the pending cell at this right edge. Border words after \cellx need a new
            // side word.
            d.pending.right = n;
            if (d.cells.size() < size_t(kMaxCols))
                d.cells.push_back(d.pending);
            d.pending = CellDef();
            m_st.bt = BT_None;
            break;
        }
        case W_cell:
            // \cell ends a cell of the outermost table. Nested cells use \nestcell.
            if (m_st.dest == D_Text)
                endCell(1);
            break;
        case W_nestcell:
            if (m_st.dest != D_Text && m_st.dest != D_NestProps)
                break;
            if (pa.itap > kMaxTableDepth)
                endPara(kMaxTableDepth); // a cell below the deepest kept table: a paragraph of it
            else
                endCell(qMax(2, pa.itap));
            break;
        case W_row:
            if (m_st.dest == D_Text)
                endRow(1);
            break;
        case W_nestrow:
            // Rows deeper than the tables kept are not ended; their cells were already turned into
            // paragraphs.
            if (pa.itap <= kMaxTableDepth)
                endRow(qMax(2, pa.itap));
            break;
        case W_trgaph: m_rowDefs[defLevel()].gaph = n; break;
        case W_trleft: m_rowDefs[defLevel()].left = n; break;
        case W_trql: m_rowDefs[defLevel()].align = 0; break;
        case W_trqc: m_rowDefs[defLevel()].align = 1; break;
        case W_trqr: m_rowDefs[defLevel()].align = 2; break;
        // The sign of \trrh only chooses between exact and at-least height, so its absolute value
        // is kept as the height.
        case W_trrh: m_rowDefs[defLevel()].height = std::abs(n); break;
        case W_trhdr: m_rowDefs[defLevel()].heading = true; break;
        case W_trpaddl: m_rowDefs[defLevel()].pad[0] = n; break;
        // Only unit 3 keeps the padding just given; any other unit marks that side as not given.
        case W_trpaddfl: if (n != 3) m_rowDefs[defLevel()].pad[0] = -1; break;
        case W_trpaddt: m_rowDefs[defLevel()].pad[1] = n; break;
        case W_trpaddft: if (n != 3) m_rowDefs[defLevel()].pad[1] = -1; break;
        case W_trpaddr: m_rowDefs[defLevel()].pad[2] = n; break;
        case W_trpaddfr: if (n != 3) m_rowDefs[defLevel()].pad[2] = -1; break;
        case W_trpaddb: m_rowDefs[defLevel()].pad[3] = n; break;
        case W_trpaddfb: if (n != 3) m_rowDefs[defLevel()].pad[3] = -1; break;
        case W_trspdl: m_rowDefs[defLevel()].spacing = n; break;
        case W_trspdfl: if (n != 3) m_rowDefs[defLevel()].spacing = -1; break;
        case W_trftsWidth: m_rowDefs[defLevel()].widthType = n; break;
        case W_trwWidth: m_rowDefs[defLevel()].width = n; break;
        case W_trcbpat: m_rowDefs[defLevel()].color = color(n); break;
        case W_trbrdrl: m_st.bt = BT_Row; m_st.btSide = 0; break;
        case W_trbrdrt: m_st.bt = BT_Row; m_st.btSide = 1; break;
        case W_trbrdrr: m_st.bt = BT_Row; m_st.btSide = 2; break;
        case W_trbrdrb: m_st.bt = BT_Row; m_st.btSide = 3; break;
        case W_trbrdrh: m_st.bt = BT_Row; m_st.btSide = 4; break;
        case W_trbrdrv: m_st.bt = BT_Row; m_st.btSide = 5; break;
        case W_clmgf: m_rowDefs[defLevel()].pending.hFirst = true; break;
        case W_clmrg: m_rowDefs[defLevel()].pending.hNext = true; break;
        case W_clvmgf: m_rowDefs[defLevel()].pending.vFirst = true; break;
        case W_clvmrg: m_rowDefs[defLevel()].pending.vNext = true; break;
        case W_clvertalt: m_rowDefs[defLevel()].pending.vAlign = 0; break;
        case W_clvertalc: m_rowDefs[defLevel()].pending.vAlign = 1; break;
        case W_clvertalb: m_rowDefs[defLevel()].pending.vAlign = 2; break;
        case W_clcbpat: m_rowDefs[defLevel()].pending.color = color(n); break;
        case W_clftsWidth: m_rowDefs[defLevel()].pending.widthType = n; break;
        case W_clwWidth: m_rowDefs[defLevel()].pending.width = n; break;
        // Because of the swap noted on CellDef::pad, \clpadt is stored as the left padding and
        // \clpadl as the top.
        case W_clpadt: m_rowDefs[defLevel()].pending.pad[0] = n; break;
        case W_clpadft: if (n != 3) m_rowDefs[defLevel()].pending.pad[0] = -1; break;
        case W_clpadl: m_rowDefs[defLevel()].pending.pad[1] = n; break;
        case W_clpadfl: if (n != 3) m_rowDefs[defLevel()].pending.pad[1] = -1; break;
        case W_clpadr: m_rowDefs[defLevel()].pending.pad[2] = n; break;
        case W_clpadfr: if (n != 3) m_rowDefs[defLevel()].pending.pad[2] = -1; break;
        case W_clpadb: m_rowDefs[defLevel()].pending.pad[3] = n; break;
        case W_clpadfb: if (n != 3) m_rowDefs[defLevel()].pending.pad[3] = -1; break;
        case W_clbrdrl: m_st.bt = BT_Cell; m_st.btSide = 0; break;
        case W_clbrdrt: m_st.bt = BT_Cell; m_st.btSide = 1; break;
        case W_clbrdrr: m_st.bt = BT_Cell; m_st.btSide = 2; break;
        case W_clbrdrb: m_st.bt = BT_Cell; m_st.btSide = 3; break;
        // borders
        case W_brdrw:
            // Border words change whatever side the last border side word chose. If none is
            // chosen, they change nothing.
            if (Border *b = borderTarget())
                b->width = n;
            invalidateParaBorder();
            break;
        case W_brdrcf:
            if (Border *b = borderTarget())
                b->color = color(n);
            invalidateParaBorder();
            break;
        case W_brdrnone:
            if (Border *b = borderTarget()) {
                b->set = true;
                b->visible = false;
            }
            invalidateParaBorder();
            break;
        case W_brdrstyle:
            if (Border *b = borderTarget()) {
                b->set = true;
                b->visible = true;
            }
            invalidateParaBorder();
            break;
        case W_brsp:
            if (Border *b = borderTarget())
                b->space = std::max(0, n);
            invalidateParaBorder();
            break;
        // pictures
        case W_pngblip: m_pict.kind = Picture::Png; break;
        case W_jpegblip: m_pict.kind = Picture::Jpeg; break;
        case W_wmetafile: case W_emfblip: m_pict.kind = Picture::Meta; break;
        case W_otherblip: m_pict.kind = Picture::Unknown; break;
        case W_picw: m_pict.picw = n; break;
        case W_pich: m_pict.pich = n; break;
        case W_picwgoal: m_pict.goalw = n; break;
        case W_pichgoal: m_pict.goalh = n; break;
        case W_picscalex: m_pict.scalex = n; break;
        case W_picscaley: m_pict.scaley = n; break;
        case W_None:
            break;
        }
        Q_UNUSED(star);
    }

    static QString hyperlink(const QString &inst)
    {
        // Returns the target of a HYPERLINK instruction, with a \l anchor appended after '#', or
        // empty for any other field. For example, HYPERLINK \l "top" gives "#top". The first plain
        // or quoted argument is the target. \o and \t arguments are skipped, and other switches
        // are ignored.
        const QString s = inst.trimmed();
        if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
            return QString();
        QString rest = s.mid(9).trimmed();
        QString target, anchor;
        // Switches: \l "anchor", \o "tip", \t "frame", \m, \n, \h
        int i = 0;
        auto quoted = [&](int &k) {
            QString v;
            if (k < rest.size() && rest[k] == QLatin1Char('"')) {
                ++k;
                while (k < rest.size() && rest[k] != QLatin1Char('"'))
                    v += rest[k++];
                // Steps past the closing quote.
                ++k;
            } else {
                while (k < rest.size() && !rest[k].isSpace())
                    v += rest[k++];
            }
            return v;
        };
        while (i < rest.size()) {
            if (rest[i].isSpace()) {
                ++i;
                continue;
            }
            if (rest[i] == QLatin1Char('\\') && i + 1 < rest.size()) {
                const QChar sw = rest[i + 1];
                i += 2;
                while (i < rest.size() && rest[i].isSpace())
                    ++i;
                if (sw == QLatin1Char('l'))
                    anchor = quoted(i);
                else if (sw == QLatin1Char('o') || sw == QLatin1Char('t'))
                    quoted(i);
                continue;
            }
            const QString v = quoted(i);
            if (target.isEmpty())
                target = v;
        }
        if (!anchor.isEmpty())
            target += QLatin1Char('#') + anchor;
        return target;
    }

    // cp 0 means the font uses the document's code page.
    struct Font {
        QString name;
        int cp = 0;
    };

    const char *m_p;
    const char *m_end;
    bool m_done = false;
    bool m_star = false;
    // Groups opened past kMaxGroupDepth and not yet closed.
    int m_overflow = 0;
    int m_ucSkip = 0;
    State m_st;
    std::vector<State> m_stack;
    QString m_text;
    QByteArray m_bytes;
    int m_bytesCp = 0;
    int m_docCp = 1252;
    // The code page decodeHigh uses, recomputed from the font and destination when m_cpDirty is
    // set.
    int m_cp = 1252;
    bool m_cpDirty = true;
    int m_deff = 0;
    std::map<int, Font> m_fonts;
    int m_fontId = 0;
    QString m_fontName;
    QList<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    std::vector<QString> m_fields;
    Picture m_pict;
    Shape m_shape;
    std::vector<ListDef> m_lists;
    int m_curList = -1;
    struct StyleWord {
        Word word;
        int param;
        bool hasParam;
    };
    std::map<int, std::vector<StyleWord>> m_styles;
    int m_styleId = 0;
    int m_overrideList = 0;
    Para m_cur;
    bool m_pendingBreak = false;
    int m_sections = 0;          // section ends seen
    bool m_sectionBreak = false; // the section just started begins a page
    std::vector<Level> m_levels;
    // Row definitions by level, as defLevel gives it. Index 0 is unused, and the last index
    // receives words for tables deeper than the ones kept.
    RowDef m_rowDefs[kMaxTableDepth + 2];

public:
    int paperW() const { return m_paperW; }
    int paperH() const { return m_paperH; }
    bool landscape() const { return m_landscape; }
    const std::vector<ListDef> &listDefs() const { return m_lists; }

private:
    // Paper size and orientation of the first section only. read() uses them only when both sides
    // are set.
    int m_paperW = 0, m_paperH = 0;
    bool m_landscape = false;
    Geometry m_docGeo, m_secGeo; // the document's defaults, the current section's
};

// ---------------------------------------------------------------- building the document

class Builder {
public:
    // Holds references to both. run() builds the text, and applyTableLooks must follow it, once,
    // for the looks gathered from the tables.
    Builder(RichDocument &doc, Parser &p) : m_doc(doc), m_p(p) {}
    void applyTableLooks() { m_looks.apply(m_doc); }


    void run()
    {
        // The first paragraph takes over the document's existing block, which gets style 0's
        // format first.
        QTextCursor c(m_doc.qt());
        const Container &root = m_p.document();
        if (!root.empty()) {
            c.setBlockFormat(m_doc.blockFormat(0));
            container(c, root, 0);
        }
    }

private:
    // Maps a parser look to the document's text style, asking the document once per look. A look
    // out of range gives style 0.
    int textStyle(int look)
    {
        if (look < 0 || look >= int(m_p.looks.size()))
            return 0;
        if (int(m_textMap.size()) <= look)
            m_textMap.resize(look + 1, -1);
        if (m_textMap[look] < 0)
            m_textMap[look] = m_doc.findTextStyle(m_p.looks[look], true);
        return m_textMap[look];
    }

    // The same mapping as textStyle, for paragraph looks.
    int paraStyle(int look)
    {
        if (look < 0 || look >= int(m_p.paraLooks.size()))
            return 0;
        if (int(m_paraMap.size()) <= look)
            m_paraMap.resize(look + 1, -1);
        if (m_paraMap[look] < 0)
            m_paraMap[look] = m_doc.findParaStyle(m_p.paraLooks[look], true);
        return m_paraMap[look];
    }

    // Caches char formats by style index. An entry without the TextStyle property is not filled
    // yet. The reference returned is into m_formats and changes when the cache grows.
    const QTextCharFormat &format(int look)
    {
        const int st = textStyle(look);
        if (int(m_formats.size()) <= st)
            m_formats.resize(st + 1);
        if (!m_formats[st].hasProperty(RichProp::TextStyle))
            m_formats[st] = m_doc.charFormat(st);
        return m_formats[st];
    }

    // Maps \ls through the overrides to a list id; an unmapped ls gives id 0. Returns the level of
    // the first list with that id that has it, or nullptr.
    const ListLevel *listLevel(const Para &p) const
    {
        auto o = m_p.overrides.find(p.ls);
        const int id = o != m_p.overrides.end() ? o->second : 0;
        for (const ListDef &d : m_p.listDefs())
            if (d.id == id && p.ilvl < int(d.levels.size()))
                return &d.levels[p.ilvl];
        return nullptr;
    }

    QTextListFormat listFormat(const Para &p)
    {
        QTextListFormat f;
        f.setIndent(p.ilvl + 1);
        // Disc style is used when no list level is found, and for any nfc other than 0 to 4.
        f.setStyle(QTextListFormat::ListDisc);
        if (const ListLevel *lp = listLevel(p)) {
            const ListLevel &l = *lp;
            switch (l.nfc) {
            case 0: f.setStyle(QTextListFormat::ListDecimal); break;
            case 1: f.setStyle(QTextListFormat::ListUpperRoman); break;
            case 2: f.setStyle(QTextListFormat::ListLowerRoman); break;
            case 3: f.setStyle(QTextListFormat::ListUpperAlpha); break;
            case 4: f.setStyle(QTextListFormat::ListLowerAlpha); break;
            default: f.setStyle(QTextListFormat::ListDisc); break;
            }
            if (l.nfc != 23 && l.nfc != 255 && !l.text.isEmpty()) {
                // Level text: its length, then the text with the level numbers as codes 0..8.
                const QString t = l.text.mid(1).section(QLatin1Char(';'), 0, 0);
                int first = -1, last = -1;
                for (int k = 0; k < t.size(); ++k)
                    if (t[k].unicode() < 9) {
                        if (first < 0)
                            first = k;
                        last = k;
                    }
                if (first >= 0) {
                    // Control characters other than tab are no part of a number.
                    const auto text = [](QString s) {
                        s.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
                        return s;
                    };
                    f.setNumberPrefix(text(t.left(first)));
                    f.setNumberSuffix(text(t.mid(last + 1)));
                }
            }
        }
        return f;
    }

    // fresh is true at the start and after each table: the cursor then sits in a block the next
    // paragraph takes over. Lists are keyed by (ls, ilvl) within one container, so numbering does
    // not carry across cells. Tables at or past kMaxTableDepth are dropped.
    void container(QTextCursor &c, const Container &nodes, int depth)
    {
        bool fresh = true;
        std::map<std::pair<int, int>, QTextList *> lists;
        for (const Node &n : nodes) {
            if (n.para) {
                para(c, *n.para, fresh, lists);
                fresh = false;
            } else if (n.table && depth < kMaxTableDepth) {
                table(c, *n.table, depth);
                fresh = true;
            }
        }
    }

    void para(QTextCursor &c, const Para &p, bool fresh, std::map<std::pair<int, int>, QTextList *> &lists)
    {
        QTextBlockFormat bf = m_doc.blockFormat(paraStyle(p.look));
        if (p.pageBreak)
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (p.rule)
            bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
        const QTextCharFormat &empty = format(p.emptyLook);
        if (fresh) {
            c.setBlockFormat(bf);
            // At the first position of a table cell the block character format is left as it is.
            if (!c.currentTable() || c.currentTable()->cellAt(c).firstPosition() != c.position())
                c.setBlockCharFormat(empty); // a list marker is drawn in it
        } else {
            c.insertBlock(bf, empty);
        }
        // An empty paragraph gets the empty look as its item format, so a marker or empty line
        // takes its size.
        if (p.runs.empty())
            setBlockItemFormat(c, empty);
        for (const Run &r : p.runs) {
            if (r.isPicture) {
                c.insertImage(m_doc.pictureFormat(r.picture));
            } else if (r.link.isEmpty()) {
                c.insertText(r.text, format(r.look));
            } else {
                // A linked run gets its own format with the link, not the cached one.
                c.insertText(r.text, m_doc.charFormat(textStyle(r.look), r.link));
            }
        }
        const ListLevel *level = p.ls > 0 ? listLevel(p) : nullptr;
        // The first paragraph with a given (ls, ilvl) creates the list, and later ones join it.
        // Rules never join a list.
        if (p.ls > 0 && !p.rule && !(level && level->nfc == 255)) { // 255: a level without a number
            QTextList *&l = lists[{p.ls, p.ilvl}];
            if (!l)
                l = c.createList(listFormat(p));
            else
                l->add(c.block());
        }
    }

    // One column boundary per distinct cell edge of all rows.
    void table(QTextCursor &c, const Table &t, int depth)
    {
        std::vector<int> edges;
        std::vector<std::vector<std::pair<int, int>>> spans(t.rows.size()); // per cell: left, right edge
        for (size_t r = 0; r < t.rows.size(); ++r) {
            const Row &row = t.rows[r];
            int left = row.def.left;
            const int n = int(row.cells.size());
            for (int k = 0; k < n; ++k) {
                int right = k < int(row.def.cells.size()) ? row.def.cells[k].right : left + 1440;
                if (right <= left)
                    right = left + 1;
                spans[r].push_back({left, right});
                edges.push_back(left);
                edges.push_back(right);
                left = right;
            }
        }
        std::sort(edges.begin(), edges.end());
        std::vector<int> grid;
        // Edges within 20 twips of the last grid edge kept merge with it. For example, edges 0,
        // 2000, 2010 and 4000 give the grid 0, 2000, 4000: two columns.
        for (int e : edges)
            if (grid.empty() || e - grid.back() > 20)
                grid.push_back(e);
        auto col = [&](int e) {
            // An edge's column is the first grid edge at or after it less 20, matching the merging
            // above.
            auto it = std::lower_bound(grid.begin(), grid.end(), e - 20);
            return int(it - grid.begin());
        };
        const int cols = qBound(1, int(grid.size()) - 1, kMaxCols);
        const int rows = int(t.rows.size());

        struct Cell {
            int row, col, rowSpan, colSpan;
            const CellDef *def;
            std::vector<const Container *> content;
        };
        std::vector<Cell> cells;
        // owner holds, for each row and grid column, the index of the cell there, or -1 while
        // none.
        std::vector<int> owner(size_t(rows) * cols, -1);
        for (int r = 0; r < rows; ++r) {
            const Row &row = t.rows[r];
            int prev = -1;
            for (size_t k = 0; k < row.cells.size(); ++k) {
                const CellDef *def = k < row.def.cells.size() ? &row.def.cells[k] : nullptr;
                const int c0 = qMin(col(spans[r][k].first), cols - 1);
                const int c1 = qBound(c0 + 1, col(spans[r][k].second), cols);
                int o = -1;
                // A horizontally merged cell continues the cell on its left and widens it when
                // that cell starts in this row.
                if (def && def->hNext && prev >= 0) {
                    o = prev; // the cell on the left, or the one above it reaches down to
                    if (cells[o].row == r)
                        cells[o].colSpan = qMax(cells[o].colSpan, c1 - cells[o].col);
                } else if (def && def->vNext && r > 0 && owner[size_t(r - 1) * cols + c0] >= 0) {
                    o = owner[size_t(r - 1) * cols + c0];
                    if (cells[o].col == c0)
                        cells[o].rowSpan = r - cells[o].row + 1;
                    else
                        o = -1;
                }
                if (o < 0) {
                    cells.push_back(Cell{r, c0, 1, c1 - c0, def, {}});
                    o = int(cells.size()) - 1;
                }
                cells[o].content.push_back(&row.cells[k]);
                // Only free positions are claimed, so a position keeps its first owner.
                for (int cc = c0; cc < c1; ++cc)
                    if (owner[size_t(r) * cols + cc] < 0)
                        owner[size_t(r) * cols + cc] = o;
                prev = o;
            }
        }
        // Spans must not overlap: clip a span at the first position another cell owns.
        for (size_t i = 0; i < cells.size(); ++i) {
            Cell &cl = cells[i];
            for (int r = cl.row; r < cl.row + cl.rowSpan; ++r)
                for (int cc = cl.col; cc < cl.col + cl.colSpan; ++cc) {
                    const int o = owner[size_t(r) * cols + cc];
                    if (o >= 0 && o != int(i)) {
                        if (r > cl.row)
                            cl.rowSpan = r - cl.row;
                        else
                            cl.colSpan = cc - cl.col;
                    }
                }
            for (int r = cl.row; r < cl.row + cl.rowSpan; ++r)
                for (int cc = cl.col; cc < cl.col + cl.colSpan; ++cc)
                    owner[size_t(r) * cols + cc] = int(i);
        }
        // A cell left without a column of its own (its edges within another's):
        // its text goes after the text of the cell that holds its place.
        for (size_t i = 0; i < cells.size(); ++i) {
            Cell &cl = cells[i];
            if (cl.colSpan > 0)
                continue;
            const int o = owner[size_t(cl.row) * cols + cl.col];
            if (o >= 0 && o != int(i))
                cells[size_t(o)].content.insert(cells[size_t(o)].content.end(), cl.content.begin(), cl.content.end());
            cl.content.clear();
        }

        // Table-wide properties come from the first row. The border is the first row side that is
        // set or has a width, or else the first visible cell border of that row.
        const RowDef &d0 = t.rows[0].def;
        RichTableProps tp;
        const Border *tb = nullptr;
        for (int k = 0; k < 4 && !tb; ++k)
            if (d0.borders[k].set || d0.borders[k].width > 0)
                tb = &d0.borders[k];
        if (!tb)
            for (const CellDef &cd : d0.cells)
                for (int k = 0; k < 4 && !tb; ++k)
                    if (cd.borders[k].visible)
                        tb = &cd.borders[k];
        if (tb) {
            tp.borderWidth = tb->visible ? twipsToPt(tb->width) : 0;
            if (tb->color.isValid())
                tp.borderColor = tb->color;
        }
        // The table's padding: the first cell's own left padding, if it has one;
        // a cell's sides that differ from it are the cell's own.
        if (!d0.cells.empty() && d0.cells.front().pad[0] >= 0)
            tp.cellPadding = twipsToPt(d0.cells.front().pad[0]);
        else if (d0.pad[0] >= 0)
            tp.cellPadding = twipsToPt(d0.pad[0]);
        else if (d0.gaph >= 0)
            tp.cellPadding = twipsToPt(d0.gaph);
        // Lengths are kept in points, and negative widths mean percentages: \trftsWidth2 with
        // \trwWidth5000 gives -100.
        if (d0.spacing >= 0)
            tp.cellSpacing = twipsToPt(d0.spacing);
        if (d0.widthType == 2)
            tp.width = -d0.width / 50.0;
        else if (d0.widthType == 3 && d0.width > 0 && !(d0.cells.size() && std::abs(d0.cells.back().right - d0.left - d0.width) <= 20))
            tp.width = twipsToPt(d0.width); // a width that is just the cells' total is automatic
        // Relative widths stay relative: percents of the text (or cell) width.
        const int relativeTotal = d0.relativeTo > 0 && !d0.cells.empty() ? d0.cells.back().right - d0.left : 0;
        // Percentage rounded to hundredths.
        const auto percent = [](double part, double whole) { return std::round(part / whole * 10000) / 100; };
        if (relativeTotal > 0)
            tp.width = -qMin(100.0, percent(relativeTotal, d0.relativeTo));
        tp.align = d0.align;
        tp.color = d0.color;
        // Made before the cells' looks are given: the cells' text sets their formats,
        // which the looks join.
        const int look = m_looks.addTable(tp, t.pageBreak, rows, cols);
        QTextTable *qt = m_looks.insert(look, c);
        int heading = 0; // the rows marked as heading at the table's top
        while (heading < rows && t.rows[size_t(heading)].def.heading)
            ++heading;
        RichTable(&m_doc, qt).setHeadingRows(heading);
        for (const Cell &cl : cells)
            if (cl.rowSpan > 1 || cl.colSpan > 1)
                m_looks.merge(look, cl.row, cl.col, cl.rowSpan, cl.colSpan);
        // Grid positions no cell of the row reaches: empty, without borders.
        for (int r = 0; r < rows; ++r)
            for (int cc = 0; cc < cols; ++cc)
                if (owner[size_t(r) * cols + cc] < 0) {
                    RichCellProps cp;
                    std::fill(cp.visibleBorders, cp.visibleBorders + 4, false);
                    m_looks.cell(look, r, cc, cp);
                    QTextCursor k = qt->cellAt(r, cc).firstCursorPosition();
                    k.setBlockFormat(m_doc.blockFormat(0));
                    setBlockItemFormat(k, m_doc.charFormat(0));
                }
        // Cells left with no column of their own have already handed their text on, so they are
        // skipped.
        for (const Cell &cl : cells) {
            if (cl.colSpan <= 0)
                continue;
            RichCellProps cp;
            if (const CellDef *def = cl.def) {
                cp.color = def->color;
                cp.vAlign = def->vAlign;
                // The width comes from the grid columns the cell spans, so merged cells get their
                // whole span.
                const int left = cl.col < int(grid.size()) ? grid[cl.col] : 0;
                const int right = cl.col + cl.colSpan < int(grid.size()) ? grid[cl.col + cl.colSpan] : left;
                if (relativeTotal > 0)
                    cp.bestWidth = -percent(qMax(0, right - left), relativeTotal);
                else if (def->widthType == 3)
                    cp.bestWidth = twipsToPt(def->width);
                else if (def->widthType == 2)
                    cp.bestWidth = -def->width / 50.0;
                else if (def->widthType < 0)
                    cp.bestWidth = twipsToPt(qMax(0, right - left));
                const Border *first = nullptr;
                for (int k = 0; k < 4; ++k) {
                    cp.visibleBorders[k] = def->borders[k].visible;
                    if (def->borders[k].visible && !first)
                        first = &def->borders[k];
                }
                // The cell's first visible border is kept only where it differs from the table's
                // width or colour.
                if (first) {
                    const double w = twipsToPt(first->width);
                    if (w != tp.borderWidth)
                        cp.borderWidth = w;
                    if (first->color.isValid() && first->color.rgba() != tp.borderColor.rgba())
                        cp.borderColor = first->color;
                }
                // A side the cell does not name takes its row's padding.
                const int *rowPad = t.rows[cl.row].def.pad;
                for (int k = 0; k < 4; ++k) {
                    const int pad = def->pad[k] >= 0 ? def->pad[k] : rowPad[k];
                    if (pad >= 0 && twipsToPt(pad) != tp.cellPadding)
                        cp.padding[k] = twipsToPt(std::min(pad, 20000));
                }
            } else {
                std::fill(cp.visibleBorders, cp.visibleBorders + 4, false);
            }
            // The row height from \trrh is given to each cell of that row.
            const int h = t.rows[cl.row].def.height;
            if (h > 0)
                cp.bestHeight = twipsToPt(h);
            m_looks.cell(look, cl.row, cl.col, cp);
            QTextCursor k = qt->cellAt(cl.row, cl.col).firstCursorPosition();
            Container merged;
            const Container *content = cl.content.front();
            bool any = false;
            for (size_t m = 1; m < cl.content.size(); ++m)
                any = any || hasText(*cl.content[m]);
            if (any) {
                // Text in cells merged into this one: kept, after the owner's own.
                for (const Container *src : cl.content)
                    if (src == cl.content.front() || hasText(*src))
                        for (const Node &nd : *src)
                            merged.push_back(copyNode(nd));
                content = &merged;
            }
            // An empty cell gets the default block and item formats. A cell with content is filled
            // like a document body, one depth deeper.
            if (content->empty()) {
                k.setBlockFormat(m_doc.blockFormat(0));
                setBlockItemFormat(k, m_doc.charFormat(0));
            } else {
                container(k, *content, depth + 1);
            }
        }
        // The cursor moves to just after the table, where the next node continues.
        c.setPosition(qt->lastPosition() + 1);
    }

    // Node owns its parts through unique_ptr, so merging cell content needs this deep copy.
    static Node copyNode(const Node &n)
    {
        Node r;
        if (n.para)
            r.para = std::make_unique<Para>(*n.para);
        if (n.table) {
            r.table = std::make_unique<Table>();
            r.table->pageBreak = n.table->pageBreak;
            for (const Row &row : n.table->rows) {
                Row copy;
                copy.def = row.def;
                for (const Container &cell : row.cells) {
                    copy.cells.emplace_back();
                    for (const Node &m : cell)
                        copy.cells.back().push_back(copyNode(m));
                }
                r.table->rows.push_back(std::move(copy));
            }
        }
        return r;
    }


    RichDocument &m_doc;
    Parser &m_p;
    TableLooks m_looks;
    std::vector<int> m_textMap, m_paraMap;
    std::vector<QTextCharFormat> m_formats;
};

} // namespace

namespace RtfReader {

// Up to 64 leading whitespace bytes may come before "{\rtf".
bool isRtf(const QByteArray &bytes)
{
    int i = 0;
    while (i < bytes.size() && i < 64 && std::isspace(uchar(bytes[i])))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

// Returns false and sets error only when the bytes do not start as RTF. Malformed content past
// that is read as far as it goes.
bool read(const QByteArray &bytes, RichDocument &doc, QString *error)
{
    if (!isRtf(bytes)) {
        if (error)
            *error = QStringLiteral("Не документ RTF");
        return false;
    }
    Parser p(bytes);
    p.run();
    p.finish();

    // Built in a separate document with undo off, using the caller's styles, so the caller's
    // document changes only at takeContents.
    RichDocument tmp;
    tmp.qt()->setUndoRedoEnabled(false);
    tmp.setStyles(doc.textStyles(), doc.paraStyles());
    RichPageSetup page = p.page;
    // Both paper sides must be given. The paper is stored in portrait order and marked landscape
    // when wider or flagged. For example, 15840 × 12240 twips gives 279.4 × 215.9 mm, stored as
    // 215.9 × 279.4 landscape.
    if (p.paperW() > 0 && p.paperH() > 0) {
        double w = twipsToMm(p.paperW()), h = twipsToMm(p.paperH());
        page.landscape = p.landscape() || w > h;
        if (w > h)
            std::swap(w, h);
        page.paperWidth = w;
        page.paperHeight = h;
    } else {
        page.landscape = p.landscape();
    }
    tmp.setPageSetup(page);
    // One edit block: Qt rescans its frames once, not after every table.
    QTextCursor block(tmp.qt());
    block.beginEditBlock();
    Builder b(tmp, p);
    b.run();
    block.endEditBlock();
    // Table looks are applied after the edit block, once all cells have their text and formats.
    b.applyTableLooks();
    RichLimits::flattenTables(tmp.qt()); // pictures are fitted as they are made
    tmp.keepEmptyParagraphsVisible();
    doc.takeContents(tmp);
    return true;
}

}
