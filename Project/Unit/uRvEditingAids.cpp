/*
 * Keyboard and link helpers for the page editor. Shortcuts are mapped to typographic characters, a
 * word typed before the caret is turned into hyperlink runs when it is an address, and link
 * targets are classified as open, ask or refuse. OpenLink uses that classification, asks where
 * needed, and hands the URL to a replaceable opener.
 */
#include "uRvEditingAids.h"

#include "Dialogs/MessageDialog.h"
#include "Files/DesktopOpening.h"
#include "RichText/PageEditor.h"
#include "RichText/RichDocument.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>

namespace RvEditingAids {

namespace {
constexpr char16_t kNbsp = 0x00A0;
constexpr char16_t kOpenQuote = 0x00AB;  // «
constexpr char16_t kCloseQuote = 0x00BB; // »
constexpr char16_t kEnDash = 0x2013;
} // namespace

QChar TypographicChar(RichDocument &doc, int key, Qt::KeyboardModifiers mods)
{
    // The keypad flag is removed so the remaining modifiers can be compared exactly.
    const bool keypad = mods & Qt::KeypadModifier;
    mods &= ~Qt::KeypadModifier;
    // Ctrl+2 gives an opening quote at the start of a paragraph or after a space or no-break
    // space, and a closing quote otherwise.
    if (mods == Qt::ControlModifier && key == Qt::Key_2 && !keypad) {
        const RichPos p = doc.caretPos();
        if (p.offset == 0)
            return QChar(kOpenQuote);
        const QTextCursor &c = doc.cursor();
        const int pos = c.selectionStart();
        const QChar before = pos > 0 ? doc.qt()->characterAt(pos - 1) : QChar();
        if (pos == c.block().position() || before == QLatin1Char(' ') || before == QChar(kNbsp))
            return QChar(kOpenQuote);
        return QChar(kCloseQuote);
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_Minus && keypad)
        return QChar(kEnDash);
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Space)
        return QChar(kNbsp);
    // A null character means the key has no typographic replacement.
    return QChar();
}

void TypeText(QWidget *editor, const QString &text)
{
    // Key code 0 with text makes the editor treat the event as ordinary typing.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &release);
}

bool EndsAddress(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        break;
    }
    const QString t = e->text();
    return t == QLatin1String(" ") || t == QLatin1String(",") || t == QLatin1String(";");
}

QString AddressTarget(const QString &text)
{
    static const QRegularExpression full(
        QStringLiteral("^(?:(?:https?|ftp|file)://|mailto:)\\S+$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression www(QStringLiteral("^www\\.[^\\s.]+\\.\\S+$"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ftp(QStringLiteral("^ftp\\.[^\\s.]+\\.\\S+$"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mail(QStringLiteral("^[^\\s@/:]+@[^\\s@.]+\\.[^\\s@]+$"));
    if (full.match(text).hasMatch()) {
        // A bare scheme is no address.
        const int colon = text.indexOf(QLatin1Char(':'));
        const QString rest = text.mid(colon + 1);
        if (rest == QLatin1String("//") || rest.isEmpty())
            return QString();
        return text;
    }
    if (www.match(text).hasMatch())
        return QStringLiteral("http://") + text;
    if (ftp.match(text).hasMatch())
        return QStringLiteral("ftp://") + text;
    if (mail.match(text).hasMatch())
        return QStringLiteral("mailto:") + text;
    return QString();
}

QTextCharFormat HyperlinkFormat(const QTextCharFormat &base, const QString &target)
{
    QTextCharFormat f = base;
    f.setAnchor(true);
    f.setAnchorHref(target);
    f.setProperty(RichProp::Tag, target);
    f.setFontUnderline(true);
    f.setForeground(QColor(Qt::blue));
    return f;
}

// Neighbouring link fragments with the same target form one link. The link is found only when pos
// lies within it or at either end, and otherwise the cursor is null.
QTextCursor LinkAt(QTextDocument *doc, int pos)
{
    const QTextBlock b = doc->findBlock(pos);
    QString target;
    int from = -1, to = -1;
    // Runs of the paragraph in order; the link is the run group of one target touching pos.
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        const QString t = fr.charFormat().isAnchor() ? RichDocument::tagOf(fr.charFormat()) : QString();
        const int s = fr.position(), e = fr.position() + fr.length();
        // A new group starts at a non-link fragment, a different target or a gap; once the
        // previous group contains pos, the loop stops.
        if (t.isEmpty() || t != target || s != to) {
            if (from >= 0 && from <= pos && pos <= to)
                break;
            target = t;
            from = t.isEmpty() ? -1 : s;
        }
        to = e;
    }
    if (from < 0 || pos < from || pos > to)
        return {};
    QTextCursor c(doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    return c;
}

// The word runs from the last whitespace before the caret. It is turned into a link only when
// there is no selection, the editor is editable, the word is an address and it is not already
// linked with the same target.
bool DetectHyperlink(PageEditor *editor)
{
    QTextCursor c = editor->textCursor();
    if (c.hasSelection() || editor->isReadOnly())
        return false;
    const QTextBlock b = c.block();
    const int inBlock = c.position() - b.position();
    const QString text = b.text().left(inBlock);
    int start = inBlock;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    QString word = text.mid(start);
    // Closing punctuation typed after an address is not part of it.
    while (!word.isEmpty() && QStringLiteral(".!?)]\"»").contains(word.back()))
        word.chop(1);
    const QString target = AddressTarget(word);
    if (target.isEmpty())
        return false;
    QTextCursor link(c);
    link.setPosition(b.position() + start);
    link.setPosition(b.position() + start + int(word.size()), QTextCursor::KeepAnchor);
    QTextCursor last(editor->document()); // the word's last character, as the document holds it
    last.setPosition(link.selectionEnd());
    if (last.charFormat().isAnchor() && RichDocument::tagOf(last.charFormat()) == target)
        return false; // already a link
    link.beginEditBlock();
    // Run by run, so the other properties of each run stay.
    for (int p = link.selectionStart(); p < link.selectionEnd();) {
        QTextCursor run(editor->document());
        run.setPosition(p);
        run.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        const QTextCharFormat f = run.charFormat();
        // The run extends while the next character's format equals this one.
        int q = p + 1;
        while (q < link.selectionEnd()) {
            QTextCursor next(editor->document());
            next.setPosition(q + 1);
            if (next.charFormat() != f)
                break;
            ++q;
        }
        run.setPosition(p);
        run.setPosition(q, QTextCursor::KeepAnchor);
        run.setCharFormat(HyperlinkFormat(f, target));
        p = q;
    }
    link.endEditBlock();
    // The text that follows is plain.
    editor->setCurrentCharFormat(RichDocument::withoutLink(editor->textCursor().charFormat()));
    return true;
}

namespace {
TUrlOpener &urlOpener()
{
    // The default opener always reports success.
    static TUrlOpener opener = [](const QUrl &url) {
        OpenLinkOnDesktop(url); // one that nothing opens is told later
        return true;
    };
    return opener;
}

// A path of a drive ("C:\\plan.rtf") or a share ("\\\\server\\plan.rtf", "//server/plan.rtf").
bool isDriveOrShare(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return drive.match(path).hasMatch() || path.startsWith(QLatin1String("\\\\")) ||
           path.startsWith(QLatin1String("//"));
}

// A document on this computer, asked about by its real path; a relative path is
// taken from the working folder. Programs, scripts, folders, devices and files
// of other kinds are refused.
TLinkOpening localFile(const QString &path)
{
    const QString document = OpenableDocumentPath(QDir::current().absoluteFilePath(path));
    if (document.isEmpty())
        return {};
    return {TLinkOpening::Ask, QUrl::fromLocalFile(document), document};
}
} // namespace

// An empty target, one starting with "#" and drive or share paths are refused. The drive check
// comes before the scheme check because "C:" would otherwise match as a scheme. Without a scheme,
// the text is tried as an address and then as a local file. http, https and ftp need a host;
// mailto needs a name@domain path and no attachment request; file URLs need an absolute path that
// is not a drive or share path. Any other scheme is refused.
TLinkOpening LinkOpeningOf(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
        return {};
    if (isDriveOrShare(t))
        return {};
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = scheme.match(t);
    if (!m.hasMatch()) {
        const QString address = AddressTarget(t); // "www.x.ru", "user@x.ru"
        // The completed address now has a scheme and goes through the scheme checks.
        return address.isEmpty() ? localFile(t) : LinkOpeningOf(address);
    }
    const QString kind = m.captured(1).toLower();
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    if (kind == QLatin1String("http") || kind == QLatin1String("https") || kind == QLatin1String("ftp"))
        return url.host().isEmpty() ? TLinkOpening{} : TLinkOpening{TLinkOpening::Open, url, {}};
    if (kind == QLatin1String("mailto")) {
        const QString to = url.path();
        const int at = to.indexOf(QLatin1Char('@'));
        const bool address = at > 0 && at < to.size() - 1;
        return address && !MailAsksForAttachment(t) ? TLinkOpening{TLinkOpening::Open, url, {}} : TLinkOpening{};
    }
    if (kind == QLatin1String("file")) {
        const QString path = url.toLocalFile();
        return path.isEmpty() || !QDir::isAbsolutePath(path) || isDriveOrShare(path) ? TLinkOpening{}
                                                                                      : localFile(path);
    }
    return {};
}

TUrlOpener SetUrlOpener(TUrlOpener opener)
{
    // The old opener is returned so the caller can put it back.
    TUrlOpener previous = std::move(urlOpener());
    urlOpener() = std::move(opener);
    return previous;
}

bool OpenLink(const QString &target)
{
    const TLinkOpening o = LinkOpeningOf(target);
    if (o.Kind == TLinkOpening::Refuse) {
        MessageDlg(QStringLiteral("Ссылка не открыта: адрес такого вида не поддерживается.\r\n") + target, mtWarning,
                   mbOK);
        return false;
    }
    // The confirmation defaults to No, so the file opens only on an explicit Yes.
    if (o.Kind == TLinkOpening::Ask &&
        MessageDlg(QStringLiteral("Ссылка ведёт к файлу на компьютере:\r\n%1\r\n\r\nОткрыть файл?").arg(o.Shown),
                   mtConfirmation, mbYes | mbNo, mbNo) != mrYes)
        return false;
    // An empty opener, or one that returns false, leads to the error message.
    if (urlOpener() && urlOpener()(o.Url))
        return true;
    MessageDlg(QStringLiteral("Не удалось открыть ссылку:\r\n") + target, mtError, mbOK);
    return false;
}

void InsertTyped(PageEditor *editor, const QString &text)
{
    QTextCursor c = editor->textCursor();
    // Inserts with the editor's current format, which DetectHyperlink may have set, rather than
    // the format at the cursor; setting the cursor back moves the caret after the text.
    c.insertText(text, editor->currentCharFormat());
    editor->setTextCursor(c);
}

} // namespace RvEditingAids
