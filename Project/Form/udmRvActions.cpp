/*
 * Builds the rich-text editor's command set as QActions grouped by category, connects each one to
 * the formatting, list, table, file and dialog code, and keeps their enabled and checked states in
 * step with one attached PageEditor. The constructor creates every action through make, which
 * records it in ActionList1. AttachEditor then links the editor's caret, selection, undo, redo and
 * clipboard signals to formatChanged, paragraphChanged, tableChanged and clipboardChanged, which
 * re-read the caret's formats. Commands reach the document through shared helpers such as
 * mergeFormat, changeRuns, changeParagraphs and changeCells, which group their edits into single
 * undo steps and refresh the states afterwards. Most questions to the user go through the
 * replaceable dialogs table, which setupDefaultDialogs fills.
 */
#include "udmRvActions.h"

#include "Dialogs/MessageDialog.h"
#include "Files/WholeFile.h"
#include "RichText/PageEditor.h"
#include "RichText/RichIO.h"
#include "RichText/RichLimits.h"
#include "RichText/RtfWriter.h"
#include "Text/FontFamilies.h"
#include "udmRes.h"
#include "ufRvDialogs.h"
#include "uRvEditingAids.h"
#include "uZvLogger.h"
#include "uZvRVUtils.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QInputDialog>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>

// The shared instance other code reaches. The destructor resets it to null when it points at this
// object, so a later reader finds null rather than a destroyed object.
TdmRvActions *dmRvActions = nullptr;

namespace {
constexpr int kIndentStep = 24; // pixels at 96 per inch
// Upper bound in pixels for a paragraph's left margin. setIndent clamps to it, and
// paragraphChanged disables the increase command once the margin reaches it: eight 24-pixel steps
// give 192, and the ninth stops at 200.
constexpr int kIndentMax = 200;
// Accepted point-size range. ApplyFont rejects a size outside it, and growFont clamps its result
// into it, so shrinking a 1-point run by one point leaves it at 1.
constexpr double kMinFontSize = 1, kMaxFontSize = 1638;
// Name of the dynamic property in which make stores each action's category; Category reads it
// back.
const char *const kCategoryProperty = "rvCategory";
} // namespace

// The setup calls create the actions and fill ActionList1, and the default dialogs are installed
// next. AttachEditor(nullptr) runs last because its updateAll walks every action; with no editor,
// that leaves all of them disabled until an editor is attached.
TdmRvActions::TdmRvActions(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmRvActions"));
    setupFileActions();
    setupEditActions();
    setupTextActions();
    setupParagraphActions();
    setupListActions();
    setupInsertActions();
    setupTableActions();
    setupMiscActions();
    setupBiDiActions();
    // The table-splitting action is built by hand rather than through make, so it carries no
    // category property and Category returns an empty string for it. It is still appended to
    // ActionList1, so updateAll and tableChanged enable it together with the other table commands.
    actSplitTable = new QAction(QStringLiteral("Разделить таблицу"), this);
    actSplitTable->setObjectName(QStringLiteral("actSplitTable"));
    actSplitTable->setIcon(dmRes::RvImage(dmRes::rvImgSplitTable));
    actSplitTable->setToolTip(QStringLiteral("Разделить таблицу на две перед строкой курсора"));
    actSplitTable->setStatusTip(actSplitTable->toolTip());
    ActionList1.append(actSplitTable);
    setupDefaultDialogs();
    AttachEditor(nullptr);
}

TdmRvActions::~TdmRvActions()
{
    if (dmRvActions == this)
        dmRvActions = nullptr;
}

// Creates one action owned by this object, names it, tags its category, uses one hint for both
// tooltip and status bar, and takes its icon from the rich-text image list. Storing it through the
// slot reference fills the member that the setup code connects right after. The append to
// ActionList1 is what lets Find and updateAll reach it. An empty key sequence leaves the action
// without a shortcut, and WindowShortcut limits each shortcut to the window that holds the action.
QAction *TdmRvActions::make(QAction *&slot, const char *name, const char *category, const QString &caption,
                            const QString &hint, int image, const QKeySequence &key, bool checkable)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty(kCategoryProperty, QString::fromLatin1(category));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setIcon(dmRes::RvImage(image));
    if (!key.isEmpty())
        a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setCheckable(checkable);
    ActionList1.append(a);
    slot = a;
    return a;
}

// An action that never went through make has no such property, and the empty variant converts to
// an empty string.
QString TdmRvActions::Category(const QAction *a) { return a->property(kCategoryProperty).toString(); }

// Linear search by object name over ActionList1. It returns null when no action has that name; if
// two actions share a name, the one created first wins.
QAction *TdmRvActions::Find(const QString &name) const
{
    for (QAction *a : ActionList1)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// The list is in ascending order, and growFont depends on that order when it steps to the next
// larger or smaller size.
const QList<int> &TdmRvActions::FontSizes()
{
    static const QList<int> sizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    return sizes;
}

// ---------------------------------------------------------------- set-up by category

void TdmRvActions::setupFileActions()
{
    // Each setup method tags its actions with one category string, which Category returns so the
    // actions can be grouped.
    const char *cat = "RVE File";
    make(rvActionOpen1, "rvActionOpen1", cat, QStringLiteral("&Открыть..."),
         QStringLiteral("Открыть документ из файла"), 0, QKeySequence(Qt::CTRL | Qt::Key_O));
    make(rvActionSave1, "rvActionSave1", cat, QStringLiteral("Сохранить &как..."),
         QStringLiteral("Сохранить документ в файл"), 1);
    make(rvActionExport1, "rvActionExport1", cat, QStringLiteral("&Экспорт..."),
         QStringLiteral("Экспортировать документ в файл RTF, HTML или текстовый"), 2);
    // saveFile returns bool; the connection drops that result, while openFile calls saveFile
    // directly to learn whether the save succeeded.
    connect(rvActionOpen1, &QAction::triggered, this, &TdmRvActions::openFile);
    connect(rvActionSave1, &QAction::triggered, this, &TdmRvActions::saveFile);
    connect(rvActionExport1, &QAction::triggered, this, &TdmRvActions::exportFile);
}

void TdmRvActions::setupEditActions()
{
    const char *cat = "RVE Edit";
    make(rvActionCut1, "rvActionCut1", cat, QStringLiteral("Вы&резать"),
         QStringLiteral("Вырезать выделенный фрагмент в буфер обмена"), 3, QKeySequence(Qt::CTRL | Qt::Key_X));
    make(rvActionCopy1, "rvActionCopy1", cat, QStringLiteral("&Копировать"),
         QStringLiteral("Копировать выделенный фрагмент в буфер обмена"), 4, QKeySequence(Qt::CTRL | Qt::Key_C));
    make(rvActionPaste1, "rvActionPaste1", cat, QStringLiteral("Вст&авить"),
         QStringLiteral("Вставить содержимое буфера обмена"), 5, QKeySequence(Qt::CTRL | Qt::Key_V));
    make(rvActionPasteSpecial1, "rvActionPasteSpecial1", cat, QStringLiteral("Специальная вст&авка..."),
         QStringLiteral("Вставить содержимое буфера обмена в выбранном формате"), 6);
    make(rvActionSelectAll1, "rvActionSelectAll1", cat, QStringLiteral("Выделить в&сё"),
         QStringLiteral("Выделить весь документ"), 7, QKeySequence(Qt::CTRL | Qt::Key_A));
    make(rvActionUndo1, "rvActionUndo1", cat, QStringLiteral("&Отменить"),
         QStringLiteral("Отменить последнее действие"), 8, QKeySequence(Qt::CTRL | Qt::Key_Z));
    make(rvActionRedo1, "rvActionRedo1", cat, QStringLiteral("&Повторить"),
         QStringLiteral("Повторить отменённое действие"), 9, QKeySequence(Qt::CTRL | Qt::Key_Y));
    make(rvActionFind1, "rvActionFind1", cat, QStringLiteral("&Найти..."), QStringLiteral("Найти текст"), 10,
         QKeySequence(Qt::CTRL | Qt::Key_F));
    make(rvActionFindNext1, "rvActionFindNext1", cat, QStringLiteral("Найти &далее"),
         QStringLiteral("Найти следующее вхождение текста"), 11, QKeySequence(Qt::Key_F3));
    make(rvActionReplace1, "rvActionReplace1", cat, QStringLiteral("&Заменить..."),
         QStringLiteral("Найти и заменить текст"), 12, QKeySequence(Qt::CTRL | Qt::Key_H));
    make(rvActionCharCase1, "rvActionCharCase1", cat, QStringLiteral("Ре&гистр"),
         QStringLiteral("Изменить регистр букв выделенного текста"), 13, QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // Connects an action to a PageEditor member function. The editor is read when the action
    // fires, not when it is connected, so the call follows whichever editor AttachEditor last
    // stored and is skipped while none is attached.
    auto on = [this](QAction *a, void (PageEditor::*slot)()) {
        connect(a, &QAction::triggered, this, [this, slot] {
            if (m_editor)
                (m_editor->*slot)();
        });
    };
    on(rvActionCut1, &PageEditor::cut);
    on(rvActionCopy1, &PageEditor::copy);
    on(rvActionPaste1, &PageEditor::paste);
    on(rvActionSelectAll1, &PageEditor::selectAll);
    on(rvActionUndo1, &PageEditor::undo);
    on(rvActionRedo1, &PageEditor::redo);
    connect(rvActionPasteSpecial1, &QAction::triggered, this, &TdmRvActions::pasteSpecial);
    // Find and Replace both reach find(false); find compares sender() with the Replace action to
    // choose the dialog's mode. Only Find Next first tries to search again without showing the
    // dialog.
    connect(rvActionFind1, &QAction::triggered, this, [this] { find(false); });
    connect(rvActionReplace1, &QAction::triggered, this, [this] { find(false); });
    connect(rvActionFindNext1, &QAction::triggered, this, [this] { find(true); });
    connect(rvActionCharCase1, &QAction::triggered, this, &TdmRvActions::charCase);
}

void TdmRvActions::setupTextActions()
{
    const char *cat = "RVE Text";
    make(rvActionFontEx1, "rvActionFontEx1", cat, QStringLiteral("&Шрифт..."),
         QStringLiteral("Изменить шрифт выделенного текста"), 14);
    make(rvActionFontBold1, "rvActionFontBold1", cat, QStringLiteral("&Полужирный"),
         QStringLiteral("Полужирное начертание"), 15, QKeySequence(Qt::CTRL | Qt::Key_B), true);
    make(rvActionFontItalic1, "rvActionFontItalic1", cat, QStringLiteral("&Курсив"),
         QStringLiteral("Курсивное начертание"), 16, QKeySequence(Qt::CTRL | Qt::Key_I), true);
    make(rvActionFontUnderline1, "rvActionFontUnderline1", cat, QStringLiteral("По&дчёркнутый"),
         QStringLiteral("Подчёркнутое начертание"), 17, QKeySequence(Qt::CTRL | Qt::Key_U), true);
    make(rvActionFontStrikeout1, "rvActionFontStrikeout1", cat, QStringLiteral("&Зачёркнутый"),
         QStringLiteral("Зачёркнутое начертание"), 18, {}, true);
    make(rvActionFontGrow1, "rvActionFontGrow1", cat, QStringLiteral("&Увеличить шрифт"),
         QStringLiteral("Увеличить размер шрифта до следующего размера списка"), 19);
    make(rvActionFontShrink1, "rvActionFontShrink1", cat, QStringLiteral("У&меньшить шрифт"),
         QStringLiteral("Уменьшить размер шрифта до предыдущего размера списка"), 20);
    make(rvActionFontGrowOnePoint1, "rvActionFontGrowOnePoint1", cat, QStringLiteral("Увеличить шрифт на &1 пункт"),
         QStringLiteral("Увеличить размер шрифта на 1 пункт"), 21);
    make(rvActionFontShrinkOnePoint1, "rvActionFontShrinkOnePoint1", cat,
         QStringLiteral("Уменьшить шрифт на 1 п&ункт"), QStringLiteral("Уменьшить размер шрифта на 1 пункт"), 22);
    make(rvActionFontAllCaps1, "rvActionFontAllCaps1", cat, QStringLiteral("&Все прописные"),
         QStringLiteral("Показывать все буквы прописными"), 23, {}, true);
    make(rvActionFontOverline1, "rvActionFontOverline1", cat, QStringLiteral("&Надчёркнутый"),
         QStringLiteral("Черта над текстом"), 24, {}, true);
    make(rvActionFontColor1, "rvActionFontColor1", cat, QStringLiteral("&Цвет текста..."),
         QStringLiteral("Изменить цвет выделенного текста"), 25);
    make(rvActionFontBackColor1, "rvActionFontBackColor1", cat, QStringLiteral("Цвет &фона текста..."),
         QStringLiteral("Изменить цвет фона выделенного текста"), 26);
    make(rvActionSubscript1, "rvActionSubscript1", cat, QStringLiteral("П&одстрочный"),
         QStringLiteral("Подстрочный индекс"), 27, {}, true);
    make(rvActionSuperscript1, "rvActionSuperscript1", cat, QStringLiteral("Н&адстрочный"),
         QStringLiteral("Надстрочный индекс"), 28, {}, true);

    // The font dialog starts from the caret's font. On acceptance, only the properties the chosen
    // font explicitly carries are merged. The family is written as a one-entry family list after
    // FontFamilies::plainName, and the point size is set explicitly as well.
    connect(rvActionFontEx1, &QAction::triggered, this, [this] {
        if (!m_editor)
            return;
        QFont f = m_editor->caretFont();
        if (dialogs.font(dialogParent(), f)) {
            QTextCharFormat cf;
            cf.setFont(f, QTextCharFormat::FontPropertiesSpecifiedOnly);
            cf.setFontFamilies(QStringList{FontFamilies::plainName(f.family())});
            cf.setFontPointSize(f.pointSizeF());
            mergeFormat(cf);
        }
    });
    // For checkable style actions, triggered carries the new checked state. The format built here
    // names only that one property, so merging it leaves every other attribute of the text as it
    // was.
    auto toggle = [this](QAction *a, void (*set)(QTextCharFormat &, bool)) {
        connect(a, &QAction::triggered, this, [this, set](bool on) {
            QTextCharFormat f;
            set(f, on);
            mergeFormat(f);
        });
    };
    toggle(rvActionFontBold1, [](QTextCharFormat &f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    toggle(rvActionFontItalic1, [](QTextCharFormat &f, bool on) { f.setFontItalic(on); });
    toggle(rvActionFontUnderline1, [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); });
    toggle(rvActionFontStrikeout1, [](QTextCharFormat &f, bool on) { f.setFontStrikeOut(on); });
    toggle(rvActionFontOverline1, [](QTextCharFormat &f, bool on) { f.setFontOverline(on); });
    toggle(rvActionFontAllCaps1, [](QTextCharFormat &f, bool on) {
        f.setFontCapitalization(on ? QFont::AllUppercase : QFont::MixedCase);
    });
    // Subscript and superscript share the vertical-alignment property. Switching one on replaces
    // the other, and switching either off returns the text to normal alignment.
    toggle(rvActionSubscript1, [](QTextCharFormat &f, bool on) {
        f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
    });
    toggle(rvActionSuperscript1, [](QTextCharFormat &f, bool on) {
        f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
    });
    // Grow and Shrink step through the FontSizes list; the one-point variants add or subtract a
    // single point.
    connect(rvActionFontGrow1, &QAction::triggered, this, [this] { growFont(1, false); });
    connect(rvActionFontShrink1, &QAction::triggered, this, [this] { growFont(-1, false); });
    connect(rvActionFontGrowOnePoint1, &QAction::triggered, this, [this] { growFont(1, true); });
    connect(rvActionFontShrinkOnePoint1, &QAction::triggered, this, [this] { growFont(-1, true); });
    // Opens the colour picker at the caret's current text colour or background colour. An invalid
    // result, from a cancelled dialog, leaves the text unchanged.
    auto colour = [this](QAction *a, const QString &title, bool back) {
        connect(a, &QAction::triggered, this, [this, a, title, back] {
            if (!m_editor)
                return;
            const QTextCharFormat now = m_editor->caretCharFormat();
            const QColor c = pickColor(a, (back ? now.background() : now.foreground()).color(), title);
            if (!c.isValid())
                return;
            QTextCharFormat f;
            if (back)
                f.setBackground(c);
            else
                f.setForeground(c);
            mergeFormat(f);
        });
    };
    colour(rvActionFontColor1, QStringLiteral("Цвет текста"), false);
    colour(rvActionFontBackColor1, QStringLiteral("Цвет фона текста"), true);
}

void TdmRvActions::setupParagraphActions()
{
    const char *cat = "RVE Paragraph";
    make(rvActionParagraph1, "rvActionParagraph1", cat, QStringLiteral("&Абзац..."),
         QStringLiteral("Изменить отступы, интервалы и выравнивание абзаца"), 29);
    make(rvActionIndentInc1, "rvActionIndentInc1", cat, QStringLiteral("&Увеличить отступ"),
         QStringLiteral("Увеличить отступ абзаца слева"), 30);
    make(rvActionIndentDec1, "rvActionIndentDec1", cat, QStringLiteral("У&меньшить отступ"),
         QStringLiteral("Уменьшить отступ абзаца слева"), 31);
    make(rvActionWordWrap1, "rvActionWordWrap1", cat, QStringLiteral("&Перенос по словам"),
         QStringLiteral("Переносить строки по словам на границе страницы"), 32, {}, true);
    make(rvActionAlignLeft1, "rvActionAlignLeft1", cat, QStringLiteral("По &левому краю"),
         QStringLiteral("Выровнять абзац по левому краю"), 33, QKeySequence(Qt::CTRL | Qt::Key_L), true);
    make(rvActionAlignRight1, "rvActionAlignRight1", cat, QStringLiteral("По &правому краю"),
         QStringLiteral("Выровнять абзац по правому краю"), 34, QKeySequence(Qt::CTRL | Qt::Key_R), true);
    make(rvActionAlignCenter, "rvActionAlignCenter", cat, QStringLiteral("По &центру"),
         QStringLiteral("Выровнять абзац по центру"), 35, QKeySequence(Qt::CTRL | Qt::Key_E), true);
    make(rvActionAlignJustify1, "rvActionAlignJustify1", cat, QStringLiteral("По &ширине"),
         QStringLiteral("Выровнять абзац по ширине"), 36, QKeySequence(Qt::CTRL | Qt::Key_J), true);
    make(rvActionParaColor1, "rvActionParaColor1", cat, QStringLiteral("&Цвет фона абзаца..."),
         QStringLiteral("Изменить цвет фона абзаца"), 37);
    make(rvActionLineSpacing1001, "rvActionLineSpacing1001", cat, QStringLiteral("&Одинарный интервал"),
         QStringLiteral("Одинарный межстрочный интервал"), 38, {}, true);
    make(rvActionLineSpacing1501, "rvActionLineSpacing1501", cat, QStringLiteral("&Полуторный интервал"),
         QStringLiteral("Полуторный межстрочный интервал"), 39, {}, true);
    make(rvActionLineSpacing2001, "rvActionLineSpacing2001", cat, QStringLiteral("&Двойной интервал"),
         QStringLiteral("Двойной межстрочный интервал"), 40, {}, true);
    make(rvActionParaBorder1, "rvActionParaBorder1", cat, QStringLiteral("&Рамка абзаца..."),
         QStringLiteral("Изменить рамку абзаца"), 41);
    // These two start checked; once an editor is attached, updateAll and paragraphChanged set them
    // from the editor and the caret.
    rvActionAlignLeft1->setChecked(true);
    rvActionWordWrap1->setChecked(true);

    auto align = [this](QAction *a, Qt::Alignment al) {
        connect(a, &QAction::triggered, this, [this, al] {
            if (!m_editor)
                return;
            // Left and right as seen: a right-to-left paragraph ends at its left.
            const bool rtl = m_editor->textCursor().blockFormat().layoutDirection() == Qt::RightToLeft;
            QTextBlockFormat f;
            // For a right-to-left paragraph, left and right are swapped by XOR with both bits:
            // AlignLeft 0x1 ^ 0x3 gives AlignRight 0x2. Centre and justify carry neither bit, so
            // they pass unchanged.
            f.setAlignment(rtl && (al & (Qt::AlignLeft | Qt::AlignRight)) ? al ^ (Qt::AlignLeft | Qt::AlignRight) : al);
            mergeBlock(f);
        });
    };
    align(rvActionAlignLeft1, Qt::AlignLeft);
    align(rvActionAlignRight1, Qt::AlignRight);
    align(rvActionAlignCenter, Qt::AlignHCenter);
    align(rvActionAlignJustify1, Qt::AlignJustify);
    // 100 percent is stored as single height rather than as a proportional 100. paragraphChanged
    // reads any non-proportional height as 100, so either form shows single spacing checked.
    auto spacing = [this](QAction *a, int percent) {
        connect(a, &QAction::triggered, this, [this, percent] {
            QTextBlockFormat f;
            if (percent == 100)
                f.setLineHeight(0, QTextBlockFormat::SingleHeight);
            else
                f.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
            mergeBlock(f);
        });
    };
    spacing(rvActionLineSpacing1001, 100);
    spacing(rvActionLineSpacing1501, 150);
    spacing(rvActionLineSpacing2001, 200);
    // The left margin moves in 24-pixel steps, clamped by setIndent to the range 0 to kIndentMax.
    connect(rvActionIndentInc1, &QAction::triggered, this, [this] { setIndent(kIndentStep); });
    connect(rvActionIndentDec1, &QAction::triggered, this, [this] { setIndent(-kIndentStep); });
    // Word wrap is a setting of the editor's view, not of the document, which is why EditsDocument
    // lets it run on a read-only editor.
    connect(rvActionWordWrap1, &QAction::triggered, this, [this](bool on) {
        if (m_editor)
            m_editor->setWordWrapMode(on ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    });
    connect(rvActionParaColor1, &QAction::triggered, this, [this] {
        if (!m_editor)
            return;
        const QColor c = pickColor(rvActionParaColor1, m_editor->textCursor().blockFormat().background().color(),
                                   QStringLiteral("Цвет фона абзаца"));
        if (c.isValid()) {
            QTextBlockFormat f;
            f.setBackground(c);
            mergeBlock(f);
        }
    });
    connect(rvActionParagraph1, &QAction::triggered, this, &TdmRvActions::paragraph);
    connect(rvActionParaBorder1, &QAction::triggered, this, &TdmRvActions::paraBorder);
}

void TdmRvActions::setupListActions()
{
    const char *cat = "RVE List";
    make(rvActionParaList1, "rvActionParaList1", cat, QStringLiteral("&Список..."),
         QStringLiteral("Выбрать вид маркированного или нумерованного списка"), 42);
    make(rvActionParaBullets1, "rvActionParaBullets1", cat, QStringLiteral("&Маркированный список"),
         QStringLiteral("Маркированный список"), 43, {}, true);
    make(rvActionParaNumbering1, "rvActionParaNumbering1", cat, QStringLiteral("&Нумерованный список"),
         QStringLiteral("Нумерованный список"), 44, {}, true);
    connect(rvActionParaBullets1, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDisc); });
    connect(rvActionParaNumbering1, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDecimal); });
    connect(rvActionParaList1, &QAction::triggered, this, [this] {
        if (!m_editor)
            return;
        // The kinds offered by the List dialog. The number beside each caption is the
        // QTextListFormat style, with 0 standing for no list; Qt's list styles are all negative,
        // so 0 never clashes with one.
        static const QList<QPair<QString, int>> kinds = {
            {QStringLiteral("Без списка"), 0},
            {QStringLiteral("Маркеры: круг"), QTextListFormat::ListDisc},
            {QStringLiteral("Маркеры: окружность"), QTextListFormat::ListCircle},
            {QStringLiteral("Маркеры: квадрат"), QTextListFormat::ListSquare},
            {QStringLiteral("Нумерация: 1, 2, 3"), QTextListFormat::ListDecimal},
            {QStringLiteral("Нумерация: a, b, c"), QTextListFormat::ListLowerAlpha},
            {QStringLiteral("Нумерация: A, B, C"), QTextListFormat::ListUpperAlpha},
            {QStringLiteral("Нумерация: i, ii, iii"), QTextListFormat::ListLowerRoman},
            {QStringLiteral("Нумерация: I, II, III"), QTextListFormat::ListUpperRoman},
        };
        QStringList items;
        for (const auto &k : kinds)
            items << k.first;
        // choose returns the picked row, or -1 on cancel. The row indexes kinds directly because
        // items was built from kinds in the same order.
        const int i = dialogs.choose(dialogParent(), QStringLiteral("Список"), items);
        if (i < 0)
            return;
        QTextCursor c = m_editor->textCursor();
        c.beginEditBlock();
        // Leaving a list removes only the caret's paragraph from it and resets its indent to 0.
        // Choosing a style changes the whole current list, or starts a new list at the caret's
        // paragraph.
        if (kinds[i].second == 0) {
            QTextBlockFormat bf = c.blockFormat();
            if (QTextList *l = c.currentList())
                l->remove(c.block());
            bf.setIndent(0);
            c.setBlockFormat(bf);
        } else {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::Style(kinds[i].second));
            if (QTextList *l = c.currentList())
                l->setFormat(lf);
            else
                c.createList(lf);
        }
        // endEditBlock makes the change one undo step; paragraphChanged then refreshes the bullet
        // and numbering checks.
        c.endEditBlock();
        paragraphChanged();
    });
}

void TdmRvActions::setupInsertActions()
{
    const char *cat = "RVE Insert";
    make(rvActionInsertFile1, "rvActionInsertFile1", cat, QStringLiteral("&Файл..."),
         QStringLiteral("Вставить содержимое файла"), 45);
    make(rvActionInsertPicture1, "rvActionInsertPicture1", cat, QStringLiteral("&Рисунок..."),
         QStringLiteral("Вставить рисунок из файла"), 46);
    make(rvActionInsertHLine1, "rvActionInsertHLine1", cat, QStringLiteral("&Горизонтальная линия"),
         QStringLiteral("Вставить горизонтальную линию"), 47);
    make(rvActionInsertHyperlink1, "rvActionInsertHyperlink1", cat, QStringLiteral("Г&иперссылка..."),
         QStringLiteral("Вставить гиперссылку или изменить её адрес"), 48);
    make(rvActionInsertSymbol1, "rvActionInsertSymbol1", cat, QStringLiteral("&Символ..."),
         QStringLiteral("Вставить символ"), 49);
    connect(rvActionInsertFile1, &QAction::triggered, this, &TdmRvActions::insertFile);
    connect(rvActionInsertPicture1, &QAction::triggered, this, &TdmRvActions::insertPicture);
    connect(rvActionInsertHLine1, &QAction::triggered, this, &TdmRvActions::insertHLine);
    connect(rvActionInsertHyperlink1, &QAction::triggered, this, &TdmRvActions::insertHyperlink);
    // The chosen symbol is typed in through RvEditingAids::InsertTyped, the same way Paste Special
    // inserts plain text. An empty string, as from a cancelled dialog, inserts nothing.
    connect(rvActionInsertSymbol1, &QAction::triggered, this, [this] {
        if (!m_editor)
            return;
        const QString s = dialogs.symbol(dialogParent());
        if (!s.isEmpty())
            RvEditingAids::InsertTyped(m_editor, s);
    });
}

void TdmRvActions::setupTableActions()
{
    const char *cat = "RVE Table";
    make(rvActionInsertTable1, "rvActionInsertTable1", cat, QStringLiteral("&Вставить таблицу..."),
         QStringLiteral("Вставить таблицу"), 50);
    make(rvActionTableInsertRowsAbove1, "rvActionTableInsertRowsAbove1", cat, QStringLiteral("Вставить строку &выше"),
         QStringLiteral("Вставить строку выше текущей"), 51);
    make(rvActionTableInsertRowsBelow1, "rvActionTableInsertRowsBelow1", cat, QStringLiteral("Вставить строку &ниже"),
         QStringLiteral("Вставить строки ниже текущей (столько, сколько выделено)"), 52);
    make(rvActionTableInsertColLeft1, "rvActionTableInsertColLeft1", cat, QStringLiteral("Вставить столбец с&лева"),
         QStringLiteral("Вставить столбец слева от текущего"), 53);
    make(rvActionTableInsertColRight1, "rvActionTableInsertColRight1", cat,
         QStringLiteral("Вставить столбец с&права"), QStringLiteral("Вставить столбец справа от текущего"), 54);
    make(rvActionTableDeleteRows1, "rvActionTableDeleteRows1", cat, QStringLiteral("Удалить &строки"),
         QStringLiteral("Удалить выделенные строки таблицы"), 55);
    make(rvActionTableDeleteCols1, "rvActionTableDeleteCols1", cat, QStringLiteral("Удалить с&толбцы"),
         QStringLiteral("Удалить выделенные столбцы таблицы"), 56);
    make(rvActionTableDeleteTable1, "rvActionTableDeleteTable1", cat, QStringLiteral("&Удалить таблицу"),
         QStringLiteral("Удалить таблицу"), 57);
    make(rvActionTableMergeCells1, "rvActionTableMergeCells1", cat, QStringLiteral("&Объединить ячейки"),
         QStringLiteral("Объединить выделенные ячейки"), 58);
    make(rvActionTableSplitCells1, "rvActionTableSplitCells1", cat, QStringLiteral("&Разбить ячейки"),
         QStringLiteral("Разбить объединённую ячейку"), 59);
    make(rvActionTableSelectTable1, "rvActionTableSelectTable1", cat, QStringLiteral("&Таблицу"),
         QStringLiteral("Выделить таблицу"), 60, QKeySequence(Qt::ALT | Qt::Key_Clear));
    make(rvActionTableSelectRows1, "rvActionTableSelectRows1", cat, QStringLiteral("&Строки"),
         QStringLiteral("Выделить строки таблицы"), 61);
    make(rvActionTableSelectCols1, "rvActionTableSelectCols1", cat, QStringLiteral("С&толбцы"),
         QStringLiteral("Выделить столбцы таблицы"), 62);
    make(rvActionTableSelectCell1, "rvActionTableSelectCell1", cat, QStringLiteral("&Ячейку"),
         QStringLiteral("Выделить ячейку"), 63);
    make(rvActionTableCellVAlignTop1, "rvActionTableCellVAlignTop1", cat, QStringLiteral("По &верхнему краю"),
         QStringLiteral("Выровнять содержимое ячейки по верхнему краю"), 64, {}, true);
    make(rvActionTableCellVAlignMiddle1, "rvActionTableCellVAlignMiddle1", cat, QStringLiteral("По &центру"),
         QStringLiteral("Выровнять содержимое ячейки по центру"), 65, {}, true);
    make(rvActionTableCellVAlignBottom1, "rvActionTableCellVAlignBottom1", cat, QStringLiteral("По &нижнему краю"),
         QStringLiteral("Выровнять содержимое ячейки по нижнему краю"), 66, {}, true);
    make(rvActionTableCellVAlignDefault1, "rvActionTableCellVAlignDefault1", cat, QStringLiteral("По &умолчанию"),
         QStringLiteral("Выравнивание содержимого ячейки по умолчанию"), 67);
    make(rvActionTableProperties1, "rvActionTableProperties1", cat, QStringLiteral("&Свойства таблицы..."),
         QStringLiteral("Изменить рамку, интервалы, отступы и цвет таблицы"), 68);
    make(rvActionTableGrid1, "rvActionTableGrid1", cat, QStringLiteral("Показывать с&етку"),
         QStringLiteral("Показывать линии сетки таблиц без рамки"), 69, {}, true);
    make(rvActionTableCellLeftBorder1, "rvActionTableCellLeftBorder1", cat, QStringLiteral("&Левая граница"),
         QStringLiteral("Левая граница ячейки"), 70, {}, true);
    make(rvActionTableCellRightBorder1, "rvActionTableCellRightBorder1", cat, QStringLiteral("&Правая граница"),
         QStringLiteral("Правая граница ячейки"), 71, {}, true);
    make(rvActionTableCellTopBorder1, "rvActionTableCellTopBorder1", cat, QStringLiteral("&Верхняя граница"),
         QStringLiteral("Верхняя граница ячейки"), 72, {}, true);
    make(rvActionTableCellBottomBorder1, "rvActionTableCellBottomBorder1", cat, QStringLiteral("&Нижняя граница"),
         QStringLiteral("Нижняя граница ячейки"), 73, {}, true);
    make(rvActionTableCellAllBorders1, "rvActionTableCellAllBorders1", cat, QStringLiteral("&Все границы"),
         QStringLiteral("Все границы ячейки"), 74);
    make(rvActionTableCellNoBorders1, "rvActionTableCellNoBorders1", cat, QStringLiteral("&Без границ"),
         QStringLiteral("Убрать границы ячейки"), 75);

    connect(rvActionInsertTable1, &QAction::triggered, this, &TdmRvActions::insertTable);
    // Shared frame for the row, column and cell-span commands. Nothing happens outside a table;
    // otherwise the selected cell range is computed and the change runs inside one edit block on a
    // separate cursor, so it is undone in one step. updateAll then refreshes every state, because
    // the table's shape may have changed.
    auto onTable = [this](QAction *a, std::function<void(RichTable &, int, int, int, int)> f) {
        connect(a, &QAction::triggered, this, [this, f] {
            RichTable t;
            int row, col;
            if (!tableAtCaret(t, row, col))
                return;
            int r0, c0, r1, c1;
            selectedCells(r0, c0, r1, c1);
            QTextCursor block(m_editor->document());
            block.beginEditBlock();
            f(t, r0, c0, r1, c1);
            block.endEditBlock();
            updateAll();
        });
    };
    onTable(rvActionTableInsertRowsAbove1, [](RichTable &t, int r0, int, int, int) { t.insertRows(r0, 1); });
    // Inserts as many rows as are selected, right after the last selected row: with rows 2 to 3
    // selected, two new rows go in at index 4.
    onTable(rvActionTableInsertRowsBelow1,
            [](RichTable &t, int r0, int, int r1, int) { t.insertRows(r1 + 1, r1 - r0 + 1); });
    onTable(rvActionTableInsertColLeft1, [](RichTable &t, int, int c0, int, int) { t.insertColumns(c0, 1); });
    onTable(rvActionTableInsertColRight1, [](RichTable &t, int, int, int, int c1) { t.insertColumns(c1 + 1, 1); });
    // Deleting every row (or, below, every column) is passed to Delete Table instead, so no table
    // is left with zero rows or columns.
    onTable(rvActionTableDeleteRows1, [this](RichTable &t, int r0, int, int r1, int) {
        if (r1 - r0 + 1 >= t.rows())
            rvActionTableDeleteTable1->trigger();
        else
            t.removeRows(r0, r1 - r0 + 1);
    });
    onTable(rvActionTableDeleteCols1, [this](RichTable &t, int, int c0, int, int c1) {
        if (c1 - c0 + 1 >= t.cols())
            rvActionTableDeleteTable1->trigger();
        else
            t.removeColumns(c0, c1 - c0 + 1);
    });
    connect(rvActionTableDeleteTable1, &QAction::triggered, this, [this] {
        RichTable t;
        int row, col;
        if (!tableAtCaret(t, row, col))
            return;
        // ContainerOfTable finds the item list that holds the table and the table's index in it.
        // With no index found, nothing is deleted, but the states are still refreshed.
        int index = -1;
        RichData container = ContainerOfTable(m_editor->doc(), t, &index);
        if (index >= 0)
            container.deleteItems(index, 1);
        updateAll();
    });
    // A single cell has nothing to merge with. Otherwise the selected block becomes one cell: rows
    // 1 to 2 and columns 0 to 2 merge into a 2 by 3 span at 1,0.
    onTable(rvActionTableMergeCells1, [](RichTable &t, int r0, int c0, int r1, int c1) {
        if (r1 > r0 || c1 > c0)
            t.merge(r0, c0, r1 - r0 + 1, c1 - c0 + 1);
    });
    // orow and ocol start at the caret's cell and are passed to ownerOf to be filled in; unmerge
    // is then called on whatever cell they name.
    onTable(rvActionTableSplitCells1, [](RichTable &t, int r0, int c0, int, int) {
        int orow = r0, ocol = c0;
        t.ownerOf(r0, c0, &orow, &ocol);
        t.unmerge(orow, ocol);
    });
    connect(rvActionTableSelectTable1, &QAction::triggered, this, [this] {
        RichTable t;
        int row, col;
        if (tableAtCaret(t, row, col))
            selectCells(t.qtTable(), 0, 0, t.rows() - 1, t.cols() - 1);
    });
    // Select Rows keeps the selected row range and widens it to all columns; Select Columns keeps
    // the selected column range over all rows.
    connect(rvActionTableSelectRows1, &QAction::triggered, this, [this] {
        RichTable t;
        int row, col, r0, c0, r1, c1;
        if (tableAtCaret(t, row, col))
            selectedCells(r0, c0, r1, c1), selectCells(t.qtTable(), r0, 0, r1, t.cols() - 1);
    });
    connect(rvActionTableSelectCols1, &QAction::triggered, this, [this] {
        RichTable t;
        int row, col, r0, c0, r1, c1;
        if (tableAtCaret(t, row, col))
            selectedCells(r0, c0, r1, c1), selectCells(t.qtTable(), 0, c0, t.rows() - 1, c1);
    });
    // Selects the text of the caret's own cell as a plain selection from its first position to its
    // last.
    connect(rvActionTableSelectCell1, &QAction::triggered, this, [this] {
        RichTable t;
        int row, col;
        if (tableAtCaret(t, row, col)) {
            const QTextTableCell cell = t.qtTable()->cellAt(row, col);
            QTextCursor c = m_editor->textCursor();
            c.setPosition(cell.firstPosition());
            c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            m_editor->setTextCursor(c);
        }
    });
    // Vertical alignment codes are 0 top, 1 middle and 2 bottom; tableChanged reads them back in
    // the same way for its three checks.
    auto valign = [this](QAction *a, int v) {
        connect(a, &QAction::triggered, this, [this, v] { changeCells([v](RichCellProps &p) { p.vAlign = v; }); });
    };
    valign(rvActionTableCellVAlignTop1, 0);
    valign(rvActionTableCellVAlignMiddle1, 1);
    valign(rvActionTableCellVAlignBottom1, 2);
    valign(rvActionTableCellVAlignDefault1, 0);
    // Border indexes are 0 left, 1 top, 2 right and 3 bottom, the same order tableChanged uses for
    // its four checks. The action's new checked state becomes that border's visibility in every
    // selected cell.
    auto border = [this](QAction *a, int side) {
        connect(a, &QAction::triggered, this, [this, side](bool on) {
            changeCells([side, on](RichCellProps &p) { p.visibleBorders[side] = on; });
        });
    };
    border(rvActionTableCellLeftBorder1, 0);
    border(rvActionTableCellTopBorder1, 1);
    border(rvActionTableCellRightBorder1, 2);
    border(rvActionTableCellBottomBorder1, 3);
    // All Borders and No Borders set all four flags at once; changeCells then calls tableChanged,
    // which updates the four border checks.
    connect(rvActionTableCellAllBorders1, &QAction::triggered, this, [this] {
        changeCells([](RichCellProps &p) { std::fill(p.visibleBorders, p.visibleBorders + 4, true); });
    });
    connect(rvActionTableCellNoBorders1, &QAction::triggered, this, [this] {
        changeCells([](RichCellProps &p) { std::fill(p.visibleBorders, p.visibleBorders + 4, false); });
    });
    connect(rvActionTableProperties1, &QAction::triggered, this, &TdmRvActions::tableProperties);
    // The grid is a display setting of the editor, one of the commands that EditsDocument leaves
    // enabled on a read-only editor.
    connect(rvActionTableGrid1, &QAction::triggered, this, [this](bool on) {
        if (m_editor)
            m_editor->setShowTableGrid(on);
    });
}

void TdmRvActions::setupBiDiActions()
{
    const char *cat = "RVE BiDi";
    // No shortcuts: a stray key would turn a paragraph round.
    make(rvActionTextRTL1, "rvActionTextRTL1", cat, QStringLiteral("Текст справа &налево"),
         QStringLiteral("Направление выделенного текста: справа налево"), 83, {}, true);
    make(rvActionTextLTR1, "rvActionTextLTR1", cat, QStringLiteral("Текст слева на&право"),
         QStringLiteral("Направление выделенного текста: слева направо"), 84, {}, true);
    make(rvActionParaRTL1, "rvActionParaRTL1", cat, QStringLiteral("Абзац справа н&алево"),
         QStringLiteral("Направление абзаца: справа налево"), 85, {}, true);
    make(rvActionParaLTR1, "rvActionParaLTR1", cat, QStringLiteral("Абзац слева напра&во"),
         QStringLiteral("Направление абзаца: слева направо"), 86, {}, true);
    // Left to right is the starting state. Once an editor is attached, formatChanged and
    // paragraphChanged set both pairs from the caret.
    rvActionTextLTR1->setChecked(true);
    rvActionParaLTR1->setChecked(true);
    // Text direction is a character property, merged like any other style onto the selection or
    // onto the caret's typing format.
    auto text = [this](QAction *a, Qt::LayoutDirection d) {
        connect(a, &QAction::triggered, this, [this, d] {
            QTextCharFormat f;
            f.setLayoutDirection(d);
            mergeFormat(f);
        });
    };
    text(rvActionTextRTL1, Qt::RightToLeft);
    text(rvActionTextLTR1, Qt::LeftToRight);
    connect(rvActionParaRTL1, &QAction::triggered, this, [this] { setParagraphDirection(Qt::RightToLeft); });
    connect(rvActionParaLTR1, &QAction::triggered, this, [this] { setParagraphDirection(Qt::LeftToRight); });
}

void TdmRvActions::setupMiscActions()
{
    const char *cat = "RVE Miscellaneous";
    make(rvActionColor1, "rvActionColor1", cat, QStringLiteral("Цвет &фона..."),
         QStringLiteral("Цвет фона выделенных ячеек, текста или абзаца"), 76);
    make(rvActionFillColor1, "rvActionFillColor1", cat, QStringLiteral("&Заливка..."),
         QStringLiteral("Заливка текста, абзаца, ячейки или таблицы"), 77);
    make(rvActionInsertPageBreak1, "rvActionInsertPageBreak1", cat, QStringLiteral("&Разрыв страницы"),
         QStringLiteral("Вставить разрыв страницы"), 78, QKeySequence(Qt::CTRL | Qt::Key_Return));
    make(rvActionRemovePageBreak1, "rvActionRemovePageBreak1", cat, QStringLiteral("&Удалить разрыв страницы"),
         QStringLiteral("Удалить разрыв страницы перед абзацем"), 79);
    make(rvActionItemProperties1, "rvActionItemProperties1", cat, QStringLiteral("Сво&йства объекта..."),
         QStringLiteral("Свойства рисунка или таблицы у курсора"), 80, QKeySequence(Qt::ALT | Qt::Key_Return));
    make(rvActionBackground1, "rvActionBackground1", cat, QStringLiteral("&Фон документа..."),
         QStringLiteral("Цвет фона документа"), 81);
    make(rvActionShowSpecialCharacters1, "rvActionShowSpecialCharacters1", cat,
         QStringLiteral("&Непечатаемые символы"), QStringLiteral("Показать или скрыть непечатаемые символы"), 82,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_8), true);

    // With a cell selection in a table, the selected cells' backgrounds are coloured. Any other
    // selection colours the text background, and with no selection the caret's whole paragraph is
    // coloured.
    connect(rvActionColor1, &QAction::triggered, this, [this] {
        if (!m_editor)
            return;
        const QColor c = pickColor(rvActionColor1, Qt::white, QStringLiteral("Цвет фона"));
        if (!c.isValid())
            return;
        RichTable t;
        int row, col;
        if (tableAtCaret(t, row, col) && m_editor->textCursor().hasComplexSelection()) {
            changeCells([c](RichCellProps &p) { p.color = c; });
        } else if (m_editor->textCursor().hasSelection()) {
            QTextCharFormat f;
            f.setBackground(c);
            mergeFormat(f);
        } else {
            QTextBlockFormat f;
            f.setBackground(c);
            mergeBlock(f);
        }
    });
    connect(rvActionFillColor1, &QAction::triggered, this, &TdmRvActions::fillColor);
    // The selection is removed first. The paragraph is split only when the caret is not at its
    // start, so the break always falls before the text that follows the caret. The break-before
    // policy is then merged into the caret's paragraph.
    connect(rvActionInsertPageBreak1, &QAction::triggered, this, [this] {
        if (!m_editor)
            return;
        QTextCursor c = m_editor->textCursor();
        c.beginEditBlock();
        c.removeSelectedText();
        if (c.position() != c.block().position() || c.block().previous().isValid())
            if (c.position() != c.block().position())
                c.insertBlock();
        QTextBlockFormat f;
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.mergeBlockFormat(f);
        c.endEditBlock();
        m_editor->setTextCursor(c);
        paragraphChanged();
    });
    // Resets the break policy of the caret's paragraph to automatic. paragraphChanged then
    // disables this command, since its enabled state follows that policy.
    connect(rvActionRemovePageBreak1, &QAction::triggered, this, [this] {
        if (!m_editor)
            return;
        QTextCursor c = m_editor->textCursor();
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        c.setBlockFormat(f);
        paragraphChanged();
    });
    connect(rvActionItemProperties1, &QAction::triggered, this, &TdmRvActions::itemProperties);
    // The document background is held by the RichDocument rather than by a text format, so the
    // editor is marked modified and its viewport repainted explicitly. With no colour stored yet,
    // the picker starts at white.
    connect(rvActionBackground1, &QAction::triggered, this, [this] {
        if (!m_editor)
            return;
        RichBackground b = m_editor->doc().background();
        const QColor c = pickColor(rvActionBackground1, b.color.isValid() ? b.color : QColor(Qt::white),
                                   QStringLiteral("Фон документа"));
        if (!c.isValid())
            return;
        b.color = c;
        m_editor->doc().setBackground(b);
        m_editor->setModified(true);
        m_editor->viewport()->update();
    });
    // Tabs, spaces and line and paragraph ends are shown by toggling two flags on the document's
    // default text option; updateAll reads the tabs-and-spaces flag back for the check.
    connect(rvActionShowSpecialCharacters1, &QAction::triggered, this, [this](bool on) {
        if (!m_editor)
            return;
        QTextOption o = m_editor->document()->defaultTextOption();
        o.setFlags(on ? (o.flags() | QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators)
                      : (o.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators)));
        m_editor->document()->setDefaultTextOption(o);
    });
}

// Installs the default dialogs; any entry of dialogs can be replaced to change how that question
// is asked. font edits f in place and reports whether it was accepted, color returns the picked
// colour, and file returns a path that callers read as cancelled when it is empty.
void TdmRvActions::setupDefaultDialogs()
{
    dialogs.font = [](QWidget *parent, QFont &f) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, f, parent, QStringLiteral("Шрифт"));
        if (ok)
            f = chosen;
        return ok;
    };
    dialogs.color = [](QWidget *parent, const QColor &initial, const QString &title) {
        return QColorDialog::getColor(initial, parent, title);
    };
    dialogs.file = [](QWidget *parent, const QString &title, const QString &filter, bool save) {
        return save ? RvDialogs::SaveFileName(parent, title, filter)
                    : QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    dialogs.tableSize = RvDialogs::TableSize;
    dialogs.paragraph = RvDialogs::Paragraph;
    dialogs.paraBorder = RvDialogs::ParaBorder;
    dialogs.tableProps = RvDialogs::TableProperties;
    dialogs.hyperlink = RvDialogs::Hyperlink;
    dialogs.symbol = RvDialogs::Symbol;
    dialogs.pictureSize = RvDialogs::PictureSize;
    // Returns the row of the chosen item, or -1 when cancelled. The combo box is not editable, so
    // the returned text is one of the items.
    dialogs.choose = [](QWidget *parent, const QString &title, const QStringList &items) {
        bool ok = false;
        const QString s = QInputDialog::getItem(parent, title, title + QLatin1Char(':'), items, 0, false, &ok);
        return ok ? int(items.indexOf(s)) : -1;
    };
    // The MessageDlg result is returned as an int so that openFile can compare it with mrYes and
    // mrNo; any other answer cancels there.
    dialogs.ask = [](QWidget *, const QString &text) {
        return int(MessageDlg(text, mtConfirmation, mbYes | mbNo | mbCancel));
    };
}

// ---------------------------------------------------------------- the editor and the states

void TdmRvActions::AttachEditor(PageEditor *Editor)
{
    // Connections made for a former editor are cut first, so its signals no longer reach the
    // actions once another editor, or none, is attached.
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_editor = Editor;
    // The find dialog is created lazily by find. When it already exists, it is pointed at the new
    // editor, or at null.
    if (m_find)
        RvDialogs::SetFindEditor(m_find, Editor);
    if (Editor) {
        // Caret moves refresh the paragraph and table states, and selection changes refresh the
        // table and text states. The copy, undo and redo signals drive their actions directly. The
        // destroyed connection detaches the editor when it dies, so m_editor is reset instead of
        // pointing at a deleted widget.
        m_connections << connect(Editor, &QTextEdit::currentCharFormatChanged, this, &TdmRvActions::formatChanged)
                      << connect(Editor, &QTextEdit::cursorPositionChanged, this, &TdmRvActions::paragraphChanged)
                      << connect(Editor, &QTextEdit::cursorPositionChanged, this, &TdmRvActions::tableChanged)
                      << connect(Editor, &QTextEdit::selectionChanged, this, &TdmRvActions::tableChanged)
                      << connect(Editor, &QTextEdit::selectionChanged, this, &TdmRvActions::formatChanged)
                      << connect(Editor, &QTextEdit::copyAvailable, this, [this](bool on) {
                             enable(rvActionCut1, on);
                             enable(rvActionCopy1, on);
                         })
                      << connect(Editor, &QTextEdit::undoAvailable, this, [this](bool on) { enable(rvActionUndo1, on); })
                      << connect(Editor, &QTextEdit::redoAvailable, this, [this](bool on) { enable(rvActionRedo1, on); })
                      << connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
                                 &TdmRvActions::clipboardChanged)
                      << connect(Editor, &QObject::destroyed, this, [this] { AttachEditor(nullptr); });
    }
    // updateAll re-reads every state for the new editor, or disables every action when the editor
    // is detached.
    updateAll();
}

// These actions only read, select or change the view. Every other action counts as editing and is
// disabled on a read-only editor.
bool TdmRvActions::EditsDocument(const QAction *a) const
{
    for (const QAction *view :
         {rvActionSave1, rvActionExport1, rvActionCopy1, rvActionSelectAll1, rvActionFind1, rvActionFindNext1,
          rvActionWordWrap1, rvActionTableSelectTable1, rvActionTableSelectRows1, rvActionTableSelectCols1,
          rvActionTableSelectCell1, rvActionTableGrid1, rvActionShowSpecialCharacters1})
        if (a == view)
            return false;
    return true;
}

// An action is enabled only when the caller allows it, an editor is attached, and the action
// either does not edit the document or the editor is not read-only. Example: on a read-only editor
// with a selection, Copy stays enabled and Cut does not.
void TdmRvActions::enable(QAction *a, bool on)
{
    a->setEnabled(on && m_editor && !(m_editor->isReadOnly() && EditsDocument(a)));
}

// Each action is first enabled as far as enable allows, which disables all of them when there is
// no editor. The caret-dependent actions are then narrowed, and the view toggles are read from the
// editor.
void TdmRvActions::updateAll()
{
    for (QAction *a : ActionList1)
        enable(a, true);
    if (!m_editor)
        return;
    const bool sel = m_editor->textCursor().hasSelection();
    enable(rvActionCut1, sel);
    enable(rvActionCopy1, sel);
    enable(rvActionUndo1, m_editor->document()->isUndoAvailable());
    enable(rvActionRedo1, m_editor->document()->isRedoAvailable());
    rvActionWordWrap1->setChecked(m_editor->wordWrapMode() != QTextOption::NoWrap);
    rvActionTableGrid1->setChecked(m_editor->showTableGrid());
    rvActionShowSpecialCharacters1->setChecked(m_editor->document()->defaultTextOption().flags() &
                                               QTextOption::ShowTabsAndSpaces);
    clipboardChanged();
    formatChanged();
    paragraphChanged();
    tableChanged();
}

// Bold shows checked from DemiBold up, so a weight of 600 already counts as bold. The
// text-direction pair is set so that exactly one of the two is checked.
void TdmRvActions::formatChanged()
{
    if (!m_editor)
        return;
    const QTextCharFormat f = m_editor->caretCharFormat();
    rvActionFontBold1->setChecked(f.fontWeight() >= QFont::DemiBold);
    rvActionFontItalic1->setChecked(f.fontItalic());
    rvActionFontUnderline1->setChecked(f.fontUnderline());
    rvActionFontStrikeout1->setChecked(f.fontStrikeOut());
    rvActionFontOverline1->setChecked(f.fontOverline());
    rvActionFontAllCaps1->setChecked(f.fontCapitalization() == QFont::AllUppercase);
    rvActionSubscript1->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    rvActionSuperscript1->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    rvActionTextRTL1->setChecked(f.layoutDirection() == Qt::RightToLeft);
    rvActionTextLTR1->setChecked(f.layoutDirection() != Qt::RightToLeft);
    // Item Properties is enabled for a picture at the caret, or for a caret anywhere inside a
    // table.
    enable(rvActionItemProperties1, pictureAtCaret() || m_editor->textCursor().currentTable());
}

void TdmRvActions::paragraphChanged()
{
    if (!m_editor)
        return;
    const QTextCursor c = m_editor->textCursor();
    const QTextBlockFormat b = c.blockFormat();
    Qt::Alignment al = b.alignment() & Qt::AlignHorizontal_Mask;
    const bool rtl = b.layoutDirection() == Qt::RightToLeft;
    if (rtl && !(al & (Qt::AlignHCenter | Qt::AlignJustify))) // the edge it is seen at
        al = (al & Qt::AlignRight) ? Qt::AlignLeft : Qt::AlignRight;
    rvActionParaRTL1->setChecked(rtl);
    rvActionParaLTR1->setChecked(!rtl);
    // Example: a right-to-left paragraph stored as AlignRight is seen at its left edge, so Align
    // Left is checked. One stored as AlignLeft, or with no horizontal bit at all, is checked as
    // Align Right.
    rvActionAlignCenter->setChecked(al & Qt::AlignHCenter);
    rvActionAlignJustify1->setChecked(al & Qt::AlignJustify);
    rvActionAlignRight1->setChecked((al & Qt::AlignRight) && !(al & Qt::AlignHCenter));
    rvActionAlignLeft1->setChecked(!(al & (Qt::AlignHCenter | Qt::AlignJustify | Qt::AlignRight)));
    // Only proportional spacing is read as a percentage; any other line-height type counts as 100.
    // A proportional 120 leaves none of the three spacing checks set.
    const int spacing = b.lineHeightType() == QTextBlockFormat::ProportionalHeight ? qRound(b.lineHeight()) : 100;
    rvActionLineSpacing1001->setChecked(spacing == 100);
    rvActionLineSpacing1501->setChecked(spacing == 150);
    rvActionLineSpacing2001->setChecked(spacing == 200);
    // Qt's bullet styles are the values from ListDisc -1 down to ListSquare -3, and the numbering
    // styles lie below ListSquare, from ListDecimal -4 on. Without a list, both checks are
    // cleared.
    const QTextList *l = c.currentList();
    const int style = l ? l->format().style() : 0;
    rvActionParaBullets1->setChecked(l && style >= QTextListFormat::ListSquare && style <= QTextListFormat::ListDisc);
    rvActionParaNumbering1->setChecked(l && style < QTextListFormat::ListSquare);
    // Increase is enabled below the 200-pixel cap and Decrease above 0, matching the clamp in
    // setIndent.
    enable(rvActionIndentInc1, b.leftMargin() < kIndentMax);
    enable(rvActionIndentDec1, b.leftMargin() > 0);
    enable(rvActionRemovePageBreak1, b.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

void TdmRvActions::tableChanged()
{
    if (!m_editor)
        return;
    // When the caret is outside a table, a default RichCellProps is used, and every alignment and
    // border check is cleared by the inTable conditions.
    RichTable t;
    int row = -1, col = -1;
    const bool inTable = tableAtCaret(t, row, col);
    for (QAction *a : {rvActionTableInsertRowsAbove1, rvActionTableInsertRowsBelow1, rvActionTableInsertColLeft1,
                       rvActionTableInsertColRight1, rvActionTableDeleteRows1, rvActionTableDeleteCols1,
                       rvActionTableDeleteTable1, rvActionTableSplitCells1, rvActionTableSelectTable1,
                       rvActionTableSelectRows1, rvActionTableSelectCols1, rvActionTableSelectCell1,
                       rvActionTableCellVAlignTop1, rvActionTableCellVAlignMiddle1, rvActionTableCellVAlignBottom1,
                       rvActionTableCellVAlignDefault1, rvActionTableProperties1, rvActionTableCellLeftBorder1,
                       rvActionTableCellRightBorder1, rvActionTableCellTopBorder1, rvActionTableCellBottomBorder1,
                       rvActionTableCellAllBorders1, rvActionTableCellNoBorders1, actSplitTable})
        enable(a, inTable);
    // Merge needs a selection that spans cells, so a caret inside one cell leaves it disabled.
    enable(rvActionTableMergeCells1, inTable && m_editor->textCursor().hasComplexSelection());
    const RichCellProps p = inTable ? t.cellProps(row, col) : RichCellProps();
    rvActionTableCellVAlignTop1->setChecked(inTable && p.vAlign == 0);
    rvActionTableCellVAlignMiddle1->setChecked(inTable && p.vAlign == 1);
    rvActionTableCellVAlignBottom1->setChecked(inTable && p.vAlign == 2);
    QAction *borders[4] = {rvActionTableCellLeftBorder1, rvActionTableCellTopBorder1, rvActionTableCellRightBorder1,
                           rvActionTableCellBottomBorder1};
    for (int k = 0; k < 4; ++k)
        borders[k]->setChecked(inTable && p.visibleBorders[k]);
    // Cut and Copy are refreshed here as well, because a selection change reaches this method
    // through AttachEditor's connections.
    const bool sel = m_editor->textCursor().hasSelection();
    enable(rvActionCut1, sel);
    enable(rvActionCopy1, sel);
    enable(rvActionItemProperties1, pictureAtCaret() || inTable);
}

void TdmRvActions::clipboardChanged()
{
    // Whether a paste is possible is asked of the editor; with no editor attached, both paste
    // commands are disabled.
    const bool can = m_editor && m_editor->canPaste();
    enable(rvActionPaste1, can);
    enable(rvActionPasteSpecial1, can);
}

// ---------------------------------------------------------------- helpers

QWidget *TdmRvActions::dialogParent() const { return m_editor ? m_editor->window() : nullptr; }

// With a selection, the format is merged onto the selected text; without one, it is merged into
// the typing format. formatChanged then refreshes the style checks, and the text-style signal lets
// other views follow the change.
void TdmRvActions::mergeFormat(const QTextCharFormat &f)
{
    if (!m_editor)
        return;
    QTextCursor c = m_editor->textCursor();
    if (c.hasSelection()) {
        c.mergeCharFormat(f); // run by run: each keeps what f does not name
    } else {
        m_editor->mergeCurrentCharFormat(f);
        // A paragraph of length 1 holds only its end mark, so the new typing format is also handed
        // to setBlockItemFormat together with the caret.
        if (c.block().length() == 1)
            setBlockItemFormat(c, m_editor->currentCharFormat());
    }
    formatChanged();
    emit m_editor->currentTextStyleChanged();
}

// Works like mergeFormat, but change sees and edits each run's whole format, so it can compute a
// new value from the old one, as growFont does from each run's own size. Without a selection,
// change edits the typing format.
void TdmRvActions::changeRuns(const std::function<void(QTextCharFormat &)> &change)
{
    if (!m_editor)
        return;
    QTextCursor c = m_editor->textCursor();
    if (!c.hasSelection()) {
        QTextCharFormat f = m_editor->currentCharFormat();
        change(f);
        m_editor->setCurrentCharFormat(f);
        if (c.block().length() == 1)
            setBlockItemFormat(c, f);
    } else {
        const int from = c.selectionStart(), to = c.selectionEnd();
        // The runs first: changing a run merges and splits the fragments a walk would stand on.
        struct Run {
            int start, end;
            QTextCharFormat format;
        };
        QList<Run> runs;
        // Collects the part of each fragment that lies inside the selection: a fragment from 5 to
        // 12 under a selection from 8 to 20 gives the run 8 to 12, with that fragment's format.
        for (QTextBlock b = m_editor->document()->findBlock(from); b.isValid() && b.position() < to; b = b.next())
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fr = it.fragment();
                const int s = qMax(from, fr.position()), e = qMin(to, fr.position() + fr.length());
                if (s < e)
                    runs.append({s, e, fr.charFormat()});
            }
        // Every run is rewritten through one separate cursor inside one edit block, so the change
        // is a single undo step and the user's selection is left untouched.
        QTextCursor run(m_editor->document());
        run.beginEditBlock();
        for (Run &r : runs) {
            change(r.format);
            run.setPosition(r.start);
            run.setPosition(r.end, QTextCursor::KeepAnchor);
            run.setCharFormat(r.format);
        }
        run.endEditBlock();
    }
    formatChanged();
    emit m_editor->currentTextStyleChanged();
}

// Only the parts named in validParts are applied, so a size alone keeps each run's font family. A
// size outside 1 to 1638 fails before anything changes, and the result is also false when no
// editor is attached.
bool TdmRvActions::ApplyFont(const QString &name, double size, int validParts)
{
    if ((validParts & fpSize) && (size < kMinFontSize || size > kMaxFontSize))
        return false;
    if (!m_editor)
        return false;
    changeRuns([&](QTextCharFormat &f) {
        if (validParts & fpName)
            f.setFontFamilies(QStringList{name});
        if (validParts & fpSize)
            f.setFontPointSize(size);
    });
    return true;
}

// A run with no point size set is treated as 10 points. With list steps, a run at 13 grows to 14
// and shrinks to 12. At 72 or above there is no larger list size, and qMax keeps the run's own
// size instead of dropping it to 72; below 8, qMin likewise keeps it. One-point steps add or
// subtract 1 and are clamped to 1 to 1638.
void TdmRvActions::growFont(int step, bool onePoint)
{
    const QList<int> &sizes = FontSizes();
    changeRuns([&](QTextCharFormat &f) {
        const double size = f.fontPointSize() > 0 ? f.fontPointSize() : 10;
        double to = size + step;
        if (!onePoint) {
            to = step > 0 ? sizes.back() : sizes.front();
            if (step > 0) {
                for (int s : sizes)
                    if (s > size) {
                        to = s;
                        break;
                    }
                to = qMax(to, size);
            } else {
                for (auto it = sizes.rbegin(); it != sizes.rend(); ++it)
                    if (*it < size) {
                        to = *it;
                        break;
                    }
                to = qMin(to, size);
            }
        }
        f.setFontPointSize(qBound(kMinFontSize, to, kMaxFontSize));
    });
}

// Merges paragraph properties into every paragraph that the caret or the selection touches,
// through a copy of the editor's cursor. The paragraph-style signal lets other views follow the
// change.
void TdmRvActions::mergeBlock(const QTextBlockFormat &f)
{
    if (!m_editor)
        return;
    QTextCursor c = m_editor->textCursor();
    c.mergeBlockFormat(f);
    paragraphChanged();
    emit m_editor->currentParaStyleChanged();
}

void TdmRvActions::setParagraphDirection(Qt::LayoutDirection d)
{
    changeParagraphs([d](QTextBlockFormat &f) {
        if (d == Qt::RightToLeft)
            f.setLayoutDirection(d);
        else
            f.clearProperty(QTextFormat::LayoutDirection); // as every paragraph starts
        // AlignAbsolute is cleared from the alignment whichever direction is chosen.
        f.setAlignment(f.alignment() & ~Qt::AlignAbsolute);
    });
}

// Rewrites each paragraph from the one holding the selection start to the one holding its end,
// both included; with no selection, that is only the caret's paragraph. Each format is read,
// changed and set back whole through a second cursor inside one edit block, so it is one undo step
// and the user's cursor does not move.
void TdmRvActions::changeParagraphs(const std::function<void(QTextBlockFormat &)> &change)
{
    if (!m_editor)
        return;
    const QTextCursor c = m_editor->textCursor();
    QTextDocument *d = m_editor->document();
    QTextCursor k(d);
    k.beginEditBlock();
    const QTextBlock last = d->findBlock(c.selectionEnd());
    for (QTextBlock b = d->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        change(f);
        k.setPosition(b.position());
        k.setBlockFormat(f);
        if (b == last)
            break;
    }
    k.endEditBlock();
    paragraphChanged();
    emit m_editor->currentParaStyleChanged();
}

void TdmRvActions::setIndent(int delta)
{
    changeParagraphs([delta](QTextBlockFormat &f) {
        // Example: a margin of 192 raised by 24 is clamped to 200, and a margin of 10 lowered by
        // 24 is clamped to 0.
        f.setLeftMargin(qBound(0.0, f.leftMargin() + delta, double(kIndentMax)));
    });
}

// Pressing the kind that the caret's list already has removes the selected paragraphs from their
// lists. Pressing the other kind restyles the whole current list, and with no list a new one is
// created.
void TdmRvActions::toggleList(int style)
{
    if (!m_editor)
        return;
    QTextCursor c = m_editor->textCursor();
    c.beginEditBlock();
    QTextList *l = c.currentList();
    const bool bullets = style >= QTextListFormat::ListSquare;
    // Bullets and numbering are told apart by value: with a ListDisc list at the caret, pressing
    // bullets counts as the same kind, while pressing numbering with ListDecimal does not.
    const bool same = l && ((l->format().style() >= QTextListFormat::ListSquare) == bullets);
    QTextDocument *d = m_editor->document();
    const QTextBlock last = d->findBlock(c.selectionEnd());
    if (same) {
        // Each selected paragraph that is still in a list leaves it and gets indent 0, the same
        // way the List dialog's no-list choice works.
        for (QTextBlock b = d->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
            if (QTextList *bl = b.textList()) {
                bl->remove(b);
                QTextCursor k(b);
                QTextBlockFormat f = b.blockFormat();
                f.setIndent(0);
                k.setBlockFormat(f);
            }
            if (b == last)
                break;
        }
    } else if (l) {
        QTextListFormat f = l->format();
        f.setStyle(QTextListFormat::Style(style));
        l->setFormat(f);
    } else {
        QTextListFormat f;
        f.setStyle(QTextListFormat::Style(style));
        c.createList(f);
    }
    c.endEditBlock();
    paragraphChanged();
}

// row and col are set to -1 before GetTableAtCaret fills t, row and col from the editor's
// document.
bool TdmRvActions::tableAtCaret(RichTable &t, int &row, int &col) const
{
    if (!m_editor)
        return false;
    row = col = -1;
    return GetTableAtCaret(m_editor->doc(), t, row, col);
}

// It is called here only after a table was found at the caret, because m_editor is used without a
// check. Outside a table, all four values come back as 0.
void TdmRvActions::selectedCells(int &r0, int &c0, int &r1, int &c1) const
{
    const QTextCursor c = m_editor->textCursor();
    QTextTable *t = c.currentTable();
    r0 = c0 = r1 = c1 = 0;
    if (!t)
        return;
    // A cell selection gives its first row and column and their counts, which are turned into
    // inclusive ends: starting at row 1 with 3 rows gives r1 = 3.
    if (c.hasComplexSelection()) {
        int nr, nc;
        c.selectedTableCells(&r0, &nr, &c0, &nc);
        r1 = r0 + nr - 1;
        c1 = c0 + nc - 1;
    } else {
        // Without a cell selection, the caret's cell gives the range, widened by its spans: a cell
        // at 1,2 spanning two rows gives rows 1 to 2 and column 2 only.
        const QTextTableCell cell = t->cellAt(c.position());
        r0 = r1 = cell.row();
        c0 = c1 = cell.column();
        r1 = r0 + cell.rowSpan() - 1;
        c1 = c0 + cell.columnSpan() - 1;
    }
}

// Cells covered by a merged cell are skipped, so only cells that hold their own properties are
// changed. All edits form one undo step, and tableChanged refreshes the checks afterwards.
void TdmRvActions::changeCells(const std::function<void(RichCellProps &)> &change)
{
    RichTable t;
    int row, col;
    if (!tableAtCaret(t, row, col))
        return;
    int r0, c0, r1, c1;
    selectedCells(r0, c0, r1, c1);
    QTextCursor block(m_editor->document());
    block.beginEditBlock();
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (!t.isCovered(r, c)) {
                RichCellProps p = t.cellProps(r, c);
                change(p);
                t.setCellProps(r, c, p);
            }
    block.endEditBlock();
    tableChanged();
}

// Selects from the first position of the top-left cell to the last position of the bottom-right
// cell; when that spans more than one cell, it becomes a cell selection.
void TdmRvActions::selectCells(QTextTable *t, int r0, int c0, int r1, int c1)
{
    QTextCursor c = m_editor->textCursor();
    c.setPosition(t->cellAt(r0, c0).firstPosition());
    c.setPosition(t->cellAt(r1, c1).lastPosition(), QTextCursor::KeepAnchor);
    if (r0 == r1 && c0 == c1) { // one cell: select across it so Qt keeps a cell selection
        c.setPosition(t->cellAt(r0, c0).firstPosition());
        c.movePosition(QTextCursor::NextCell, QTextCursor::KeepAnchor);
    }
    m_editor->setTextCursor(c);
    tableChanged();
}

// Returns true only for a selection of exactly one character, or for a caret with a character just
// before it, when that character is an object-replacement character with an image format. at
// receives a cursor that selects the picture. A caret at position 0 has nothing before it, so the
// result is false.
bool TdmRvActions::pictureAtCaret(QTextCursor *at) const
{
    if (!m_editor)
        return false;
    QTextCursor c = m_editor->textCursor();
    // The picture selected, or the one just before the caret.
    QTextCursor k(m_editor->document());
    const int pos = c.hasSelection() ? c.selectionStart() : c.position() - 1;
    if (pos < 0 || (c.hasSelection() && c.selectionEnd() - c.selectionStart() != 1))
        return false;
    k.setPosition(pos);
    k.setPosition(pos + 1, QTextCursor::KeepAnchor);
    if (!k.charFormat().isImageFormat() || k.selectedText() != QString(QChar::ObjectReplacementCharacter))
        return false;
    if (at)
        *at = k;
    return true;
}

// The show and hide signals bracket the modal dialog and name the action that asked for it.
// Callers treat an invalid returned colour as a cancel.
QColor TdmRvActions::pickColor(QAction *a, const QColor &initial, const QString &title)
{
    emit colorPickerShow(a);
    const QColor c = dialogs.color(dialogParent(), initial, title);
    emit colorPickerHide(a);
    return c;
}

// ---------------------------------------------------------------- commands with dialogs

namespace {
// The shared filter for opening and inserting documents; its first entry offers RTF and text files
// together.
const QString kDocFilter = QStringLiteral("Документы (*.rtf *.txt);;RTF (*.rtf);;Текст (*.txt);;Все файлы (*)");

// Callers treat a non-empty error as a failed read and do not use the bytes.
QByteArray readWhole(const QString &path, QString *error)
{
    QByteArray bytes;
    ReadWholeFile(path, bytes, error);
    return bytes;
}

// The cause a user can act on is named in the box; the system's text then goes to the run log only.
void reportFileError(const QString &what, const QString &path, const QString &error,
                     TFailureCause cause = TFailureCause::Unknown)
{
    if (cause != TFailureCause::Unknown && ZvLogger)
        ZvLogger->Write(error, 7, lmTextFile);
    MessageDlg(FailureText(QStringLiteral("%1 \"%2\".").arg(what, path), cause, error), mtError, mbOK);
}
} // namespace

// A modified page is offered for saving first: Yes continues only if the save succeeds, No
// discards the changes, and any other answer, such as Cancel, stops. A cancelled file dialog also
// stops and leaves the page untouched.
void TdmRvActions::openFile()
{
    if (!m_editor)
        return;
    if (m_editor->isModified()) {
        switch (dialogs.ask(dialogParent(), QStringLiteral("Сохранить изменения в документе?"))) {
        case mrYes:
            if (!saveFile())
                return;
            break;
        case mrNo:
            break;
        default:
            return;
        }
    }
    const QString path = dialogs.file(dialogParent(), QStringLiteral("Открыть"), kDocFilter, false);
    if (path.isEmpty())
        return;
    QString error;
    const QByteArray bytes = readWhole(path, &error);
    // A read error skips loadBytes. Either failure shows the same message with the error text.
    if (!error.isEmpty() || !m_editor->loadBytes(bytes, &error)) {
        reportFileError(QStringLiteral("Не удалось открыть файл"), path, error);
        return;
    }
    m_editor->setModified(true); // the page now differs from what is stored
    updateAll();
}

// Always writes RTF through RtfWriter, whatever extension the path has. Returns false when there
// is no editor, the dialog is cancelled or the write fails, and openFile then does not replace the
// page. The page's modified flag is left as it is here.
bool TdmRvActions::saveFile()
{
    if (!m_editor)
        return false;
    const QString path = dialogs.file(dialogParent(), QStringLiteral("Сохранить как"),
                                      QStringLiteral("RTF (*.rtf)"), true);
    if (path.isEmpty())
        return false;
    QString error;
    TFailureCause cause = TFailureCause::Unknown;
    if (!WriteWholeFile(path, RtfWriter::write(m_editor->doc()), &error, &cause)) {
        reportFileError(QStringLiteral("Не удалось сохранить файл"), path, error, cause);
        return false;
    }
    return true;
}

void TdmRvActions::exportFile()
{
    if (!m_editor)
        return;
    const QString path = dialogs.file(dialogParent(), QStringLiteral("Экспорт"),
                                      QStringLiteral("RTF (*.rtf);;HTML (*.htm *.html);;Текст (*.txt)"), true);
    if (path.isEmpty())
        return;
    // The format follows the file's extension in lower case: "Notes.HTML" is exported as HTML,
    // "a.txt" as plain text, and a file with any other extension, or with none, as RTF.
    const QString ext = QFileInfo(path).suffix().toLower();
    QString error;
    TFailureCause cause = TFailureCause::Unknown;
    bool ok;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        ok = RichIO::exportHtml(path, m_editor->doc(), &error, &cause);
    else if (ext == QLatin1String("txt"))
        ok = RichIO::saveTextFile(path, m_editor->doc(), &error, &cause);
    else
        ok = WriteWholeFile(path, RtfWriter::write(m_editor->doc()), &error, &cause);
    if (!ok)
        reportFileError(QStringLiteral("Не удалось экспортировать документ в файл"), path, error, cause);
}

// Paste Special offers formatted or plain text. Plain text is taken from the clipboard's text and
// typed in. A cancelled choice, -1, does nothing.
void TdmRvActions::pasteSpecial()
{
    if (!m_editor || !m_editor->canPaste())
        return;
    // The clipboard data is read before the choice dialog opens, and plain text is inserted only
    // when that data exists.
    const QMimeData *m = QApplication::clipboard()->mimeData();
    const int i = dialogs.choose(dialogParent(), QStringLiteral("Специальная вставка"),
                                 {QStringLiteral("Форматированный текст"), QStringLiteral("Обычный текст")});
    if (i == 0)
        m_editor->paste();
    else if (i == 1 && m)
        RvEditingAids::InsertTyped(m_editor, m->text());
}

// One find/replace dialog is created on first use and kept, and each call points it at the current
// editor. For Find Next, a successful FindNext ends the call with the dialog left as it was;
// otherwise the dialog is shown, in replace mode when the Replace action sent the signal.
void TdmRvActions::find(bool next)
{
    if (!m_editor)
        return;
    if (!m_find)
        m_find = RvDialogs::CreateFindReplace(dialogParent());
    RvDialogs::SetFindEditor(m_find, m_editor);
    if (next && RvDialogs::FindNext(m_find))
        return;
    RvDialogs::ShowFindReplace(m_find, sender() == rvActionReplace1);
}

// Without a selection, the word under the caret is used; when there is no word there, nothing
// changes.
void TdmRvActions::charCase()
{
    if (!m_editor)
        return;
    QTextCursor c = m_editor->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    const QString text = c.selectedText();
    if (text.isEmpty())
        return;
    // lower -> Capitalised -> UPPER -> lower
    const bool allUpper = text == text.toUpper(), allLower = text == text.toLower();
    QString changed;
    // Examples: "WORD" becomes "word", "word one" becomes "Word One", and "Word" or any other
    // mixed text becomes "WORD". All-lower text whose capitalised form is the same, such as "1a",
    // where the letter follows a digit, goes straight to "1A".
    if (allUpper) {
        changed = text.toLower();
    } else if (allLower) {
        changed = text;
        bool start = true;
        for (QChar &ch : changed) {
            if (start && ch.isLetter())
                ch = ch.toUpper();
            start = !ch.isLetterOrNumber();
        }
        if (changed == text)
            changed = text.toUpper();
    } else {
        changed = text.toUpper();
    }
    // Character by character inside each run: formats stay as they were.
    const int from = c.selectionStart(), to = c.selectionEnd();
    QTextCursor k(m_editor->document());
    k.beginEditBlock();
    // Only characters that differ are replaced, each by one character that carries the format read
    // from it, so runs keep their formats. All replacements form one undo step, and the range is
    // selected again afterwards.
    for (int p = from; p < to; ++p) {
        const QChar now = m_editor->document()->characterAt(p);
        const QChar want = changed.at(p - from);
        if (now == want)
            continue;
        k.setPosition(p);
        k.setPosition(p + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = k.charFormat();
        k.insertText(QString(want), f);
    }
    k.endEditBlock();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(c);
}

// Reads the whole file and hands its bytes to the editor's insertBytes. A read error or a failed
// insert gives one message that names the file.
void TdmRvActions::insertFile()
{
    if (!m_editor)
        return;
    const QString path = dialogs.file(dialogParent(), QStringLiteral("Вставить файл"), kDocFilter, false);
    if (path.isEmpty())
        return;
    QString error;
    const QByteArray bytes = readWhole(path, &error);
    if (!error.isEmpty() || !m_editor->insertBytes(bytes, &error))
        reportFileError(QStringLiteral("Не удалось вставить файл"), path, error);
}

void TdmRvActions::insertPicture()
{
    if (!m_editor)
        return;
    const QString path = dialogs.file(
        dialogParent(), QStringLiteral("Вставить рисунок"),
        QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp *.gif);;Все файлы (*)"), false);
    if (path.isEmpty())
        return;
    QString error;
    const QByteArray bytes = readWhole(path, &error);
    // A failed insert that returns no error text is reported as an unrecognised picture format.
    if (!error.isEmpty() || !m_editor->insertPicture(bytes, &error))
        reportFileError(QStringLiteral("Не удалось вставить рисунок"), path,
                        error.isEmpty() ? QStringLiteral("Формат рисунка не распознан") : error);
}

// Builds the rule as a paragraph of its own, after removing the selection. A non-empty paragraph
// is split at the caret first, and the caret's paragraph then gets a format holding only a
// full-width trailing rule. Inserting a block with the original format leaves the rule paragraph
// empty, moves any text after the caret into the new paragraph, and puts the caret there. All of
// it is one undo step.
void TdmRvActions::insertHLine()
{
    if (!m_editor)
        return;
    QTextCursor c = m_editor->textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    const QTextBlockFormat para = c.blockFormat();
    if (c.block().length() > 1)
        c.insertBlock();
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    c.setBlockFormat(rule);
    c.insertBlock(para);
    c.endEditBlock();
    m_editor->setTextCursor(c);
}

// The dialog edits the link's text and its target together. An empty target removes the link. The
// target first offered is the text's own link tag, or, failing that, the one AddressTarget derives
// from the trimmed text.
void TdmRvActions::insertHyperlink()
{
    if (!m_editor)
        return;
    QTextCursor c = m_editor->textCursor();
    // Inside a link or at its edge, without a selection: the whole link is edited.
    if (!c.hasSelection()) {
        const QTextCursor link = RvEditingAids::LinkAt(m_editor->document(), c.position());
        if (!link.isNull())
            c = link;
    }
    QString text = c.selectedText(), target = RichDocument::tagOf(c.charFormat());
    if (target.isEmpty())
        target = RvEditingAids::AddressTarget(text.trimmed());
    if (!dialogs.hyperlink(dialogParent(), text, target))
        return;
    target = target.trimmed();
    c.beginEditBlock();
    // When the text comes back unchanged over a selection, the runs are relinked in place through
    // changeRuns, which works on the editor's cursor, so the found range is briefly made the
    // editor's selection. Otherwise new text is typed over the selection; an empty text takes the
    // target as its text.
    if (c.hasSelection() && text == c.selectedText()) {
        const QString t = target;
        const QTextCursor caret = m_editor->textCursor();
        m_editor->setTextCursor(c);
        changeRuns([&t](QTextCharFormat &f) {
            f = t.isEmpty() ? RichDocument::withoutLink(f) : RvEditingAids::HyperlinkFormat(f, t);
        });
        m_editor->setTextCursor(caret); // the caret stays where the command found it
    } else {
        const QTextCharFormat base = RichDocument::withoutLink(m_editor->currentCharFormat());
        if (text.isEmpty())
            text = target;
        c.insertText(text, target.isEmpty() ? base : RvEditingAids::HyperlinkFormat(base, target));
        m_editor->setTextCursor(c);
        m_editor->setCurrentCharFormat(base); // what follows is plain
    }
    c.endEditBlock();
}

// Defaults for a new table: no table border or spacing, a padding of 2 and a full width stored as
// -100. Each cell gets a border of 1 and an equal share of that width, for example -25 for four
// columns.
void TdmRvActions::rvActionInsertTable1Inserting(RichTable &Table)
{
    RichTableProps p = Table.props();
    p.borderWidth = 0;
    p.cellSpacing = 0; // cells share their borders
    p.cellPadding = 2;
    p.width = -100; // across the page, in equal columns: as it is saved
    Table.setProps(p);
    for (int r = 0; r < Table.rows(); ++r)
        for (int c = 0; c < Table.cols(); ++c)
            if (!Table.isCovered(r, c)) {
                RichCellProps cp = Table.cellProps(r, c);
                cp.borderWidth = 1;
                cp.bestWidth = -100.0 / Table.cols();
                Table.setCellProps(r, c, cp);
            }
}

// Refuses on a read-only editor, or when the caret is already inside tables nested kMaxTableDepth
// deep; only the depth case shows a warning.
bool TdmRvActions::canInsertTable() const
{
    if (!m_editor || m_editor->isReadOnly())
        return false;
    if (RichLimits::tableDepth(m_editor->textCursor()) >= RichLimits::kMaxTableDepth) {
        MessageDlg(QStringLiteral("Таблицы не вкладываются одна в другую глубже %1 уровней.").arg(RichLimits::kMaxTableDepth),
                   mtWarning, mbOK);
        return false;
    }
    return true;
}

void TdmRvActions::insertTable()
{
    if (!canInsertTable())
        return;
    // The dialog starts at 2 by 2 and may change both numbers; InsertTable checks them again.
    int rows = 2, cols = 2;
    if (dialogs.tableSize(dialogParent(), rows, cols))
        InsertTable(rows, cols);
}

void TdmRvActions::InsertTable(int rows, int cols)
{
    // Accepts 1 to 1000 rows and 1 to 63 columns. Any other size, or a refusal from
    // canInsertTable, inserts nothing, and the size case shows no message.
    if (rows < 1 || cols < 1 || rows > 1000 || cols > 63 || !canInsertTable())
        return;
    RichDocument &doc = m_editor->doc();
    QTextCursor c = m_editor->textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    doc.setCursor(c);
    // Tables stand between paragraphs: the caret's paragraph is split first.
    if (c.position() != c.block().position())
        c.insertBlock();
    doc.setCursor(c);
    // posAt gives the item that holds the caret and the offset inside it. A caret past an item's
    // start puts the table after that item: offset 3 in item 5 inserts at index 6.
    RichPos at = doc.posAt(c.position());
    int index = at.item;
    if (at.offset > 0)
        ++index;
    RichTable t = at.data.insertTable(index, rows, cols);
    rvActionInsertTable1Inserting(t);
    c.endEditBlock();
    // The caret moves into the first cell, and updateAll enables the table commands for it.
    QTextCursor in = t.qtTable()->cellAt(0, 0).firstCursorPosition();
    m_editor->setTextCursor(in);
    updateAll();
}

// The dialog edits the table's properties and one cell-border width for all cells. The width
// starts from the caret cell's own width, or from the table's width when the cell's is negative.
// On acceptance, that width is written into every cell that is not covered, all in one undo step.
void TdmRvActions::tableProperties()
{
    RichTable t;
    int row, col;
    if (!tableAtCaret(t, row, col))
        return;
    RichTableProps p = t.props();
    const RichCellProps cp = t.cellProps(row, col);
    double cellBorder = cp.borderWidth >= 0 ? cp.borderWidth : p.borderWidth;
    if (!dialogs.tableProps(dialogParent(), p, cellBorder))
        return;
    QTextCursor block(m_editor->document());
    block.beginEditBlock();
    t.setProps(p);
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.cols(); ++c)
            if (!t.isCovered(r, c)) {
                RichCellProps q = t.cellProps(r, c);
                q.borderWidth = cellBorder;
                t.setCellProps(r, c, q);
            }
    block.endEditBlock();
    tableChanged();
}

// A picture at the caret gets the size dialog, and a cancel or an empty size changes nothing.
// Otherwise the table properties dialog is opened, which does nothing outside a table.
void TdmRvActions::itemProperties()
{
    if (!m_editor)
        return;
    QTextCursor pic;
    if (pictureAtCaret(&pic)) {
        RichPicture p = m_editor->doc().pictureOf(pic.charFormat().toImageFormat());
        QSizeF size = p.size;
        if (!dialogs.pictureSize(dialogParent(), size) || size.isEmpty())
            return;
        m_editor->resizePicture(pic.selectionStart(), size);
        return;
    }
    tableProperties();
}

// The dialog edits a paragraph style taken from the caret's format. The result is turned back into
// a block format through findParaStyle. Only alignment, margins, first-line indent, spacing above
// and below, and line height are copied into the format that is merged, so other paragraph
// properties such as borders and direction stay as they are.
void TdmRvActions::paragraph()
{
    if (!m_editor)
        return;
    QTextCursor c = m_editor->textCursor();
    RichParaStyle s = RichDocument::styleFromFormat(c.blockFormat());
    if (!dialogs.paragraph(dialogParent(), s))
        return;
    const QTextBlockFormat f = m_editor->doc().blockFormat(m_editor->doc().findParaStyle(s, true));
    QTextBlockFormat merged;
    for (int prop : {int(QTextFormat::BlockAlignment), int(QTextFormat::BlockLeftMargin),
                     int(QTextFormat::BlockRightMargin), int(QTextFormat::TextIndent), int(QTextFormat::BlockTopMargin),
                     int(QTextFormat::BlockBottomMargin), int(QTextFormat::LineHeight),
                     int(QTextFormat::LineHeightType)})
        merged.setProperty(prop, f.hasProperty(prop) ? f.property(prop) : QVariant());
    // When the style has no line-height type, single spacing is set explicitly, so a paragraph at
    // 150 percent returns to single height when merged.
    if (!f.hasProperty(QTextFormat::LineHeightType))
        merged.setLineHeight(0, QTextBlockFormat::SingleHeight);
    mergeBlock(merged);
}

// The border of the caret's paragraph seeds the dialog. The result is set on every paragraph from
// the selection start to its end in one undo step, and the viewport is repainted.
void TdmRvActions::paraBorder()
{
    if (!m_editor)
        return;
    QTextCursor c = m_editor->textCursor();
    RichParaBorder b = RichDocument::styleFromFormat(c.blockFormat()).border;
    if (!dialogs.paraBorder(dialogParent(), b))
        return;
    QTextDocument *d = m_editor->document();
    QTextCursor k(d);
    k.beginEditBlock();
    const QTextBlock last = d->findBlock(c.selectionEnd());
    for (QTextBlock bl = d->findBlock(c.selectionStart()); bl.isValid(); bl = bl.next()) {
        QTextBlockFormat f = bl.blockFormat();
        RichDocument::setParaBorder(f, b);
        k.setPosition(bl.position());
        k.setBlockFormat(f);
        if (bl == last)
            break;
    }
    k.endEditBlock();
    m_editor->viewport()->update();
}

// Text and paragraph are always offered, while cell and table appear only inside a table. The
// chosen row picks the target: 0 text, 1 paragraph, 2 the selected cells, 3 the whole table. The
// target is asked before the colour, and cancelling either dialog changes nothing.
void TdmRvActions::fillColor()
{
    if (!m_editor)
        return;
    RichTable t;
    int row, col;
    const bool inTable = tableAtCaret(t, row, col);
    QStringList targets{QStringLiteral("Тексту"), QStringLiteral("Абзацу")};
    if (inTable)
        targets << QStringLiteral("Ячейке") << QStringLiteral("Таблице");
    const int target = dialogs.choose(dialogParent(), QStringLiteral("Применить заливку к"), targets);
    if (target < 0)
        return;
    const QColor c = pickColor(rvActionFillColor1, Qt::white, QStringLiteral("Заливка"));
    if (!c.isValid())
        return;
    if (target == 0) {
        QTextCharFormat f;
        f.setBackground(c);
        mergeFormat(f);
    } else if (target == 1) {
        QTextBlockFormat f;
        f.setBackground(c);
        mergeBlock(f);
    } else if (target == 2) {
        changeCells([c](RichCellProps &p) { p.color = c; });
    } else {
        // The whole-table fill sets the table's own colour through its properties.
        RichTableProps p = t.props();
        p.color = c;
        t.setProps(p);
    }
}
