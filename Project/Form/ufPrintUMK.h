#pragma once
// The print preview of one work programme: its five parts on tabs, each laid out on
// printed pages numbered on through the parts; zoom, paging, printing.
#include "ufZvForm.h"
#include "uPrintUMK.h"

#include <QMarginsF>

#include <functional>
#include <memory>

class QAction;
class QPrintDialog;
class QPrinter;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QTabBar;
class QToolButton;
class TPreviewPage;
class TPreviewTabs;

class TfPrintUMK : public TfZvForm {
    Q_OBJECT
public:
    TfPrintUMK();
    ~TfPrintUMK() override;

    TPlanElement *PlanElement = nullptr; // not owned
    int CurrentKind = 0;
    TUMKPrintBook Book;

    QComboBox *cbZoom = nullptr;
    QSpinBox *sePageNo = nullptr;
    QLabel *lblPages = nullptr;
    QToolButton *btnPrintPageNo = nullptr;
    QTabBar *ts = nullptr;
    QScrollArea *rvpp = nullptr;
    QStatusBar *sb = nullptr;
    QAction *actFirst = nullptr, *actPrior = nullptr, *actNext = nullptr, *actLast = nullptr;
    QAction *actPrintAll = nullptr, *actPrintCurrentSection = nullptr, *actPrintCurrentPage = nullptr;
    QAction *actPrintSetup = nullptr, *actHelp = nullptr;

    void SetSource(TPlanElement *Element, int Kind);
    // Lays out every part; false (reported) when a page is missing.
    bool CountPages();
    void ShowPart(int Kind);
    void GoToPage(int PageNo);
    int CurrentPage() const { return m_page; }
    int Zoom() const { return m_zoom; } // percent, or ZoomPageWidth / ZoomWholePage
    void ApplyZoom();
    void UpdateNavigation();
    // Tab height for the tabs' font percentage: 0 (as the style makes it) up to
    // 120 %, 40 pixels up to 150 %, else 60.
    static int TabHeightFor(int Percent);
    void SetTabHeights();
    void SelectNextTab(bool Forward);
    bool FormKeyDown(QKeyEvent *event) override;
    void FormShow() override;

    // The print commands. Without a kept printer each asks through the print
    // dialog; Current is the number of the shown page among the jobs' pages
    // (0: not among them).
    void PrintJobs(const QList<TPrintJob> &Jobs, int Current);
    void PrintAll();
    void PrintCurrentSection();
    void PrintCurrentPage();
    // "Выбор принтера": a confirmed choice is kept for the window's life, and
    // the shown part is laid out again on its paper.
    void PrintSetup();
    QPrinter *KeptPrinter() const { return m_printer.get(); }
    // The edges of the sheet the printer in use cannot reach, mm (none for a PDF file).
    QMarginsF PrinterMargins;

    // Seams: whether a printer is installed, and who answers the print dialog
    // (its exec() by default).
    std::function<bool()> PrinterInstalled;
    std::function<int(QPrintDialog &)> ExecPrintDialog;

private:
    void setupTabs();
    int tabOfKind(int Kind) const; // -1 for a hidden part
    void fitView();
    // The part laid out again on the chosen paper, when it differs.
    void fitPaper(int Kind);
    // A new printer: after the notice (once per window) a PDF file named after
    // the programme where no printer is installed.
    std::unique_ptr<QPrinter> newPrinter();
    void readPrinterMargins();
    int execPrintDialog(QPrintDialog &dlg);
    void zoomEdited();
    TPreviewPage *m_view = nullptr;
    TPreviewTabs *m_tabs = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    bool m_noPrinterNoticeShown = false;
    bool m_zoomBoxOpen = false;
    int m_page = 1;
    int m_zoom = 100;
};

// Opens the preview of the element's pages, the part of Kind first. A missing page
// is reported and the window closes again.
void ShowPrintPreview(TPlanElement *Element, int Kind);
