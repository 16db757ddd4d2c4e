#pragma once
// The print preview of one work programme: its five parts on tabs, each laid out on
// printed pages numbered on through the parts; zoom, paging, printing.
#include "ufZvForm.h"
#include "uPrintUMK.h"

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTabBar;
class QToolButton;
class TPreviewPage;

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
    void SelectNextTab(bool Forward);
    bool FormKeyDown(QKeyEvent *event) override;
    // The printer is asked for through Qt's print dialog (a PDF file where no
    // printer is installed); the jobs go to it.
    void PrintJobs(const QList<TPrintJob> &Jobs);

private:
    void setupTabs();
    TPreviewPage *m_view = nullptr;
    int m_page = 1;
    int m_zoom = 100;
};

// Opens the preview of the element's pages, the part of Kind first. A missing page
// is reported and the window closes again.
void ShowPrintPreview(TPlanElement *Element, int Kind);
