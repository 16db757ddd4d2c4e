/*
 * Shows the print preview of a plan element's work programme as a modal form built around a
 * TUMKPrintBook. The book lays out the parts, TPreviewPage paints the current page of the current
 * part inside TPreviewScroll, and the tab bar picks the part. ShowPrintPreview calls SetSource and
 * then CountPages, which loads the book, reads the printer margins and shows the starting part,
 * before ShowModal. CurrentKind, m_page and m_zoom are shared state that ShowPart, GoToPage and
 * ApplyZoom keep in step with the toolbar, the page spin box and the tabs. Each print command goes
 * through PrintJobs, which uses the printer kept by PrintSetup or asks through a print dialog for
 * a new one, a PDF file when no printer is installed.
 */
#include "ufPrintUMK.h"

#include "Dialogs/MessageDialog.h"
#include "udmRes.h"
#include "ufUMK.h"
#include "uGlobals.h"
#include "uPlanElement.h"
#include "uSpTBXUtils.h"
#include "uZvFormInfoThreaded.h"

#include <QAction>
#include <QApplication>
#include <QStatusBar>
#include <QWheelEvent>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

// The shown page at the zoom, its margins dotted.
class TPreviewPage : public QWidget {
public:
    explicit TPreviewPage(TfPrintUMK *form) : m_form(form) {}
protected:
    // Paints the dark ground, then the current page into sheetRect, then two dotted frames over
    // it; when the current kind has no pages only the ground is painted.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        const RichPages *pages = m_form->Book.Pages(m_form->CurrentKind);
        if (!pages)
            return;
        const QRectF sheet = sheetRect();
        m_form->Book.DrawPage(&p, m_form->CurrentKind, m_form->CurrentPage(), sheet);
        // Scale from the paper's units to view pixels; for example a sheet drawn 1588 px wide on
        // paper 794 units wide gives s = 2.
        const double s = sheet.width() / pages->paperSize().width();
        auto onSheet = [&](const QRectF &r) {
            return QRectF(sheet.left() + r.left() * s, sheet.top() + r.top() * s, r.width() * s, r.height() * s);
        };
        // The page's margins, and what the printer can reach of the sheet.
        p.setPen(QPen(Qt::black, 0, Qt::DotLine));
        p.drawRect(onSheet(pages->printableRect()));
        // The ratio of the two paper widths turns the millimetre margins into the paper's own
        // units; at 96 dpi an A4 sheet is about 794 units over 210 mm, so a 5 mm margin becomes
        // about 18.9 units before s is applied.
        const QMarginsF edges = m_form->PrinterMargins * (pages->paperSize().width() / pages->paperSize(25.4).width());
        p.setPen(QPen(QColor(135, 206, 235), 0, Qt::DotLine));
        p.drawRect(onSheet(QRectF(QPointF(0, 0), pages->paperSize()).marginsRemoved(edges)));
    }

public:
    // Where the sheet lies in this widget: a percentage zoom scales the paper directly, page width
    // fits the room's width, and whole page fits the smaller of the width and height ratios.
    QRectF sheetRect() const
    {
        const RichPages *pages = m_form->Book.Pages(m_form->CurrentKind);
        if (!pages)
            return QRectF();
        const QSizeF paper = pages->paperSize(); // 96 dpi
        double s = m_form->Zoom() / 100.0;
        // The parent is the scroll area's viewport; the 20 pixels leave room for the 10-pixel
        // borders placed below on each side and added back in fitView.
        const QSize room = parentWidget() ? parentWidget()->size() - QSize(20, 20) : size();
        if (m_form->Zoom() == ZoomPageWidth)
            s = room.width() / paper.width();
        else if (m_form->Zoom() == ZoomWholePage)
            s = qMin(room.width() / paper.width(), room.height() / paper.height());
        // The scale never drops below 0.01. At zoom 50, 794×1123 paper becomes 397×561.5, and in a
        // 1000-pixel-wide widget its left edge lands at 301.5.
        const QSizeF size = paper * qMax(0.01, s);
        return QRectF(QPointF(qMax(10.0, (width() - size.width()) / 2), 10), size);
    }

private:
    TfPrintUMK *m_form;
};

// The scroll area of the preview: one wheel notch scrolls 40 pixels, and the page
// is fitted again whenever the room for it changes.
class TPreviewScroll : public QScrollArea {
public:
    // Also set as the scroll bars' single step, so a wheel notch and an arrow key move the page
    // alike.
    static constexpr int WheelStep = 40;
    std::function<void()> Resized;
protected:
    void wheelEvent(QWheelEvent *e) override
    {
        // Eighths of a degree, 120 to a notch; what is left of a notch is kept.
        m_rest += e->angleDelta() * WheelStep;
        // Example: one notch gives 120 × 40 = 4800, so 40 px; a touchpad delta of 7 gives 280, so
        // 2 px, and 40 is kept for the next event.
        const QPoint px(m_rest.x() / 120, m_rest.y() / 120);
        m_rest -= px * 120;
        // Subtracting makes a forward (positive) wheel turn scroll up or left.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - px.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - px.y());
        e->accept();
    }
    void resizeEvent(QResizeEvent *e) override
    {
        // The base class runs first so the viewport already has its new size when Resized reads
        // it.
        QScrollArea::resizeEvent(e);
        if (Resized)
            Resized();
    }
private:
    QPoint m_rest;
};

// The part tabs: as wide as their captions up to 300 pixels, of a set height.
class TPreviewTabs : public QTabBar {
public:
    using QTabBar::QTabBar;
    int TabHeight = 0; // 0: as the style makes it
protected:
    // A caption's width is capped at 300 pixels; the height is replaced only when TabHeight is
    // above 0.
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        size.setWidth(qMin(size.width(), 300));
        if (TabHeight > 0)
            size.setHeight(TabHeight);
        return size;
    }
};

namespace {

// Adding the action to owner makes its shortcut work anywhere in the window, with or without a
// toolbar; bar may be null.
QAction *newAction(QWidget *owner, QToolBar *bar, const QString &text, const QKeySequence &key)
{
    auto *a = new QAction(text, owner);
    if (!key.isEmpty())
        a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(a);
    if (bar)
        bar->addAction(a);
    return a;
}

} // namespace

// Builds the top bar (zoom, paging, page-number toggle, exit), the left bar of print commands, and
// the preview above the part tabs and status bar; then sets fonts and button widths and connects
// the signals.
TfPrintUMK::TfPrintUMK()
{
    setWindowTitle(QStringLiteral("Предварительный просмотр перед печатью"));
    auto *top = new QToolBar(this);
    top->setIconSize(QSize(24, 24));
    auto *lblZoom = new QLabel(QStringLiteral("Масштаб:"), top);
    lblZoom->setToolTip(QStringLiteral("Выбор масштаба при просмотре страницы"));
    top->addWidget(lblZoom);
    cbZoom = new QComboBox(top);
    cbZoom->setToolTip(lblZoom->toolTip());
    cbZoom->setFixedWidth(150);
    cbZoom->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"), QStringLiteral("75%"),
                      QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("10%"), ZoomPageWidthText,
                      ZoomWholePageText});
    cbZoom->setMaxVisibleItems(15);
    // Editable so any percentage can be typed; NoInsert keeps typed values out of the list.
    cbZoom->setEditable(true);
    cbZoom->setInsertPolicy(QComboBox::NoInsert);
    cbZoom->setCompleter(nullptr); // "5" stays 5, never completed to an entry
    // Index 2 is the "100%" entry, which matches m_zoom's starting value of 100.
    cbZoom->setCurrentIndex(2);
    cbZoom->view()->window()->setMinimumWidth(230); // the dropped list
    top->addWidget(cbZoom);
    top->addSeparator();
    actFirst = newAction(this, top, QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    actPrior = newAction(this, top, QStringLiteral("<"), QKeySequence(Qt::Key_PageUp));
    actNext = newAction(this, top, QStringLiteral(">"), QKeySequence(Qt::Key_PageDown));
    actLast = newAction(this, top, QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End));
    actFirst->setIcon(dmRes::Image(dmRes::imgFirst));
    actPrior->setIcon(dmRes::Image(dmRes::imgPrior));
    actNext->setIcon(dmRes::Image(dmRes::imgNext));
    actLast->setIcon(dmRes::Image(dmRes::imgLast));
    actFirst->setToolTip(QStringLiteral("К первой"));
    actPrior->setToolTip(QStringLiteral("К предыдущей"));
    actNext->setToolTip(QStringLiteral("К следующей"));
    actLast->setToolTip(QStringLiteral("К последней"));
    top->addSeparator();
    top->addWidget(new QLabel(QStringLiteral(" Страница:"), top));
    sePageNo = new QSpinBox(top);
    // The range is narrowed later by UpdateNavigation to the shown part's page count.
    sePageNo->setRange(1, 9999);
    QFont pageFont(QStringLiteral("Tahoma"));
    pageFont.setPixelSize(16);
    sePageNo->setFont(pageFont);
    if (auto *edit = sePageNo->findChild<QLineEdit *>())
        edit->setMaxLength(4);
    top->addWidget(sePageNo);
    lblPages = new QLabel(top);
    top->addWidget(lblPages);
    top->addSeparator();
    btnPrintPageNo = new QToolButton(top);
    btnPrintPageNo->setText(QStringLiteral("Показать \nномер страницы"));
    btnPrintPageNo->setCheckable(true);
    btnPrintPageNo->setChecked(true);
    btnPrintPageNo->setShortcut(QKeySequence(Qt::Key_F8));
    top->addWidget(btnPrintPageNo);
    top->addSeparator();
    auto *btnClose = new QToolButton(top);
    btnClose->setText(QStringLiteral("Выход"));
    top->addWidget(btnClose);
    for (auto [button, image] : {std::pair{btnPrintPageNo, int(dmRes::imgPageNumber)}, std::pair{btnClose, int(dmRes::imgExit)}}) {
        button->setIcon(dmRes::Image(image));
        button->setIconSize(top->iconSize());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }

    auto *left = new QToolBar(this);
    left->setOrientation(Qt::Vertical);
    left->setIconSize(QSize(32, 32));
    left->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    actPrintSetup = newAction(this, left, QStringLiteral("Выбор принтера"), QKeySequence(Qt::CTRL | Qt::Key_O));
    left->addSeparator();
    actPrintAll = newAction(this, left, QStringLiteral("Распечатать все"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    actPrintAll->setIconText(QStringLiteral("Распечатать\nвсе"));
    actPrintAll->setToolTip(QStringLiteral("Распечатать все страницы"));
    actPrintCurrentSection =
        newAction(this, left, QStringLiteral("Распечатать текущий раздел"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    actPrintCurrentSection->setIconText(QStringLiteral("Распечатать\nтекущий\nраздел"));
    actPrintCurrentSection->setToolTip(QStringLiteral("Под разделом понимается текущая закладка в нижней части окна"));
    actPrintCurrentPage =
        newAction(this, left, QStringLiteral("Распечатать текущую страницу"), QKeySequence(Qt::CTRL | Qt::Key_P));
    actPrintCurrentPage->setIconText(QStringLiteral("Распечатать\nтекущую\nстраницу"));
    left->addSeparator();
    actHelp = newAction(this, left, QStringLiteral("Справка"), QKeySequence(Qt::Key_F1));
    actPrintSetup->setIcon(dmRes::Image(dmRes::imgPrintSetup));
    actPrintAll->setIcon(dmRes::Image(dmRes::imgPrintAll));
    actPrintCurrentSection->setIcon(dmRes::Image(dmRes::imgPrintSection));
    actPrintCurrentPage->setIcon(dmRes::Image(dmRes::imgPrintPage));
    actHelp->setIcon(dmRes::Image(dmRes::imgHelp));

    m_view = new TPreviewPage(this);
    auto *scroll = new TPreviewScroll;
    scroll->setParent(this);
    // Each resize of the scroll area resizes the page widget again.
    scroll->Resized = [this] { fitView(); };
    rvpp = scroll;
    rvpp->setWidget(m_view);
    rvpp->setAlignment(Qt::AlignHCenter);
    rvpp->setFocusPolicy(Qt::StrongFocus);
    rvpp->verticalScrollBar()->setSingleStep(TPreviewScroll::WheelStep);
    rvpp->horizontalScrollBar()->setSingleStep(TPreviewScroll::WheelStep);
    m_tabs = new TPreviewTabs(this);
    ts = m_tabs;
    // The tabs sit below the page, and setExpanding(false) keeps each tab at its own width.
    ts->setShape(QTabBar::RoundedSouth);
    ts->setExpanding(false);
    ts->setIconSize(QSize(24, 24));
    sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setSizeGripEnabled(false);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(rvpp, 1);
    body->addWidget(ts);
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(left);
    middle->addLayout(body, 1);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addWidget(top);
    all->addLayout(middle, 1);
    all->addWidget(sb);
    setMinimumSize(636, 428);
    // The tabs must exist before the font settings and SetTabHeights below, which act on the tab
    // bar.
    setupTabs();

    // The form's font from the settings; the bars' items follow it, the part
    // tabs stand at 10 points.
    for (QToolBar *bar : {top, left})
        for (QAction *a : bar->actions())
            if (QWidget *w = bar->widgetForAction(a); w && w != cbZoom && w != sePageNo)
                w->setProperty("FontSizePercent", 100);
    QFont formFont = font();
    formFont.setPixelSize(PointsToPixels(ProgramFontSize()));
    setFont(formFont);
    SpTBXSetFormFontSize(this, ProgramFontSize());
    SpTBXSetItemFontSize(ts, 10);
    SetTabHeights();
    // The left buttons all as wide as the widest.
    int widest = 0;
    // Measured after the fonts are set, so the size hints reflect the final font.
    for (QAction *a : left->actions())
        if (QWidget *b = left->widgetForAction(a); b && !a->isSeparator())
            widest = qMax(widest, b->sizeHint().width());
    for (QAction *a : left->actions())
        if (QWidget *b = left->widgetForAction(a); b && !a->isSeparator())
            b->setFixedWidth(widest);

    // A choice from the list applies at once and sends focus back to the preview, so the paging
    // keys act on it.
    connect(cbZoom, &QComboBox::activated, this, [this] {
        ApplyZoom();
        rvpp->setFocus();
    });
    connect(cbZoom->lineEdit(), &QLineEdit::editingFinished, this, &TfPrintUMK::zoomEdited);
    connect(actFirst, &QAction::triggered, this, [this] { GoToPage(1); });
    connect(actPrior, &QAction::triggered, this, [this] {
        // Prior runs only above page 1; Next relies on GoToPage's clamp at the last page.
        if (m_page > 1)
            GoToPage(m_page - 1);
    });
    connect(actNext, &QAction::triggered, this, [this] { GoToPage(m_page + 1); });
    connect(actLast, &QAction::triggered, this, [this] { GoToPage(Book.PageCount(CurrentKind)); });
    // Values outside the part or equal to the shown page are ignored; UpdateNavigation blocks this
    // box's signals, so its own setValue never comes back here.
    connect(sePageNo, &QSpinBox::valueChanged, this, [this](int v) {
        if (v >= 1 && v <= Book.PageCount(CurrentKind) && v != m_page)
            GoToPage(v);
    });
    connect(btnPrintPageNo, &QToolButton::toggled, this, [this](bool on) {
        Book.ShowPageNumbers = on;
        m_view->update();
    });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    // The index is -1 when the bar has no tabs; each tab's data holds its part kind.
    connect(ts, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0)
            ShowPart(ts->tabData(i).toInt());
    });
    connect(actPrintAll, &QAction::triggered, this, &TfPrintUMK::PrintAll);
    connect(actPrintCurrentSection, &QAction::triggered, this, &TfPrintUMK::PrintCurrentSection);
    connect(actPrintCurrentPage, &QAction::triggered, this, &TfPrintUMK::PrintCurrentPage);
    connect(actPrintSetup, &QAction::triggered, this, &TfPrintUMK::PrintSetup);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(6, true); });
}

TfPrintUMK::~TfPrintUMK() = default;

// Kinds run from 1 to PrintPartCount, so names[0] is never used; once a part is hidden, a tab's
// index and its kind differ and tabOfKind maps between them.
void TfPrintUMK::setupTabs()
{
    static const char *const names[] = {"", "Титул", "Пояснительная записка", "Учебно-тематический план",
                                        "Календарно-\nтематический план", "Комментарии"};
    for (int kind = 1; kind <= PrintPartCount; ++kind) {
        if (TabOptions && !TabOptions->Visible(TabSectionPrefix, kind))
            continue; // hidden parts are printed with all, never shown
        QString caption = TabOptions ? TabOptions->Caption(TabSectionPrefix, kind) : QString();
        // Turns CRLF into LF so that a multi-line caption breaks once per line.
        caption.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const int i = ts->addTab(TfUMK::PageImage(kind), caption.isEmpty() ? QString::fromUtf8(names[kind]) : caption);
        ts->setTabData(i, kind);
    }
}

// Examples: 100 gives 0, 130 gives 40, 200 gives 60, and a value below 25, including the 0 of an
// unset property, also gives 60.
int TfPrintUMK::TabHeightFor(int Percent)
{
    if (Percent >= 25 && Percent <= 120)
        return 0;
    return Percent >= 121 && Percent <= 150 ? 40 : 60;
}

void TfPrintUMK::SetTabHeights()
{
    // Reads the percentage kept as a property of the tab bar.
    m_tabs->TabHeight = TabHeightFor(ts->property("FontSizePercent").toInt());
    // The bar measures its tabs again.
    ts->setIconSize(ts->iconSize());
}

// Must come before CountPages, which loads from PlanElement and first shows Kind.
void TfPrintUMK::SetSource(TPlanElement *Element, int Kind)
{
    PlanElement = Element;
    CurrentKind = Kind;
}

bool TfPrintUMK::CountPages()
{
    QString error;
    // The callback refreshes the wait window while the book lays out the pages.
    if (!Book.Load(PlanElement, &error, [] { ZvFormInfo()->Refresh(); })) {
        ZvFormInfo()->Hide(); // never over the message
        MessageDlg(error, mtError, mbOK);
        return false;
    }
    // The book takes the toggle's state here, because the toggled signal fires only on change.
    Book.ShowPageNumbers = btnPrintPageNo->isChecked();
    readPrinterMargins();
    // If CurrentKind has no pages, ShowPart changes nothing.
    ShowPart(CurrentKind);
    return true;
}

// Order matters: the paper is fitted before page counts are read, the page resets to 1, and the
// tab switches with its signals blocked so currentChanged does not re-enter ShowPart; a hidden
// kind has no tab and the tab stays.
void TfPrintUMK::ShowPart(int Kind)
{
    if (!Book.Pages(Kind))
        return;
    fitPaper(Kind);
    CurrentKind = Kind;
    m_page = 1;
    if (const int i = tabOfKind(Kind); i >= 0 && ts->currentIndex() != i) {
        QSignalBlocker block(ts);
        ts->setCurrentIndex(i);
    }
    UpdateNavigation();
    ApplyZoom();
}

void TfPrintUMK::GoToPage(int PageNo)
{
    // Clamps to the part's pages, or to 1 when it has none; Next on the last page leaves the page
    // where it is.
    m_page = qBound(1, PageNo, qMax(1, Book.PageCount(CurrentKind)));
    UpdateNavigation();
    m_view->update();
}

// With n = 0, Next and Last are disabled and the spin box keeps the range 1..1.
void TfPrintUMK::UpdateNavigation()
{
    const int n = Book.PageCount(CurrentKind);
    actFirst->setEnabled(m_page > 1);
    actPrior->setEnabled(m_page > 1);
    actNext->setEnabled(m_page < n);
    actLast->setEnabled(m_page < n);
    lblPages->setText(QStringLiteral("из %1").arg(n));
    QSignalBlocker block(sePageNo);
    sePageNo->setRange(1, qMax(1, n));
    sePageNo->setValue(m_page);
}

// Applies the box's text as the zoom. Unparsable text warns, the box is reset to the zoom in use,
// and the view is not refitted.
void TfPrintUMK::ApplyZoom()
{
    const int z = ParseZoom(cbZoom->currentText());
    if (z == ZoomInvalid) {
        // Keeps a second warning from opening while the first is up, since the edit can end again
        // while the message is shown.
        if (m_zoomBoxOpen)
            return;
        m_zoomBoxOpen = true;
        MessageDlg(QStringLiteral("Пожалуйста, введите число от 10 до 500"), mtWarning, mbOK,
                   QStringLiteral("Предварительный просмотр"));
        m_zoomBoxOpen = false;
    } else {
        m_zoom = z;
    }
    // The box shows the zoom in use as its entries write it.
    cbZoom->setEditText(m_zoom == ZoomPageWidth   ? ZoomPageWidthText
                        : m_zoom == ZoomWholePage ? ZoomWholePageText
                                                  : QStringLiteral("%1%").arg(m_zoom));
    if (z == ZoomInvalid)
        return;
    fitView();
}

void TfPrintUMK::fitView()
{
    // The dark ground fills the whole view round a small sheet.
    const QRectF sheet = m_view->sheetRect();
    // The page widget is at least the viewport's size, or the sheet plus its 10-pixel borders when
    // larger, which is when the scroll bars appear.
    const QSize room = rvpp->viewport()->size();
    m_view->resize(qMax(room.width(), int(sheet.width()) + 20), qMax(room.height(), int(sheet.height()) + 20));
    m_view->update();
}

// Wraps around: forward from the last tab goes to the first, back from the first goes to the last;
// the tab's currentChanged then shows the part.
void TfPrintUMK::SelectNextTab(bool Forward)
{
    if (ts->count() == 0)
        return;
    const int i = ts->currentIndex() + (Forward ? 1 : -1);
    ts->setCurrentIndex(i >= ts->count() ? 0 : i < 0 ? ts->count() - 1 : i);
}

bool TfPrintUMK::FormKeyDown(QKeyEvent *event)
{
    if (TfZvForm::FormKeyDown(event))
        return true;
    // The keypad flag is dropped so the test depends only on Control and Shift.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
        // Ctrl+Tab moves forward; Ctrl+Shift+Tab, which arrives as Tab or Backtab, moves back.
        SelectNextTab(event->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true;
    }
    return false;
}

void TfPrintUMK::zoomEdited()
{
    // Leaving the box unchanged does not refit. Since m_zoom never holds ZoomInvalid, unparsable
    // text always goes on to ApplyZoom and its warning.
    if (ParseZoom(cbZoom->currentText()) != m_zoom)
        ApplyZoom();
}

void TfPrintUMK::FormShow()
{
    TfZvForm::FormShow();
    rvpp->setFocus();
    // The wait window shown by ShowPrintPreview is hidden once the form is on screen.
    ZvFormInfo()->Hide();
}

void TfPrintUMK::fitPaper(int Kind)
{
    // Lays the part out again only when its paper differs from the chosen paper, under a wait
    // cursor.
    if (!Book.PaperDiffers(Kind))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Book.Fit(Kind);
    QApplication::restoreOverrideCursor();
}

std::unique_ptr<QPrinter> TfPrintUMK::newPrinter()
{
    // The PrinterInstalled seam wins; otherwise any printer listed by the system counts.
    const bool installed = PrinterInstalled ? PrinterInstalled() : !QPrinterInfo::availablePrinters().isEmpty();
    if (!installed && !m_noPrinterNoticeShown) {
        m_noPrinterNoticeShown = true;
        MessageDlg(QStringLiteral("Для печати в Вашей операционной системе должен быть установлен по крайней мере один принтер!"),
                   mtInformation, mbOK);
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString title = PlanElement ? PlanElement->Title : QString();
    printer->setDocName(title);
    // The dialog offers the paper the shown part is laid out on.
    printer->setPageSize(Book.PageLayout(CurrentKind).pageSize());
    if (!installed) {
        // Without a printer the output is a PDF file in the documents folder, or in the home
        // folder when that folder is unknown or missing.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::homePath();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QDir(folder).filePath(PrintFileName(title)));
    }
    return printer;
}

// Sets PrinterMargins in millimetres from the kept printer, else from the system's default
// printer, else to none.
void TfPrintUMK::readPrinterMargins()
{
    // The kept printer, else the system's default one.
    std::unique_ptr<QPrinter> byDefault;
    QPrinter *printer = m_printer.get();
    if (!printer) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            PrinterMargins = QMarginsF();
            return;
        }
        byDefault = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer = byDefault.get();
    }
    QPageLayout layout = printer->pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    PrinterMargins = layout.minimumMargins();
}

int TfPrintUMK::execPrintDialog(QPrintDialog &dlg)
{
    // Uses the ExecPrintDialog seam when it is set.
    return ExecPrintDialog ? ExecPrintDialog(dlg) : dlg.exec();
}

void TfPrintUMK::PrintJobs(const QList<TPrintJob> &Jobs, int Current)
{
    // Every job's paper is fitted first, so the sheet count offered in the dialog and the printed
    // layout match the current paper.
    for (const TPrintJob &job : Jobs)
        fitPaper(job.Kind);
    std::unique_ptr<QPrinter> asked;
    QPrinter *printer = m_printer.get();
    // A kept printer prints at once, without a dialog, over the whole range PrintSetup set on it;
    // otherwise a fresh printer is asked for and dropped after this call.
    if (!printer) {
        asked = newPrinter();
        printer = asked.get();
        QPrintDialog dlg(printer, this);
        const int count = int(Book.Sheets(Jobs).size());
        QAbstractPrintDialog::PrintDialogOptions options =
            QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize;
        // A page range is offered only when there is more than one sheet, and the current-page
        // choice only when the shown page is among the jobs.
        if (count > 1)
            options |= QAbstractPrintDialog::PrintPageRange;
        if (Current > 0)
            options |= QAbstractPrintDialog::PrintCurrentPage;
        dlg.setMinMax(1, qMax(1, count)); // before the options: it offers a range itself
        dlg.setOptions(options);
        // Example: printing the current page gives one sheet and Current 1, so the dialog starts
        // on the current page.
        dlg.setPrintRange(count == 1 && Current > 0 ? QAbstractPrintDialog::CurrentPage : QAbstractPrintDialog::AllPages);
        if (execPrintDialog(dlg) != QDialog::Accepted)
            return;
    }
    if (!Book.Print(*printer, PlanElement ? PlanElement->Title : QString(), Jobs, Current)) {
        // Names the single job's title, or the programme's title when several jobs fail together.
        const QString title = Jobs.size() == 1 ? Jobs.front().Title : (PlanElement ? PlanElement->Title : QString());
        MessageDlg(QStringLiteral("Не удалось напечатать \"%1\".").arg(title), mtError, mbOK);
        return;
    }
    // After all parts the last one is shown where its tab is; a hidden part's
    // tab never is, and the shown part stays.
    if (Jobs.size() > 1 && tabOfKind(Jobs.back().Kind) >= 0)
        ShowPart(Jobs.back().Kind);
}

// Linear search over the tab data; it returns -1 for a part without a tab.
int TfPrintUMK::tabOfKind(int Kind) const
{
    for (int i = 0; i < ts->count(); ++i)
        if (ts->tabData(i).toInt() == Kind)
            return i;
    return -1;
}

// PrintAll relies on SetSource having set PlanElement.
void TfPrintUMK::PrintAll()
{
    // The shown page among all the sheets as they are laid out now.
    int current = m_page;
    // Earlier parts are fitted before they are counted. Example: on page 3 of part 3, with parts 1
    // and 2 of 1 and 4 pages, current becomes 8.
    for (int kind = 1; kind < CurrentKind; ++kind) {
        fitPaper(kind);
        current += Book.PageCount(kind);
    }
    PrintJobs(TUMKPrintBook::AllParts(PlanElement->Title), current);
}

// The part prints as one job whose pages start at 1, so the shown page keeps its number m_page.
void TfPrintUMK::PrintCurrentSection() { PrintJobs({Book.CurrentPart(PlanElement->Title, CurrentKind)}, m_page); }

// The single printed sheet is the shown page, so Current is 1.
void TfPrintUMK::PrintCurrentPage() { PrintJobs({Book.CurrentPage(PlanElement->Title, CurrentKind, m_page)}, 1); }

void TfPrintUMK::PrintSetup()
{
    // A cancelled choice leaves the kept printer as it was.
    std::unique_ptr<QPrinter> fresh = m_printer ? nullptr : newPrinter();
    // Either the kept printer or a fresh one; a fresh one is kept only once the dialog is
    // confirmed.
    QPrinter *printer = m_printer ? m_printer.get() : fresh.get();
    QPrintDialog dlg(printer, this);
    dlg.setWindowTitle(actPrintSetup->text());
    dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies |
                   QAbstractPrintDialog::PrintShowPageSize);
    // This dialog chooses; it prints nothing.
    if (auto *box = dlg.findChild<QDialogButtonBox *>())
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                b->setText(QStringLiteral("OK"));
    if (execPrintDialog(dlg) != QDialog::Accepted)
        return;
    // Every later command prints whole what it names.
    printer->setPrintRange(QPrinter::AllPages);
    if (fresh)
        m_printer = std::move(fresh);
    readPrinterMargins();
    // The shown part laid out again on the chosen paper, the others when they
    // are shown or printed; the printed numbering stays as counted at the start.
    Book.SetPaper(printer->pageLayout().pageSize().size(QPageSize::Millimeter));
    // ShowPart goes back to page 1 and refits the view on the new layout.
    ShowPart(CurrentKind);
}

// The wait window is shown at once; the scope guard hides it on every return, including after a
// failed CountPages.
void ShowPrintPreview(TPlanElement *Element, int Kind)
{
    ZvFormInfo()->Show(QStringLiteral("Подготовка к печати"), QStringLiteral("Пожалуйста, подождите..."), true);
    auto hideWait = qScopeGuard([] { ZvFormInfo()->Hide(); });
    // The form lives on the stack, and ShowModal returns only once it has been closed.
    TfPrintUMK form;
    form.SetSource(Element, Kind);
    // On failure the form is destroyed unshown when the function returns.
    if (!form.CountPages())
        return; // the window closes again
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.ShowModal();
}
