#include "uRVGenerators.h"

#include "uPlanElement.h"
#include "uRVUtils.h"
#include "uUser.h"
#include "uZvRVUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QTextTable>
#include <QWidget>

QWidget *OffscreenParentForm = nullptr;

void RVGeneratorsInitialize()
{
    if (!OffscreenParentForm) {
        OffscreenParentForm = new QWidget(nullptr);
        OffscreenParentForm->setObjectName(QStringLiteral("OffscreenParentForm"));
        OffscreenParentForm->setAttribute(Qt::WA_DontShowOnScreen);
    }
}

void RVGeneratorsFinalize()
{
    delete OffscreenParentForm;
    OffscreenParentForm = nullptr;
}

static void showError(const QString &text)
{
    MessageDlg(text, mtError, mbOK);
}

// ---------------------------------------------------------------- template table model

void TZvRVTable::Clear()
{
    TZvObjectList::Clear();
    Props.Clear();
    TableItem = RichTable();
}

// ---------------------------------------------------------------- TRVGenerator

TRVGenerator::TRVGenerator() : m_editor(std::make_unique<RichDocument>())
{
    Editor = m_editor.get();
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
    if (Name.isEmpty())
        return;
    QString value = Value;
    value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int from = 0;
    while (FindText(*Editor, Name, from)) {
        Editor->replaceSelection(value);
        from = Editor->cursor().position(); // after the inserted text
    }
}

void TRVGenerator::ReplaceList(const QStringList &Names, const QStringList &Values)
{
    for (int i = 0; i < Names.size(); ++i)
        ReplaceAll(Names[i], i < Values.size() ? Values[i] : QString());
}

// ---------------------------------------------------------------- TRvUMKGenerator

TRvUMKGenerator::TRvUMKGenerator(TUser *User, TPlanElement *PlanElement)
{
    AddStyles();
    this->User = User;
    this->PlanElement = PlanElement;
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
    Editor->clear();
    Editor->setPageSetup(RichPageSetup());
    ResetStyles(-1, -1);
    AddStyles();
}

bool TRvUMKGenerator::LoadTemplate(const QString &FileName)
{
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) {
        showError(QStringLiteral("Файл не найден: \r\n") + FileName);
        return false;
    }
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly) || !LoadRtf(*Editor, f.readAll())) {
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

RichTable TRvUMKGenerator::FindTable()
{
    RichData root = Editor->root();
    for (int i = 0; i < root.count(); ++i)
        if (root.kind(i) == RichItemKind::Table)
            return root.table(i);
    return RichTable();
}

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

bool TRvUMKGenerator::ExpandTemplateTable(const QString &TemplateFile, int K,
                                          const std::function<void(TPlanElement *, int)> &AddRows)
{
    Prepare();
    if (!LoadTemplate(TemplateFile))
        return false;
    return ExpandModelledTable(TemplateFile, K, AddRows);
}

bool TRvUMKGenerator::ExpandModelledTable(const QString &TemplateFile, int K,
                                          const std::function<void(TPlanElement *, int)> &AddRows)
{
    RichTable T = Table->TableItem;
    const int R = T.rows();
    if (R < K + 1) {
        showError(QStringLiteral("Таблица шаблона должна содержать не менее %1 строк: \r\n").arg(K + 1)
                  + TemplateFile);
        Table->Clear();
        return false;
    }
    MoveCaretToEnd(*Editor);
    RichData root = Editor->root();
    m_generated = root.addTable(R - K, T.cols());
    m_generated.qtTable()->setFormat(T.qtTable()->format());
    m_generated.setProps(T.props());
    CopyTableRows(T, 0, R - K, m_generated, 0);
    MoveCaretToEnd(*Editor);

    if (PlanElement)
        for (int i = 0; i < PlanElement->Children.Count(); ++i)
            AddRows(PlanElement->Children.GetItem(i), R - K);

    int index = -1;
    RichData container = ContainerOfTable(*Editor, T, &index);
    if (index >= 0)
        container.deleteItems(index, 1);
    m_generated = RichTable();
    Table->Clear();
    MoveCaretToEnd(*Editor);
    return true;
}

// ---------------------------------------------------------------- table routines

void StyleGeneratedTable(RichTable &Table)
{
    RichTableProps p = Table.props();
    p.borderWidth = 1;
    p.borderColor = Qt::black;
    p.cellSpacing = 0;
    p.color = QColor();
    Table.setProps(p);
}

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

void CopyCellProperties(const RichData &Source, const RichData &Target)
{
    if (!Source.isCell() || !Target.isCell())
        return;
    const RichTable s(Source.document(), Source.qtTable());
    RichTable t(Target.document(), Target.qtTable());
    t.setCellProps(Target.cellRow(), Target.cellCol(), s.cellProps(Source.cellRow(), Source.cellCol()));
}
