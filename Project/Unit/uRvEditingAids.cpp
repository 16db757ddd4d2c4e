#include "uRvEditingAids.h"

#include "RichText/PageEditor.h"
#include "RichText/RichDocument.h"

#include <QApplication>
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
    const bool keypad = mods & Qt::KeypadModifier;
    mods &= ~Qt::KeypadModifier;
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
    return QChar();
}

void TypeText(QWidget *editor, const QString &text)
{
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

QTextCharFormat PlainFormat(const QTextCharFormat &link)
{
    if (!link.isAnchor())
        return link;
    QTextCharFormat f = link;
    f.setAnchor(false);
    f.clearProperty(QTextFormat::AnchorHref);
    f.clearProperty(RichProp::Tag);
    f.setFontUnderline(false);
    f.setForeground(QColor(Qt::black));
    return f;
}

bool DetectHyperlink(PageEditor *editor)
{
    QTextCursor c = editor->textCursor();
    if (c.hasSelection())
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
    const QTextCharFormat before = c.charFormat();
    if (before.isAnchor() && RichDocument::tagOf(before) == target)
        return false; // already a link
    link.beginEditBlock();
    // Run by run, so the other properties of each run stay.
    for (int p = link.selectionStart(); p < link.selectionEnd();) {
        QTextCursor run(editor->document());
        run.setPosition(p);
        run.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        const QTextCharFormat f = run.charFormat();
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
    editor->setCurrentCharFormat(PlainFormat(editor->textCursor().charFormat()));
    return true;
}

void InsertTyped(PageEditor *editor, const QString &text)
{
    QTextCursor c = editor->textCursor();
    c.insertText(text, editor->currentCharFormat());
    editor->setTextCursor(c);
}

} // namespace RvEditingAids
