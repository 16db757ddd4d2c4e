/*
 * Lets the user pick an RTF template, each shown as a tall row with a rendered preview of its
 * first page. LoadData finds every .rtf under the folder of TemplatePath and converts each
 * readable one into a native stream held by a TRVFFileInfo in Templates. Unreadable files are
 * collected and reported in one warning. vdtDrawNode renders each preview lazily and caches it
 * until the cell size changes. After LoadData, tmrTimer maximises the window and stretches the
 * rows to fill it. SaveData copies the focused file and the check box state, and SelectTemplate
 * runs the whole round trip.
 */
#include "ufSelectTemplate.h"

#include "Dialogs/MessageDialog.h"
#include "Files/WholeFile.h"
#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"
#include "RichText/RichPictureDrawing.h"
#include "VirtualTree/VirtualTree.h"
#include "uRVUtils.h"
#include "uZvRVUtils.h"
#include "uZvGlobals.h"
#include "uZvVTVUtils.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPainter>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
const QColor kBorderColor(109, 57, 139);
const QColor kFocusColor(Qt::blue);
constexpr int kRowHeight = 180;

// Files of a folder come before those of its subfolders, each list sorted by name ignoring case,
// so the order is depth-first. Symlinked folders are not entered. Files are still listed at depth
// 65, but no folder below that is read.
void findTemplates(const QString &folder, QStringList &out, int depth)
{
    QDir dir(folder);
    const QDir::SortFlags sort = QDir::Name | QDir::IgnoreCase | QDir::LocaleAware;
    // System entries too (pipes, devices, broken links): they are named as refused.
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.rtf")}, QDir::Files | QDir::System | QDir::Hidden, sort))
        out << f.absoluteFilePath();
    if (depth > 64) // deeper than any real template tree
        return;
    for (const QFileInfo &d : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, sort))
        if (!d.isSymLink())
            findTemplates(d.absoluteFilePath(), out, depth + 1);
}

// The path relative to the program folder when it lies in it.
QString templateName(const QString &FileName)
{
    // The prefix test is case-sensitive; a path outside AppPath is returned whole.
    return !AppPath.isEmpty() && FileName.startsWith(AppPath) ? FileName.mid(AppPath.size()) : FileName;
}

// The first page of a document at width w, cut at height h: the text laid out at
// its page's printable width and scaled to w.
QImage renderPreview(const QByteArray &stream, int w, int h)
{
    // At least 1 x 1, so a zero or negative size still gives a valid white image.
    QImage img(qMax(1, w), qMax(1, h), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    RichDocument view;
    LoadStreamToView(view, stream, false);
    const RichPageSetup &page = view.pageSetup();
    // The page width minus both margins, converted from millimetres to pixels at 96 dpi.
    const double printable = mmToPx(page.pageWidth() - page.marginLeft - page.marginRight, 96);
    if (printable <= 0 || w <= 0 || h <= 0)
        return img;
    // The clone is what gets a new text width and margin, so the view's document is not re-laid
    // out. The unique_ptr deletes the clone on return.
    std::unique_ptr<QTextDocument> layout(view.qt()->clone());
    layout->setDocumentMargin(0);
    layout->setTextWidth(printable);
    RichPictureDrawing::install(layout.get());
    // For example, a printable width of 600 px drawn into w = 300 gives a scale of 0.5. The clip
    // height h / scale then equals 2h in page pixels, which fills the image exactly.
    const double scale = w / printable;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    layout->drawContents(&p, QRectF(0, 0, printable, h / scale));
    return img;
}
} // namespace

QStringList FindTemplateFiles(const QString &Folder)
{
    QStringList files;
    if (QFileInfo(Folder).isDir())
        findTemplates(Folder, files, 0);
    return files;
}

QString RefusedTemplatesText(const QStringList &Lines)
{
    constexpr int kShown = 10;
    QStringList shown = Lines.mid(0, kShown);
    // At most ten names are shown, then one line with the count of the rest: 13 refused files show
    // 10 names and a line counting 3.
    if (Lines.size() > kShown)
        shown << QStringLiteral("и еще %1").arg(Lines.size() - kShown);
    return QStringLiteral("Эти шаблоны не показаны, их нельзя прочитать:\r\n") + shown.join(QStringLiteral("\r\n"));
}

QString TemplateCaption(const QString &FileName)
{
    // The caption is limited to 999 characters of the name.
    return QStringLiteral("Файл: ") + templateName(FileName).left(999);
}

// ---------------------------------------------------------------- TfSelectTemplate

TfSelectTemplate::TfSelectTemplate(QWidget *parent) : TfSimpleDialog(parent)
{
    setObjectName(QStringLiteral("fSelectTemplate"));
    setWindowTitle(QStringLiteral("Выберите шаблон"));
    grp->hide();

    vdt = new VirtualTree(this);
    vdt->setObjectName(QStringLiteral("vdt"));
    VTVInitDrawTree(vdt);
    vdt->SetColumnCount(1);
    vdt->SetAutoSizeColumn(0);
    vdt->setHeaderHidden(true);
    vdt->SetDefaultNodeHeight(kRowHeight);
    vdt->ButtonWidth = 0;
    vdt->setFrameShape(QFrame::NoFrame);
    vdt->setCursor(Qt::PointingHandCursor);
    vdt->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vdt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    vdt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vdt->OnAfterCellPaint = [this](QPainter &p, VirtualNode *n, int, const QRect &r) { vdtDrawNode(p, n, r); };
    vdt->viewport()->installEventFilter(this);

    chkKeepOriginal = new QCheckBox(QStringLiteral("Оставить исходный документ для возможности сравнения"), this);
    chkKeepOriginal->setObjectName(QStringLiteral("chkKeepOriginal"));
    chkKeepOriginal->setToolTip(QStringLiteral("Если не отметить, то исходный документ заменится сгенерированным"));

    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->setContentsMargins(0, 0, 0, 4);
    layout->insertWidget(0, vdt, 1);
    layout->insertSpacing(1, 12);
    layout->insertWidget(2, chkKeepOriginal);
    layout->setStretchFactor(grp, 0);
    chkKeepOriginal->setContentsMargins(8, 0, 8, 0);

    // The dialog's own timer handler in place of the base one.
    disconnect(tmr, nullptr, this, nullptr);
    connect(tmr, &QTimer::timeout, this, &TfSelectTemplate::tmrTimer);

    SetFontSizeFromSettings();
    setMinimumSize(780, 500);
    resize(983, 606);
}

TfSelectTemplate::~TfSelectTemplate() = default;

void TfSelectTemplate::SetParams(const QString &Path, bool KeepOriginal)
{
    TemplatePath = Path;
    this->KeepOriginal = KeepOriginal;
}

TRVFFileInfo *TfSelectTemplate::NodeInfo(VirtualNode *Node) const
{
    return static_cast<TRVFFileInfo *>(VTVGetData(vdt, Node));
}

void TfSelectTemplate::LoadData()
{
    const QFileInfo given(TemplatePath);
    QString folder;
    // A file path gives its folder and marks that file to be focused. A folder path is used as it
    // is, with a trailing slash. Anything else, including an empty path, shows an error and leaves
    // the list empty.
    if (!TemplatePath.isEmpty() && given.isFile()) {
        folder = given.absolutePath() + QLatin1Char('/');
    } else if (!TemplatePath.isEmpty() && given.isDir()) {
        folder = TemplatePath;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    } else {
        ZvDialog()->Execute(QStringLiteral("Не найден шаблон"), mtError, mbOK);
        return;
    }

    const QString wanted = given.isFile() ? given.absoluteFilePath() : QString();
    VirtualNode *focused = nullptr;
    QStringList refused;
    vdt->BeginUpdate();
    for (const QString &path : FindTemplateFiles(folder)) {
        QByteArray bytes;
        QString error;
        if (!ReadWholeFile(path, bytes, &error)) {
            refused << templateName(path) + QStringLiteral(" — ") + error;
            continue;
        }
        auto info = std::make_unique<TRVFFileInfo>();
        info->FileName = path;
        RichDocument view;
        SetupRVReadModes(view);
        LoadRtf(view, bytes); // a template that does not read whole is listed with what was read
        // Only the native stream is kept; the RichDocument is dropped at the end of each pass.
        info->Stream = NativeStream::write(view);
        // The node holds a raw pointer. The unique_ptr moved into Templates keeps that object in
        // place for the dialog's lifetime.
        VirtualNode *node = VTVAddData(vdt, info.get(), nullptr);
        Templates.push_back(std::move(info));
        // Paths are compared ignoring case, so a differently cased TemplatePath still focuses its
        // file.
        if (!wanted.isEmpty() && path.compare(wanted, Qt::CaseInsensitive) == 0)
            focused = node;
    }
    vdt->EndUpdate();
    if (!focused)
        focused = vdt->GetFirst();
    if (focused)
        VTVSelect(vdt, focused, false, true);
    // With no templates, OK is disabled.
    btnOk->setEnabled(!Templates.empty());
    chkKeepOriginal->setChecked(KeepOriginal);
    // Maximising and fitting the rows are left to tmrTimer.
    tmr->start();
    if (!refused.isEmpty())
        MessageDlg(RefusedTemplatesText(refused), mtWarning, mbOK);
}

void TfSelectTemplate::SaveData()
{
    TRVFFileInfo *info = NodeInfo(vdt->FocusedNode());
    if (!info)
        return;
    FileName = info->FileName;
    KeepOriginal = chkKeepOriginal->isChecked();
}

void TfSelectTemplate::tmrTimer()
{
    tmr->stop();
    setWindowState(windowState() | Qt::WindowMaximized);
    if (layout())
        layout()->activate();
    FitRows();
}

void TfSelectTemplate::FitRows()
{
    const int rows = vdt->RootNode()->ChildCount();
    const int height = vdt->viewport()->height();
    if (rows == 0 || height < 0)
        return;
    // Rows grow to share the viewport only when all of them fit at the default height. For
    // example, 3 rows in a 600 px viewport get 200 each, while 4 rows need 720 px, so they keep
    // 180 and the tree scrolls.
    const int h = rows * vdt->DefaultNodeHeight() < height ? height / rows : vdt->DefaultNodeHeight();
    for (int i = 0; i < rows; ++i)
        vdt->SetNodeHeight(vdt->RootNode()->Child(i), h);
    vdt->viewport()->update();
}

void TfSelectTemplate::resizeEvent(QResizeEvent *event)
{
    TfSimpleDialog::resizeEvent(event);
    // The window manager may maximise the window after the timer ran.
    if (!tmr->isActive() && !Templates.empty()) {
        if (layout())
            layout()->activate();
        FitRows();
    }
}

void TfSelectTemplate::vdtColumnDblClick() { btnOk->click(); }

void TfSelectTemplate::vdtMouseWheel(int Delta)
{
    VirtualNode *node = vdt->FocusedNode() ? vdt->FocusedNode() : vdt->GetFirst();
    // Each wheel event scrolls a quarter of a row's height, whatever its delta's size: 45 px for a
    // 180 px row, downwards for a negative delta.
    const int step = (node ? vdt->NodeHeight(node) : vdt->DefaultNodeHeight()) / 4;
    QScrollBar *bar = vdt->verticalScrollBar();
    bar->setValue(bar->value() + (Delta < 0 ? step : -step));
}

bool TfSelectTemplate::eventFilter(QObject *watched, QEvent *event)
{
    if (vdt && watched == vdt->viewport()) {
        if (VTVChooserMouse(vdt, event, [this] { vdtColumnDblClick(); }))
            return true;
        if (event->type() == QEvent::Wheel) {
            vdtMouseWheel(static_cast<QWheelEvent *>(event)->angleDelta().y());
            // The event is consumed so the tree does not also scroll on its own.
            return true;
        }
    }
    return TfSimpleDialog::eventFilter(watched, event);
}

void TfSelectTemplate::vdtDrawNode(QPainter &p, VirtualNode *node, const QRect &cell) const
{
    TRVFFileInfo *info = NodeInfo(node);
    if (!info)
        return;
    p.fillRect(cell, Qt::white);
    // The preview sits 15 px in from each side and 4 px from the top and bottom. It is re-rendered
    // only when that size changes, so scrolling and repainting reuse the cached image.
    const int w = cell.width() - 30, h = cell.height() - 8;
    if (w > 0 && h > 0) {
        if (info->Preview.size() != QSize(w, h))
            info->Preview = renderPreview(info->Stream, w, h);
        p.drawImage(cell.left() + 15, cell.top() + 4, info->Preview);
    }

    const bool focused = node == vdt->FocusedNode();
    if (vdt->Selected(node)) // a blended rectangle over the selected row
        p.fillRect(cell, QColor(0, 0, 255, 40));

    QFont caption(QStringLiteral("Arial"));
    caption.setPointSize(8);
    p.setFont(caption);
    const QString text = TemplateCaption(info->FileName);
    const QFontMetrics fm(caption);
    // The caption is drawn on its own white box near the cell's bottom left, over the preview.
    const QRect textRect(cell.left() + 22, cell.bottom() + 1 - 22, fm.horizontalAdvance(text) + 2, fm.height());
    p.fillRect(textRect, Qt::white);
    p.setPen(QColor(128, 128, 128));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);

    // Blue marks the focused row's badge and lines, the border colour the others. The top line is
    // skipped on the first row and the bottom line on the last, so neighbours share one separator.
    const QColor badge = focused ? kFocusColor : kBorderColor;
    const QRect box(cell.left(), cell.top(), 27, 27);
    p.fillRect(box, badge);
    QFont number = caption;
    number.setPointSize(15);
    p.setFont(number);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, QStringLiteral(" %1)").arg(node->Index + 1));
    if (node->Index > 0)
        p.fillRect(QRect(cell.left(), cell.top(), cell.width(), 2), badge);
    if (node->Index + 1 < vdt->RootNode()->ChildCount())
        p.fillRect(QRect(cell.left(), cell.bottom() - 1, cell.width(), 2), badge);
}

void SelectTemplate(const QString &Path, bool &KeepOriginal, QString &FileName)
{
    FileName.clear();
    TfSelectTemplate dialog;
    dialog.SetParams(Path, KeepOriginal);
    // FileName stays empty, and KeepOriginal unchanged, unless the user confirmed with a template
    // focused.
    if (dialog.ShowModal() == mrOk && !dialog.FileName.isEmpty()) {
        KeepOriginal = dialog.KeepOriginal;
        FileName = dialog.FileName;
    }
}
