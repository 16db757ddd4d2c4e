#pragma once
// The reference-book window: one instance for the whole run, shown modeless
// and on top (modal on request), hidden when closed. It wires its widgets to
// TDirectoryView, which holds what is shown and does the work.
//
// Handing entries to a caller: ShowDirectoryForm takes a TDirectorySelectEvent;
// "Выбрать" (Ctrl+Enter, a double click on a text entry) calls it once per
// selected entry in list order. Rows dragged out of the window carry their
// titles as plain text and a mark of their own (DirectoryDragMimeType); while
// such a drag runs, DirectoryDragActive() is true and a drop target may call
// DirectorySelectDragged() to be handed the dragged entries instead of taking
// the text.
#include "uDirectoryView.h"
#include "ufZvForm.h"

class QAction;
class QDrag;
class QMimeData;
class QLabel;
class QToolBar;
class QToolButton;
struct VirtualNode;
class VirtualTree;

class TfDirectory : public TfZvForm {
    Q_OBJECT
public:
    explicit TfDirectory(QWidget *parent = nullptr);
    ~TfDirectory() override;

    TDirectoryView View;
    TDirectorySelectEvent FOnSelect;

    VirtualTree *vst = nullptr;
    QToolBar *tb = nullptr;
    QToolBar *sb1 = nullptr;
    QToolButton *btnNew = nullptr;
    QToolButton *btnExportImport = nullptr;
    QLabel *lblDirChain = nullptr;
    QLabel *lblStat = nullptr;
    QLabel *lblCount = nullptr;
    QLabel *lblFilter = nullptr;
    QAction *actSelect = nullptr, *actEscapeToParent = nullptr, *actEnterToChilds = nullptr, *actNew = nullptr,
            *actNewFolder = nullptr, *actEdit = nullptr, *actDelete = nullptr, *actMoveUp = nullptr,
            *actMoveDown = nullptr, *actImport = nullptr, *actExportClipboard = nullptr,
            *actImportClipboard = nullptr, *actShowStat = nullptr, *actHideStat = nullptr, *actCalcStat = nullptr,
            *actWordWrap = nullptr, *actShowButtonCaptions = nullptr, *actUserGuide = nullptr;

    void PrepareShow(const TDirectory *Folder, TDirectorySelectEvent OnSelect);
    TDirectory *FocusedDirectory() const;
    // The selected entries in list order, hidden rows left out.
    QList<TDirectory *> SelectedDirectories() const;
    VirtualNode *NodeOf(const TDirectory *Entry) const;
    void ActionListUpdate();
    bool IsDragging() const { return m_dragging; }

    // Hands the selected entries (not "...") to Receiver, one call each in list
    // order; the entries are copies, so Receiver may reload or close the window.
    void HandOver(const TDirectorySelectEvent &Receiver);
    // What a drag of the selected rows carries; nullptr when only "..." is selected.
    QMimeData *DragMimeData() const;
    // Drags the selected rows out of the window. DragExec, when set, runs the
    // drag instead of the platform (tests).
    void startDrag();
    std::function<void(QDrag *)> DragExec;

    // The handlers of the actions.
    void actSelectExecute();
    void EnterFocusedFolder();
    void GoToParent();
    void actEditExecute(int Tag);
    void actDeleteExecute();
    void DoMoveDirectory(int Tag);
    void actImportExecute();
    void actExportClipboardExecute();
    void actImportClipboardExecute();
    void actCalcStatExecute();

    void FormShow() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createWidgets();
    void Reload(int FolderId, int SelectId);
    // A failed write of the positions: the folder is read again and the user told.
    void OrderNotStored(int SelectId);
    void AfterNavigate(int FolderId, int SelectId);
    void ApplyFilter();
    void UpdateStatus();
    void ApplyWordWrap();
    void ApplyFontSize();
    // Rows back to the default height, wrapped ones measured again.
    void ResetNodeHeights();
    void ApplyButtonCaptions();
    void SuspendStayOnTop(bool On);
    int MessageDlg(const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons);

    QAction *m_statItem = nullptr; // lblStat on the status bar
    bool m_wasStayOnTop = false;
    bool m_dragging = false;
    bool m_folderDragged = false; // a folder was handed over by the running drag
    QPoint m_pressPos;
};

// The one window; nullptr until the first ShowDirectoryForm.
extern TfDirectory *fDirectory;

// Opens the window at the given folder (nullptr: the folder it showed last,
// or the top level). Modal: shown modally; otherwise on top and, with Show,
// shown. OnSelect may be empty (no "Выбрать" then).
void ShowDirectoryForm(const TDirectory *Folder, bool Modal, bool Show, TDirectorySelectEvent OnSelect);
// Drops the callback and hides the window, when it exists.
void CloseDirectoryForm();
// Frees the window at the end of the run.
void FreeDirectoryForm();
// The mime type that marks rows dragged out of the window.
extern const QString DirectoryDragMimeType;
// True while rows of the window are being dragged.
bool DirectoryDragActive();
// Hands the dragged (selected) entries to Receiver; false when no drag runs.
bool DirectorySelectDragged(const TDirectorySelectEvent &Receiver);
