/*
 * Builds rich-text documents from a study plan: a title page whose {…} placeholders are replaced
 * with plan-element and user data, a study-plan table built cell by cell, and tables expanded from
 * an RTF template. To expand a template, its first top-level table is loaded and modelled as rows
 * of cells carrying COLUMN, ROW and RESERVED_WORD values. A new table is then appended holding the
 * template's first R−K rows. The plan tree is walked recursively, each element appending one row
 * shaped like one of the last K template rows, and the template table is deleted afterwards.
 * RVGeneratorsInitialize creates a hidden parent widget, and RVGeneratorsFinalize deletes it and
 * resets the pointer.
 */
#include "uRVGenerators.h"

#include "Files/WholeFile.h"

#include "uDBPlanElement.h"
#include "uPlanElement.h"
#include "uRVUtils.h"
#include "uUser.h"
#include "uZvFunctions.h"
#include "uZvRVUtils.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTextTable>
#include <QWidget>

#include <algorithm>

// Null until RVGeneratorsInitialize runs, and null again after RVGeneratorsFinalize.
QWidget *OffscreenParentForm = nullptr;

void RVGeneratorsInitialize()
{
    // A second call keeps the existing widget, so initialising twice creates only one.
    if (!OffscreenParentForm) {
        OffscreenParentForm = new QWidget(nullptr);
        OffscreenParentForm->setObjectName(QStringLiteral("OffscreenParentForm"));
        OffscreenParentForm->setAttribute(Qt::WA_DontShowOnScreen);
    }
}

void RVGeneratorsFinalize()
{
    // Deleting a null pointer does nothing, so Finalize without Initialize is harmless; resetting
    // the pointer lets a later Initialize create the widget again.
    delete OffscreenParentForm;
    OffscreenParentForm = nullptr;
}

static void showError(const QString &text)
{
    MessageDlg(text, mtError, mbOK);
}

// A template's bytes; false, with the message shown, when it is missing
// (Missing and the name) or cannot be read whole.
static bool readTemplate(const QString &FileName, const QString &Missing, QByteArray &Bytes)
{
    const QFileInfo fi(FileName);
    // An empty name, a path that does not exist and a folder all get the "missing" message rather
    // than a read error.
    if (FileName.isEmpty() || !fi.exists() || fi.isDir()) {
        showError(Missing + QStringLiteral(": \r\n") + FileName);
        return false;
    }
    QString error;
    if (!ReadWholeFile(FileName, Bytes, &error)) {
        showError(QStringLiteral("Не удалось прочитать шаблон: \r\n") + FileName + QStringLiteral("\r\n") + error);
        return false;
    }
    return true;
}

// Replaces the editor's selection; line breaks of the value start paragraphs.
static void replaceSelectionBy(RichDocument &Editor, const QString &Value)
{
    QString value = Value;
    // CRLF is replaced before lone CR, so "a\r\nb" gives one break and not two.
    value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Editor.replaceSelection(value);
}

// ---------------------------------------------------------------- template table model

void TZvRVTable::Clear()
{
    // The row list, the properties and the table handle are all reset, so a failed or finished
    // expansion leaves no rows that point into a deleted table.
    TZvObjectList::Clear();
    Props.Clear();
    TableItem = RichTable();
}

// ---------------------------------------------------------------- TRVGenerator

TRVGenerator::TRVGenerator() : m_editor(std::make_unique<RichDocument>())
{
    // A non-owning view of m_editor, valid for the generator's lifetime.
    Editor = m_editor.get();
    // The highest style indices present right after construction; ResetStyles uses them whenever
    // it is given a negative bound.
    DefaultTextMax = int(Editor->textStyles().size()) - 1;
    DefaultParaMax = int(Editor->paraStyles().size()) - 1;
    SetupRVReadModes(*Editor);
}

TRVGenerator::~TRVGenerator() = default;

void TRVGenerator::ResetStyles(int TextMax, int ParaMax)
{
    Editor->resetStyles(TextMax < 0 ? DefaultTextMax : TextMax, ParaMax < 0 ? DefaultParaMax : ParaMax);
}

void TRVGenerator::ReplaceAll(const QString &Name, const QString &Value)
{
    // Without this guard an empty name would make the search loop pointless.
    if (Name.isEmpty())
        return;
    int from = 0;
    // Each search starts after the previous replacement, so a value that contains Name (for
    // example Name "{X}", Value "{X}{X}") is not matched again and the loop ends.
    while (FindText(*Editor, Name, from)) {
        replaceSelectionBy(*Editor, Value);
        from = Editor->cursor().position(); // after the inserted text
    }
}

void TRVGenerator::ReplaceList(const QStringList &Names, const QStringList &Values)
{
    // Names without a matching value are replaced by an empty string; values beyond the last name
    // are ignored.
    for (int i = 0; i < Names.size(); ++i)
        ReplaceAll(Names[i], i < Values.size() ? Values[i] : QString());
}

// ---------------------------------------------------------------- TRvUMKGenerator

TRvUMKGenerator::TRvUMKGenerator(TUser *User, TPlanElement *PlanElement)
{
    // The base constructor has already recorded the default style counts, so these styles are
    // added after the defaults.
    AddStyles();
    this->User = User;
    this->PlanElement = PlanElement;
    // Owned here and deleted in the destructor.
    Table = new TZvRVTable;
}

TRvUMKGenerator::~TRvUMKGenerator()
{
    delete Table;
}

void TRvUMKGenerator::AddPair(TReplacePairs &Lists, const QString &Name, const QString &Value)
{
    Lists.Names.append(Name);
    Lists.Values.append(Value);
}

// Appends eight Times New Roman text styles and three keep-together paragraph styles, in table
// order, so their indices in the editor depend on that order.
void TRvUMKGenerator::AddStyles()
{
    struct T {
        const char *name;
        double size;
        bool bold, italic;
    };
    static const T text[] = {
        {"Header", 11, true, false},           {"Header small", 10, true, false},
        {"Normal text", 11, false, false},     {"Normal text bold", 12, true, false},
        {"Plan Phase", 12, true, false},       {"Plan Theme", 11, true, false},
        {"Normal text italic", 12, false, true}, {"Section", 14, false, false},
    };
    for (const T &t : text) {
        RichTextStyle s;
        s.name = QString::fromLatin1(t.name);
        s.fontName = QStringLiteral("Times New Roman");
        s.size = t.size;
        s.bold = t.bold;
        s.italic = t.italic;
        Editor->addTextStyle(s);
    }
    // One paragraph style for each listed alignment value.
    const int align[] = {0, 1, 3};
    for (int a : align) {
        RichParaStyle p;
        p.align = a;
        p.keepTogether = true;
        Editor->addParaStyle(p);
    }
}

void TRvUMKGenerator::Prepare()
{
    // Clearing the editor, resetting the page and adding the styles again on top of the recorded
    // defaults puts every generation in the same starting state.
    Editor->clear();
    Editor->setPageSetup(RichPageSetup());
    ResetStyles(-1, -1);
    AddStyles();
}

// Each failure (missing or unreadable file, bad RTF, no table) shows its own message and returns
// false, leaving Table unmodelled.
bool TRvUMKGenerator::LoadTemplate(const QString &FileName)
{
    QByteArray bytes;
    if (!readTemplate(FileName, QStringLiteral("Файл не найден"), bytes))
        return false;
    if (!LoadRtf(*Editor, bytes)) {
        showError(QStringLiteral("Ошибка загрузки RTF-файла: \r\n") + FileName);
        return false;
    }
    const RichTable t = FindTable();
    if (!t.isValid()) {
        showError(QStringLiteral("Таблица не найдена в файле: \r\n") + FileName);
        return false;
    }
    ModelTable(t);
    return true;
}

// Only the root's own items are scanned, so a table nested inside a cell is never found; the first
// top-level table wins.
RichTable TRvUMKGenerator::FindTable()
{
    RichData root = Editor->root();
    for (int i = 0; i < root.count(); ++i)
        if (root.kind(i) == RichItemKind::Table)
            return root.table(i);
    return RichTable();
}

// Every row gets one cell per column, covered cells included, but CellData and RESERVED_WORD are
// set only for valid cells. RESERVED_WORD is the text of the cell's first item when that item is
// text, otherwise empty.
void TRvUMKGenerator::ModelTable(const RichTable &T)
{
    Table->Clear();
    Table->TableItem = T;
    Table->Props.SetInt(QStringLiteral("ROWS"), T.rows());
    Table->Props.SetInt(QStringLiteral("COLUMNS"), T.cols());
    for (int r = 0; r < T.rows(); ++r) {
        auto *row = new TZvRVTableRow;
        row->Props.SetInt(QStringLiteral("ROW"), r);
        Table->Add(row);
        for (int c = 0; c < T.cols(); ++c) {
            auto *cell = new TZvRVTableCell;
            cell->SetInt(QStringLiteral("COLUMN"), c);
            cell->SetInt(QStringLiteral("ROW"), r);
            row->Add(cell);
            const RichData data = T.cell(r, c);
            if (data.isValid()) {
                cell->CellData = data;
                const QString word = data.count() > 0 && data.kind(0) == RichItemKind::Text ? data.text(0) : QString();
                cell->SetValue(QStringLiteral("RESERVED_WORD"), word);
            }
        }
    }
}

// K is the number of model rows at the bottom of the template table; the rows above them are
// copied as they are.
bool TRvUMKGenerator::ExpandTemplateTable(const QString &TemplateFile, int K,
                                          const std::function<void(TPlanElement *, int)> &AddRows, bool CountFirst)
{
    Prepare();
    if (!LoadTemplate(TemplateFile))
        return false;
    return ExpandModelledTable(TemplateFile, K, AddRows, CountFirst);
}

bool TRvUMKGenerator::ExpandModelledTable(const QString &TemplateFile, int K,
                                          const std::function<void(TPlanElement *, int)> &AddRows, bool CountFirst)
{
    RichTable T = Table->TableItem;
    const int R = T.rows();
    // At least one copied row plus K model rows are needed. For example, with K = 3 and a 5-row
    // template, rows 0–1 are copied and rows 2–4 are model rows.
    if (R < K + 1) {
        showError(QStringLiteral("Таблица шаблона должна содержать не менее %1 строк: \r\n").arg(K + 1)
                  + TemplateFile);
        Table->Clear();
        return false;
    }
    MoveCaretToEnd(*Editor);
    RichData root = Editor->root();
    // The new table gets the template's format, properties and heading rows, with heading rows
    // capped at the number of copied rows.
    m_generated = root.addTable(R - K, T.cols());
    m_generated.qtTable()->setFormat(T.qtTable()->format());
    m_generated.setProps(T.props());
    m_generated.setHeadingRows(qMin(T.headingRows(), R - K)); // the template's, above its model rows
    CopyTableRows(T, 0, R - K, m_generated, 0);
    MoveCaretToEnd(*Editor);
    // Caches for this run only: templates keyed by template-cell address, cell looks bound to the
    // new table, and its current column widths.
    m_templates.clear();
    m_looks = std::make_unique<RichCellLooks>(m_generated);
    m_widths = m_generated.qtTable()->format().columnWidthConstraints();

    // Each direct child of PlanElement starts at the first model row, R−K; a null PlanElement adds
    // no rows.
    const auto addAllRows = [&] {
        if (PlanElement)
            for (int i = 0; i < PlanElement->Children.Count(); ++i)
                AddRows(PlanElement->Children.GetItem(i), R - K);
    };
    // In the dry run AppendTemplateRow only counts, so all rows are appended in one call before
    // the real pass fills them. The lesson counters are saved and restored because the calendar
    // callbacks advance them even while counting. Example: 2 copied rows and 10 generated rows
    // give a dry count of 10, a table of 12 rows, and a real pass that fills rows 2–11.
    if (CountFirst) {
        const int lessonNumber = m_lessonNumber, lessonInElement = m_lessonInElement;
        m_countOnly = true;
        m_generatedRows = 0;
        addAllRows();
        m_countOnly = false;
        m_lessonNumber = lessonNumber;
        m_lessonInElement = lessonInElement;
        m_generated.appendRows(m_generatedRows);
    }
    // The real pass numbers its rows after the copied ones.
    m_generatedRows = R - K;
    addAllRows();

    int index = -1;
    // Index stays −1 when the template table is not found, and then nothing is deleted.
    RichData container = ContainerOfTable(*Editor, T, &index);
    if (index >= 0)
        container.deleteItems(index, 1);
    // The handles and caches are dropped so that nothing refers to the deleted template table.
    m_generated = RichTable();
    m_looks.reset();
    m_templates.clear();
    Table->Clear();
    MoveCaretToEnd(*Editor);
    return true;
}

// ---------------------------------------------------------------- title page

const QStringList LevelPlaceholderSuffixes = {
    QStringLiteral("}"), QStringLiteral("-ОПИСАНИЕ}"), QStringLiteral("-N1}"), QStringLiteral("-N2}")};

// suffix indexes LevelPlaceholderSuffixes: 0 gives the title, 1 the description, 2 Element's topic
// number under Root (0 when either is null), and any other value A->Index. A null A gives an empty
// string.
static QString levelValue(int suffix, TPlanElement *A, const TPlanElement *Root, const TPlanElement *Element)
{
    if (!A)
        return QString();
    switch (suffix) {
    case 0: return A->Title;
    case 1: return PlanElementDescription(A);
    case 2: return QString::number(Root && Element ? TopicNumber(Root, Element) : 0);
    default: return QString::number(A->Index);
    }
}

// QTextDocument::find matches without regard to case by default, so names listed twice (such as
// "{У1}", or "-Описание" and "-ОПИСАНИЕ") do no harm: the first ReplaceAll removes every
// occurrence and the later one finds nothing.
void TRvUMKGenerator::AddLevelPlaceholders(TReplacePairs &Lists, TPlanElement *Element, int n,
                                           TPlanElement *Level1)
{
    if (!Element)
        return;
    const QString P = QStringLiteral("{У") + QString::number(n);
    AddPair(Lists, P + QStringLiteral("}"), Element->Title);
    AddPair(Lists, P + QStringLiteral("-Описание}"), PlanElementDescription(Element));
    AddPair(Lists, P + QStringLiteral("-Часы}"), QString::number(Element->Hours));
    AddPair(Lists, P + QStringLiteral("-Контрольные часы}"), QString::number(Element->CheckHours));
    // N1 numbers the topic under Level1 when it is given, otherwise under the element itself.
    for (int k = 0; k < LevelPlaceholderSuffixes.size(); ++k)
        AddPair(Lists, P + LevelPlaceholderSuffixes[k],
                levelValue(k, Element, Level1 ? Level1 : Element, Element));
}

void TRvUMKGenerator::ReplaceUserPlaceholders()
{
    // Without a user the user placeholders stay in the document as typed.
    if (!User)
        return;
    TReplacePairs p;
    AddPair(p, QStringLiteral("{Учебник}"), User->BookTitle);
    AddPair(p, QStringLiteral("{Статус учебника}"), User->BookStatus);
    AddPair(p, QStringLiteral("{Рабочая программа}"), User->UmkTitle);
    AddPair(p, QStringLiteral("{Квалификационная категория}"), User->Category);
    AddPair(p, QStringLiteral("{Научное звание}"), User->Degree);
    AddPair(p, QStringLiteral("{Образовательное учреждение}"), User->Department);
    AddPair(p, QStringLiteral("{Педагогический стаж}"), QString::number(User->Experience));
    AddPair(p, QStringLiteral("{Имя}"), User->FirstName);
    AddPair(p, QStringLiteral("{Фамилия}"), User->LastName);
    AddPair(p, QStringLiteral("{Отчество}"), User->SecondName);
    AddPair(p, QStringLiteral("{Текущий год}"), QDate::currentDate().toString(QStringLiteral("yyyy")));
    ReplaceList(p.Names, p.Values);
}

// The whole template becomes the page, and no table is required. A null level adds no pairs, so
// its placeholders stay in the text.
bool TRvUMKGenerator::GenerateTitlePage(TPlanElement *Level1, TPlanElement *Level2, TPlanElement *Level3,
                                        const QString &TemplateFile)
{
    Prepare();
    QByteArray bytes;
    if (!readTemplate(TemplateFile, QStringLiteral("Файла не существует"), bytes))
        return false;
    if (!LoadRtf(*Editor, bytes)) {
        showError(QStringLiteral("Ошибка конвертации файла: \r\n") + TemplateFile);
        return false;
    }
    TReplacePairs p;
    AddLevelPlaceholders(p, Level1, 1, Level1);
    AddLevelPlaceholders(p, Level2, 2, Level1);
    AddLevelPlaceholders(p, Level3, 3, Level1);
    ReplaceList(p.Names, p.Values);
    ReplaceUserPlaceholders();
    MoveCaretToEnd(*Editor);
    return true;
}

// ---------------------------------------------------------------- template rows

TRvUMKGenerator::CellTemplate &TRvUMKGenerator::Template(const TZvRVTableCell &Cell, int TemplateRow)
{
    // Computed once per template cell per expansion run; m_templates is cleared at both ends of
    // ExpandModelledTable, so the pointer keys never outlive Table's cells.
    auto it = m_templates.find(&Cell);
    if (it != m_templates.end())
        return it->second;
    CellTemplate &t = m_templates[&Cell];
    const RichTable &T = Table->TableItem;
    t.col = Cell.GetInt(QStringLiteral("COLUMN"));
    // The row span is read but not used; only the column span shapes generated rows.
    int rs = 1;
    T.spanOf(TemplateRow, t.col, &rs, &t.colSpan);
    t.props = T.cellProps(Cell.CellData.cellRow(), Cell.CellData.cellCol());
    return t;
}

// Rows are numbered by the running m_generatedRows counter. In count-only mode nothing is written,
// and otherwise the table grows whenever the counter passes its end.
void TRvUMKGenerator::AppendTemplateRow(int TemplateRow, const std::function<void(const TZvRVTableCell &, const RichData &)> &Fill)
{
    const int row = m_generatedRows++;
    if (m_countOnly)
        return;
    if (row >= m_generated.rows())
        m_generated.appendRows(row + 1 - m_generated.rows());
    const TZvRVTableRow *tr = Table->Row(TemplateRow);
    for (int i = 0; i < tr->Count(); ++i) {
        const TZvRVTableCell *cell = tr->Cell(i);
        if (!cell->CellData.isValid())
            continue;
        const CellTemplate &t = Template(*cell, TemplateRow);
        // The span is clipped to the table's width; for example, a span of 3 starting at column 2
        // of a 4-column table merges 2 columns.
        const int cs = qMin(t.colSpan, m_generated.cols() - t.col);
        if (cs > 1 && !m_generated.isCovered(row, t.col))
            m_generated.merge(row, t.col, 1, cs);
        const RichData target = m_generated.cell(row, t.col);
        // A cell covered by an earlier merge has no content of its own and is skipped.
        if (!target.isValid())
            continue;
        Fill(*cell, target);
        // The template cell's look.
        const QList<QTextLength> before = m_widths;
        m_looks->set(row, t.col, t.props, m_widths);
        // Column widths are written back only when applying the looks changed them.
        if (m_widths != before)
            m_generated.setColumnWidths(m_widths);
    }
}

// ---------------------------------------------------------------- placeholder table

bool TRvUMKGenerator::GeneratePlaceholderTable(const QString &TemplateFile)
{
    // The last two template rows are model rows: the plan's direct children use row R−2, and every
    // deeper element uses the last row.
    return ExpandTemplateTable(TemplateFile, 2, [this](TPlanElement *E, int Row) { AddPlaceholderRows(E, Row); }, true);
}

void TRvUMKGenerator::AddPlaceholderRows(TPlanElement *Element, int TemplateRow)
{
    if (!Element)
        return;
    AppendTemplateRow(TemplateRow, [&](const TZvRVTableCell &cell, const RichData &target) {
        CopyRichDataContent(cell.CellData, target);
        ReplaceLevelPlaceholdersInCell(Element, target);
    });
    // Every level below the first recursive call uses the last template row, however deep the plan
    // tree goes.
    const int last = Table->Count() - 1;
    for (int i = 0; i < Element->Children.Count(); ++i)
        AddPlaceholderRows(Element->Children.GetItem(i), last);
}

void TRvUMKGenerator::ReplaceLevelPlaceholdersInCell(TPlanElement *Element, const RichData &Cell)
{
    if (!Cell.isCell())
        return;
    // For each of levels 1–3 and each suffix, the first occurrence inside the cell is replaced,
    // and the value is taken from the element's ancestor at that level.
    for (int n = 1; n <= 3; ++n)
        for (int k = 0; k < LevelPlaceholderSuffixes.size(); ++k) {
            const QString name = QStringLiteral("{У") + QString::number(n) + LevelPlaceholderSuffixes[k];
            // The cell's start is read again on each search because earlier replacements move
            // positions.
            const int start = Cell.qtTable()->cellAt(Cell.cellRow(), Cell.cellCol()).firstPosition();
            if (!FindText(*Editor, name, start, Cell))
                continue;
            TPlanElement *A = AncestorAtLevel(Element, n);
            replaceSelectionBy(*Editor, levelValue(k, A, A, Element));
        }
}

// ---------------------------------------------------------------- study plan

bool TRvUMKGenerator::GenerateStudyPlan()
{
    // Built without a template. A heading row is followed, for each section, by a merged row with
    // its title, one row per topic, and an empty row; Reserve, an empty row and Totals close the
    // table.
    const QColor heading(102, 255, 255), section(235, 255, 255), white(255, 255, 255);
    Prepare();
    RichData root = Editor->root();
    root.addText(QStringLiteral("Учебно-тематический план"), tsSection, 1);
    root.addText(QString(), tsNormal, 1);
    MoveCaretToEnd(*Editor);

    RichTable t = root.addTable(1, 4);
    StyleGeneratedTable(t);
    struct Head {
        const char *text;
        int style;
        double width;
    };
    static const Head heads[] = {{"Раздел", tsHeader, -13},
                                 {"Тема", tsHeader, -58},
                                 {"Количество часов", tsHeader, -16},
                                 {"В том числе, контр. раб.", tsHeaderSmall, -14}};
    for (int c = 0; c < 4; ++c)
        FillCell(t, 0, c, QString::fromUtf8(heads[c].text), heads[c].style, 1, 1, heads[c].width, heading, 1);
    RichTableProps tp = t.props();
    tp.width = -100;
    t.setProps(tp);
    t.setHeadingRows(1);

    const int sections = PlanElement ? PlanElement->Children.Count() : 0;
    // A null PlanElement gives zero sections, so only the heading, Reserve and Totals rows are
    // built.
    for (int i = 0; i < sections; ++i) {
        TPlanElement *S = PlanElement->Children.GetItem(i);
        int row = t.appendRow();
        // The section title spans all four columns.
        t.merge(row, 0, 1, 4);
        FillCell(t, row, 0, S->Title, tsPlanPhase, 1, 1, 0, section, 1);
        for (int j = 0; j < S->Children.Count(); ++j) {
            TPlanElement *T = S->Children.GetItem(j);
            row = t.appendRow();
            FillCell(t, row, 0, IntToRoman(TopicNumber(PlanElement, T)), tsPlanTheme, psCenterKeep, psCenterKeep, 0,
                     white, 1);
            FillCell(t, row, 1, T->Title, tsNormal, 0, psLeftKeep, 0, white, 1);
            const qint64 h = SumHours(T, false), c = SumHours(T, true);
            // Zero hours leave the cell empty rather than showing 0.
            if (h > 0)
                FillCell(t, row, 2, QString::number(h), tsPlanTheme, psCenterKeep, psCenterKeep, 0, white, 1);
            if (c > 0)
                FillCell(t, row, 3, QString::number(c), tsPlanTheme, psCenterKeep, psCenterKeep, 0, white, 1);
        }
        t.appendRow();
    }
    int row = t.appendRow();
    FillCell(t, row, 0, QStringLiteral("Резерв"), tsNormalItalic, 1, 1, 0, white, 1);
    t.appendRow();
    row = t.appendRow();
    FillCell(t, row, 0, QStringLiteral("Итого"), tsPlanPhase, 1, 1, 0, section, 1);
    FillCell(t, row, 1, QString(), tsPlanPhase, 1, 1, 0, section, 1);
    FillCell(t, row, 2, QString::number(PlanElement ? SumHours(PlanElement, false) : 0), tsPlanPhase, 1, 1, 0,
             white, 1);
    FillCell(t, row, 3, QString::number(PlanElement ? SumHours(PlanElement, true) : 0), tsPlanPhase, 1, 1, 0,
             white, 1);
    MoveCaretToEnd(*Editor);
    return true;
}

// ---------------------------------------------------------------- calendar plan

bool TRvUMKGenerator::GenerateCalendarPlan(const QString &TemplateFile)
{
    // m_lessonNumber runs from 1 across the whole plan, while m_lessonInElement restarts for each
    // topic.
    m_lessonNumber = 1;
    m_lessonInElement = 0;
    return ExpandTemplateTable(TemplateFile, 3, [this](TPlanElement *E, int Row) { AddCalendarRows(E, Row); }, true);
}

// The element's own row uses TemplateRow. Each child then gets a row from the second-to-last
// template row, followed by one row per hour from the last template row with a null element, so
// only N1 and N2 are filled there. Example: a topic of 3 hours that follows 4 earlier lessons
// gives lesson rows with N2 = 1, 2, 3 and N1 = 5, 6, 7. Children of children are handled the same
// way.
void TRvUMKGenerator::AddCalendarRows(TPlanElement *Element, int TemplateRow)
{
    AppendTemplateRow(TemplateRow, [&](const TZvRVTableCell &cell, const RichData &target) {
        CellTemplate &t = Template(cell, TemplateRow);
        // The looks are taken only while textStyle is negative; qMax sets it to at least 0, so
        // later rows of the same template cell reuse the values.
        if (t.textStyle < 0) {
            // The value takes the looks of the template cell's first item.
            t.word = cell.GetValue(QStringLiteral("RESERVED_WORD")).toUpper();
            const RichData &src = cell.CellData;
            t.textStyle = qMax(0, src.count() > 0 && src.kind(0) == RichItemKind::Text ? src.textStyle(0) : 0);
            t.paraStyle = src.count() > 0 ? src.paraStyle(0) : 0;
            t.emptyStyle = Editor->textStyleOf(Editor->charFormat(t.textStyle));
        }
        QString value;
        // Upper-casing the reserved word lets any letter case in the template match; unknown words
        // give an empty value.
        if (t.word == QStringLiteral("ФАЗА") || t.word == QStringLiteral("ТЕМА")) {
            if (Element)
                value = Element->Title;
        } else if (t.word == QStringLiteral("ВРЕМЯ")) {
            if (Element)
                value = QString::number(SumHours(Element, false)) + QStringLiteral(" ч");
        } else if (t.word == QStringLiteral("N1")) {
            value = QString::number(m_lessonNumber);
        } else if (t.word == QStringLiteral("N2")) {
            value = QString::number(m_lessonInElement);
        }
        // An empty target is filled in place; otherwise the value is appended and joined to the
        // preceding paragraph, and it stays separate if no join is possible.
        if (FillEmptyCell(target, value, t.textStyle, t.paraStyle, t.emptyStyle))
            return;
        // The value as the cell's only paragraph.
        RichData d = target;
        const int n = d.count();
        d.addText(value, t.textStyle, t.paraStyle, true);
        JoinParagraphAt(d, n, true);
    });
    if (!Element)
        return;
    const int topicRow = Table->Count() - 2, lessonRow = Table->Count() - 1;
    for (int i = 0; i < Element->Children.Count(); ++i) {
        TPlanElement *C = Element->Children.GetItem(i);
        AddCalendarRows(C, topicRow);
        const qint64 h = SumHours(C, false);
        for (qint64 k = 1; k <= h; ++k) {
            m_lessonInElement = int(k);
            AddCalendarRows(nullptr, lessonRow);
            ++m_lessonNumber;
        }
    }
}

// ---------------------------------------------------------------- table routines

void StyleGeneratedTable(RichTable &Table)
{
    // One-unit black borders and no spacing between cells.
    RichTableProps p = Table.props();
    p.borderWidth = 1;
    p.borderColor = Qt::black;
    p.cellSpacing = 0;
    p.color = QColor();
    Table.setProps(p);
}

// Does nothing for an invalid (covered) cell. A BestWidth of 0 keeps the current width. The first
// line uses FirstParaStyle and each further line starts a new paragraph in OtherParaStyle. Colour
// and vertical alignment are set even when Text is empty.
void FillCell(RichTable &Table, int Row, int Col, const QString &Text, int TextStyle, int FirstParaStyle,
              int OtherParaStyle, double BestWidth, const QColor &Color, int VAlign)
{
    RichData cell = Table.cell(Row, Col);
    if (!cell.isValid())
        return;
    RichCellProps p = Table.cellProps(Row, Col);
    if (BestWidth != 0)
        p.bestWidth = BestWidth;
    cell.setParaStyle(0, FirstParaStyle);
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!text.isEmpty()) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        // A lone empty item takes the text style, so the cell shows no leftover look beside the
        // new text.
        if (cell.count() == 1 && cell.text(0).isEmpty())
            cell.setTextStyle(0, TextStyle);
        cell.addText(lines[0], TextStyle, FirstParaStyle, false);
        for (int i = 1; i < lines.size(); ++i)
            cell.addText(lines[i], TextStyle, OtherParaStyle, true);
    }
    p.color = Color;
    p.vAlign = VAlign;
    Table.setCellProps(Row, Col, p);
}

// Returns false, changing nothing, when Target is not a cell or the cell already has content;
// callers then add the value another way.
bool FillEmptyCell(const RichData &Target, const QString &Value, int TextStyle, int ParaStyle, int EmptyStyle)
{
    if (!Target.isCell())
        return false;
    const QTextTableCell cell = Target.qtTable()->cellAt(Target.cellRow(), Target.cellCol());
    // An empty cell has equal first and last positions.
    if (cell.firstPosition() != cell.lastPosition())
        return false;
    RichDocument *doc = Target.document();
    QString text = Value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QTextBlockFormat para = doc->blockFormat(ParaStyle);
    QTextCursor c = cell.firstCursorPosition();
    QTextBlockFormat first = para;
    // The page-break policy of the existing paragraph is kept.
    first.setPageBreakPolicy(c.blockFormat().pageBreakPolicy());
    // Qt gives the paragraphs after a line break the format of the one it splits.
    const bool breaks = std::any_of(text.cbegin(), text.cend(), [](QChar ch) {
        return ch == QLatin1Char('\n') || ch == QChar::ParagraphSeparator || ch == QChar(0xfdd0) || ch == QChar(0xfdd1);
    });
    if (breaks)
        c.setBlockFormat(para);
    if (!text.isEmpty())
        c.insertText(text, doc->charFormat(TextStyle));
    // Fetched again because the insertion moved the cursor.
    c = cell.firstCursorPosition();
    // A block of length 1 holds only its separator, so an empty value still stores EmptyStyle as
    // the paragraph's text style.
    if (c.block().length() == 1)
        first.setProperty(RichProp::TextStyle, EmptyStyle);
    c.setBlockFormat(first);
    return true;
}

// Copies cell properties between any two cells, possibly in different tables; if either side is
// not a cell, nothing happens.
void CopyCellProperties(const RichData &Source, const RichData &Target)
{
    if (!Source.isCell() || !Target.isCell())
        return;
    const RichTable s(Source.document(), Source.qtTable());
    RichTable t(Target.document(), Target.qtTable());
    t.setCellProps(Target.cellRow(), Target.cellCol(), s.cellProps(Source.cellRow(), Source.cellCol()));
}
