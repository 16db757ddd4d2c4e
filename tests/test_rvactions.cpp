// The document window's editing aids: the shared rich-text actions, their menus,
// states and shortcuts, the font boxes, typographic keys, links and table split.
#include "richtext_util.h"
#include "testutil.h"
#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"
#include "RichText/RichLimits.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "udmRvActions.h"
#include "ufRvDialogs.h"
#include "ufTableSizePicker.h"
#include "ufUMK.h"
#include "uRvEditingAids.h"
#include "uZvGlobals.h"
#include "uZvKestrin.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio> // before jpeglib.h
#include <cstdlib>
#include <functional>
#include <jpeglib.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;

namespace {

// The characters the typographic keys are expected to produce: the opening and closing guillemets,
// the no-break space and the en dash. Tables below name them through these constants, and a value
// of 0 in those tables means the key gives no character.
constexpr char16_t kOpen = 0x00AB, kClose = 0x00BB, kNbsp = 0x00A0, kEnDash = 0x2013;

// Builds one document window per test, with its app folder, and remembers that window's rveTitul
// and the shared dmRvActions. Members are built in declaration order, so folder exists before the
// TfUMK is constructed, and e and a are read only after w is complete. Reordering the fields would
// break this.
struct Window {
    AppFolder folder{true};
    TfUMK w;
    PageEditor *e;
    TdmRvActions *a;
    // dmRvActions is one shared object, not owned by the window. Tests that replace its dialog
    // stubs copy a->dialogs first and assign the copy back at the end, so later tests see the
    // original dialogs.
    Window() : e(w.rveTitul), a(dmRvActions) { e->setFocus(); }
    // Builds a KeyPress event and delivers it with sendEvent straight to the editor, so the
    // editor's own key handling sees it at once. No key release follows it.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        // The key code and the text travel separately. Handlers that test the key code react to it
        // even when the text is empty, and handlers that test the text react to it even when the
        // key code is 0.
        QKeyEvent ev(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(e, &ev);
    }
    void type(const QString &s)
    {
        // Sends one key press per character. A blank goes as Key_Space and anything else as key
        // code 0 with the character as the event text. For example, type("a b") sends (0, "a"),
        // (Key_Space, " "), (0, "b"), so code that looks at Key_Space still sees the blanks.
        for (QChar c : s)
            press(c == QLatin1Char(' ') ? Qt::Key_Space : 0, Qt::NoModifier, QString(c));
    }
    QString text() { return e->toPlainText(); }
    // With no anchor the caret is simply placed at pos. With an anchor, text is selected from the
    // anchor to pos, and the caret ends at pos. So caret(10, 2) makes a forward selection and
    // caret(8, 14) a backward one whose caret sits at 8.
    void caret(int pos, int anchor = -1)
    {
        QTextCursor c = e->textCursor();
        c.setPosition(anchor < 0 ? pos : anchor);
        c.setPosition(pos, QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }
    // QTextCursor::charFormat gives the format of the character before the cursor. Placing the
    // cursor at pos + 1 therefore reads the character at pos, and formatAt(0) reads the first
    // character.
    QTextCharFormat formatAt(int pos)
    {
        QTextCursor c(e->document());
        c.setPosition(pos + 1);
        return c.charFormat();
    }
};

// A paragraph "Обычный " in Times 10 and "жирный" in Arial 14 bold, then a 3 x 2 table.
void twoRunsAndTable(Window &f)
{
    // Text style 0 is the document's starting style. addTextStyle returns the index of the added
    // Arial style, and the runs refer to that index. Positions used later follow from the run
    // lengths: "Обычный " is 8 characters (0..7) and "жирный" is 6 (8..13). So caret 3 is in the
    // plain run, caret 11 in the bold one, and 2..10 spans both.
    RichDocument &d = f.e->doc();
    RichTextStyle arial;
    arial.fontName = QStringLiteral("Arial");
    arial.size = 14;
    arial.bold = true;
    const int ta = d.addTextStyle(arial);
    RichData r = d.root();
    r.addText(QStringLiteral("Обычный "), 0, 0);
    // The false given with this run keeps it in the paragraph of the previous run, which gives one
    // paragraph with two runs rather than two paragraphs.
    r.addText(QStringLiteral("жирный"), ta, 0, false);
    // Only column 0 gets text ("r0", "r1", "r2"), and column 1 stays empty.
    // SplitTableAtTheCaretRow relies on "r1" to tell which row heads the second part.
    RichTable t = r.addTable(3, 2);
    for (int row = 0; row < 3; ++row)
        t.cell(row, 0).setText(0, QStringLiteral("r%1").arg(row));
    // The paragraph "после" after the table gives tests a plain paragraph below it.
    // FontBoxesFollowTheCaretAndApplyToTheSelection finds it by its text.
    r.addText(QStringLiteral("после"), 0, 0);
}

// Looks only at direct child frames of the root frame, so a table nested in a cell is never
// returned. Returns nullptr when the document has no top-level table.
QTextTable *firstTable(PageEditor *e)
{
    for (QTextFrame *f : e->document()->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    return nullptr;
}

// Collects every top-level table in document order. After a split, index 0 is the upper part and
// index 1 the lower one.
QList<QTextTable *> tables(PageEditor *e)
{
    QList<QTextTable *> out;
    for (QTextFrame *f : e->document()->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            out << t;
    return out;
}

// Turns a menu into comparable strings. A separator becomes "-", a submenu entry becomes its
// submenu's title, and any other action becomes its text with the & accelerator marks kept. The
// expected lists in MenusHoldTheActionsInOrderWithRussianCaptions include those marks for this
// reason.
QStringList captions(const QMenu *m)
{
    QStringList out;
    for (const QAction *a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->title() : a->text());
    return out;
}

} // namespace

TEST(EditingAids, TypographicKeysByCaretContext)
{
    struct Case {
        const char *text; // the paragraph, "|" marks the caret
        int key;
        Qt::KeyboardModifiers mods;
        char16_t expected; // 0: the key gives no character
    };
    // Read together, the rows show the rule. Ctrl+2 gives an opening guillemet at a paragraph
    // start or after a blank or no-break space, and a closing one after a letter, an opening
    // guillemet or a hyphen. Only Ctrl with the keypad minus gives the en dash, and only
    // Ctrl+Shift+Space gives the no-break space. Adding Shift to Ctrl+2, or dropping Ctrl, gives
    // nothing.
    const Case cases[] = {
        {"|", Qt::Key_2, Qt::ControlModifier, kOpen},
        {"|слово", Qt::Key_2, Qt::ControlModifier, kOpen},
        {"слово|", Qt::Key_2, Qt::ControlModifier, kClose},
        {"слово |", Qt::Key_2, Qt::ControlModifier, kOpen},
        {"слово\u00A0|", Qt::Key_2, Qt::ControlModifier, kOpen},
        {"«слово|", Qt::Key_2, Qt::ControlModifier, kClose},
        {"a-|", Qt::Key_2, Qt::ControlModifier, kClose},
        {"|", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, kEnDash},
        {"|", Qt::Key_Minus, Qt::ControlModifier, 0},
        {"|", Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier, kNbsp},
        {"|", Qt::Key_Space, Qt::ControlModifier, 0},
        {"|", Qt::Key_2, Qt::NoModifier, 0},
        {"|", Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, 0},
    };
    // Each case uses a fresh RichDocument without an editor and calls TypographicChar directly.
    // The result then depends only on the text and the caret stored with setCursor.
    for (const Case &c : cases) {
        RichDocument d;
        d.resetToDefaultStyles();
        QString s = QString::fromUtf8(c.text);
        // Every case contains one "|". Its index, counted in UTF-16 units, becomes the caret
        // position once the marker is removed. For example, "слово|" gives at = 5 in the text
        // "слово", and "|слово" gives at = 0.
        const int at = int(s.indexOf(QLatin1Char('|')));
        s.remove(at, 1);
        d.root().addText(s, 0, 0);
        QTextCursor k(d.qt());
        k.setPosition(at);
        // TypographicChar reads its context from the cursor stored in the document, so the cursor
        // must be set before the call.
        d.setCursor(k);
        const QChar got = RvEditingAids::TypographicChar(d, c.key, c.mods);
        EXPECT_EQ(got.unicode(), c.expected) << c.text;
    }
}

TEST(EditingAids, QuotesTypedTwiceAndInsideACell)
{
    Window f;
    // The first Ctrl+2 lands in an empty paragraph and opens a quote. The second follows that
    // guillemet and so closes it, the same as the "«слово|" case above.
    f.press(Qt::Key_2, Qt::ControlModifier);
    f.press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(f.text(), QString(QChar(kOpen)) + QChar(kClose));
    // The typed characters undo as typing does.
    f.e->undo();
    EXPECT_TRUE(f.text().isEmpty());

    // In a cell, the cell's own text decides.
    Window &g = f;
    g.e->doc().clear();
    RichData r = g.e->doc().root();
    r.addText(QStringLiteral("текст"), 0, 0);
    RichTable t = r.addTable(1, 2);
    r.addText(QString(), 0, 0);
    // The paragraph before the table ends in a letter, which would give a closing quote. The caret
    // at the start of the empty cell must still open one, so the context is taken from the cell's
    // own text and not from the text before the table.
    g.e->setTextCursor(t.qtTable()->cellAt(0, 1).firstCursorPosition());
    g.press(Qt::Key_2, Qt::ControlModifier);
    g.type(QStringLiteral("да"));
    g.press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(t.cell(0, 1).text(0), QStringLiteral("«да»"));
}

TEST(EditingAids, AddressesBecomeLinksAsTheyAreTyped)
{
    struct Case {
        const char *typed;
        int key;            // the key that ends the address
        const char *keyText;
        const char *target; // "" for no link
        int linkLength;
    };
    const Case cases[] = {
        {"см. www.mail.ru", Qt::Key_Space, " ", "http://www.mail.ru", 11},
        {"http://example.org/a?b=1", 0, ",", "http://example.org/a?b=1", 24},
        {"почта user@mail.ru", 0, ";", "mailto:user@mail.ru", 12},
        {"ftp://files.org", Qt::Key_Tab, "\t", "ftp://files.org", 15},
        {"сайт www.school.ru.", Qt::Key_Return, "\r", "http://www.school.ru", 13},
        {"просто слово", Qt::Key_Space, " ", "", 0},
        {"http://", Qt::Key_Space, " ", "", 0},
        {"www.", Qt::Key_Space, " ", "", 0},
    };
    for (const Case &c : cases) {
        Window f;
        const QString typed = QString::fromUtf8(c.typed);
        // The address is typed character by character, so it becomes a link only when the ending
        // key arrives. Key code 0 with "," or ";" as text tests punctuation that ends an address.
        f.type(typed);
        f.press(c.key, Qt::NoModifier, QString::fromUtf8(c.keyText));
        f.type(QStringLiteral("далее"));
        const QString target = QString::fromUtf8(c.target);
        int linked = 0;
        // Adds up the lengths of all anchor fragments over every paragraph, so a link split into
        // several fragments still counts in full. Each of those fragments must carry the expected
        // target.
        for (QTextBlock b = f.e->document()->begin(); b.isValid(); b = b.next())
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor()) {
                    linked += it.fragment().length();
                    EXPECT_EQ(RichDocument::tagOf(it.fragment().charFormat()), target) << c.typed;
                }
        EXPECT_EQ(linked, c.linkLength) << c.typed;
        // What follows the address is plain text.
        EXPECT_FALSE(f.formatAt(int(f.text().size()) - 1).isAnchor()) << c.typed;
    }
}

TEST(EditingAids, LinkTargetsSurviveNativeAndRtf)
{
    Window f;
    f.type(QStringLiteral("www.mail.ru "));
    RichDocument back;
    // Both round trips read the target back as the tag of root item 0, so the typed link must
    // survive the editor's native stream and the RTF writer and reader alike.
    ASSERT_TRUE(NativeStream::read(f.e->saveNative(), back));
    EXPECT_EQ(back.root().tag(0), QStringLiteral("http://www.mail.ru"));
    RichDocument rtf;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(f.e->doc()), rtf));
    EXPECT_EQ(rtf.root().tag(0), QStringLiteral("http://www.mail.ru"));
}

// The links of a document: (text, target) per run group of one target in a paragraph.
QList<QPair<QString, QString>> linksOf(QTextDocument *d)
{
    // Gathers (text, target) pairs. Consecutive anchor fragments in one paragraph with the same
    // target join into one pair, even if their other formatting differs. target is reset at each
    // paragraph, so a link split by Enter gives two pairs. A fragment with no link between two
    // links to the same target also starts a new pair.
    QList<QPair<QString, QString>> out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        QString target;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString t = f.isAnchor() ? RichDocument::tagOf(f) : QString();
            // target holds the previous fragment's link target, or an empty string when that
            // fragment is not a link. That is why only directly adjacent fragments with the same
            // target are joined.
            if (!t.isEmpty() && t == target)
                out.back().first += it.fragment().text();
            else if (!t.isEmpty())
                out.append({it.fragment().text(), t});
            target = t;
        }
    }
    return out;
}

TEST(EditingAids, LinksEndWhereTheyWerePut)
{
    using Links = QList<QPair<QString, QString>>;
    const QString site = QStringLiteral("Сайт школы"), t = QStringLiteral("http://school.ru");
    struct Case {
        const char *name;
        std::function<void(Window &)> act;
        QString text; // paragraphs joined by "\n"
        Links links;
    };
    // The cases cover text typed right after the link, after Enter or a blank (it stays outside
    // the link), and text typed at its start (it stays outside too). Text typed inside the link
    // joins it. Enter inside the link splits it into two links to the same target. Running insert
    // hyperlink at the link's end edits that link. An address typed into a cleared page becomes a
    // link when Enter is pressed.
    const Case cases[] = {
        {"End, text", [](Window &f) { f.press(Qt::Key_End); f.type("Конец"); }, site + "Конец", {{site, t}}},
        {"End, Enter, text",
         [](Window &f) {
             f.press(Qt::Key_End);
             f.press(Qt::Key_Return, Qt::NoModifier, "\r");
             f.type("Конец.");
         },
         site + "\nКонец.", {{site, t}}},
        {"End, blank, text", [](Window &f) { f.press(Qt::Key_End); f.type(" далее"); }, site + " далее", {{site, t}}},
        {"Home, text", [](Window &f) { f.press(Qt::Key_Home); f.type("См. "); }, "См. " + site, {{site, t}}},
        {"inside, text", [](Window &f) { f.caret(4); f.type("ы"); }, "Сайты школы", {{"Сайты школы", t}}},
        {"inside, Enter",
         [](Window &f) {
             f.caret(4);
             f.press(Qt::Key_Return, Qt::NoModifier, "\r");
         },
         "Сайт\n школы", {{"Сайт", t}, {" школы", t}}},
        {"End, insert hyperlink edits the link",
         [](Window &f) {
             f.press(Qt::Key_End);
             // This stub replaces, for this case only, the one set before act runs. It checks that
             // the dialog is handed the existing link's text and target, and changes only the
             // target.
             f.a->dialogs.hyperlink = [](QWidget *, QString &text, QString &target) {
                 EXPECT_EQ(text, QStringLiteral("Сайт школы"));
                 EXPECT_EQ(target, QStringLiteral("http://school.ru"));
                 target = QStringLiteral("http://school.ru/new");
                 return true;
             };
             f.a->rvActionInsertHyperlink1->trigger();
             f.type(".");
         },
         site + ".", {{site, "http://school.ru/new"}}},
        {"address typed, Enter, text",
         [](Window &f) {
             // clear drops the link made before act runs, so only the link made from the typed
             // address and Enter is counted.
             f.e->clear();
             f.type("www.school.ru");
             f.press(Qt::Key_Return, Qt::NoModifier, "\r");
             f.type("Конец");
         },
         "www.school.ru\nКонец", {{"www.school.ru", "http://www.school.ru"}}},
    };
    // The copy is assigned back after the loop, because the stubs set on the shared actions would
    // otherwise stay in place after this test.
    const auto saved = dmRvActions->dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window f;
        f.type(site);
        // "Сайт школы" is 10 characters, so caret(10, 0) selects all of it. Insert hyperlink then
        // turns the selection into a link.
        f.caret(int(site.size()), 0);
        f.a->dialogs.hyperlink = [&t](QWidget *, QString &, QString &target) {
            target = t;
            return true;
        };
        f.a->rvActionInsertHyperlink1->trigger();
        c.act(f);
        EXPECT_EQ(f.e->toPlainText(), c.text);
        EXPECT_EQ(linksOf(f.e->document()), c.links);
        RichDocument native;
        ASSERT_TRUE(NativeStream::read(f.e->saveNative(), native));
        // The same link groups must come back after the native stream and after RTF. A format that
        // lost a link boundary, or joined the two parts of a split link, would fail here.
        EXPECT_EQ(linksOf(native.qt()), c.links);
        const QByteArray rtfBytes = RtfWriter::write(f.e->doc());
        RichDocument rtf;
        ASSERT_TRUE(RtfReader::read(rtfBytes, rtf));
        EXPECT_EQ(linksOf(rtf.qt()), c.links) << rtfBytes.toStdString();
        EXPECT_EQ(rtf.qt()->toPlainText(), c.text);
    }
    dmRvActions->dialogs = saved;
}

namespace {
// A folder of link targets: documents, programs and links leading out of it.
struct LinkTargets {
    // QTemporaryDir deletes the folder and its contents when the object is destroyed. at gives the
    // full path of a name inside it.
    QTemporaryDir dir;
    QString at(const QString &name) const { return dir.filePath(name); }
    // An executable file gets a small shell script body and execute permission for owner, group
    // and others. Any other file gets a short RTF text. Whether a file counts as a program
    // therefore depends on its permissions and not on its name.
    void file(const QString &name, bool executable = false) const
    {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(executable ? "#!/bin/sh\nexit 0\n" : "{\\rtf1 x}");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
    // Prepares the hard cases for link checks: a folder with a document-like name ("папка.pdf"), a
    // program named as a PDF, a file with a script extension but no execute permission, and three
    // symbolic links inside docs. One leads to a real PDF outside docs, one to a system file, and
    // one to a program under a document name.
    LinkTargets()
    {
        QDir(dir.path()).mkpath("docs");
        QDir(dir.path()).mkpath("outside");
        QDir(dir.path()).mkpath("папка.pdf");
        file("plan.pdf");
        file("plan.rtf");
        file("План урока.rtf");
        file("run.sh", true);
        file("program", true);
        file("docs/run.pdf", true); // a program named as a document
        file("notes.txt.sh");
        file("outside/real.pdf");
        QFile::link(at("outside/real.pdf"), at("docs/report.pdf"));
        QFile::link("/etc/passwd", at("docs/passwd.pdf"));
        QFile::link(at("program"), at("docs/program.rtf"));
    }
};
} // namespace

TEST(EditingAids, LinksOpenByKind)
{
    using K = RvEditingAids::TLinkOpening;
    LinkTargets t;
    // canonicalFilePath resolves symbolic links in the temporary folder's own path. Expected file
    // URLs are built from this resolved path because the link-opening code compares and reports
    // real paths; docs/report.pdf, for instance, becomes outside/real.pdf.
    const QString real = QFileInfo(t.dir.path()).canonicalFilePath() + "/";
    struct Case {
        QString target;
        K::TKind kind;
        QString url; // given to the desktop ("" when refused)
    };
    // Each row gives the target, the kind expected from LinkOpeningOf, and the URL expected to go
    // to the desktop. Refuse means the link is never handed over and a warning is shown. Ask means
    // a question naming the local file comes first. Open means the URL goes to the desktop at
    // once.
    const Case cases[] = {
        // Programs and scripts, whatever their name, are never handed over.
        {"/bin/sh", K::Refuse, ""},
        {t.at("program"), K::Refuse, ""},
        {"file://" + t.at("program"), K::Refuse, ""},
        {t.at("run.sh"), K::Refuse, ""},
        {t.at("docs/run.pdf"), K::Refuse, ""},
        {t.at("notes.txt.sh"), K::Refuse, ""}, // not executable, but no document
        {"/etc/passwd", K::Refuse, ""},
        {"file:///etc/passwd", K::Refuse, ""},
        // Links inside a folder pointing out of it: only a document's real path.
        {t.at("docs/passwd.pdf"), K::Refuse, ""},
        {t.at("docs/program.rtf"), K::Refuse, ""},
        {t.at("docs/report.pdf"), K::Ask, "file://" + real + "outside/real.pdf"},
        // Documents are asked about.
        {t.at("plan.pdf"), K::Ask, "file://" + real + "plan.pdf"},
        {"file://" + t.at("plan.rtf"), K::Ask, "file://" + real + "plan.rtf"},
        {QUrl::fromLocalFile(t.at("План урока.rtf")).toString(QUrl::FullyEncoded), K::Ask,
         QUrl::fromLocalFile(real + "План урока.rtf").toString()},
        {t.at("папка.pdf"), K::Refuse, ""},
        {t.at("missing.pdf"), K::Refuse, ""},
        {"C:\\Документы\\plan.rtf", K::Refuse, ""},
        {"\\\\server\\share\\plan.rtf", K::Refuse, ""},
        {"file://server/share/plan.rtf", K::Refuse, ""},
        // Web and mail addresses open at once.
        {"http://school.ru/plan", K::Open, "http://school.ru/plan"},
        {"HTTPS://school.ru", K::Open, "https://school.ru"},
        {"ftp://files.ru/a.rtf", K::Open, "ftp://files.ru/a.rtf"},
        {"mailto:teacher@school.ru", K::Open, "mailto:teacher@school.ru"},
        {"www.school.ru", K::Open, "http://www.school.ru"},
        {"mailto:teacher@school.ru?attach=/etc/passwd", K::Refuse, ""},
        {"mailto:teacher@school.ru?subject=x&%61ttachment=/etc/passwd", K::Refuse, ""},
        {"javascript:alert(1)", K::Refuse, ""},
        {"data:text/html,<b>x</b>", K::Refuse, ""},
        {"vbscript:msgbox", K::Refuse, ""},
        {"smb://server/share", K::Refuse, ""},
        {"someapp:open", K::Refuse, ""},
        {"http://", K::Refuse, ""},
        {"http:plan", K::Refuse, ""},
        {"mailto:", K::Refuse, ""},
        {"#Раздел1", K::Refuse, ""},
        {"", K::Refuse, ""},
    };
    // SetUrlOpener swaps the function that hands URLs to the desktop for one that records them and
    // reports desktopTakes. It returns the previous function, which is put back at the end of the
    // test.
    std::vector<QUrl> opened;
    bool desktopTakes = true;
    const auto previous = RvEditingAids::SetUrlOpener([&](const QUrl &u) {
        opened.push_back(u);
        return desktopTakes;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const K o = RvEditingAids::LinkOpeningOf(c.target);
        EXPECT_EQ(o.Kind, c.kind);
        // Only cases that expect a URL check it; refused links have none.
        if (!c.url.isEmpty())
            EXPECT_EQ(o.Url.toString(), c.url);
        // Opening: at once, after a question naming the file, or a warning naming the target.
        for (const int answer : {mrNo, mrYes}) {
            MessageBoxRecorder boxes;
            // MessageBoxRecorder records every message box shown while it exists and answers them
            // from Answers. Each pass therefore starts with a new recorder and one queued answer.
            boxes.Answers.push_back({answer});
            opened.clear();
            const bool took = RvEditingAids::OpenLink(c.target);
            if (c.kind == K::Open) {
                EXPECT_TRUE(took);
                EXPECT_TRUE(boxes.Requests.empty());
                ASSERT_EQ(opened.size(), 1u);
                EXPECT_EQ(opened[0], o.Url);
            } else if (c.kind == K::Ask) {
                ASSERT_EQ(boxes.Requests.size(), 1u);
                const MessageBoxRequest &q = boxes.Requests[0];
                EXPECT_EQ(q.Type, mtConfirmation);
                EXPECT_EQ(q.Buttons, mbYes | mbNo);
                EXPECT_EQ(q.Default, mbNo); // Enter answers «Нет»
                // The question names the local file of the resolved URL, not the target as
                // written. The lines are separated by "\r\n", with a blank line before the
                // question.
                EXPECT_EQ(q.Text, "Ссылка ведёт к файлу на компьютере:\r\n" + o.Url.toLocalFile() +
                                      "\r\n\r\nОткрыть файл?");
                EXPECT_EQ(took, answer == mrYes);
                // On Yes the recorder must hold exactly the expected resolved URL. On No nothing
                // may have been handed over.
                EXPECT_EQ(opened, answer == mrYes ? std::vector<QUrl>{QUrl(c.url)} : std::vector<QUrl>{});
            } else {
                EXPECT_FALSE(took);
                EXPECT_TRUE(opened.empty());
                ASSERT_EQ(boxes.Requests.size(), 1u);
                EXPECT_EQ(boxes.Requests[0].Type, mtWarning);
                // The warning ends with the target exactly as written, so an unresolvable target
                // is still shown to the user.
                EXPECT_TRUE(boxes.Requests[0].Text.endsWith(c.target));
            }
        }
    }
    // A relative path is taken from the working folder.
    const QString here = QDir::currentPath();
    // A relative target is resolved against the current folder, so the test switches the current
    // folder to the temporary one and switches back afterwards. "plan.rtf" then resolves to the
    // real path, and a relative path that leaves the folder and comes back into it still cannot
    // reach run.sh.
    QDir::setCurrent(t.dir.path());
    EXPECT_EQ(RvEditingAids::LinkOpeningOf("plan.rtf").Shown, real + "plan.rtf");
    EXPECT_EQ(RvEditingAids::LinkOpeningOf("program").Kind, K::Refuse);
    EXPECT_EQ(RvEditingAids::LinkOpeningOf("../" + QFileInfo(t.dir.path()).fileName() + "/run.sh").Kind, K::Refuse);
    QDir::setCurrent(here);
    // A desktop that cannot open the address: an error box naming it.
    desktopTakes = false;
    MessageBoxRecorder boxes;
    EXPECT_FALSE(RvEditingAids::OpenLink("http://school.ru"));
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_TRUE(boxes.Requests[0].Text.endsWith("http://school.ru"));
    RvEditingAids::SetUrlOpener(previous);
}

TEST(EditingAids, CtrlClickOnAPageLinkToAProgramOpensNothing)
{
    LinkTargets t;
    Window f;
    MessageBoxRecorder boxes;
    // Every box is answered No. Even the document, which is asked about, must not be opened, so
    // opened stays empty for every target.
    boxes.DefaultAnswer = {mrNo};
    std::vector<QUrl> opened;
    const auto previous = RvEditingAids::SetUrlOpener([&](const QUrl &u) {
        opened.push_back(u);
        return true;
    });
    for (const QString &target : {t.at("program"), QStringLiteral("/etc/passwd"), t.at("plan.pdf")}) {
        SCOPED_TRACE(target.toStdString());
        // An RTF HYPERLINK field sets the link target, and its result text "Ссылка" is what
        // appears on the page. The target is placed between the quotes as written.
        const QByteArray rtf = "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"" + target.toUtf8() +
                               "\"}{\\fldrslt Ссылка}}}";
        QString error;
        ASSERT_TRUE(f.e->loadBytes(rtf, &error)) << error.toStdString();
        QTextCursor c(f.e->document());
        // Position 2 lies inside "Ссылка". The middle of the cursor rectangle there is a point on
        // the link text, which is what the Ctrl+click needs to hit.
        c.setPosition(2);
        const QPoint at = f.e->cursorRect(c).center();
        boxes.Requests.clear();
        opened.clear();
        // The Ctrl+click goes through the editor's viewport, as a real click would. A document
        // must give a confirmation defaulting to No, and anything else a warning.
        QTest::mouseClick(f.e->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        ASSERT_EQ(boxes.Requests.size(), 1u);
        const bool document = target.endsWith(".pdf");
        EXPECT_EQ(boxes.Requests[0].Type, document ? mtConfirmation : mtWarning);
        if (document)
            EXPECT_EQ(boxes.Requests[0].Default, mbNo);
        EXPECT_TRUE(opened.empty());
    }
    RvEditingAids::SetUrlOpener(previous);
}

TEST(EditingAids, TabStepsThroughTableCells)
{
    Window f;
    twoRunsAndTable(f); // 3 rows x 2 columns
    QTextTable *t = firstTable(f.e);
    ASSERT_NE(t, nullptr);
    // Row 1 becomes a single cell spanning both columns. Tab must then visit it once, and cellAt
    // reports it as column 0.
    t->mergeCells(1, 0, 1, 2);
    auto at = [&] {
        const QTextTableCell c = t->cellAt(f.e->textCursor());
        return std::pair{c.row(), c.column()};
    };
    f.e->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    // From (0, 0) the Tab presses reach (0, 1), the merged (1, 0), then (2, 0) and (2, 1). A fifth
    // Tab leaves the caret in the last cell and does not add a row.
    const std::pair<int, int> forward[] = {{0, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 1}}; // the merged row once; stays at the end
    for (const auto &cell : forward) {
        f.press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        EXPECT_EQ(at(), cell);
    }
    // Shift+Tab retraces the same cells in reverse, and at the first cell it stays put.
    const std::pair<int, int> back[] = {{2, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 0}};
    for (const auto &cell : back) {
        f.press(Qt::Key_Backtab, Qt::ShiftModifier, QString());
        EXPECT_EQ(at(), cell);
    }
    // None of the Tab or Shift+Tab presses inside the table may have typed a tab character into a
    // cell.
    EXPECT_FALSE(f.text().contains(QLatin1Char('\t')));
    // Outside a table Tab types a tab character.
    f.caret(3);
    f.press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(f.text().left(4), QStringLiteral("Обы\t"));
}

TEST(EditingAids, SplitTableAtTheCaretRow)
{
    Window f;
    twoRunsAndTable(f);
    QTextTable *t = firstTable(f.e);
    ASSERT_NE(t, nullptr);
    // In the first row nothing happens.
    f.e->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    f.w.actSplitTableExecute();
    ASSERT_EQ(tables(f.e).size(), 1);
    // With the caret in row 1, the table splits before that row. Row 0 forms the upper part, and
    // rows 1 and 2 form the lower one, whose first cell holds "r1".
    f.e->setTextCursor(t->cellAt(1, 1).firstCursorPosition());
    f.w.actSplitTableExecute();
    const QList<QTextTable *> parts = tables(f.e);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0]->rows(), 1);
    EXPECT_EQ(parts[1]->rows(), 2);
    EXPECT_EQ(RichTable(&f.e->doc(), parts[1]).cell(0, 0).text(0), QStringLiteral("r1"));
    // One undo restores the single table.
    f.e->undo();
    EXPECT_EQ(tables(f.e).size(), 1);
    EXPECT_EQ(firstTable(f.e)->rows(), 3);
}

// Every cell of both parts keeps its background, the empty ones too, as the page
// has them after loading (a totals row: a filled label, a filled empty cell, sums).
TEST(EditingAids, SplittingKeepsEveryCellsBackground)
{
    Window f;
    RichDocument built;
    built.root().addText(QStringLiteral("План"), 0, 0);
    RichTable t = built.root().addTable(4, 3);
    // The header row gets one colour and each later row gets the per-column colours. Column 1 is
    // never given text, so empty cells are checked as well as filled ones.
    const QColor colours[3] = {QColor(235, 255, 255), QColor(235, 255, 255), Qt::white};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            RichCellProps p = t.cellProps(r, c);
            p.color = r == 0 ? QColor(102, 255, 255) : colours[c];
            p.vAlign = 1;
            t.setCellProps(r, c, p);
            if (c != 1)
                t.cell(r, c).setText(0, QStringLiteral("%1.%2").arg(r).arg(c));
        }
    // The table goes in through NativeStream::write and loadBytes, so the page holds the cells
    // exactly as loading makes them. before keeps the native bytes for comparison after undo.
    ASSERT_TRUE(f.e->loadBytes(NativeStream::write(built)));
    const QByteArray before = f.e->saveNative();
    // Item 1 of the root is the table, because item 0 is the paragraph "План".
    RichTable page = f.e->doc().root().table(1);
    // Colours are collected row by row, 4 × 3. The parts are later read in the same order, and
    // their rows together add up to the same 4.
    QList<QColor> looks;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            looks << page.cellProps(r, c).color;
    f.e->setTextCursor(page.qtTable()->cellAt(2, 1).firstCursorPosition());
    // Triggering the action, rather than calling the execute method, also checks that it is
    // enabled with the caret in row 2.
    ASSERT_TRUE(f.w.actSplitTable->isEnabled());
    f.w.actSplitTable->trigger();
    const QList<QTextTable *> parts = tables(f.e);
    ASSERT_EQ(parts.size(), 2);
    QList<QColor> after;
    for (QTextTable *part : parts)
        for (int r = 0; r < part->rows(); ++r)
            for (int c = 0; c < 3; ++c)
                after << RichTable(&f.e->doc(), part).cellProps(r, c).color;
    EXPECT_EQ(after, looks);
    f.e->undo();
    // The native bytes after undo must match those from before the split exactly, so undo has to
    // restore every cell property and not only the colours.
    EXPECT_EQ(f.e->saveNative(), before);
}

TEST(EditingAids, SplitIsOfferedOnlyInATable)
{
    Window f;
    twoRunsAndTable(f);
    // Position 2 is in the paragraph before the table, so the popup menu must not offer the split
    // there.
    f.caret(2);
    EXPECT_FALSE(f.w.BuildPopupMenu()->actions().contains(f.w.actSplitTable));
    // Off with the caret outside a table (the "Таблица" menu holds it too), on inside.
    EXPECT_FALSE(f.w.actSplitTable->isEnabled());
    f.e->setTextCursor(firstTable(f.e)->cellAt(1, 0).firstCursorPosition());
    EXPECT_TRUE(f.w.actSplitTable->isEnabled());
    // Inside a table the popup menu holds the split as its sixteenth item, at index 15.
    const QList<QAction *> items = f.w.BuildPopupMenu()->actions();
    ASSERT_GT(items.size(), 16);
    EXPECT_EQ(items[15], f.w.actSplitTable);
    EXPECT_EQ(f.w.actSplitTable->text(), QStringLiteral("Разделить таблицу"));
}

TEST(RvActions, ExportIntoAFolderThatCannotBeWrittenSaysWhy)
{
    Window f;
    const auto saved = f.a->dialogs;
    QTemporaryDir dir;
    QString path;
    // The file dialog stub returns whatever path the loop sets, so each export goes into the
    // locked folder without showing a dialog.
    f.a->dialogs.file = [&path](QWidget *, const QString &, const QString &, bool) { return path; };
    twoRunsAndTable(f);
    f.a->AttachEditor(f.e);
    // Unwritable takes write permission away from the folder. Where that does not work, the test
    // is skipped.
    testutil::Unwritable locked(dir.path());
    if (!locked.Works())
        GTEST_SKIP() << "the folder cannot be made unwritable here";
    // The three extensions make the export write RTF, HTML and plain text in turn. Each failure
    // must give exactly one error box naming the path and the read-only cause, and must leave no
    // file behind.
    for (const char *name : {"/out.rtf", "/out.htm", "/out.txt"}) {
        path = dir.path() + name;
        MessageBoxRecorder boxes;
        f.a->rvActionExport1->trigger();
        ASSERT_EQ(boxes.Requests.size(), 1u) << name;
        EXPECT_EQ(boxes.Requests[0].Type, mtError);
        EXPECT_EQ(boxes.Requests[0].Text, "Не удалось экспортировать документ в файл \"" + path + "\".\r\n" +
                                              FailureCauseText(TFailureCause::ReadOnly));
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    f.a->dialogs = saved;
}

namespace {
// A colour JPEG of w × h pixels, a flat grey at the lowest quality, written line
// by line so that no whole picture is held.
QByteArray flatJpeg(int w, int h)
{
    // libjpeg compression into a memory buffer. jpeg_std_error installs the library's default
    // error handler before the compressor is created.
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer itself and sets out and size when compression
    // finishes. The buffer is released with free once the bytes have been copied into the
    // QByteArray.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // jpeg_set_defaults must come after the colour space is set, since the defaults depend on it.
    // The quality is set after the defaults so that they do not override it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 10, TRUE);
    jpeg_start_compress(&c, TRUE);
    // A single row of w RGB samples, all 128, is written again for every scanline. Memory stays at
    // w × 3 bytes whatever the height, so 8200 × 8200 needs only 24 600 bytes of input.
    std::vector<unsigned char> line(size_t(w) * 3, 128);
    JSAMPROW row = line.data();
    while (c.next_scanline < c.image_height)
        jpeg_write_scanlines(&c, &row, 1);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    free(out);
    return bytes;
}
} // namespace

// A picture too large to open is refused with its size and the page stays as it
// was; one as wide but of fewer pixels goes in.
TEST(RvActions, PictureTooLargeToOpenIsRefusedWithItsSize)
{
    Window f;
    const auto saved = f.a->dialogs;
    QTemporaryDir dir;
    const QString big = dir.path() + "/big.jpg", strip = dir.path() + "/strip.jpg";
    // 8200 × 8200 is 67 240 000 pixels, which appears in the message as "67,3 млн", with a decimal
    // comma. 8200 × 2000 is 16 400 000 pixels, the same width with fewer pixels, and it must go
    // in. The limit itself is not spelled out, so only the start and end of the message are
    // checked.
    testutil::writeFile(big, flatJpeg(8200, 8200));
    testutil::writeFile(strip, flatJpeg(8200, 2000));
    QString path = big;
    f.a->dialogs.file = [&path](QWidget *, const QString &, const QString &, bool) { return path; };
    f.a->AttachEditor(f.e);
    f.type(QStringLiteral("до"));
    {
        MessageBoxRecorder boxes;
        f.a->rvActionInsertPicture1->trigger();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Type, mtError);
        const QString text = boxes.Requests[0].Text;
        EXPECT_TRUE(text.startsWith("Не удалось вставить рисунок \"" + big + "\".\r\nРисунок слишком большой: "
                                    "8200 × 8200 точек (67,3 млн), а открываются рисунки не больше "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(" млн точек.")) << text.toStdString();
        // A refused picture leaves the page as it was: one item holding only "до".
        EXPECT_EQ(f.e->doc().root().count(), 1);
        EXPECT_EQ(f.text(), QStringLiteral("до"));
    }
    path = strip;
    MessageBoxRecorder boxes;
    f.a->rvActionInsertPicture1->trigger();
    EXPECT_TRUE(boxes.Requests.empty());
    // The accepted picture becomes the second root item, after the paragraph with "до".
    ASSERT_EQ(f.e->doc().root().count(), 2);
    EXPECT_EQ(f.e->doc().root().kind(1), RichItemKind::Picture);
    f.a->dialogs = saved;
}

TEST(RvActions, ReadOnlyPageTakesNoEditFromActionsOrKeys)
{
    Window f;
    const auto saved = f.a->dialogs;
    QTemporaryDir dir;
    testutil::writeFile(dir.path() + "/in.rtf", "{\\rtf1 Другой текст\\par}");
    // Every question answered so that an enabled action would change the page.
    f.a->dialogs.font = [](QWidget *, QFont &font) {
        font = QFont(QStringLiteral("DejaVu Sans"), 20);
        return true;
    };
    f.a->dialogs.color = [](QWidget *, const QColor &, const QString &) { return QColor(Qt::red); };
    f.a->dialogs.file = [&dir](QWidget *, const QString &, const QString &, bool save) {
        return dir.path() + (save ? "/out.rtf" : "/in.rtf");
    };
    f.a->dialogs.tableSize = [](QWidget *, int &rows, int &cols) { return rows = cols = 2, true; };
    f.a->dialogs.paragraph = [](QWidget *, RichParaStyle &p) { return p.leftIndent = 30, true; };
    f.a->dialogs.paraBorder = [](QWidget *, RichParaBorder &b) { return b.width = 2, b.sides[0] = true, true; };
    f.a->dialogs.tableProps = [](QWidget *, RichTableProps &p, double &cell) { return p.cellPadding = 9, cell = 2, true; };
    f.a->dialogs.hyperlink = [](QWidget *, QString &, QString &target) { return target = "http://x.ru", true; };
    f.a->dialogs.symbol = [](QWidget *) { return QStringLiteral("§"); };
    f.a->dialogs.pictureSize = [](QWidget *, QSizeF &size) { return size = QSizeF(5, 5), true; };
    f.a->dialogs.choose = [](QWidget *, const QString &, const QStringList &) { return 1; };
    f.a->dialogs.ask = [](QWidget *, const QString &) { return int(mrYes); };
    f.type(QStringLiteral("www.school.ru"));
    twoRunsAndTable(f);
    // The page is marked unmodified before it becomes read-only, so the isModified check at the
    // end catches any change that only set the flag.
    f.e->setModified(false);
    f.e->setReadOnly(true);
    f.a->AttachEditor(f.e);
    // The window is shown and made the active one before the keys below are clicked.
    f.w.show();
    QApplication::setActiveWindow(&f.w);
    f.e->setFocus();
    // The clipboard holds text, so a paste that got through would have something to insert.
    QApplication::clipboard()->setText(QStringLiteral("вставка"));
    const QByteArray before = f.e->saveNative();
    const int inTable = firstTable(f.e)->cellAt(1, 0).firstCursorPosition().position();
    MessageBoxRecorder boxes;
    for (const auto &[pos, anchor] : {std::pair{50, 0}, std::pair{inTable, inTable}, std::pair{13, 13}}) {
        f.caret(pos, anchor);
        for (QAction *a : f.a->ActionList1) {
            if (f.a->EditsDocument(a))
                EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
            // Find and find next open the find window, so they are not triggered here.
            if (a != f.a->rvActionFind1 && a != f.a->rvActionFindNext1) // these open the find window
                a->trigger();
        }
        EXPECT_EQ(f.e->saveNative(), before) << pos;
    }
    // What only looks at the page stays at hand.
    f.caret(20, 0);
    // Actions that only read the page (copy, select all, export, find) stay enabled on a read-only
    // page.
    for (QAction *a : {f.a->rvActionCopy1, f.a->rvActionSelectAll1, f.a->rvActionExport1, f.a->rvActionFind1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Keys that would type, delete, paste, format or make a link.
    f.caret(13);
    // The keys cover typing, Enter, deleting both ways, the typographic keys, paste, bold,
    // centring, a page break and undo. Ctrl+X follows on a selection. None of them may change the
    // page, set the modified flag or show a box.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_A, Qt::NoModifier},
                {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_2, Qt::ControlModifier},
                {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier},
                {Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_V, Qt::ControlModifier},
                {Qt::Key_B, Qt::ControlModifier}, {Qt::Key_E, Qt::ControlModifier},
                {Qt::Key_Return, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}};
    for (const auto &k : keys)
        QTest::keyClick(f.e, Qt::Key(k.key), k.mods);
    f.caret(20, 0);
    QTest::keyClick(f.e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.e->saveNative(), before);
    EXPECT_FALSE(f.e->isModified());
    EXPECT_TRUE(boxes.Requests.empty());
    f.a->dialogs = saved;
}

TEST(RvActions, StatesFollowTheCaretAndSelection)
{
    Window f;
    twoRunsAndTable(f);
    QTextTable *t = firstTable(f.e);
    enum Ctx { Text, Cell, Selection, CellRange };
    auto put = [&](Ctx c) {
        switch (c) {
        case Text: f.caret(3); break;
        case Cell: f.e->setTextCursor(t->cellAt(1, 0).firstCursorPosition()); break;
        // The anchor at 2 lies in the plain run and the caret at 10 in the bold one. The check
        // states therefore reflect the bold run, as the Selection column of the bold row expects.
        case Selection: f.caret(10, 2); break; // across both runs
        case CellRange: {
            QTextCursor k = f.e->textCursor();
            // Selecting from the first position of cell (0, 0) to that of cell (1, 1) gives a
            // rectangular cell selection.
            k.setPosition(t->cellAt(0, 0).firstPosition());
            k.setPosition(t->cellAt(1, 1).firstPosition(), QTextCursor::KeepAnchor);
            f.e->setTextCursor(k);
            break;
        }
        }
    };
    struct Case {
        const char *action;
        bool enabled[4];
        int checked[4]; // -1: not checkable here
    };
    // Columns follow Ctx: Text, Cell, Selection, CellRange. Cut and copy need a selection. Table
    // commands need the caret in a table, and merging needs a range of cells. Decreasing the
    // indent is off at zero indent, and removing a page break is off with none on the page. The
    // bold check follows the run at the caret: set in Selection, clear elsewhere.
    const Case cases[] = {
        {"rvActionCut1", {false, false, true, true}, {-1, -1, -1, -1}},
        {"rvActionCopy1", {false, false, true, true}, {-1, -1, -1, -1}},
        {"rvActionFontBold1", {true, true, true, true}, {0, 0, 1, 0}}, // the run at the caret
        {"rvActionFontOverline1", {true, true, true, true}, {0, 0, 0, 0}},
        {"rvActionParaBorder1", {true, true, true, true}, {-1, -1, -1, -1}},
        {"rvActionAlignLeft1", {true, true, true, true}, {1, 1, 1, 1}},
        {"rvActionLineSpacing1001", {true, true, true, true}, {1, 1, 1, 1}},
        {"rvActionIndentInc1", {true, true, true, true}, {-1, -1, -1, -1}},
        {"rvActionIndentDec1", {false, false, false, false}, {-1, -1, -1, -1}},
        {"rvActionTableInsertRowsAbove1", {false, true, false, true}, {-1, -1, -1, -1}},
        {"rvActionTableDeleteTable1", {false, true, false, true}, {-1, -1, -1, -1}},
        {"rvActionTableMergeCells1", {false, false, false, true}, {-1, -1, -1, -1}},
        {"rvActionTableSplitCells1", {false, true, false, true}, {-1, -1, -1, -1}},
        {"rvActionTableProperties1", {false, true, false, true}, {-1, -1, -1, -1}},
        {"rvActionTableCellVAlignTop1", {false, true, false, true}, {0, 1, 0, 1}},
        {"rvActionTableCellLeftBorder1", {false, true, false, true}, {0, 1, 0, 1}},
        {"rvActionItemProperties1", {false, true, false, true}, {-1, -1, -1, -1}},
        {"rvActionRemovePageBreak1", {false, false, false, false}, {-1, -1, -1, -1}},
        {"rvActionInsertTable1", {true, true, true, true}, {-1, -1, -1, -1}},
        {"rvActionFind1", {true, true, true, true}, {-1, -1, -1, -1}},
    };
    // The enum values 0..3 index the enabled and checked arrays directly.
    for (Ctx ctx : {Text, Cell, Selection, CellRange}) {
        put(ctx);
        for (const Case &c : cases) {
            QAction *a = f.a->Find(QString::fromLatin1(c.action));
            ASSERT_NE(a, nullptr) << c.action;
            EXPECT_EQ(a->isEnabled(), c.enabled[ctx]) << c.action << " in context " << ctx;
            if (c.checked[ctx] >= 0)
                EXPECT_EQ(a->isChecked(), bool(c.checked[ctx])) << c.action << " in context " << ctx;
        }
    }
    // Checks follow the run at the caret.
    f.caret(11);
    EXPECT_TRUE(f.a->rvActionFontBold1->isChecked());
    f.caret(3);
    EXPECT_FALSE(f.a->rvActionFontBold1->isChecked());
    // rvActionAlignCenter has no 1 suffix, unlike the other alignment actions. Centring must check
    // it and clear the left alignment check.
    f.a->rvActionAlignCenter->trigger();
    EXPECT_TRUE(f.a->rvActionAlignCenter->isChecked());
    EXPECT_FALSE(f.a->rvActionAlignLeft1->isChecked());
    // One increase leaves an indent to take back, so decreasing becomes possible.
    f.a->rvActionIndentInc1->trigger();
    EXPECT_TRUE(f.a->rvActionIndentDec1->isEnabled());
    // Twenty more increases push past the cap. The margin stops at 200 and increasing is turned
    // off.
    for (int i = 0; i < 20; ++i)
        f.a->rvActionIndentInc1->trigger();
    EXPECT_EQ(f.e->textCursor().blockFormat().leftMargin(), 200);
    EXPECT_FALSE(f.a->rvActionIndentInc1->isEnabled());
    // Without an editor nothing can be done.
    f.a->AttachEditor(nullptr);
    EXPECT_FALSE(f.a->rvActionFontBold1->isEnabled());
    f.a->AttachEditor(f.e);
    EXPECT_TRUE(f.a->rvActionFontBold1->isEnabled());
}

// Where the first line of a paragraph starts, as a share of the page's text width.
double lineStart(PageEditor *e, int block)
{
    const QTextBlock b = e->document()->findBlockByNumber(block);
    e->document()->documentLayout()->blockBoundingRect(b); // laid out
    return b.layout()->lineAt(0).naturalTextRect().left() / e->document()->textWidth();
}

TEST(RvActions, RightToLeftParagraphsAndTextFromTheMenuFollowTheCaretAndAreKept)
{
    Window f;
    f.w.show();
    QApplication::setActiveWindow(&f.w);
    f.e->setFocus();
    f.type(QStringLiteral("Первый"));
    f.press(Qt::Key_Return);
    f.type(QStringLiteral("Второй"));
    f.press(Qt::Key_Return);
    f.type(QStringLiteral("Третий"));
    const QTextDocument *d = f.e->document();
    const auto rtl = [d](int n) { return d->findBlockByNumber(n).blockFormat().layoutDirection() == Qt::RightToLeft; };
    EXPECT_LT(lineStart(f.e, 0), 0.5);
    EXPECT_TRUE(f.a->rvActionParaLTR1->isChecked());
    EXPECT_FALSE(f.a->rvActionParaRTL1->isChecked());

    // The four items end "Абзац" and take no keys: Ctrl+Shift+R (or with Alt) turns nothing round.
    const QList<QAction *> para = f.w.mnuPara->actions();
    ASSERT_GE(para.size(), 4);
    EXPECT_EQ(para.mid(para.size() - 4), (QList<QAction *>{f.a->rvActionParaRTL1, f.a->rvActionParaLTR1,
                                                           f.a->rvActionTextRTL1, f.a->rvActionTextLTR1}));
    for (QAction *a : para.mid(para.size() - 4))
        EXPECT_TRUE(a->shortcuts().isEmpty()) << a->text().toStdString();
    // The selection runs from position 2 of the first paragraph to position 3 of the second, which
    // covers both of them.
    f.caret(d->findBlockByNumber(1).position() + 3, 2);
    // The keys are sent with empty text, as a keyboard sends Ctrl chords. No paragraph may gain a
    // LayoutDirection property at all, and the text must stay as typed.
    for (const auto mods : {Qt::ControlModifier | Qt::ShiftModifier,
                            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier})
        for (const int key : {Qt::Key_R, Qt::Key_L}) // as a keyboard sends them: no text
            QTest::sendKeyEvent(QTest::Click, f.e, Qt::Key(key), QString(), mods);
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(d->findBlockByNumber(n).blockFormat().hasProperty(QTextFormat::LayoutDirection)) << n;
    EXPECT_EQ(f.text(), QStringLiteral("Первый\nВторой\nТретий"));
    f.caret(d->findBlockByNumber(1).position() + 3, 2);

    // "Абзац справа налево" on the first two paragraphs: they go right to left, to the right edge.
    f.a->rvActionParaRTL1->trigger();
    EXPECT_TRUE(rtl(0));
    EXPECT_TRUE(rtl(1));
    EXPECT_FALSE(rtl(2));
    EXPECT_GT(lineStart(f.e, 0), 0.5);
    EXPECT_GT(lineStart(f.e, 1), 0.5);
    EXPECT_LT(lineStart(f.e, 2), 0.5);
    EXPECT_TRUE(f.a->rvActionParaRTL1->isChecked());
    EXPECT_FALSE(f.a->rvActionParaLTR1->isChecked());
    // The alignment buttons show the edge the paragraph is seen at: the right one.
    EXPECT_TRUE(f.a->rvActionAlignRight1->isChecked());
    EXPECT_FALSE(f.a->rvActionAlignLeft1->isChecked());
    f.caret(d->findBlockByNumber(2).position());
    EXPECT_TRUE(f.a->rvActionParaLTR1->isChecked());
    EXPECT_FALSE(f.a->rvActionParaRTL1->isChecked());
    f.caret(1);
    EXPECT_TRUE(f.a->rvActionParaRTL1->isChecked());
    // Aligning a right-to-left paragraph to the left moves its text to the left edge but keeps its
    // direction.
    f.a->rvActionAlignLeft1->trigger(); // to the left edge of a right-to-left paragraph
    EXPECT_LT(lineStart(f.e, 0), 0.5);
    EXPECT_TRUE(f.a->rvActionAlignLeft1->isChecked());
    EXPECT_TRUE(rtl(0));

    // Text: "Текст справа налево" on a word of the last paragraph, and the state at the caret.
    const int third = d->findBlockByNumber(2).position();
    // The selection covers all six letters of "Третий". The caret placed afterwards at the fourth
    // letter reads the right-to-left text state back.
    f.caret(third + 6, third);
    f.a->rvActionTextRTL1->trigger();
    f.caret(third + 3);
    EXPECT_TRUE(f.a->rvActionTextRTL1->isChecked());
    EXPECT_FALSE(f.a->rvActionTextLTR1->isChecked());

    // The page keeps them in its stream and its RTF, and reads them back.
    const QByteArray native = f.e->saveNative();
    // The byte at offset 11 of the saved stream must equal NativeStream::Version, so the page is
    // written in the current stream version.
    EXPECT_EQ(quint8(native.at(11)), NativeStream::Version);
    const QByteArray rtf = RtfWriter::write(f.e->doc());
    // In the RTF, \rtlpar appears once for each of the two right-to-left paragraphs, and \rtlch
    // marks the right-to-left text.
    EXPECT_EQ(rtf.count("\\rtlpar"), 2);
    EXPECT_TRUE(rtf.contains("\\rtlch"));
    for (const QByteArray &bytes : {native, rtf}) {
        PageEditor back;
        ASSERT_TRUE(back.loadBytes(bytes));
        const RichData r = back.doc().root();
        ASSERT_EQ(r.count(), 3);
        EXPECT_TRUE(back.doc().paraStyles()[r.paraStyle(0)].rtl);
        EXPECT_TRUE(back.doc().paraStyles()[r.paraStyle(1)].rtl);
        EXPECT_FALSE(back.doc().paraStyles()[r.paraStyle(2)].rtl);
        EXPECT_TRUE(back.doc().textStyles()[r.textStyle(2)].rtl);
        // Alignment is stored relative to the paragraph's direction. Paragraph 0 was set to the
        // left edge, which is the end of a right-to-left line, and is stored as 2. Paragraph 1
        // shows at the right edge, its start, and is stored as 0.
        EXPECT_EQ(back.doc().paraStyles()[r.paraStyle(0)].align, 2); // its end, seen at the left
        EXPECT_EQ(back.doc().paraStyles()[r.paraStyle(1)].align, 0);
    }
    // "Абзац слева направо" brings a paragraph back as every other starts.
    f.caret(1);
    // Turning a paragraph back to left to right removes the direction property rather than setting
    // it. The paragraph then matches paragraphs that never had one.
    f.a->rvActionParaLTR1->trigger();
    EXPECT_FALSE(rtl(0));
    EXPECT_FALSE(d->findBlockByNumber(0).blockFormat().hasProperty(QTextFormat::LayoutDirection));
    EXPECT_TRUE(f.a->rvActionParaLTR1->isChecked());
}

TEST(RvActions, MixedSelectionKeepsEachRunsOtherProperties)
{
    Window f;
    RichDocument &d = f.e->doc();
    RichTextStyle red;
    red.fontName = QStringLiteral("Arial");
    red.size = 10;
    red.italic = true;
    red.color = Qt::red;
    RichTextStyle big;
    big.fontName = QStringLiteral("Times New Roman");
    big.size = 16;
    big.underline = true;
    // The two styles differ in font, size, italic, underline and colour, so any property leaking
    // from one run to the other shows in the checks.
    const int tr = d.addTextStyle(red), tb = d.addTextStyle(big);
    d.root().addText(QStringLiteral("красный"), tr, 0);
    d.root().addText(QStringLiteral("крупный"), tb, 0, false);
    // Each word is 7 characters, so positions 0..14 select both runs.
    f.caret(14, 0);
    f.a->rvActionFontBold1->trigger();
    // ApplyFont with fpName changes only the font name. Each run keeps its own italic or
    // underline, colour and size, as the checks on s0 and s1 show.
    f.a->ApplyFont(QStringLiteral("DejaVu Sans"), 0, TdmRvActions::fpName);
    auto style = [&](int item) { return d.textStyles()[d.root().textStyle(item)]; };
    ASSERT_EQ(d.root().count(), 2);
    RichTextStyle s0 = style(0), s1 = style(1);
    EXPECT_TRUE(s0.bold && s1.bold);
    EXPECT_EQ(s0.fontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(s1.fontName, QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(s0.italic && !s0.underline);
    EXPECT_EQ(s0.color, QColor(Qt::red));
    EXPECT_EQ(s0.size, 10);
    EXPECT_TRUE(s1.underline && !s1.italic);
    EXPECT_EQ(s1.size, 16);
    // A size not in the list is applied as it is; sizes outside 1..1638 are refused.
    EXPECT_TRUE(f.a->ApplyFont(QString(), 13, TdmRvActions::fpSize));
    EXPECT_EQ(style(0).size, 13);
    EXPECT_EQ(style(1).size, 13);
    EXPECT_TRUE(style(0).italic);
    EXPECT_FALSE(f.a->ApplyFont(QString(), 1639, TdmRvActions::fpSize));
    EXPECT_FALSE(f.a->ApplyFont(QString(), 0, TdmRvActions::fpSize));
    EXPECT_EQ(style(1).size, 13);
    // Growing steps through the list run by run.
    f.a->rvActionFontGrow1->trigger();
    EXPECT_EQ(style(0).size, 14);
    f.a->rvActionFontShrinkOnePoint1->trigger();
    EXPECT_EQ(style(0).size, 13);
}

TEST(RvActions, FontBoxesFollowTheCaretAndApplyToTheSelection)
{
    Window f;
    twoRunsAndTable(f);
    // The font box names the caret's font: one of the tests' own font set as its
    // item, one not installed here all the same and drawn as dark as the others,
    // not as a grey hint.
    QTextCursor after = f.e->document()->find(QStringLiteral("после"));
    ASSERT_FALSE(after.isNull());
    // The whole word "после" is selected, so the font name is applied to that run alone.
    f.caret(after.position(), after.anchor());
    ASSERT_TRUE(f.a->ApplyFont(QStringLiteral("DejaVu Serif"), 0, TdmRvActions::fpName));
    // Expected boxes at three positions: 3 in the Times run, 11 in the Arial run, and two
    // characters before the end of "после". Fonts missing from the box's list leave its index at
    // -1, with the name shown as the placeholder text.
    const struct {
        int pos;
        QString font, size;
        bool installed;
    } boxes[] = {{3, "Times New Roman", "10", false}, {11, "Arial", "14", false},
                 {after.position() - 2, "DejaVu Serif", "10", true}};
    for (const auto &c : boxes) {
        SCOPED_TRACE(c.font.toStdString());
        f.caret(c.pos);
        QComboBox *box = f.w.cbFont;
        // With no current item the box has only its placeholder to show, so the name is read from
        // there.
        EXPECT_EQ(box->currentIndex() >= 0 ? box->currentText() : box->placeholderText(), c.font);
        EXPECT_EQ(box->currentIndex(), c.installed ? box->findText(c.font) : -1);
        EXPECT_EQ(f.w.cbFontSize->currentText(), c.size);
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        // Only the edit field of the combo box is grabbed. Counting pixels with a grey level below
        // 80 shows the name is drawn in dark text, which a grey placeholder would fail.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        const QImage drawn = box->grab(field).toImage();
        int dark = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                dark += qGray(drawn.pixel(x, y)) < 80;
        EXPECT_GT(dark, 0);
    }
    // A typed size applies to the selection on Enter; text that is no number changes nothing.
    f.caret(8, 0);
    // The caret range 0..8 covers the plain run "Обычный ". Enter sent to the line edit applies
    // the typed size to that run only.
    f.w.cbFontSize->setEditText(QStringLiteral("13"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(f.w.cbFontSize->lineEdit(), &enter);
    EXPECT_EQ(f.e->doc().textStyles()[f.e->doc().root().textStyle(0)].size, 13);
    f.caret(8, 0);
    // "крупно" is not a number and 5000 is above 1638, so neither changes the size set before.
    f.w.cbFontSize->setEditText(QStringLiteral("крупно"));
    f.w.cbFontSizeClick();
    f.w.cbFontSize->setEditText(QStringLiteral("5000"));
    f.w.cbFontSizeClick();
    EXPECT_EQ(f.e->doc().textStyles()[f.e->doc().root().textStyle(0)].size, 13);
    // A font chosen in the box applies to the selection only.
    const int dejavu = f.w.cbFont->findText(QStringLiteral("DejaVu Sans"));
    ASSERT_GE(dejavu, 0);
    f.caret(8, 0);
    // Choosing a font in the box applies it to the selection only. Run 0 changes and the Arial run
    // does not.
    f.w.cbFont->setCurrentIndex(dejavu);
    f.w.cbFontClick();
    EXPECT_EQ(f.e->doc().textStyles()[f.e->doc().root().textStyle(0)].fontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.e->doc().textStyles()[f.e->doc().root().textStyle(1)].fontName, QStringLiteral("Arial"));
}

TEST(RvActions, SelectionMadeBackwardsShowsAndTogglesItsOwnFormat)
{
    Window f;
    twoRunsAndTable(f);
    RichDocument &d = f.e->doc();
    // The caret sits at 8, on the boundary after the plain run. The states must still come from
    // the selected bold text, with size 14, and not from the character before the caret.
    f.caret(8, 14); // "жирный" selected from its end to its start
    EXPECT_TRUE(f.a->rvActionFontBold1->isChecked());
    EXPECT_EQ(f.w.cbFontSize->currentText(), QStringLiteral("14"));
    // Bold is on across the whole selection, so triggering bold takes it off, the same as with the
    // forward selection made next.
    f.a->rvActionFontBold1->trigger(); // bold comes off, as for a selection made forwards
    EXPECT_FALSE(d.textStyles()[d.root().textStyle(1)].bold);
    EXPECT_FALSE(f.a->rvActionFontBold1->isChecked());
    f.caret(14, 8);
    f.a->rvActionFontBold1->trigger();
    EXPECT_TRUE(d.textStyles()[d.root().textStyle(1)].bold);
    EXPECT_TRUE(f.a->rvActionFontBold1->isChecked());
    // Reaching backwards into the plain run shows the plain run's format.
    f.caret(2, 12);
    EXPECT_FALSE(f.a->rvActionFontBold1->isChecked());
    EXPECT_EQ(f.w.cbFontSize->currentText(), QStringLiteral("10"));
}

TEST(RvActions, TableSizeDialogTakesTheTypedNumbers)
{
    AppFolder folder;
    int rows = 2, cols = 2;
    // The single-shot timer fires once the dialog's modal loop is running. If no dialog or focus
    // widget is found, it closes what it can, so the test cannot hang.
    QTimer::singleShot(0, [] {
        QWidget *d = QApplication::activeModalWidget();
        QWidget *w = d ? d->focusWidget() : nullptr;
        if (!w) {
            if (d)
                d->close();
            return;
        }
        QApplication::setActiveWindow(d);
        // "3" is typed into the field that has focus first and "4" into the next one after Tab.
        // The result puts 3 in cols and 4 in rows, so the first field edits the columns.
        QTest::keyClicks(w, QStringLiteral("3")); // over the shown value
        QTest::keyClick(w, Qt::Key_Tab);
        QTest::keyClicks(d->focusWidget(), QStringLiteral("4"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    ASSERT_TRUE(RvDialogs::TableSize(nullptr, rows, cols));
    EXPECT_EQ(cols, 3);
    EXPECT_EQ(rows, 4);
}

// The drop-down of the insert-table button: a grid where the mouse marks rows ×
// columns and a click inserts that table at the caret; the keys do the same.
TEST(RvActions, TableSizePickerInsertsTheMarkedTable)
{
    Window f;
    f.type(QStringLiteral("до"));
    // The insert-table button on the main bar must open the size menu from its arrow, while the
    // button itself still triggers the action.
    auto *button = qobject_cast<QToolButton *>(f.w.tbMain->widgetForAction(f.a->rvActionInsertTable1));
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->menu(), f.w.mnuInsertTableSize);
    ASSERT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    const QList<QAction *> items = f.w.mnuInsertTableSize->actions();
    ASSERT_EQ(items.size(), 1);
    auto *item = qobject_cast<QWidgetAction *>(items[0]);
    ASSERT_NE(item, nullptr);
    TTableSizePicker *picker = f.w.TableSizePicker;
    ASSERT_EQ(item->defaultWidget(), picker);
    // The picker is given its preferred size, so cellCenter and the mouse positions refer to a
    // laid-out grid.
    picker->resize(picker->sizeHint());
    const auto move = [picker](QPoint at) { // the pointer over the grid, no button held
        QMouseEvent e(QEvent::MouseMove, at, picker->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(picker, &e);
    };

    const auto tableSizes = [&f] {
        QStringList l;
        for (QTextTable *t : tables(f.e))
            l << QStringLiteral("%1x%2").arg(t->rows()).arg(t->columns());
        return l;
    };
    // Opening the submenu resets the picker. Before the mouse marks anything, the caption shows
    // "Отмена".
    f.w.SpTBXSubmenuItem1Popup();
    EXPECT_EQ(picker->caption(), "Отмена");
    // cellCenter counts rows and columns from 0, so the centre of cell (2, 3) marks 3 rows and 4
    // columns.
    move(picker->cellCenter(2, 3));
    EXPECT_EQ(picker->caption(), "Строк: 3, столбцов: 4");
    // The grid grows as the mouse reaches its last column.
    const int cols = picker->gridCols();
    // Reaching the last column adds one more column to the grid. The caption counts that last
    // column, so row 1, column cols - 1 shows 2 rows and cols columns.
    move(picker->cellCenter(1, cols - 1));
    EXPECT_EQ(picker->gridCols(), cols + 1);
    EXPECT_EQ(picker->caption(), QStringLiteral("Строк: 2, столбцов: %1").arg(cols));
    move(picker->cellCenter(2, 3));
    // The mouse is moved back to (2, 3) first, so the click inserts a 3 × 4 table and puts the
    // caret in its first cell.
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, picker->cellCenter(2, 3));
    EXPECT_EQ(tableSizes(), QStringList{"3x4"});
    EXPECT_TRUE(f.e->textCursor().currentTable()); // the caret in its first cell
    f.e->undo();
    EXPECT_EQ(tableSizes(), QStringList());
    EXPECT_EQ(f.text(), QStringLiteral("до"));

    // Opened again: a fresh grid; below the grid nothing is marked and a click inserts nothing.
    f.w.SpTBXSubmenuItem1Popup();
    EXPECT_EQ(picker->gridCols(), cols);
    // The point is two pixels above the picker's bottom edge, below the grid cells, so nothing is
    // marked and a click there inserts nothing.
    const QPoint below(picker->cellCenter(0, 1).x(), picker->height() - 2);
    move(below);
    EXPECT_EQ(picker->caption(), "Отмена");
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(tableSizes(), QStringList());

    // By keys: two columns to the right, one row down, Enter.
    f.w.SpTBXSubmenuItem1Popup();
    // The two Right presses and one Down leave 2 rows and 2 columns marked, and Enter inserts that
    // table as a click would.
    for (const Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(picker, k);
    EXPECT_EQ(picker->caption(), "Строк: 2, столбцов: 2");
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(tableSizes(), QStringList{"2x2"});
}

TEST(RvActions, ExportedFileTakesTheExtensionOfItsType)
{
    Window f;
    f.type(QStringLiteral("текст"));
    QTemporaryDir dir;
    // Filter index 0 is expected to be RTF and index 2 plain text. The base name ends in the type
    // as a word, not as an extension.
    for (const auto &[type, ext] : {std::pair{0, "rtf"}, std::pair{2, "txt"}}) {
        const QString name = dir.filePath(QStringLiteral("программа ") + QLatin1String(ext));
        // The init-capture copies the structured binding type, which a lambda cannot name directly
        // before C++20. name is copied too, because the timer fires after the lambda has been
        // created.
        QTimer::singleShot(0, [&, type = type, name] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            d->selectNameFilter(d->nameFilters().value(type));
            // filterSelected is emitted as well, so code that listens for the type choice sees it
            // as it would after a user's pick.
            emit d->filterSelected(d->nameFilters().value(type));
            d->selectFile(name);
            QMetaObject::invokeMethod(d, "accept");
        });
        f.a->rvActionExport1->trigger();
        // The saved file must carry the chosen type's extension after the typed name. The content
        // check shows it was also written in that type's format.
        const QString path = name + QLatin1Char('.') + QLatin1String(ext);
        EXPECT_TRUE(QFile::exists(path)) << ext;
        const QByteArray bytes = testutil::readFile(path);
        EXPECT_EQ(bytes.startsWith("{\\rtf"), ext == QLatin1String("rtf")) << ext; // written in the type's own form
    }
}

TEST(RvActions, CommandsMenuStaysReachableAtTheLargestFont)
{
    AppFolder folder;
    // The FontSize setting is written before the window is built, so the window starts with it.
    ProgramSettings->SetInt(QStringLiteral("FontSize"), 20);
    TfUMK w;
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    // qt_toolbar_ext_button is Qt's overflow button on a tool bar. It is visible only when some
    // items do not fit.
    auto *more = w.tbMenu->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(more->isVisible()); // the items do not all fit
    ASSERT_NE(more->menu(), nullptr);
    // "Команды" is a button on the bar or an item of its overflow list.
    auto menuOf = [](QToolButton *b) { return b->defaultAction() ? b->defaultAction()->menu() : nullptr; };
    bool onBar = false;
    for (QToolButton *b : w.tbMenu->findChildren<QToolButton *>())
        onBar = onBar || (b->isVisible() && menuOf(b) == w.mnuFile);
    bool listed = false;
    for (QAction *a : more->menu()->actions())
        listed = listed || a->menu() == w.mnuFile;
    EXPECT_TRUE(onBar || listed);
    // The menu buttons keep their access keys ("&Правка": Alt+П).
    int titled = 0;
    for (QToolButton *b : w.tbMenu->findChildren<QToolButton *>())
        if (menuOf(b) == w.mnuEdit) {
            // Exactly one button must carry the edit menu, and its text must keep the & before П,
            // so Alt+П still opens it.
            EXPECT_EQ(b->text(), QStringLiteral("&Правка"));
            ++titled;
        }
    EXPECT_EQ(titled, 1);
}

TEST(RvActions, PictureInsertedResizedSavedAndReloaded)
{
    Window f;
    f.type(QStringLiteral("до "));
    const QByteArray png = richtest::pngBytes(40, 30);
    ASSERT_TRUE(f.e->insertPicture(png));
    f.type(QStringLiteral(" после"));
    // Bytes that are not a picture are refused, and the page is left alone.
    EXPECT_FALSE(f.e->insertPicture(QByteArray("не рисунок")));
    // The picture's properties through Alt+Enter's action: the caret just after it.
    f.caret(4);
    ASSERT_TRUE(f.a->rvActionItemProperties1->isEnabled());
    f.a->dialogs.pictureSize = [](QWidget *, QSizeF &s) {
        // The dialog receives the 40 × 30 pixel picture's shown size, 30 × 22.5, which is the
        // pixel size scaled by 0.75. Doubling it to 60 × 45 changes only the shown size.
        EXPECT_EQ(s, QSizeF(30, 22.5));
        s = QSizeF(60, 45);
        return true;
    };
    f.a->rvActionItemProperties1->trigger();
    // After both the native stream and RTF, the one picture keeps its 40 × 30 pixels and its new
    // shown size, within 0.1.
    for (const QByteArray &bytes : {f.e->saveNative(), RtfWriter::write(f.e->doc())}) {
        PageEditor back;
        ASSERT_TRUE(back.loadBytes(bytes));
        RichData r = back.doc().root();
        int pics = 0;
        for (int i = 0; i < r.count(); ++i)
            if (r.kind(i) == RichItemKind::Picture) {
                ++pics;
                EXPECT_EQ(QImage::fromData(r.picture(i).data).size(), QSize(40, 30));
                EXPECT_NEAR(r.picture(i).size.width(), 60, 0.1);
                EXPECT_NEAR(r.picture(i).size.height(), 45, 0.1);
            }
        EXPECT_EQ(pics, 1);
    }
    // A picture of another format is kept as PNG.
    PageEditor other;
    // A BMP picture is stored as PNG.
    ASSERT_TRUE(other.insertPicture(richtest::imageBytes("BMP")));
    EXPECT_EQ(other.doc().root().picture(0).format(), QStringLiteral("png"));
}

TEST(RvActions, InsertedTableHasCellBordersOnly)
{
    Window f;
    f.type(QStringLiteral("текст"));
    f.a->dialogs.tableSize = [](QWidget *, int &rows, int &cols) {
        rows = 2;
        cols = 3;
        return true;
    };
    f.a->rvActionInsertTable1->trigger();
    QTextTable *t = firstTable(f.e);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 3);
    RichTable rt(&f.e->doc(), t);
    // The table itself has no border, padding 2 and spacing 0, while each cell has a border of
    // width 1. The lines shown are therefore the cells' own borders.
    EXPECT_EQ(rt.props().borderWidth, 0);
    EXPECT_EQ(rt.props().cellPadding, 2);
    EXPECT_EQ(rt.props().cellSpacing, 0);
    EXPECT_EQ(rt.cellProps(1, 2).borderWidth, 1);
    // Across the page in equal columns, on screen as in the saved file.
    f.w.show();
    QApplication::processEvents();
    const QRectF frame = f.e->document()->documentLayout()->frameBoundingRect(t);
    // The table spans the printable width, falling short of it by at most 8 pixels.
    EXPECT_LE(frame.width(), f.e->printableWidthPx());
    EXPECT_GE(frame.width(), f.e->printableWidthPx() - 8);
    const double left = t->cellAt(0, 0).firstCursorPosition().block().layout()->position().x();
    const double mid = t->cellAt(0, 1).firstCursorPosition().block().layout()->position().x();
    const double right = t->cellAt(0, 2).firstCursorPosition().block().layout()->position().x();
    // The left edges of the first row's three cells are evenly spaced within 1.5 pixels, which
    // means equal column widths on screen.
    EXPECT_NEAR(mid - left, right - mid, 1.5);
    QRegularExpression cellx(QStringLiteral("\\\\cellx(\\d+)"));
    QList<int> edges;
    // Only the first three \cellx values are taken, the right edges of row 0's cells in RTF twips.
    // Equal widths mean each gap equals the first edge: edges of 3000, 6000 and 9000 give gaps of
    // 3000.
    for (auto m = cellx.globalMatch(QString::fromLatin1(RtfWriter::write(f.e->doc()))); m.hasNext() && edges.size() < 3;)
        edges << m.next().captured(1).toInt();
    ASSERT_EQ(edges.size(), 3);
    EXPECT_NEAR(edges[1] - edges[0], edges[0], 2);
    EXPECT_NEAR(edges[2] - edges[1], edges[0], 2);
    // The caret waits in the first cell, and the looks survive saving.
    EXPECT_EQ(f.e->textCursor().currentTable(), t);
    RichDocument back;
    ASSERT_TRUE(NativeStream::read(f.e->saveNative(), back));
    RichData r = back.root();
    for (int i = 0; i < r.count(); ++i)
        if (r.kind(i) == RichItemKind::Table) {
            EXPECT_EQ(r.table(i).props().borderWidth, 0);
            EXPECT_EQ(r.table(i).cellProps(0, 0).borderWidth, 1);
        }
}

// A table goes into a cell only while the nesting stays within the cap: in a
// cell already twelve deep the command refuses with a message and adds nothing.
TEST(RvActions, InsertTableRefusedInACellAtTheNestingCap)
{
    Window f;
    f.a->dialogs.tableSize = [](QWidget *, int &rows, int &cols) {
        rows = cols = 1;
        return true;
    };
    MessageBoxRecorder boxes;
    // Each 1 × 1 table goes in at the caret, and the caret then sits in its only cell. Every
    // trigger therefore nests one level deeper, and the depth after pass k is k + 1.
    for (int k = 0; k < RichLimits::kMaxTableDepth; ++k) {
        f.a->rvActionInsertTable1->trigger();
        ASSERT_EQ(RichLimits::tableDepth(f.e->textCursor()), k + 1);
    }
    EXPECT_TRUE(boxes.Requests.empty());
    const int before = f.e->document()->characterCount();
    // One more table would exceed kMaxTableDepth. The command must show one box, leave the
    // character count unchanged and keep the depth at the cap.
    f.a->rvActionInsertTable1->trigger();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Таблицы не вкладываются одна в другую глубже 12 уровней."));
    EXPECT_EQ(f.e->document()->characterCount(), before);
    EXPECT_EQ(RichLimits::tableDepth(f.e->document()), RichLimits::kMaxTableDepth);
}

TEST(RvActions, ShortcutListNamesEveryAction)
{
    Window f;
    MessageBoxRecorder boxes;
    f.w.ShowShortcutList();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    // The list is one box holding one line per shared action. Empty parts are skipped when
    // splitting, so the number of lines must equal the number of actions.
    const QStringList lines = boxes.Requests[0].Text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), f.a->ActionList1.size());
    // Keys, caption and hint, separated by tabs; no keys, an empty first column.
    EXPECT_EQ(lines.first(), "Ctrl+O\t&Открыть...\tОткрыть документ из файла");
    for (const char *line : {"Ctrl+B\t&Полужирный\tПолужирное начертание",
                             "Ctrl+L\tПо &левому краю\tВыровнять абзац по левому краю",
                             "\tСохранить &как...\tСохранить документ в файл",
                             "\t&Шрифт...\tИзменить шрифт выделенного текста"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    // QKeySequence::fromString of an empty string gives an empty sequence. The four direction
    // actions must therefore have no shortcut, which matches the empty first column they show in
    // the list.
    const struct {
        QAction *action;
        const char *keys;
    } keys[] = {
        {f.a->rvActionCut1, "Ctrl+X"},           {f.a->rvActionCopy1, "Ctrl+C"},
        {f.a->rvActionPaste1, "Ctrl+V"},         {f.a->rvActionSelectAll1, "Ctrl+A"},
        {f.a->rvActionUndo1, "Ctrl+Z"},          {f.a->rvActionRedo1, "Ctrl+Y"},
        {f.a->rvActionFontBold1, "Ctrl+B"},      {f.a->rvActionFontItalic1, "Ctrl+I"},
        {f.a->rvActionFontUnderline1, "Ctrl+U"}, {f.a->rvActionOpen1, "Ctrl+O"},
        {f.a->rvActionAlignLeft1, "Ctrl+L"},     {f.a->rvActionAlignRight1, "Ctrl+R"},
        {f.a->rvActionAlignCenter, "Ctrl+E"},    {f.a->rvActionAlignJustify1, "Ctrl+J"},
        {f.a->rvActionFind1, "Ctrl+F"},          {f.a->rvActionFindNext1, "F3"},
        {f.a->rvActionReplace1, "Ctrl+H"},       {f.a->rvActionInsertPageBreak1, "Ctrl+Return"},
        {f.a->rvActionItemProperties1, "Alt+Return"}, {f.a->rvActionCharCase1, "Shift+F3"},
        {f.a->rvActionTableSelectTable1, "Alt+Clear"}, {f.a->rvActionShowSpecialCharacters1, "Ctrl+Shift+8"},
        {f.a->rvActionParaRTL1, ""},             {f.a->rvActionParaLTR1, ""},
        {f.a->rvActionTextRTL1, ""},             {f.a->rvActionTextLTR1, ""},
    };
    for (const auto &k : keys)
        EXPECT_EQ(k.action->shortcut(), QKeySequence::fromString(QString::fromLatin1(k.keys)))
            << k.action->objectName().toStdString();
    // Every shared action has a caption, a hint and a picture, and works in the window.
    for (QAction *a : f.a->ActionList1) {
        EXPECT_FALSE(a->text().isEmpty());
        EXPECT_FALSE(a->toolTip().isEmpty()) << a->objectName().toStdString();
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        // Each shared action must also be added to the window itself, so its shortcut works there
        // and not only inside a menu.
        EXPECT_TRUE(f.w.actions().contains(a)) << a->objectName().toStdString();
    }
}

TEST(RvActions, MenusHoldTheActionsInOrderWithRussianCaptions)
{
    Window f;
    const struct {
        QMenu *menu;
        const char *title;
        QStringList items;
    } menus[] = {
        {f.w.mnuEdit, "&Правка",
         {"&Отменить", "&Повторить", "-", "Вы&резать", "&Копировать", "Вст&авить", "Специальная вст&авка...", "-",
          "Выделить в&сё", "-", "&Найти...", "Найти &далее", "&Заменить...", "-", "Ре&гистр"}},
        {f.w.mnuFont, "&Шрифт",
         {"&Шрифт...", "-", "Начертание", "Размер", "-", "&Цвет текста...", "Цвет &фона текста..."}},
        {f.w.mnuFontStyle, "Начертание",
         {"&Полужирный", "&Курсив", "По&дчёркнутый", "&Зачёркнутый", "&Надчёркнутый", "-", "&Все прописные", "-",
          "П&одстрочный", "Н&адстрочный"}},
        {f.w.mnuFontSize, "Размер",
         {"&Увеличить шрифт", "У&меньшить шрифт", "Увеличить шрифт на &1 пункт", "Уменьшить шрифт на 1 п&ункт"}},
        {f.w.mnuPara, "&Абзац",
         {"&Абзац...", "-", "По &левому краю", "По &центру", "По &правому краю", "По &ширине", "-",
          "&Увеличить отступ", "У&меньшить отступ", "-", "&Одинарный интервал", "&Полуторный интервал",
          "&Двойной интервал", "-", "&Перенос по словам", "-", "&Цвет фона абзаца...", "&Рамка абзаца...", "-",
          "Абзац справа н&алево", "Абзац слева напра&во", "Текст справа &налево", "Текст слева на&право"}},
        {f.w.mnuFormat, "Фо&рмат",
         {"&Список...", "&Маркированный список", "&Нумерованный список", "-", "Цвет &фона...", "&Заливка...",
          "&Фон документа...", "-", "Сво&йства объекта...", "-", "&Непечатаемые символы"}},
        {f.w.mnuInsert, "&Вставка",
         {"&Файл...", "&Рисунок...", "&Горизонтальная линия", "Г&иперссылка...", "&Символ...", "-",
          "&Разрыв страницы", "&Удалить разрыв страницы"}},
        {f.w.mnuTable, "&Таблица",
         {"&Вставить таблицу...", "-", "Вставить строку &выше", "Вставить строку &ниже", "Вставить столбец с&лева",
          "Вставить столбец с&права", "-", "Удалить &строки", "Удалить с&толбцы", "&Удалить таблицу", "-",
          "&Объединить ячейки", "&Разбить ячейки", "Разделить таблицу", "-", "В&ыделить",
          "Выравнивание в &ячейке", "Ра&мка ячейки", "-", "Показывать с&етку", "&Свойства таблицы..."}},
        {f.w.mnuTableSelect, "В&ыделить", {"&Таблицу", "&Строки", "С&толбцы", "&Ячейку"}},
        {f.w.mnuTableAlignCellContents, "Выравнивание в &ячейке",
         {"По &верхнему краю", "По &центру", "По &нижнему краю", "По &умолчанию"}},
        {f.w.mnuTableCellBorders, "Ра&мка ячейки",
         {"&Левая граница", "&Верхняя граница", "&Правая граница", "&Нижняя граница", "-", "&Все границы",
          "&Без границ"}},
    };
    for (const auto &m : menus) {
        EXPECT_EQ(m.menu->title(), QString::fromUtf8(m.title));
        EXPECT_EQ(captions(m.menu), m.items) << m.title;
    }
    EXPECT_EQ(f.w.btnExit->text(), QStringLiteral("Вы&ход"));
    // Every shared action but saving to a file stands in a menu.
    QSet<QAction *> inMenus;
    // Walks submenus recursively, so actions nested any number of levels deep are counted as being
    // in a menu.
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            inMenus.insert(a);
            if (a->menu())
                walk(a->menu());
        }
    };
    for (QMenu *m : {f.w.mnuFile, f.w.mnuEdit, f.w.mnuFont, f.w.mnuPara, f.w.mnuFormat, f.w.mnuInsert, f.w.mnuTable})
        walk(m);
    for (QAction *a : f.a->ActionList1)
        EXPECT_EQ(inMenus.contains(a), a != f.a->rvActionSave1) << a->objectName().toStdString();
}

TEST(RvDialogs, PointsTakeADecimalCommaWhateverTheSystemLocale)
{
    // A default-constructed QLocale is the current default locale. It is kept here and restored
    // after the dialog.
    const QLocale system;
    // The C locale uses a decimal point. Reading "1,5" as 1.5 therefore shows the field accepts a
    // decimal comma whatever the default locale.
    QLocale::setDefault(QLocale::c());
    RichParaBorder border;
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // ASSERT_NE in the lambda returns only from the lambda. The dialog then stays open, and
        // nothing is typed or accepted.
        ASSERT_NE(dialog, nullptr);
        auto *width = dialog->findChild<QDoubleSpinBox *>();
        // selectAll replaces the shown width rather than appending to it, so the field holds
        // exactly "1,5".
        width->selectAll();
        QTest::keyClicks(width, "1,5");
        dialog->accept();
    });
    const bool accepted = RvDialogs::ParaBorder(nullptr, border);
    QLocale::setDefault(system);
    EXPECT_TRUE(accepted);
    EXPECT_DOUBLE_EQ(border.width, 1.5);
}

// Text typed right after an insert shows from the start in the font the caret
// showed, the one it keeps once the page is saved and read again.
TEST(RvActions, TextTypedAfterAnInsertShowsInTheFontItKeeps)
{
    const QByteArray png = richtest::pngBytes(40, 30);
    // Each entry inserts something in a different way, through the editor, the clipboard or an
    // action with a stubbed dialog. The shared lambdas let later entries combine them, such as a
    // symbol after a picture.
    const auto picture = [&png](Window &f) { ASSERT_TRUE(f.e->insertPicture(png)); };
    const auto symbol = [](Window &f) {
        f.a->dialogs.symbol = [](QWidget *) { return QStringLiteral("§"); };
        f.a->rvActionInsertSymbol1->trigger();
    };
    const struct {
        const char *name;
        std::function<void(Window &)> insert;
    } inserts[] = {
        {"a picture", picture},
        {"a pasted picture",
         [&png](Window &f) {
             // setMimeData gives ownership of the QMimeData to the clipboard, so it is created
             // with new and not deleted here.
             auto *m = new QMimeData;
             m->setImageData(QImage::fromData(png));
             QApplication::clipboard()->setMimeData(m);
             f.e->paste();
         }},
        {"a symbol after a picture",
         [&](Window &f) {
             picture(f);
             symbol(f);
         }},
        {"a table",
         [](Window &f) {
             f.a->dialogs.tableSize = [](QWidget *, int &rows, int &cols) { return rows = cols = 2, true; };
             f.a->rvActionInsertTable1->trigger();
         }},
        {"a symbol", symbol},
        {"a page break", [](Window &f) { f.a->rvActionInsertPageBreak1->trigger(); }},
        {"a link",
         [](Window &f) {
             f.a->dialogs.hyperlink = [](QWidget *, QString &text, QString &target) {
                 text = QStringLiteral("сайт");
                 target = QStringLiteral("http://example.ru");
                 return true;
             };
             f.a->rvActionInsertHyperlink1->trigger();
         }},
    };
    const auto shownFont = [](PageEditor *e) {
        const QTextCursor typed = e->document()->find(QStringLiteral("после"));
        // resolve fills the properties the character format leaves unset from the document's
        // default font. The comparison with the caret font is therefore made on the fonts as
        // actually drawn.
        return typed.charFormat().font().resolve(e->document()->defaultFont());
    };
    for (const auto &ins : inserts) {
        SCOPED_TRACE(ins.name);
        Window f;
        f.type(QStringLiteral("до "));
        ins.insert(f);
        // The caret font is read right after the insert and before any typing. The text typed next
        // must show in that family and size.
        const QFont caret = f.e->caretFont();
        f.type(QStringLiteral("после"));
        ASSERT_FALSE(f.e->document()->find(QStringLiteral("после")).isNull());
        const QFont shown = shownFont(f.e);
        EXPECT_EQ(shown.families(), caret.families());
        EXPECT_EQ(shown.pointSizeF(), caret.pointSizeF());
        PageEditor back;
        // Reloading the native bytes must give the same text and the same font for the typed word,
        // so what was shown is also what is kept.
        ASSERT_TRUE(back.loadBytes(f.e->saveNative()));
        EXPECT_EQ(back.toPlainText(), f.e->toPlainText());
        const QFont kept = shownFont(&back);
        EXPECT_EQ(shown.families(), kept.families());
        EXPECT_EQ(shown.pointSizeF(), kept.pointSizeF());
    }
}
