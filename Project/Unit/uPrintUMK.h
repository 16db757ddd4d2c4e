#pragma once
// Printing a work programme: its five document pages laid out on printed pages,
// numbered on through the parts, drawn for the preview and sent to a printer.
#include "RichText/RichPages.h"
#include "uPlanElement.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QPageLayout;
class QPainter;
class QPrinter;

constexpr int PrintPartCount = 5; // page kinds 1 to 5

// One page as the header and footer macros see it.
struct THFPage {
    int PageNo = 1;           // within the part
    int PageNumberOffset = 1; // printed number of the part's first page
    int PartPageCount = 1;
    QDateTime Now = QDateTime::currentDateTime();
    QLocale Locale = QLocale::system(); // gives the short date and time formats
};

// "&p" printed page number, "&P" pages of the part, "&d" date, "&t" time, "&&" "&";
// anything else is copied unchanged.
QString ExpandHeaderMacros(const QString &Text, const THFPage &Page);

// The zoom list's text: a percentage from 10 to 500, ZoomPageWidth, ZoomWholePage,
// or ZoomInvalid.
enum { ZoomInvalid = -3, ZoomWholePage = -2, ZoomPageWidth = -1 };
int ParseZoom(const QString &Text);
extern const QString ZoomPageWidthText;  // "По ширине страницы"
extern const QString ZoomWholePageText;  // "Страница целиком"

struct TPrintJob {
    QString Title;
    int Kind = 1;
    int FromPage = 1;
    int ToPage = 0;           // 0: to the part's last page
};

// One printed page: page PageNo (1-based within the part) of the part Kind.
struct TPrintSheet {
    int Kind = 1;
    int PageNo = 1;
    bool operator==(const TPrintSheet &) const = default;
};

// One print job as it goes out: its title and its sheets in print order.
struct TPrintOutput {
    QString Title;
    QList<TPrintSheet> Sheets;
};

// What the print dialog asked for. Page numbers count through the pages of a
// command's jobs from 1.
struct TPrintChoice {
    enum TRange { AllPages, PageRange, CurrentPage };
    TRange Range = AllPages;
    int FromPage = 0, ToPage = 0; // PageRange; 0: open at that end
    int Current = 0;              // CurrentPage: the number of the page shown
    int Copies = 1;               // made by the program; 1 when the device makes them
    bool Collate = false;
    bool Reverse = false;
    bool OneFile = false;         // every job into one output (a PDF file)
    // The printer's settings after the print dialog.
    static TPrintChoice Read(const QPrinter &Printer, int Current);
};

// The PDF file name made of a programme's title: characters that file systems
// refuse and folder separators become "_"; never empty, never "." or "..".
QString PrintFileName(const QString &Title);

class TUMKPrintBook {
public:
    // Lays out every part from the element's page streams; false with the error
    // "Не найдены данные RVE!" when a page kind has no stream. Progress is called
    // again and again while the parts are laid out.
    bool Load(const TPlanElement *Element, QString *Error, const std::function<void()> &Progress = {});
    bool IsLoaded() const { return m_loaded; }
    // The pages of the part as it is laid out now.
    int PageCount(int Kind) const;
    // Printed number of the part's first page: 1 + the pages of the parts before it
    // as Load counted them.
    int FirstPageNumber(int Kind) const;
    // The paper (mm, portrait) the parts are laid out on from now on, in place of
    // their own; each part takes it when Fit.
    void SetPaper(const QSizeF &Millimetres);
    bool PaperDiffers(int Kind) const;
    // Lays the part out again on the paper set, when it differs.
    void Fit(int Kind, const RichPages::Progress &Progress = {});
    bool Landscape(int Kind) const;
    const RichPages *Pages(int Kind) const;

    bool ShowPageNumbers = true;
    // The footer of a page ("" when none is drawn): its printed number, but on the
    // first page of the title page part.
    QString FooterText(int Kind, int PageNo) const;
    // Page PageNo (1-based within the part) as a whole sheet scaled into Target,
    // with its footer below the printable area.
    void DrawPage(QPainter *Painter, int Kind, int PageNo, const QRectF &Target) const;

    // Job titles: every part as its own job ". Часть " and Kind + 1; one part or
    // one page under the programme's title.
    static QList<TPrintJob> AllParts(const QString &Title);
    TPrintJob CurrentPart(const QString &Title, int Kind) const;
    TPrintJob CurrentPage(const QString &Title, int Kind, int PageNo) const;
    // The part's paper size and orientation, without margins.
    QPageLayout PageLayout(int Kind) const;
    // The pages of the jobs in order.
    QList<TPrintSheet> Sheets(const QList<TPrintJob> &Jobs) const;
    // What goes out for the jobs: one output per job, or one titled Title for them
    // all (OneFile); the chosen pages, in the chosen order, as many times as asked.
    QList<TPrintOutput> Plan(const QString &Title, const QList<TPrintJob> &Jobs, const TPrintChoice &Choice) const;
    // Sends one output; each sheet takes its part's paper and orientation.
    bool Print(QPrinter &Printer, const TPrintOutput &Output) const;
    // Every output of the jobs as the printer's settings ask; false at the first
    // output that fails.
    bool Print(QPrinter &Printer, const QString &Title, const QList<TPrintJob> &Jobs, int Current = 0) const;

private:
    struct Part {
        std::unique_ptr<RichDocument> Doc;
        std::unique_ptr<RichPages> Pages;
    };
    std::array<Part, PrintPartCount + 1> m_parts;
    std::array<int, PrintPartCount + 1> m_counts{}; // pages as loaded
    QSizeF m_paper;                                  // empty: each part's own
    bool m_loaded = false;
};
