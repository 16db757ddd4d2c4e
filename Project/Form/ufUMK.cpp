/*
 * The document-preparation window has five tabs, each a sheet holding one PageEditor whose tag is
 * its page kind, 1 to 5, and one ruler is shared among them. SetPlanElement reads a programme's
 * stored pages and loads each kind into its editor. Pages it cannot read are flagged damaged: they
 * are emptied, made read-only and never saved. pcChange and LayoutPage follow the active tab: they
 * attach the ruler, the rich-text actions and the speller, then centre the editor at the printable
 * width of the page set-up from the settings. Saving writes native streams into the element's page
 * list and, when asked, to the database.
 */
#include "ufUMK.h"

#include "ufDirectory.h"

#include "Dialogs/MessageDialog.h"
#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"
#include "RichText/PageRuler.h"
#include "RichText/RichIO.h"
#include "RichText/RtfReader.h"
#include "uDB.h"
#include "uDBPlanElement.h"
#include "uDocGeneration.h"
#include "uDocLibrary.h"
#include "ufPrintUMK.h"
#include "uGlobals.h"
#include "uPaperParams.h"
#include "uPlanElement.h"
#include "uRVGenerators.h"
#include "uSpTBXUtils.h"
#include "uSpellChecker.h"
#include "uUser.h"
#include "uZvFormInfoThreaded.h"
#include "uZvKestrin.h"
#include "uZvLogger.h"
#include "ufLibSaveDialog.h"
#include "ufMain.h"
#include "udmRes.h"
#include "udmRvActions.h"
#include "ufSelectPlanElement.h"
#include "ufSelectTemplate.h"
#include "ufSpellCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// There is one entry per page kind, in kind order, so entry 0 is kind 1. Each holds the object
// names of the editor and the sheet, the tab caption with its line break, the name used in
// messages, and the image index.
struct PageInfo {
    const char *editor;
    const char *sheet;
    const char *caption;
    const char *name;
    int image;
};
const PageInfo kPages[TfUMK::PageCount] = {
    {"rveTitul", "tsTitul", "Титул", "Титул", dmRes::imgPageTitle},
    {"rveNotes", "tsNotes", "Пояснительная\r\nзаписка", "Пояснительная записка", dmRes::imgPageNotes},
    {"rveUchPlan", "tsUchPlan", "Учебно-тематический\r\nплан", "Учебно-тематический план", dmRes::imgPagePlan},
    {"rveCalendarPlan", "tsCalendarPlan", "Календарно-\r\nтематический план", "Календарно-тематический план",
     dmRes::imgPageCalendar},
    {"rveEnd", "tsEnd", "Комментарии", "Комментарии", dmRes::imgPageComments},
};

QString tabText(const QString &caption)
{
    // Captions are stored with CR LF; the tab gets a bare LF for the same break.
    QString s = caption;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

void logLine(const QString &msg, uint8_t kind)
{
    // Nothing is written while no logger exists.
    if (ZvLogger)
        ZvLogger->Write(msg, kind, lmTextFile);
}

// What a stored page may hold: nothing yet, our native stream, or RTF. Anything
// else (another program's format, bytes deciphered with a wrong key) is not
// shown as text, so that it is never saved over.
bool isStoredPage(const QByteArray &bytes)
{
    return bytes.isEmpty() || NativeStream::isNative(bytes) || RtfReader::isRtf(bytes);
}

// The hint of an action: its tool tip and the text of the status bar.
void setHint(QAction *action, const QString &hint)
{
    action->setToolTip(hint);
    action->setStatusTip(hint);
}

// With no tab options, every tab counts as visible.
int tabVisible(int kind) { return !TabOptions || TabOptions->Visible(TabSectionPrefix, kind); }
} // namespace

// ---------------------------------------------------------------- creation

TfUMK::TfUMK() : TfZvForm(nullptr)
{
    setObjectName(QStringLiteral("fUMK"));
    setWindowTitle(QStringLiteral("Подготовка документов"));
    setMinimumSize(636, 428);
    resize(1000, 700);

    // FormCreate
    FPasteText.clear();
    // The order matters: the actions must exist before SetupSpellCheck shows or hides the spelling
    // ones, and before createPages puts tbMenu into the layout.
    FGenerator = std::make_unique<TRvUMKGenerator>();
    createActions();
    FSpellAvailable = SetupSpellCheck();
    createPages();
    // This is set before SetupEditor and pcChange run, because LayoutPage, ActionListUpdate and
    // the tab-change handler do nothing while it is false.
    m_created = true;
    for (PageEditor *e : m_editors)
        SetupEditor(e);
    pcChange();

    QFont f = font();
    f.setPixelSize(PointsToPixels(TfMain::FontSize()));
    setFont(f);
    SpTBXSetFormFontSize(this, TfMain::FontSize());
    QFont tabFont = tc->tabBar()->font();
    // The tab captions stay at 10 points, whatever the program font is.
    tabFont.setPixelSize(PointsToPixels(10));
    tc->tabBar()->setFont(tabFont);

    QDir().mkpath(AppPath + QStringLiteral("Библиотека"));
    FLevel1 = FLevel2 = FLevel3 = nullptr;

    // tmr belongs to the base form; FormShow makes it single-shot and starts it.
    connect(tmr, &QTimer::timeout, this, &TfUMK::tmrTimer);
}

TfUMK::~TfUMK()
{
    // The reference book keeps no callback into a window that is gone.
    CloseDirectoryForm();
    // The editors go with the window; nothing else is held beyond the generator.
    m_created = false;
    // The editors lose the speller before the checker's user words are written. A failed write is
    // logged with the checker's error, or with the file name when the error is empty.
    for (PageEditor *e : m_editors)
        e->setSpeller(nullptr);
    if (QString error; HunSpell && !HunSpell->SaveUserWords(&error))
        logLine(QStringLiteral("Не удалось записать словарь пользователя. ") +
                    (error.isEmpty() ? HunSpell->UserWordsFile() : error),
                7);
}

void TfUMK::createActions()
{
    auto make = [this](const QString &caption, const QList<QKeySequence> &keys, void (TfUMK::*handler)(),
                       int image) {
        // Each action is added to the window with a window-wide context, so its shortcuts work
        // from any control in the window.
        auto *a = new QAction(dmRes::Image(image), caption, this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    actPasteFromDirectory = make(QStringLiteral("Вставить из справочника"),
                                 {QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_D)},
                                 &TfUMK::actPasteFromDirectoryExecute, dmRes::imgDirectory);
    actSaveRVF = make(QStringLiteral("Сохранить"), {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_F2)},
                      &TfUMK::actSaveRVFExecute, dmRes::imgSave);
    actPrint = make(QStringLiteral("Распечатать"), {QKeySequence(Qt::CTRL | Qt::Key_P)}, &TfUMK::actPrintExecute,
                    dmRes::imgPrint);
    actGenDoc = make(QStringLiteral("Сгенерировать документ"), {}, &TfUMK::actGenDocExecute, dmRes::imgGenerate);
    actSaveToLib = make(QStringLiteral("Сохранить в библиотеку"), {}, &TfUMK::actSaveToLibExecute,
                        dmRes::imgLibrarySave);
    actLoadFromLib = make(QStringLiteral("Загрузить из библиотеки"), {}, &TfUMK::actLoadFromLibExecute,
                          dmRes::imgLibraryLoad);
    actShowLib = make(QStringLiteral("Показать библиотеку"), {}, &TfUMK::actShowLibExecute, dmRes::imgLibraryShow);
    actHelp = make(QStringLiteral("Справка"), {QKeySequence(Qt::Key_F1)}, &TfUMK::actHelpExecute, dmRes::imgHelp);
    actSpellCheck = make(QStringLiteral("Подчеркнуть ошибки"), {QKeySequence(Qt::CTRL | Qt::Key_F7)},
                         &TfUMK::actSpellCheckExecute, dmRes::imgSpelling);
    actSpellCheck->setCheckable(true);
    actSpellCheckFull = make(QStringLiteral("Орфография"), {QKeySequence(Qt::Key_F7)}, &TfUMK::actSpellCheckFullExecute,
                             dmRes::imgSpelling);
    if (!dmRvActions) // made by the start-up; tests make it here
        dmRvActions = new TdmRvActions(qApp);
    actSplitTable = dmRvActions->actSplitTable;
    btnExit = new QAction(QStringLiteral("Вы&ход"), this);
    connect(btnExit, &QAction::triggered, this, &TfUMK::mitExitClick);

    tbMenu = new QToolBar(this);
    tbMenu->setObjectName(QStringLiteral("tbMenu"));
    tbMenu->setMovable(false);
    tbMenu->setFloatable(false);
    // Long captions take two lines on the bar, so that every button fits beside its picture.
    actGenDoc->setIconText(QStringLiteral("Сгенерировать\nдокумент"));
    actSaveToLib->setIconText(QStringLiteral("Сохранить\nв библиотеку"));
    actLoadFromLib->setIconText(QStringLiteral("Загрузить\nиз библиотеки"));
    actShowLib->setIconText(QStringLiteral("Показать\nбиблиотеку"));
    tbMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbMenu->setIconSize(QSize(24, 24));
    tbMenu->addAction(actSaveRVF);
    tbMenu->addAction(actPrint);
    // The toolbar gets its own action with a two-line caption that forwards to the real one; the
    // real action keeps its shortcuts and its menu entry.
    QAction *paste = tbMenu->addAction(actPasteFromDirectory->icon(), QStringLiteral("Вставить из\nсправочника"));
    connect(paste, &QAction::triggered, actPasteFromDirectory, &QAction::trigger);
    paste->setToolTip(actPasteFromDirectory->toolTip());
    tbMenu->addAction(actGenDoc);
    tbMenu->addAction(actSaveToLib);
    tbMenu->addAction(actLoadFromLib);
    tbMenu->addAction(actShowLib);

    mnuFile = new QMenu(QStringLiteral("Команды"), this);
    mnuFile->addAction(actPasteFromDirectory);
    mnuFile->addAction(actSaveRVF);
    mnuFile->addAction(actPrint);
    mnuFile->addAction(dmRvActions->rvActionOpen1);
    mnuFile->addAction(dmRvActions->rvActionExport1);
    mnuFile->addSeparator();
    mnuFile->addAction(actGenDoc);
    mnuFile->addAction(actSpellCheck);
    mnuFile->addAction(actSpellCheckFull);
    mnuFile->addSeparator();
    mnuFile->addAction(btnExit);
    addMenuButton(tbMenu, mnuFile);
    RichActions = dmRvActions->ActionList1;
    addActions(RichActions); // their shortcuts work in this window
    // Where the row is too narrow, these buttons give up their captions, a group at a time,
    // before anything goes into the overflow list.
    m_captionGroups = {{actGenDoc, actSaveToLib, actLoadFromLib, actShowLib}, {actSaveRVF, actPrint, paste, actHelp}};
    tbMenu->installEventFilter(this);
}

void TfUMK::finishMenuRow()
{
    // The expanding spacer pushes Help to the right end of the row.
    auto *spacer = new QWidget(tbMenu);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbMenu->addWidget(spacer);
    tbMenu->addAction(actHelp);
    for (QAction *a : tbMenu->actions())
        if (QWidget *w = tbMenu->widgetForAction(a))
            w->setProperty("FontSizePercent", 100);
}

void TfUMK::fitMenuRow()
{
    // Each style change invalidates the toolbar layout, so the next sizeHint reflects the new
    // button widths.
    auto captions = [this](const QList<QAction *> &group, Qt::ToolButtonStyle style) {
        for (QAction *a : group)
            if (auto *b = qobject_cast<QToolButton *>(tbMenu->widgetForAction(a)))
                b->setToolButtonStyle(style);
        tbMenu->layout()->invalidate();
    };
    // All captions come back first. Then the groups drop them in order, generation and library
    // before save, print, paste and help, and this stops as soon as the row fits.
    for (const QList<QAction *> &group : m_captionGroups)
        captions(group, Qt::ToolButtonTextBesideIcon);
    for (const QList<QAction *> &group : m_captionGroups) {
        if (tbMenu->layout()->sizeHint().width() <= tbMenu->width())
            break;
        captions(group, Qt::ToolButtonIconOnly);
    }
}

void TfUMK::createPages()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbMenu);
    createEditingBars(layout);
    tc = new QTabWidget(this);
    tc->setObjectName(QStringLiteral("tc"));
    tc->setTabPosition(QTabWidget::South);
    tc->setIconSize(QSize(24, 24));
    tc->setDocumentMode(true);
    tc->tabBar()->setExpanding(false);
    tc->tabBar()->setElideMode(Qt::ElideNone);
    layout->addWidget(tc, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    tc->tabBar()->setAttribute(Qt::WA_Hover);
    tc->tabBar()->installEventFilter(this);
    for (int i = 0; i < PageCount; ++i) {
        auto *sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(kPages[i].sheet));
        // The sheet's Tag and the editor's tag hold the page kind, which is one above the tab
        // index.
        sheet->setProperty("Tag", i + 1);
        sheet->installEventFilter(this);
        auto *editor = new PageEditor(sheet);
        editor->setObjectName(QString::fromLatin1(kPages[i].editor));
        editor->setTag(i + 1);
        // The page keeps its width as it grows longer: it never scrolls sideways.
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        editor->doc().resetToDefaultStyles();
        editor->setModified(false);
        editor->document()->clearUndoRedoStacks(); // an empty page has nothing to undo
        // A loaded page brings its own page set-up: the window's comes back.
        connect(&editor->doc(), &RichDocument::documentReplaced, this, [this, editor] {
            if (m_created && editor == GetCurrentEditor())
                LayoutPage();
        }, Qt::QueuedConnection);
        tc->addTab(sheet, PageImage(i + 1), tabText(QString::fromUtf8(kPages[i].caption)));
        m_sheets[i] = sheet;
        m_editors[i] = editor;
    }
    // Index 4 is the comments page, kind 5.
    tc->setTabToolTip(4, QStringLiteral("Комментарии, дополнения, приложения и т.п."));
    // The ruler is made on the first sheet, and pcChange moves it to whichever sheet becomes
    // current.
    rvr = new PageRuler(m_sheets[0]);
    rveTitul = m_editors[0];
    rveNotes = m_editors[1];
    rveUchPlan = m_editors[2];
    rveCalendarPlan = m_editors[3];
    rveEnd = m_editors[4];
    tsTitul = m_sheets[0];
    tsNotes = m_sheets[1];
    tsUchPlan = m_sheets[2];
    tsCalendarPlan = m_sheets[3];
    tsEnd = m_sheets[4];
    // This is connected after the tabs exist and is ignored until creation finishes; the
    // constructor calls pcChange once itself.
    connect(tc, &QTabWidget::currentChanged, this, [this] {
        if (m_created)
            pcChange();
    });
}

QIcon TfUMK::PageImage(int Kind)
{
    // Kinds outside 1 to 5 get an empty icon here, while PageName gives them their number.
    if (Kind < 1 || Kind > PageCount)
        return {};
    return dmRes::Image(kPages[Kind - 1].image);
}

QString TfUMK::PageName(int Kind)
{
    if (Kind < 1 || Kind > PageCount)
        return QString::number(Kind);
    return QString::fromUtf8(kPages[Kind - 1].name);
}

void TfUMK::SetupEditor(PageEditor *Editor)
{
    const int n = Editor->tag();
    const bool visible = tabVisible(n);
    tc->setTabVisible(n - 1, visible);
    // A hidden tab's editor gets no text-change connection and no editing events.
    if (!visible)
        return;
    const QString caption = TabOptions ? TabOptions->Caption(TabSectionPrefix, n) : QString();
    tc->setTabText(n - 1, tabText(caption));
    // UniqueConnection keeps a second setup of the same editor from connecting twice.
    connect(Editor, &QTextEdit::textChanged, this, &TfUMK::ActionListUpdate, Qt::UniqueConnection);
    setupEditorEvents(Editor);
    LayoutPage();
}

// ---------------------------------------------------------------- binding and loading

void TfUMK::SetPlanElement(TPlanElement *Element)
{
    FPlanElement = Element;
    // The element's page list is emptied and read afresh. When the read fails as a whole, every
    // page is flagged damaged.
    Element->RVFs.Clear();
    QList<int> damagedIds;
    if (!ReadPlanElementRVFs(Element, nullptr, &damagedIds)) {
        // Pages that could not be read are never saved over what is stored.
        logLine(QStringLiteral("Не удалось прочитать страницы рабочей программы %1").arg(Element->Id), 7);
        m_readFailed = true;
        m_damaged.fill(true);
    }
    for (int i = 0; i < Element->RVFs.Count(); ++i) {
        TRVFMemoryStream *s = Element->RVFs.GetItem(i);
        // Only rows the read reported as damaged flag a page, and only when their kind is a known
        // page. The flags must be set before LoadPages, which skips and empties damaged pages.
        if (damagedIds.contains(s->Id) && s->Kind >= 1 && s->Kind <= PageCount)
            m_damaged[s->Kind - 1] = true;
    }
    // The descriptions the generators put in, in one read for the programme.
    if (!ReadPlanElementDescriptions(Element))
        logLine(QStringLiteral("Не удалось прочитать описания строк рабочей программы %1").arg(Element->Id), 7);
    // From now on the generator works on this user and this programme.
    FGenerator->User = CurrentUser;
    FGenerator->PlanElement = Element;
    LoadPages();
    tc->setCurrentIndex(0);
    pcChange();
    ActionListUpdate();
}

void TfUMK::SetPlanNode(TPlanElement *Element) { FFocusedElement = Element; }

void TfUMK::LoadPages()
{
    if (!FPlanElement)
        return;
    TRVFMemoryStreamList &list = FPlanElement->RVFs;
    m_layoutChanged.fill(false); // the streams hold what the editors load
    for (int i = 0; i < list.Count(); ++i) {
        TRVFMemoryStream *s = list.GetItem(i);
        // Unknown kinds have no editor, so they are logged and skipped.
        PageEditor *editor = EditorOfKind(s->Kind);
        if (!editor) {
            logLine(QStringLiteral("Пропущена страница документа неизвестного типа %1 (idb = %2)")
                        .arg(s->Kind)
                        .arg(s->Id),
                    6);
            continue;
        }
        if (FindRVFByKind(&list, s->Kind) != s) {
            // Saving writes the first row of a kind; a later one would hide what was saved.
            logLine(QStringLiteral("Пропущена повторная страница \"%1\" (idb = %2)").arg(PageName(s->Kind)).arg(s->Id),
                    6);
            continue;
        }
        // Hidden pages stay unloaded; FitHiddenPages and SavePages work on their stored streams
        // instead.
        if (!tabVisible(s->Kind) || IsDamaged(s->Kind))
            continue;
        QString error;
        // Bytes that are neither empty, native nor RTF are refused before the editor sees them,
        // and the page is flagged damaged with "не документ".
        bool read = isStoredPage(s->Data);
        if (!read)
            error = QStringLiteral("не документ");
        else
            read = editor->loadBytes(s->Data, &error);
        if (!read) {
            logLine(QStringLiteral("Не удалось прочитать страницу \"%1\" (idb = %2): %3")
                        .arg(PageName(s->Kind))
                        .arg(s->Id)
                        .arg(error),
                    7);
            // The kind is 1 to 5 here, because unknown kinds were skipped above.
            m_damaged[s->Kind - 1] = true;
        }
        if (ZvFormInfo())
            ZvFormInfo()->Refresh();
    }
    QStringList damaged;
    for (int k = 1; k <= PageCount; ++k) {
        if (!IsDamaged(k))
            continue;
        PageEditor *editor = EditorOfKind(k);
        // A partial load may have left content behind. The page is emptied, marked unmodified so
        // IsModified ignores it, and made read-only so no edit reaches it.
        editor->doc().clear();
        editor->setModified(false);
        editor->setReadOnly(true);
        if (tabVisible(k))
            damaged << QStringLiteral("\"%1\"").arg(PageName(k));
    }
    // Either the whole-read failure or the list of visible damaged pages is reported, never both;
    // damaged hidden pages are emptied without a message.
    if (m_readFailed)
        MessageDlg(QStringLiteral("Не удалось прочитать страницы рабочей программы из базы данных.\r\n"
                                  "Страницы открыты пустыми только для просмотра и не будут сохраняться, "
                                  "чтобы не затереть хранимые данные."),
                   mtError, mbOK);
    else if (!damaged.isEmpty())
        MessageDlg(QStringLiteral("Не удалось прочитать сохранённые страницы: %1.\r\n"
                                  "Эти страницы повреждены, открыты пустыми только для просмотра "
                                  "и не будут сохраняться, чтобы не затереть хранимые данные.")
                       .arg(damaged.join(QStringLiteral(", "))),
                   mtError, mbOK);
}

// ---------------------------------------------------------------- editors and tabs

PageEditor *TfUMK::EditorOfKind(int Kind) const
{
    return Kind >= 1 && Kind <= PageCount ? m_editors[Kind - 1] : nullptr;
}

void TfUMK::actPasteFromDirectoryExecute()
{
    ShowDirectoryForm(nullptr, false, true, std::bind_front(&TfUMK::PasteDirectoryEntry, this));
}

void TfUMK::PasteDirectoryEntry(const TDirectory &Entry, unsigned char Parts, bool IsLast)
{
    // Entries arrive one at a time, and their texts are gathered and inserted together when the
    // last one comes. Example: three selected entries make one insertion of the three texts, in
    // order.
    FPasteText += DirectoryPasteText(Entry, Parts);
    if (!IsLast)
        return;
    PageEditor *editor = GetCurrentEditor();
    if (editor && !editor->isReadOnly()) { // a damaged page takes nothing
        QTextCursor c = editor->textCursor(); // one step of undo, as typed
        c.insertText(FPasteText);
        editor->setTextCursor(c);
        editor->ensureCursorVisible();
    }
    // The text is cleared even when the page refused it, so the next paste starts empty.
    FPasteText.clear();
    // No pending events are run here: the reference book is still walking its
    // selection, or the page is inside its drop. The page repaints afterwards.
}

PageEditor *TfUMK::GetCurrentEditor() const
{
    QWidget *sheet = tc->currentWidget();
    // Only a direct child editor of the current sheet counts; the ruler on the same sheet is not a
    // PageEditor.
    return sheet ? sheet->findChild<PageEditor *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TfUMK::pcChange()
{
    try {
        // A tab switch forgets the plan elements chosen for the last page, so the next library
        // save that needs them asks again.
        FLevel1 = FLevel2 = FLevel3 = nullptr;
        FCurrentEditor = GetCurrentEditor();
        // Live spelling stays with the current page only.
        for (PageEditor *e : m_editors)
            if (e != FCurrentEditor)
                e->setSpeller(nullptr);
        if (!FCurrentEditor)
            return;
        // One ruler serves all pages: it goes to the active sheet.
        if (rvr->parentWidget() != FCurrentEditor->parentWidget()) {
            rvr->setParent(FCurrentEditor->parentWidget());
            // setParent leaves the moved ruler hidden, so it is shown again.
            rvr->show();
        }
        rvr->setEditor(FCurrentEditor);
        if (FCurrentEditor->isVisible() && FCurrentEditor->isEnabled())
            FCurrentEditor->setFocus();
        LayoutPage();
        rvr->update();
        if (dmRvActions)
            dmRvActions->AttachEditor(FCurrentEditor);
        // Both signals are sent again for the newly attached editor, so whatever is connected to
        // them reads its styles now.
        emit FCurrentEditor->currentTextStyleChanged();
        emit FCurrentEditor->currentParaStyleChanged();
        switch (FCurrentEditor->tag()) {
        case 1:
            setHint(actGenDoc,
                    QStringLiteral("Сгенерировать титульный лист на основе данных карточки рабочей программы"));
            break;
        case 3:
            setHint(actGenDoc, QStringLiteral("Сгенерировать учебно-тематический план на основе заполненной таблицы"));
            break;
        case 4:
            setHint(actGenDoc,
                    QStringLiteral("Сгенерировать календарно-тематический план на основе заполненной таблицы"));
            break;
        default:
            setHint(actGenDoc, QStringLiteral("Генератор документов"));
        }
        // The live speller follows the tab only while underlining is switched on.
        if (FSpellAvailable && actSpellCheck->isChecked())
            FCurrentEditor->setSpeller(HunSpell.get());
        ActionListUpdate();
    } catch (...) {
        // A tab switch never fails the window.
    }
}

void TfUMK::SelectNextTab(bool Forward)
{
    const int count = tc->count();
    if (count == 0)
        return;
    const int current = tc->currentIndex();
    const int step = Forward ? 1 : -1;
    // Example: with five tabs, index 2 current and index 3 hidden, going forward selects 4. From
    // 4, the wrap loop starts at 0. With no other visible tab the wrap reaches the current tab
    // itself, and nothing changes.
    for (int i = current + step; i >= 0 && i < count; i += step)
        if (tc->isTabVisible(i)) {
            tc->setCurrentIndex(i);
            return;
        }
    // No visible tab beyond the active one: wrap to the first or last visible one.
    for (int i = Forward ? 0 : count - 1; i >= 0 && i < count; i += step)
        if (tc->isTabVisible(i)) {
            tc->setCurrentIndex(i);
            return;
        }
}

RichPageSetup TfUMK::PageParameters(int Kind)
{
    RichPageSetup ps;
    const TPaperFormat &a4 = PaperFormats[PaperFormatA4];
    ps.paperWidth = a4.Width;
    ps.paperHeight = a4.Height;
    // The page is landscape only when the options give orientation 1. Margin mode 1 picks
    // AssignBound, and any other value picks AssignEven.
    const bool landscape = TabOptions && TabOptions->PrinterOrientation(TabSectionPrefix, Kind) == 1;
    TPaperParams paper;
    if (ProgramSettings && ProgramSettings->GetInt(QStringLiteral("PageMarginMode")) == 1)
        paper.AssignBound(a4, landscape);
    else
        paper.AssignEven(a4, landscape);
    ps.landscape = landscape;
    ps.marginLeft = paper.LeftMargin;
    ps.marginTop = paper.TopMargin;
    ps.marginRight = paper.RightMargin;
    ps.marginBottom = paper.BottomMargin;
    return ps;
}

void TfUMK::ApplyPageSetup(PageEditor *Editor)
{
    // The page set-up is part of the document: set it only when it changes, so
    // that laying out never marks a page modified.
    const RichPageSetup ps = PageParameters(Editor->tag());
    if (Editor->doc().pageSetup() == ps)
        return;
    // Nor does it give a page that has nothing to undo a step to undo.
    const bool wasModified = Editor->isModified();
    QTextDocument *qd = Editor->document();
    const bool noSteps = !qd->isUndoAvailable() && !qd->isRedoAvailable();
    Editor->setPageSetup(ps);
    if (noSteps)
        qd->clearUndoRedoStacks();
    Editor->setModified(wasModified);
    // The stored stream now lags behind the editor's page set-up, so SavePages writes it back even
    // when the page is unmodified.
    if (Editor->tag() >= 1 && Editor->tag() <= PageCount)
        m_layoutChanged[size_t(Editor->tag() - 1)] = true;
}

void TfUMK::FitHiddenPages()
{
    if (!FPlanElement)
        return;
    for (int kind = 1; kind <= PageCount; ++kind) {
        TRVFMemoryStream *s = FindRVFByKind(&FPlanElement->RVFs, uint8_t(kind));
        // Only hidden, undamaged pages with stored bytes are handled here, because visible pages
        // follow their editors. A page that fails to load, or already matches, stays as stored.
        // The rewrite stays in memory.
        if (!s || tabVisible(kind) || IsDamaged(kind) || s->Data.isEmpty())
            continue;
        RichDocument doc;
        const RichPageSetup ps = PageParameters(kind);
        if (!RichIO::load(s->Data, doc) || doc.pageSetup() == ps)
            continue;
        doc.setPageSetup(ps);
        s->Data = NativeStream::write(doc);
    }
}

void TfUMK::LayoutPage()
{
    if (!m_created)
        return;
    FCurrentEditor = GetCurrentEditor();
    if (!FCurrentEditor)
        return;
    FDocParameters = PageParameters(FCurrentEditor->tag());
    ApplyPageSetup(FCurrentEditor);
    // This is the printable width from the page set-up. Text is laid out at least that wide less a
    // scroll bar. The editor's frame and scroll bar, the difference between its width and its
    // viewport's, are then added.
    int w = FCurrentEditor->printableWidthPx(); // the width the editor lays text out at
    FCurrentEditor->setMinTextWidth(w - FCurrentEditor->verticalScrollBar()->sizeHint().width());
    w += FCurrentEditor->width() - FCurrentEditor->viewport()->width();

    QWidget *sheet = FCurrentEditor->parentWidget();
    const int rulerHeight = rvr->height();
    const int clientWidth = sheet->width();
    QRect r(0, rulerHeight, clientWidth, qMax(0, sheet->height() - rulerHeight));
    // Example: a width of 800 on a 1000-wide sheet gives left 100 and width 800. On a 700-wide
    // sheet the editor fills the whole width.
    if (clientWidth >= w) {
        r.setLeft((clientWidth - w) / 2);
        r.setWidth(w);
    }
    // A page shown before it had room for a line scrolled to show its caret
    // in that sliver: once it has room, the caret's line comes back.
    const bool hadRoom = FCurrentEditor->viewport()->height() > FCurrentEditor->cursorRect().height();
    FCurrentEditor->setGeometry(r);
    if (!hadRoom)
        FCurrentEditor->ensureCursorVisible();
    // The ruler spans the page, and a little beyond where the sheet has room.
    if (rvr->parentWidget() == sheet) {
        // Example: with left 100 and width 800, the ruler runs from 100 − Overhang to 900 +
        // Overhang, cut at 0 and at the sheet width.
        const int left = qMax(0, r.left() - PageRuler::Overhang);
        const int right = qMin(clientWidth, r.left() + r.width() + PageRuler::Overhang);
        rvr->setGeometry(left, 0, right - left, rulerHeight);
    }
}

// ---------------------------------------------------------------- saving

bool TfUMK::IsModified() const
{
    // Damaged pages never count here, because LoadPages clears their modified flag and makes them
    // read-only.
    for (PageEditor *e : m_editors)
        if (e->isModified())
            return true;
    return false;
}

bool TfUMK::SavePages(bool WriteToDatabase)
{
    if (!FPlanElement)
        return false;
    QStringList failed;
    QString why; // the first failure's words
    for (PageEditor *e : m_editors) {
        const int kind = e->tag();
        if (IsDamaged(kind))
            continue;
        if (!tabVisible(kind)) {
            // A hidden page was never loaded: only a missing row is created for it.
            if (FindRVFByKind(&FPlanElement->RVFs, kind))
                continue;
        } else if (!e->isModified() && e->itemCount() >= 2) {
            // Unchanged but laid out anew: the new layout goes to the page's
            // stream, never to the database.
            if (m_layoutChanged[size_t(kind - 1)] && FindRVFByKind(&FPlanElement->RVFs, kind))
                SavePage(e, false);
            continue;
        }
        // This is reached by modified pages, by hidden kinds without a row, and by unchanged
        // visible pages with fewer than two items, which are written like modified ones.
        if (!SavePage(e, WriteToDatabase)) {
            failed << QStringLiteral("\"%1\"").arg(PageName(kind));
            // Only the first failure's words are kept for the message, but every failed page is
            // named.
            if (why.isEmpty())
                why = TakeDBFailureWords();
        }
    }
    ActionListUpdate();
    if (failed.isEmpty())
        return true;
    reportSaveFailure(failed, why);
    return false;
}

bool TfUMK::SavePage(PageEditor *Editor, bool WriteToDatabase)
{
    const int kind = Editor->tag();
    if (kind < 1 || kind > PageCount || !FPlanElement) {
        logLine(QStringLiteral("Неизвестный тип RVF: %1").arg(kind), 7);
        return false;
    }
    TRVFMemoryStream *stream = FindRVFByKind(&FPlanElement->RVFs, kind);
    bool isNew = false;
    if (!stream) {
        // A new row gets its id from the "GEN_BODY_ID" sequence. An id below 1 means none was
        // given, and nothing is added.
        const int id = NextId(QStringLiteral("GEN_BODY_ID"));
        if (id < 1) {
            logLine(QStringLiteral("Не получен номер новой страницы \"%1\"").arg(PageName(kind)), 7);
            return false;
        }
        stream = new TRVFMemoryStream;
        stream->Kind = uint8_t(kind);
        stream->Id = id;
        FPlanElement->RVFs.Add(stream);
        isNew = true;
        // A new row always goes to the database, even on a save meant for memory only.
        WriteToDatabase = true;
    }
    stream->Clear();
    // The editor's native bytes replace the stream's bytes, so the stream also carries the current
    // layout.
    stream->Data = Editor->saveNative();
    // The layout flag clears with every write to the stream, whether or not a database write
    // follows.
    m_layoutChanged[size_t(kind - 1)] = false;
    if (!WriteToDatabase)
        return true;
    if (!SavePlanElementRVF(stream, FPlanElement->Id)) {
        logLine(QStringLiteral("Не удалось записать страницу \"%1\" (idb = %2)").arg(PageName(kind)).arg(stream->Id), 7);
        if (isNew) // tried again with a new id next time
            FPlanElement->RVFs.Delete(FPlanElement->RVFs.IndexOf(stream));
        return false;
    }
    // Only a database write clears the modified flag, so a memory-only save leaves Save enabled.
    Editor->setModified(false);
    return true;
}

void TfUMK::reportSaveFailure(const QStringList &pages, const QString &why)
{
    MessageDlg(QStringLiteral("Не удалось сохранить страницы: %1.\r\n").arg(pages.join(QStringLiteral(", "))) +
                   (why.isEmpty() ? QString() : why + QStringLiteral("\r\n")) +
                   QStringLiteral("Изменения не потеряны: окно остаётся открытым, попробуйте сохранить ещё раз."),
               mtError, mbOK);
}

// ---------------------------------------------------------------- actions

void TfUMK::ActionListUpdate()
{
    if (!m_created)
        return;
    // The kind is 0 when no editor is current. The generator is offered only for kinds whose
    // options name a generator kind above 0.
    const int kind = FCurrentEditor ? FCurrentEditor->tag() : 0;
    // A read-only page takes no edit: the commands that change it wait.
    const bool editable = FCurrentEditor && !FCurrentEditor->isReadOnly();
    actGenDoc->setEnabled(editable && TabOptions && TabOptions->GeneratorKind(TabSectionPrefix, kind) > 0);
    actSaveRVF->setEnabled(IsModified());
    for (QAction *a : {actPasteFromDirectory, actLoadFromLib})
        a->setEnabled(editable);
    // Full spelling needs dictionaries and an editable page; the underline toggle is left as it
    // is.
    actSpellCheckFull->setEnabled(FSpellAvailable && editable);
}

void TfUMK::actSaveRVFExecute()
{
    // The enabled state is refreshed first, because a shortcut may fire while the state still
    // reflects an earlier moment.
    ActionListUpdate();
    if (actSaveRVF->isEnabled())
        SavePages(true);
}

void TfUMK::actPrintExecute()
{
    // Every page laid out as the settings now say, and its stream brought up to
    // date in memory; pages without a row get one.
    for (PageEditor *e : m_editors)
        if (tabVisible(e->tag()) && !IsDamaged(e->tag()))
            ApplyPageSetup(e);
    FitHiddenPages();
    // SavePages(false) brings the streams up to date in memory, but a new row still goes to the
    // database. Any failure stops printing.
    if (!SavePages(false))
        return;
    const int kind = FCurrentEditor ? FCurrentEditor->tag() : 0;
    // The current kind needs an undamaged page and a row in the element's list.
    if (!FPlanElement || IsDamaged(kind) || !FindRVFByKind(&FPlanElement->RVFs, uint8_t(kind))) {
        MessageDlg(QStringLiteral("Не найдены данные страницы \"%1\": печать невозможна.").arg(PageName(kind)),
                   mtError, mbOK);
        return;
    }
    // The window stays as it is under the modal preview: hiding and showing it
    // again would rerun its show hook and lose its place.
    ShowPrintPreview(FPlanElement, kind);
}

void TfUMK::actGenDocExecute()
{
    ActionListUpdate();
    if (!actGenDoc->isEnabled() || !FCurrentEditor || IsDamaged(FCurrentEditor->tag()))
        return;
    TDocGeneration generation;
    generation.Options = TPageGenOptions::Read(FCurrentEditor->tag());
    generation.TemplatesFolder = AppPath + QStringLiteral("Templates/");
    generation.Generator = FGenerator.get();
    generation.Page = FCurrentEditor;
    generation.Programme = FPlanElement;
    generation.AskReplaceDocument = &AskReplaceDocumentBox;
    // The generation's choice of plan elements goes through this window's dialog, and the levels
    // it chose are passed back.
    generation.SelectPlanElement = [this](bool &keep, TPlanLevels &chosen) {
        const bool ok = SelectPlanElement(keep, true);
        chosen = {FLevel1, FLevel2, FLevel3};
        return ok;
    };
    generation.SelectTemplate = [](const QString &path, bool &keep) {
        QString file;
        ::SelectTemplate(path, keep, file);
        return file;
    };
    // The levels are cleared before the generation and taken from it afterwards, so a later
    // library save can use what the generation chose.
    FLevel1 = FLevel2 = FLevel3 = nullptr;
    const bool built = generation.Execute();
    FLevel1 = generation.Levels.Level1;
    FLevel2 = generation.Levels.Level2;
    FLevel3 = generation.Levels.Level3;
    // A built page may bring its own page set-up, so the window's set-up is applied again.
    if (built)
        LayoutPage();
    ActionListUpdate();
}

bool TfUMK::SelectPlanElement(bool &KeepOriginal, bool ShowKeepOriginal)
{
    TfSelectPlanElement dialog;
    dialog.Programme = FPlanElement;
    dialog.KeepOriginal = KeepOriginal;
    dialog.chkKeepOriginal->setVisible(ShowKeepOriginal);
    dialog.TabNumber = FCurrentEditor ? FCurrentEditor->tag() : 0;
    // On Cancel, neither the levels nor KeepOriginal change.
    if (dialog.ShowModal() != mrOk)
        return false;
    FLevel1 = dialog.ChosenProgramme;
    FLevel2 = dialog.ChosenSection;
    FLevel3 = dialog.ChosenTopic;
    KeepOriginal = dialog.KeepOriginal;
    return true;
}

void TfUMK::actSaveToLibExecute()
{
    PageEditor *page = GetCurrentEditor();
    if (!page || !FPlanElement)
        return;
    const int kind = page->tag();
    TLibraryTarget target;
    target.TabCaption = TabOptions ? TabOptions->Caption(TabSectionPrefix, kind) : PageName(kind);
    if (TabOptions && TabOptions->GeneratorShowTreeLevel(TabSectionPrefix, kind) > 0) {
        bool keep = false;
        // Elements are asked for only when none is chosen yet, and without the keep box; Cancel
        // abandons the save.
        if (!FLevel1 && !SelectPlanElement(keep, false))
            return;
        for (TPlanElement *e : {FLevel1, FLevel2, FLevel3})
            if (e)
                target.ElementTitles << e->Title;
    } else {
        TPlanElement *top = FFocusedElement ? FFocusedElement : FPlanElement;
        // The climb starts from the focused element, or else the programme. It stops at a
        // programme or at an element whose parent is the root. Example: starting from a topic
        // under a section under a programme, it stops at the programme.
        while (top->Kind != pekProgramme && top->Parent && top->Parent->Kind != pekRoot)
            top = top->Parent;
        target.ElementTitles << top->Title;
        target.Level1Title = top->Title;
    }
    // A chosen first level replaces the title found by the climb.
    if (FLevel1)
        target.Level1Title = FLevel1->Title;
    target.Level2Title = FLevel2 ? FLevel2->Title : QString();
    target.Level3Title = FLevel3 ? FLevel3->Title : QString();

    TfLibSaveDialog dialog;
    // The proposed name comes from the page's document, but the name typed in the dialog is the
    // one used.
    dialog.SetDocumentName(ProposedDocumentName(page->doc()));
    if (dialog.ShowModal() != mrOk)
        return;
    const QString saved = SaveToLibrary(page->doc(), target, dialog.edName->text());
    // The saved path is empty on failure. Only a saved file is shown in the file manager, and only
    // when the box is checked.
    if (!saved.isEmpty() && dialog.chkOpenDir->isChecked())
        ShowInFileManager(saved);
}

void TfUMK::actLoadFromLibExecute()
{
    PageEditor *page = GetCurrentEditor();
    if (!page || page->isReadOnly())
        return;
    // The library folder is made first, so the dialog can open in it.
    QDir().mkpath(LibraryRoot());
    QFileDialog dlgOpenRTF(nullptr, QStringLiteral("Выберите документ для загрузки"), LibraryRoot(),
                           QStringLiteral("RichTextFormat (*.rtf)"));
    dlgOpenRTF.setObjectName(QStringLiteral("dlgOpenRTF"));
    dlgOpenRTF.setFileMode(QFileDialog::ExistingFile);
    dlgOpenRTF.setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpenRTF.setOption(QFileDialog::DontUseNativeDialog);
    // A cancelled dialog and an empty selection both leave the page untouched.
    if (dlgOpenRTF.exec() != QDialog::Accepted || dlgOpenRTF.selectedFiles().isEmpty())
        return;
    if (LoadFromLibrary(page, dlgOpenRTF.selectedFiles().constFirst()))
        LayoutPage();
    ActionListUpdate();
}

void TfUMK::actShowLibExecute() { ShowLibrary(); }

void TfUMK::actHelpExecute() { ShowHelpTopic(5, true); }

void TfUMK::mitExitClick() { close(); }

// ---------------------------------------------------------------- spelling

bool TfUMK::SetupSpellCheck()
{
    const QString folder = AppPath + QStringLiteral("Spell");
    // The checker is made even without dictionaries; availability only decides whether the two
    // spelling actions are shown and enabled.
    HunSpell = std::make_unique<TSpellChecker>(folder);
    const bool available = TSpellChecker::SpellAvailable(folder);
    if (!available) {
        // Because the flag is static, the missing-dictionary note is logged once per run, however
        // many windows open.
        static bool told = false;
        if (!told)
            logLine(QStringLiteral("Проверка орфографии недоступна: в папке %1 нет словарей").arg(folder), 6);
        told = true;
    }
    for (QAction *a : {actSpellCheck, actSpellCheckFull}) {
        a->setVisible(available);
        a->setEnabled(available);
    }
    return available;
}

void TfUMK::actSpellCheckExecute()
{
    if (!FSpellAvailable || !FCurrentEditor)
        return;
    if (!actSpellCheck->isChecked()) {
        // Switching off detaches only the current editor; the other editors already have no
        // speller, because pcChange keeps it on the current page.
        FCurrentEditor->setSpeller(nullptr);
        return;
    }
    // The dictionaries open on the first switch-on. If none opens, the warning is shown once per
    // run, and the speller is still attached.
    if (!HunSpell->DictionariesOpened() && HunSpell->OpenDictionaries() == 0) {
        static bool told = false;
        if (!told)
            MessageDlg(QStringLiteral("Не удалось открыть ни один словарь в папке %1.\r\n"
                                      "Ошибки правописания подчёркиваться не будут.")
                           .arg(HunSpell->Folder()),
                       mtWarning, mbOK);
        told = true;
    }
    if (HunSpell->UserWordsDamaged())
        logLine(QStringLiteral("Не удалось прочитать словарь пользователя %1: файл оставлен без изменений")
                    .arg(HunSpell->UserWordsFile()),
                6);
    FCurrentEditor->setSpeller(HunSpell.get());
}

void TfUMK::actSpellCheckFullExecute()
{
    if (!FSpellAvailable || !FCurrentEditor || FCurrentEditor->isReadOnly())
        return;
    // trigger toggles the check and runs its handler, so underlining is on before the dialog walks
    // the page.
    if (!actSpellCheck->isChecked())
        actSpellCheck->trigger();
    TfSpellCheck dialog(FCurrentEditor, HunSpell.get());
    // At the right of the window, clear of the page's text.
    const QRect frame = frameGeometry();
    // Example: a frame from 0 to 999 and a 460-wide dialog give x = max(0, 999 − 460 − 40) = 499,
    // placed 120 below the frame's top.
    dialog.move(qMax(frame.left(), frame.right() - dialog.width() - 40), frame.top() + 120);
    if (dialog.Start())
        dialog.ShowModal();
    // Finished is also true when Start found nothing; after Cancel, no message is shown.
    if (dialog.Finished())
        ZvDialog()->ShowMessage(QStringLiteral("Проверка орфографии завершена."));
    FCurrentEditor->setFocus();
}

void TfUMK::ShowShortcutList()
{
    QString text;
    // Each rich-text action gives one line: its first shortcut, its text and its tool tip,
    // separated by tabs.
    for (QAction *a : RichActions)
        text += a->shortcut().toString(QKeySequence::NativeText) + QLatin1Char('\t') + a->text() +
                QLatin1Char('\t') + a->toolTip() + CRLF;
    if (!text.isEmpty())
        ZvDialog()->ShowMessage(text);
}

bool TfUMK::FormCloseQuery()
{
    if (!IsModified())
        return true;
    switch (MessageDlg(QStringLiteral("Сохранить изменения?"), mtConfirmation, mbYes | mbNo | mbCancel)) {
    case mrYes:
        // A failed save keeps the window open, as its message says. Any other answer but Yes or No
        // keeps it open too.
        return SavePages(true);
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TfUMK::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    TfZvForm::closeEvent(event);
}

void TfUMK::resizeEvent(QResizeEvent *event)
{
    TfZvForm::resizeEvent(event);
    // The page is centred again on every resize of the window.
    LayoutPage();
}

bool TfUMK::event(QEvent *event)
{
    // Hints of the controls under the mouse.
    if (event->type() == QEvent::StatusTip) {
        StatusBar1->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return TfZvForm::event(event);
}

bool TfUMK::eventFilter(QObject *watched, QEvent *event)
{
    // The editing filter looks at each event first, and an event it handles goes no further.
    if (m_created && editingEventFilter(watched, event))
        return true;
    if (m_created && watched == tc->tabBar()) {
        // Off the tabs, tabAt gives −1, whose tool tip is empty, so the status bar shows nothing.
        if (event->type() == QEvent::HoverMove)
            StatusBar1->showMessage(
                tc->tabToolTip(tc->tabBar()->tabAt(static_cast<QHoverEvent *>(event)->position().toPoint())));
        else if (event->type() == QEvent::HoverLeave)
            StatusBar1->clearMessage();
    }
    // A sheet gets its size when it is shown: the page follows it.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && m_created &&
        watched == tc->currentWidget())
        LayoutPage();
    if (watched == tbMenu && event->type() == QEvent::Resize)
        fitMenuRow();
    return TfZvForm::eventFilter(watched, event);
}

bool TfUMK::FormKeyDown(QKeyEvent *event)
{
    if (TfZvForm::FormKeyDown(event))
        return true;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Ctrl+Tab goes forward. Ctrl+Shift+Tab, which may arrive as Backtab, goes back. Any Alt
    // leaves these keys alone.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        SelectNextTab(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true;
    }
    // Ctrl+Shift+Alt with Enter, and no other modifier except keypad, lists the rich-text
    // shortcuts.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        mods == (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) {
        ShowShortcutList();
        return true;
    }
    return false;
}

void TfUMK::FormShow()
{
    TfZvForm::FormShow();
    // The window is placed now on its known screen, and again by the timer once the frame is
    // known.
    PlaceWindow();
    raise();
    activateWindow();
    tmr->setSingleShot(true);
    tmr->start();
    LayoutPage();
    // The keyboard goes to the page, as after a tab switch.
    if (FCurrentEditor)
        FCurrentEditor->setFocus();
}

void TfUMK::PlaceWindow()
{
    QScreen *screen = this->screen();
    if (!screen || isMaximized())
        return;
    const int ppi = int(screen->logicalDotsPerInch());
    const QRect work = screen->availableGeometry();
    // Example: at 96 ppi, a screen wider than 1366 gets a 1300-wide window; at 120 ppi the limits
    // become 1707 and 1625. A narrower screen gets the window maximized.
    if (ppi * 1366 / 96 < screen->geometry().width()) {
        // Full height of the work area, frame included, centred across it.
        const int w = ppi * 1300 / 96;
        const QRect outer(work.x() + (work.width() - w) / 2, work.y(), w, work.height());
        // The window takes the work area's full height, and the frame estimate is removed to get
        // the client rectangle.
        setGeometry(outer.marginsRemoved(FrameEstimate()));
    } else {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TfUMK::tmrTimer()
{
    tmr->stop();
    PlaceWindow(); // again, now that the window manager's frame is known
    if (FCurrentEditor && !QApplication::focusWidget())
        FCurrentEditor->setFocus();
    // The note is shown after placing, whenever the settings say it is the first start.
    if (ProgramSettings && ProgramSettings->GetBool(QStringLiteral("IsFirstStart")))
        ZvDialog()->ShowMessage(QStringLiteral(
            "Обратите внимание!\r\nНа некоторых вкладках доступна функция \"Генерировать\", которая позволяет "
            "автоматически сгенерировать или заполнить документ.\r\nФункция \"Генерировать\" вызывается при нажатии "
            "на кнопку, расположенную в верхней левой части окна (кнопка \"Волшебная палочка\"),\r\nили через меню "
            "\"Команды\"-\"Генерировать\"."));
}
