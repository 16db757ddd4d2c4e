/*
 * Implements the help window: contents read from an ini section, a history of the topics visited,
 * and a view that shows one rich-text topic at a time over an optional tiled background.
 * TZvRVHelpContent keeps the code-to-"file;title" entries, and FillTree turns them into a flat
 * tree whose rows carry their codes. A picked row, a history button or a HelpFile link goes
 * through LoadTopic, and the history changes only when it succeeds, so a topic that fails leaves
 * the history as it was. Other links are first passed to LinkConverter, then classified and handed
 * to UrlOpener or refused. m_selecting marks tree changes the code makes itself, so they do not
 * reload topics.
 */
#include "ufZvRVHelp.h"

#include "Files/DesktopOpening.h"
#include "Files/WholeFile.h"
#include "Ini/IniFile.h"
#include "RichText/RichDocument.h"
#include "RichText/RichIO.h"
#include "RichText/RichPictureDrawing.h"
#include "uZvLogger.h"
#include "ufZvForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QPaintEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

// ---------------------------------------------------------------- contents

void TZvRVHelpContent::SetFolder(const QString &folder)
{
    // Folder is the prefix FileOf puts before each file name: "help" becomes "help/", and an empty
    // folder stays empty so names are used as written.
    Folder = folder;
    if (!Folder.isEmpty() && !Folder.endsWith(QLatin1Char('/')))
        Folder += QLatin1Char('/');
}

bool TZvRVHelpContent::LoadFromIni(const QString &iniFile, const QString &section)
{
    // When the file is missing, nothing changes and false is returned.
    if (!QFileInfo(iniFile).isFile())
        return false;
    const IniFile ini(iniFile);
    for (const auto &[key, value] : ini.sectionValues(section)) {
        bool ok = false;
        // Keys are trimmed and read as decimal: " 12 " gives 12, while "abc" or "-3" stops the
        // load with a log line, and the entries taken before that key stay.
        const int code = key.trimmed().toInt(&ok, 10);
        if (!ok || code < 0) {
            if (ZvLogger)
                ZvLogger->Write(QStringLiteral("Неверный код раздела помощи: '%1'").arg(key), 7, lmTextFile);
            return false;
        }
        // Each key goes through SetEntry, so a repeated or already loaded code is replaced in
        // place, and an empty value deletes it.
        SetEntry(code, value);
    }
    return true;
}

void TZvRVHelpContent::SetEntry(int code, const QString &value)
{
    // Codes stay unique in m_lines: an existing code keeps its position and either takes the new
    // value or, when the value is empty, is removed.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].first == code) {
            if (value.isEmpty())
                m_lines.removeAt(i);
            else
                m_lines[i].second = value;
            return;
        }
    // A new code goes to the end, so the order is the order in which codes were first added; an
    // empty value for an unknown code does nothing.
    if (!value.isEmpty())
        m_lines.append({code, value});
}

bool TZvRVHelpContent::Exists(int code) const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [code](const auto &l) { return l.first == code; });
}

int TZvRVHelpContent::CodeAt(int index) const
{
    return index >= 0 && index < m_lines.size() ? m_lines[index].first : -1;
}

QString TZvRVHelpContent::ValueOf(int code) const
{
    for (const auto &l : m_lines)
        if (l.first == code)
            return l.second;
    // An unknown code gives an empty string, so FileOf returns Folder alone and TitleOf an empty
    // title.
    return {};
}

QString TZvRVHelpContent::FileOf(int code) const
{
    // Only the text before the first ';' names the file: with Folder "help/" and the value
    // "intro.rtf;Введение" the result is "help/intro.rtf"; a value without ';' is all file name.
    return Folder + ValueOf(code).section(QLatin1Char(';'), 0, 0);
}

QString TZvRVHelpContent::TitleOf(int code) const
{
    // The title is everything after the first ';' with the separators dropped: "a.rtf;Часть;1"
    // gives "Часть1", and a value without ';' gives an empty title.
    QStringList parts = ValueOf(code).split(QLatin1Char(';'));
    parts.removeFirst();
    return parts.join(QString());
}

// ---------------------------------------------------------------- history

int TZvRVHelpCursor::Current() const { return Index >= 0 && Index < Lines.size() ? Lines[Index] : -1; }

// Back and Forward return the neighbouring entry (-1 past either end) and move Index only when
// move is true; the window's handlers look first and move only after the topic has loaded.
int TZvRVHelpCursor::Back(bool move)
{
    const int code = Index - 1 >= 0 && Index - 1 < Lines.size() ? Lines[Index - 1] : -1;
    if (move)
        --Index;
    return code;
}

int TZvRVHelpCursor::Forward(bool move)
{
    const int code = Index + 1 >= 0 && Index + 1 < Lines.size() ? Lines[Index + 1] : -1;
    if (move)
        ++Index;
    return code;
}

void TZvRVHelpCursor::Visit(int code)
{
    // Visiting the current topic again leaves the history unchanged, so picking the same row twice
    // adds no duplicate.
    if (code == Current())
        return;
    // When the next stored entry is the same code, the cursor only steps onto it and the forward
    // history survives: with Lines [1,2,3] at Index 0, Visit(2) just moves to Index 1, while
    // Visit(5) cuts the list to [1] and appends, giving [1,5] at Index 1.
    if (Index + 1 < Lines.size()) {
        ++Index;
        if (Index >= 0 && Lines[Index] == code)
            return;
        Lines.erase(Lines.begin() + qMax(0, Index), Lines.end());
    }
    Lines.append(code);
    Index = int(Lines.size()) - 1;
}

void TZvRVHelpCursor::Reset()
{
    Index = -1;
    Lines.clear();
}

// ---------------------------------------------------------------- window

TfZvRVHelp::TfZvRVHelp() : QWidget(nullptr), m_doc(std::make_unique<RichDocument>())
{
    setObjectName(QStringLiteral("fZvRVHelp"));
    setWindowTitle(QStringLiteral("Справка"));
    setFont(TfZvForm::DefaultFont());
    resize(976, 558);

    // The contents pane: the tree, with the history buttons over the top right
    // corner of its header, beside "Оглавление".
    auto *left = new QWidget;
    // The grid puts the tree and the button panel in the same cell, so the panel overlaps the tree
    // instead of taking a row of its own.
    auto *leftLayout = new QGridLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    vst = new QTreeWidget(left);
    vst->setObjectName(QStringLiteral("vst"));
    vst->setHeaderLabels({QStringLiteral("Оглавление")});
    vst->setRootIsDecorated(false);
    vst->setMouseTracking(true);
    vst->header()->setMinimumHeight(22); // as high as the buttons over it
    leftLayout->addWidget(vst, 0, 0);
    pnl = new QWidget(left);
    pnl->setObjectName(QStringLiteral("pnl"));
    auto *buttons = new QHBoxLayout(pnl);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(3);
    btnPrev = new QPushButton(QStringLiteral("<"), pnl);
    btnPrev->setToolTip(QStringLiteral("Назад"));
    btnNext = new QPushButton(QStringLiteral(">"), pnl);
    btnNext->setToolTip(QStringLiteral("Вперед"));
    for (QPushButton *b : {btnPrev, btnNext}) {
        // Two 23-pixel buttons with 3 pixels between them fill the 49 × 22 panel exactly, as high
        // as the header under them.
        b->setFixedSize(23, 22);
        // Without focus, a click on a history button leaves the keyboard with the tree or the
        // topic.
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    pnl->setFixedSize(49, 22);
    // Aligned top-right in the shared cell and raised, the panel is drawn over the right end of
    // the tree header.
    leftLayout->addWidget(pnl, 0, 0, Qt::AlignTop | Qt::AlignRight);
    pnl->raise();

    rv = new QTextBrowser;
    rv->setObjectName(QStringLiteral("rv"));
    rv->setFrameShape(QFrame::NoFrame);
    // The view never navigates by itself: every link goes through rvJump, from the anchor signal
    // or from the viewport filter.
    rv->setOpenLinks(false);
    rv->setOpenExternalLinks(false);
    rv->setDocument(m_doc->qt());
    RichPictureDrawing::install(m_doc->qt());

    spl = new QSplitter(this);
    spl->addWidget(left);
    spl->addWidget(rv);
    spl->setHandleWidth(10);
    // Neither pane can collapse, and the 200-pixel minimum keeps the contents readable; the first
    // split of 233 and 743 adds up to the window's 976-pixel width.
    spl->setChildrenCollapsible(false);
    left->setMinimumWidth(200);
    spl->setSizes({233, 976 - 233});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spl);

    // m_selecting is set while FillTree and SelectTreeNode change the current row, so only rows
    // the user picks reach vstChange and load a topic.
    connect(vst, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_selecting)
            vstChange();
    });
    connect(btnPrev, &QPushButton::clicked, this, &TfZvRVHelp::btnPrevClick);
    connect(btnNext, &QPushButton::clicked, this, &TfZvRVHelp::btnNextClick);
    // Links are followed by their text as written: QUrl would rewrite "HelpFile://2"
    // (lower-case scheme, the code read as an address). Clicks are taken from the
    // viewport; keyboard activation from the link under the caret.
    rv->viewport()->installEventFilter(this);
    connect(rv, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        const QString href = rv->textCursor().charFormat().anchorHref();
        rvJump(href.isEmpty() ? url.toString() : href);
    });
    // The history is empty at this point (Index -1), so both buttons start disabled and plain.
    UpdateButtons();
}

TfZvRVHelp::~TfZvRVHelp() = default;

void TfZvRVHelp::report(const QString &message)
{
    // Without a logger the message is dropped.
    if (ZvLogger)
        ZvLogger->WriteMask(message, 7, 18);
}

void TfZvRVHelp::LoadContents(const QString &folder, const QString &iniFile, const QString &section)
{
    Content.SetFolder(folder);
    // The result is not checked: the tree shows whatever was read, including entries before a bad
    // key. LoadFromIni adds to the existing contents, while FillTree rebuilds the whole tree.
    Content.LoadFromIni(iniFile, section);
    FillTree();
}

void TfZvRVHelp::FillTree()
{
    m_selecting = true;
    vst->clear();
    // Rows follow the order of the contents, and each keeps its code in Qt::UserRole for vstChange
    // and SelectTreeNode.
    for (int i = 0; i < Content.Count(); ++i) {
        const int code = Content.CodeAt(i);
        auto *item = new QTreeWidgetItem(vst, {Content.TitleOf(code)});
        item->setData(0, Qt::UserRole, code);
    }
    m_selecting = false;
}

void TfZvRVHelp::SelectTreeNode(int code)
{
    if (code == 0) // a node data value of 0 counts as no data
        return;
    // Only top-level rows are searched, and FillTree builds nothing but top-level rows.
    for (int i = 0; i < vst->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = vst->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == code) {
            m_selecting = true;
            vst->setCurrentItem(item);
            m_selecting = false;
            return;
        }
    }
}

bool TfZvRVHelp::LoadTopic(int code)
{
    // For an unknown code the topic, title, tree row and history shown stay as they were.
    if (!Content.Exists(code)) {
        report(QStringLiteral("На найден код файла помощи: %1").arg(code));
        return false;
    }
    const QString file = Content.FileOf(code);
    QByteArray bytes;
    QString error;
    // A file that cannot be read is reported as missing when its path does not exist, and
    // otherwise with the reader's error text.
    if (!ReadWholeFile(file, bytes, &error)) {
        report(QFileInfo::exists(file)
                   ? QStringLiteral("Файл помощи не прочитан: %1 (код: %2). %3").arg(file).arg(code).arg(error)
                   : QStringLiteral("Не найден файл помощи: %1 (код: %2)").arg(file).arg(code));
        return false;
    }
    // The topic is parsed into a separate document reset to default styles and moved into m_doc
    // only afterwards, so parsing never touches the document on screen.
    RichDocument topic;
    topic.resetToDefaultStyles();
    if (!RichIO::load(bytes, topic, nullptr, &error) && ZvLogger) // what was read is shown
        ZvLogger->Write(QStringLiteral("Файл помощи прочитан не полностью: %1 (%2)").arg(file, error), 7, lmTextFile);
    m_doc->takeContents(topic);
    rv->setDocument(m_doc->qt());
    RichPictureDrawing::install(m_doc->qt());
    const QFileInfo fi(file);
    // The background is first looked for next to the topic under its base name ("help/intro.rtf"
    // gives "help/intro.jpg", "a.b.rtf" gives "a.b.jpg"), then as background.jpg in the contents
    // folder.
    if (!LoadBackground(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".jpg")))
        LoadBackground(Content.Folder + QStringLiteral("background.jpg"));
    setWindowTitle(QStringLiteral("Справка. ") + Content.TitleOf(code));
    // A new topic opens at its top, not at the previous scroll position.
    rv->verticalScrollBar()->setValue(0);
    // The tree row follows the topic however it was opened (link, history or ShowTopic), without
    // going back through vstChange.
    SelectTreeNode(code);
    // Callers that change the history call UpdateButtons again after Visit.
    UpdateButtons();
    return true;
}

bool TfZvRVHelp::LoadBackground(const QString &fileName)
{
    QByteArray bytes;
    // A file that cannot be read returns false quietly, so LoadTopic can go on to its second name;
    // only a file that reads but does not decode as JPEG is logged.
    if (!ReadWholeFile(fileName, bytes))
        return false;
    const QImage picture = QImage::fromData(bytes, "JPEG");
    if (picture.isNull()) {
        if (ZvLogger)
            ZvLogger->Write(QStringLiteral("Не удалось прочитать фон раздела помощи: %1").arg(fileName), 7,
                            lmTextFile);
        return false;
    }
    m_background = QPixmap::fromImage(picture);
    rv->viewport()->setAutoFillBackground(false); // the picture is drawn instead (eventFilter)
    rv->viewport()->update();
    return true;
}

void TfZvRVHelp::ShowTopic(int code)
{
    // When the topic cannot be loaded, the window is not shown or moved, and the history keeps its
    // entries.
    if (!LoadTopic(code))
        return;
    // A topic opened from outside starts the history again, with this topic alone.
    Cursor.Reset();
    Cursor.Visit(code);
    UpdateButtons();
    // A modal window blocks the windows shown beside it; over one, help is
    // modal itself, so that it comes up on top and can be read and closed.
    QWidget *modal = QApplication::activeModalWidget();
    const Qt::WindowModality modality = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != modality) {
        // The window is hidden first because a change of modality takes effect the next time it is
        // shown; show() below brings it back.
        hide();
        setWindowModality(modality);
    }
    // Asked for from a window that stays on top, help comes up above it.
    const QWidget *from = QApplication::activeWindow();
    const bool above = from && from != this && from->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // With StayOnTop at its default of true the hint is always set. Changing window flags hides a
    // visible window, which the show() that follows undoes.
    setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTop || above);
    show();
    // The window is centred on its screen's available area every time: on 1920 × 1040 at (0,0), a
    // 976 × 558 window goes to (959 - 488, 519 - 279) = (471, 240).
    if (QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    raise();
    activateWindow();
}

bool TfZvRVHelp::OpenHelpLink(const QString &link)
{
    const qsizetype at = link.indexOf(QLatin1String("HelpFile://"));
    if (at < 0)
        return false;
    bool ok = false;
    const QString rest = link.mid(at + 11);
    const int code = rest.trimmed().toInt(&ok, 10);
    // A text that is not a decimal number is reported; true is still returned, because the link
    // was a help link, and rvJump passes that on as followed.
    if (!ok) {
        report(QStringLiteral("На найден код файла помощи: %1").arg(rest));
        return true;
    }
    // Only a topic that has loaded enters the history.
    if (LoadTopic(code)) {
        Cursor.Visit(code);
        UpdateButtons();
    }
    return true;
}

namespace {
// The local path a link names, relative ones inside folder; empty for other links.
QString linkPath(const QString &link, const QString &folder)
{
    // A file: URL gives its local path, text with no scheme is taken as a path as written, and any
    // other scheme gives empty; a relative path is joined to folder, so "docs/a.pdf" in
    // "/opt/help" becomes "/opt/help/docs/a.pdf".
    const QUrl url(link);
    const QString path = url.isLocalFile() ? url.toLocalFile() : (url.scheme().isEmpty() ? link : QString());
    if (path.isEmpty() || !QDir::isRelativePath(path))
        return path;
    return QDir(folder).filePath(path);
}
} // namespace

QString TfZvRVHelp::OpenableDocument(const QString &path, const QString &folder)
{
    // canonicalFilePath follows symbolic links and is empty for a folder that does not exist,
    // which refuses every document.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString document = OpenableDocumentPath(path);
    // The trailing "/" keeps a neighbouring folder from matching: with root "/opt/help",
    // "/opt/help2/a.pdf" fails and "/opt/help/a.pdf" passes; the folder itself is never returned.
    if (root.isEmpty() || !document.startsWith(root + QLatin1Char('/')))
        return {};
    return document;
}

TfZvRVHelp::TLinkAction TfZvRVHelp::ClassifyLink(const QString &link, const QString &helpFolder,
                                                 QString *document)
{
    const QString l = link.trimmed();
    if (l.startsWith(QLatin1String("HelpFile://")))
        return laHelpTopic;
    for (const char *scheme : {"http://", "https://", "mailto:"})
        if (l.startsWith(QLatin1String(scheme), Qt::CaseInsensitive) && l.size() > int(qstrlen(scheme)))
            return scheme[0] == 'm' && MailAsksForAttachment(l) ? laRefused : laWeb;
    // Without a documents folder, every link that is neither a help link nor a web address is
    // refused, and document is left as it was.
    if (helpFolder.isEmpty())
        return laRefused;
    const QString path = linkPath(l, helpFolder);
    const QString real = path.isEmpty() ? QString() : OpenableDocument(path, helpFolder);
    // document receives the real path, or an empty string when the link is refused.
    if (document)
        *document = real;
    return real.isEmpty() ? laRefused : laHelpDocument;
}

std::function<bool(const QUrl &)> &TfZvRVHelp::UrlOpener()
{
    // One opener serves the whole program: assigning to the returned reference replaces it for
    // every later link. The default hands the URL to the desktop and reports success.
    static std::function<bool(const QUrl &)> opener = [](const QUrl &u) {
        OpenLinkOnDesktop(u);
        return true;
    };
    return opener;
}

bool TfZvRVHelp::rvJump(const QString &target)
{
    QString link = target;
    // LinkConverter gets the link and a copy to rewrite; leaving the copy alone keeps the link
    // unchanged.
    if (LinkConverter) {
        QString converted = link;
        LinkConverter(link, converted);
        link = converted;
    }
    QString document;
    // Classification comes after conversion, so the converter can turn any link into a help link
    // or a web address.
    switch (ClassifyLink(link, DocumentsFolder, &document)) {
    case laHelpTopic:
        return OpenHelpLink(link);
    case laWeb:
        // The opener's own result is ignored: once classified, a web or document link counts as
        // followed.
        UrlOpener()(QUrl(link.trimmed()));
        return true;
    case laHelpDocument: // the file itself, its links resolved
        UrlOpener()(QUrl::fromLocalFile(document));
        return true;
    case laRefused:
        break;
    }
    // Only refused links are logged and return false.
    if (ZvLogger)
        ZvLogger->Write(QStringLiteral("Ссылка из справки не открыта: %1").arg(link), 6, lmTextFile);
    return false;
}

void TfZvRVHelp::UpdateButtons()
{
    // Prev needs an entry before Index and Next one after it: with Lines [4,7,9] at Index 2 only
    // Prev is enabled, and with an empty history (Index -1, size 0) neither is.
    btnPrev->setEnabled(Cursor.Index > 0);
    btnNext->setEnabled(Cursor.Index < Cursor.Lines.size() - 1);
    StyleHistoryButton(btnPrev);
    StyleHistoryButton(btnNext);
}

void TfZvRVHelp::StyleHistoryButton(QPushButton *button)
{
    QFont f = button->font();
    f.setBold(button->isEnabled());
    button->setFont(f);
    QPalette pal = button->palette();
    // An enabled history button is bold and green, a disabled one plain and black.
    pal.setColor(QPalette::ButtonText, button->isEnabled() ? QColor(0, 128, 0) : QColor(Qt::black));
    button->setPalette(pal);
}

void TfZvRVHelp::vstChange()
{
    // With no current row, as right after the tree is cleared, nothing is loaded.
    QTreeWidgetItem *item = vst->currentItem();
    if (!item)
        return;
    const int code = item->data(0, Qt::UserRole).toInt();
    if (LoadTopic(code)) {
        Cursor.Visit(code);
        UpdateButtons();
    }
}

void TfZvRVHelp::btnPrevClick()
{
    // The code is looked at first and the cursor moves only once the topic loads, so a missing
    // topic leaves the history on the same entry.
    const int code = Cursor.Back(false);
    if (code != -1 && LoadTopic(code)) {
        Cursor.Back(true);
        UpdateButtons();
    }
}

void TfZvRVHelp::btnNextClick()
{
    const int code = Cursor.Forward(false);
    if (code != -1 && LoadTopic(code)) {
        Cursor.Forward(true);
        UpdateButtons();
    }
}

bool TfZvRVHelp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == rv->viewport() && event->type() == QEvent::Paint && !m_background.isNull()) {
        // Tiled from the document's origin, so the picture scrolls with the text; the view paints the text over it.
        const QRect area = static_cast<QPaintEvent *>(event)->rect();
        // The scroll offsets shift where the tiles start: with a picture 100 pixels high scrolled
        // down 250 pixels, a paint starting at the top begins at tile row 250 % 100 = 50.
        const QPoint origin(rv->horizontalScrollBar()->value(), rv->verticalScrollBar()->value());
        const QPoint at = area.topLeft() + origin;
        QPainter p(rv->viewport());
        p.drawTiledPixmap(area, m_background,
                          QPoint(at.x() % m_background.width(), at.y() % m_background.height()));
    }
    // A left-button release on a link follows it, unless text is selected, so dragging across a
    // link to copy it does not jump.
    if (watched == rv->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        const QString href = e->button() == Qt::LeftButton ? rv->anchorAt(e->position().toPoint()) : QString();
        if (!href.isEmpty() && !rv->textCursor().hasSelection()) {
            rvJump(href);
            // The release is consumed here and never reaches the view.
            return true;
        }
    }
    // Paint events go on to the view after the picture is drawn, so the text is drawn over it.
    return QWidget::eventFilter(watched, event);
}

void TfZvRVHelp::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Escape with no modifiers, or the close shortcut, hides the window; the keypad modifier is
    // masked out, so keypad keys count as the same keys.
    if ((event->key() == Qt::Key_Escape && mods == Qt::NoModifier) || IsCloseShortcut(event)) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfZvRVHelp::closeEvent(QCloseEvent *event)
{
    event->ignore(); // closing only hides: contents, topic and history stay
    hide();
}

// ---------------------------------------------------------------- the one window

namespace {
// The single help window, made without a parent and freed only by ZvRVHelpFree.
TfZvRVHelp *g_help = nullptr;
}

TfZvRVHelp *ZvRVHelp()
{
    // The window is made on the first call; later calls return the same window, hidden or shown.
    if (!g_help)
        g_help = new TfZvRVHelp;
    return g_help;
}

void ZvRVHelpFree()
{
    delete g_help;
    // The pointer is cleared so that a later ZvRVHelp makes a new window.
    g_help = nullptr;
}
