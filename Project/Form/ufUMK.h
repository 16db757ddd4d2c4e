#pragma once
// The document window: the five pages of one work programme, one page editor
// per tab, laid out on the chosen paper, saved on request and on closing.
#include "RichText/RichDocument.h"
#include "ufZvForm.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class PageEditor;
class TDirectory;
class PageRuler;
class QAction;
class QBoxLayout;
class QComboBox;
class QMenu;
class QMimeData;
class QStatusBar;
class QTabWidget;
class QToolBar;
class TPlanElement;
class TTableSizePicker;
class TRvUMKGenerator;
class TSpellChecker;

// A bold tool-bar button that opens menu.
void addMenuButton(QToolBar *bar, QMenu *menu);

class TfUMK : public TfZvForm {
    Q_OBJECT
public:
    static constexpr int PageCount = 5;

    TfUMK();
    ~TfUMK() override;

    TPlanElement *FPlanElement = nullptr;   // not owned
    TPlanElement *FFocusedElement = nullptr; // not owned
    bool FSpellAvailable = false;
    RichPageSetup FDocParameters;           // page set-up of the current editor
    QString FPasteText;
    PageEditor *FCurrentEditor = nullptr;   // not owned
    std::unique_ptr<TRvUMKGenerator> FGenerator;
    bool FUpdatingFont = false;
    std::unique_ptr<TSpellChecker> HunSpell; // dictionaries and word lists of the window
    TPlanElement *FLevel1 = nullptr, *FLevel2 = nullptr, *FLevel3 = nullptr;

    QTabWidget *tc = nullptr;
    PageEditor *rveTitul = nullptr, *rveNotes = nullptr, *rveUchPlan = nullptr, *rveCalendarPlan = nullptr,
               *rveEnd = nullptr;
    QWidget *tsTitul = nullptr, *tsNotes = nullptr, *tsUchPlan = nullptr, *tsCalendarPlan = nullptr,
            *tsEnd = nullptr;

    PageRuler *rvr = nullptr;         // one ruler, on the active sheet
    QStatusBar *StatusBar1 = nullptr; // hint of the control under the mouse
    QToolBar *tbMenu = nullptr;
    QMenu *mnuFile = nullptr;
    QAction *actPasteFromDirectory = nullptr;
    QAction *actSaveRVF = nullptr;
    QAction *actPrint = nullptr;
    QAction *actGenDoc = nullptr;
    QAction *actSaveToLib = nullptr;
    QAction *actLoadFromLib = nullptr;
    QAction *actShowLib = nullptr;
    QAction *actHelp = nullptr;
    QAction *actSpellCheck = nullptr;
    QAction *actSpellCheckFull = nullptr;
    QAction *actSplitTable = nullptr;
    QAction *btnExit = nullptr;
    // The shared rich-text actions, whose shortcuts the window lists.
    QList<QAction *> RichActions;

    // Editing menus, tool bars and font boxes (ufUMKEditing.cpp).
    QMenu *mnuEdit = nullptr, *mnuFont = nullptr, *mnuPara = nullptr, *mnuFormat = nullptr, *mnuInsert = nullptr,
          *mnuTable = nullptr, *mnuFontSize = nullptr, *mnuFontStyle = nullptr, *mnuTableSelect = nullptr,
          *mnuTableCellBorders = nullptr, *mnuTableAlignCellContents = nullptr;
    QToolBar *tbMain = nullptr, *tbTable = nullptr, *tbFont = nullptr, *tbFormat = nullptr;
    QComboBox *cbFont = nullptr, *cbFontSize = nullptr;
    QMenu *RVAPopupMenu = nullptr; // the page pop-up menu, built as it opens
    // The drop-down of the insert-table button and its table-size picker.
    QMenu *mnuInsertTableSize = nullptr;
    TTableSizePicker *TableSizePicker = nullptr;
    void SpTBXSubmenuItem1Popup();
    void Localize();
    void cbFontClick();
    void cbFontSizeClick();
    void DoRveCurTextStyleChanged();
    // True when the key was consumed.
    bool DoRveKeyDown(PageEditor *Editor, QKeyEvent *Key);
    void DoRveKeyPress(PageEditor *Editor, QKeyEvent *Key);
    void DoRveJump(const QString &Target);
    // Mime data a page is about to insert: rows dragged from the reference book
    // are pasted as chosen entries; true when taken.
    bool DoRveOleDrop(PageEditor *Editor, const QMimeData *Data);
    void RVAPopupMenuPopup();
    void actSplitTableExecute();
    void ColorPickerShow(QAction *Action);
    void ColorPickerHide(QAction *Action);
    // Builds the page pop-up menu for the current editor, as it opens.
    QMenu *BuildPopupMenu();

    void SetPlanElement(TPlanElement *Element);
    void SetPlanNode(TPlanElement *Element);
    PageEditor *GetCurrentEditor() const;
    // The reference book's callback: collects the chosen entries' texts and
    // inserts them at the caret of the current page with the last one.
    void PasteDirectoryEntry(const TDirectory &Entry, unsigned char Parts, bool IsLast);
    // The editor of a page kind 1 to 5, else nullptr.
    PageEditor *EditorOfKind(int Kind) const;
    // The tab index of a page kind.
    static int TabIndexOfKind(int Kind) { return Kind - 1; }
    // The page's name in messages.
    static QString PageName(int Kind);
    // The picture of a page kind 1 to 5 (its tab's), else an empty icon.
    static QIcon PageImage(int Kind);

    void LoadPages();
    // False when a page could not be saved (reported; its modified flag kept).
    bool SavePages(bool WriteToDatabase);
    bool SavePage(PageEditor *Editor, bool WriteToDatabase);
    void SetupEditor(PageEditor *Editor);
    void LayoutPage();
    // The page set-up of a page kind as the settings give it: A4, the orientation
    // of its tab's options, the margins of "PageMarginMode".
    static RichPageSetup PageParameters(int Kind);
    // Gives the editor its page set-up without marking it modified; a change goes
    // to the page's stream with the next save, in memory only when unmodified.
    void ApplyPageSetup(PageEditor *Editor);
    // The streams of pages on hidden tabs (never loaded) take their page set-up,
    // in memory only.
    void FitHiddenPages();
    void SelectNextTab(bool Forward);
    void ShowShortcutList();

    // Any page holds unsaved changes.
    bool IsModified() const;
    // The page's stored row could not be read; it is never written.
    bool IsDamaged(int Kind) const { return Kind >= 1 && Kind <= PageCount && m_damaged[Kind - 1]; }

    void pcChange();
    void ActionListUpdate();
    // True when the window may close.
    bool FormCloseQuery();
    void actPasteFromDirectoryExecute();
    void actSaveRVFExecute();
    void actGenDocExecute();
    // The plan element chooser for the active tab; on OK FLevel1..FLevel3 and
    // KeepOriginal take its choice.
    bool SelectPlanElement(bool &KeepOriginal, bool ShowKeepOriginal);
    void actSaveToLibExecute();
    void actLoadFromLibExecute();
    void actShowLibExecute();
    void actPrintExecute();
    void actHelpExecute();
    // Spelling: available when the spell folder holds a dictionary; live
    // underlining of the current page (a toggle) and the word-by-word dialog.
    bool SetupSpellCheck();
    void actSpellCheckExecute();
    void actSpellCheckFullExecute();
    void mitExitClick();
    void tmrTimer();

    bool FormKeyDown(QKeyEvent *event) override;
    void FormShow() override;
    // Centred at full work-area height on wide screens, else maximised.
    void PlaceWindow();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createPages();
    void createEditingBars(QBoxLayout *layout);
    void finishMenuRow();
    void fitMenuRow();
    void setupEditorEvents(PageEditor *Editor);
    bool editingEventFilter(QObject *watched, QEvent *event);
    void reportSaveFailure(const QStringList &pages, const QString &why);
    std::array<PageEditor *, PageCount> m_editors{};
    std::array<QWidget *, PageCount> m_sheets{};
    std::array<bool, PageCount> m_damaged{};
    std::array<bool, PageCount> m_layoutChanged{}; // page set-up newer than the stream
    QList<QList<QAction *>> m_captionGroups; // first row buttons that can drop their captions
    bool m_created = false;
    bool m_readFailed = false;
};
