/*
 * Builds the small modal dialogs for rich-text actions and the modeless find-and-replace window.
 * Each RvDialogs function fills a FormDialog, or a plain QDialog, with widgets seeded from its
 * in/out arguments and runs it. It copies the widget values back only when the user accepts, so a
 * cancel leaves the caller's values untouched. Spin boxes come from points() and count(), and
 * colours are edited through colorButton() on local copies. TfRvFindReplace works on the
 * PageEditor last given to setEditor, and its find and replace methods read the two edits and both
 * option boxes each time they run.
 */
#include "ufRvDialogs.h"

#include "Dialogs/MessageDialog.h"
#include "RichText/PageEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLocale>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The OK (named ok) and Cancel buttons at the foot of a dialog.
void addButtons(QDialog *d, QVBoxLayout *v, const QString &ok)
{
    // The box is parented to the dialog, and its accepted and rejected signals end the dialog's
    // exec with Accepted or Rejected. Callers only choose the OK button's text.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    buttons->button(QDialogButtonBox::Ok)->setText(ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    v->addWidget(buttons);
}

// A dialog with a form and the OK and Cancel buttons.
struct FormDialog {
    // Held by value, so the dialog and every widget added to its layout are destroyed when the
    // FormDialog leaves scope. Each RvDialogs function therefore reads its widgets before
    // returning.
    QDialog dialog;
    QFormLayout *form;
    // The form is nested in a vertical layout so the buttons stay below every row added later
    // through form.
    explicit FormDialog(QWidget *parent, const QString &title) : dialog(parent)
    {
        dialog.setWindowTitle(title);
        auto *v = new QVBoxLayout(&dialog);
        form = new QFormLayout;
        v->addLayout(form);
        addButtons(&dialog, v, QStringLiteral("OK"));
    }
    // True only when the user accepted, which is the only case in which the callers copy values
    // back.
    bool exec()
    {
        // The first field takes the keyboard, its text selected to be typed over.
        if (QLayoutItem *first = form->rowCount() > 0 ? form->itemAt(0, QFormLayout::FieldRole) : nullptr)
            if (QWidget *w = first->widget()) {
                w->setFocus(Qt::TabFocusReason);
                // Only spin boxes and line edits get their text selected; a first field such as
                // the alignment combo in Paragraph just takes the focus.
                if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
                    spin->selectAll();
                else if (auto *edit = qobject_cast<QLineEdit *>(w))
                    edit->selectAll();
            }
        return dialog.exec() == QDialog::Accepted;
    }
};

// A point-valued box with one decimal. The minimum defaults to 0, so only a caller that passes a
// negative min allows negative values. The range is set before the value, so 250 is not first cut
// to the default maximum of 99.99; a value outside [min, max] is clamped.
QDoubleSpinBox *points(double value, double min = 0, double max = 500)
{
    auto *s = new QDoubleSpinBox;
    // A decimal comma whatever the system's locale: "1,5" is one and a half points.
    s->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    s->setRange(min, max);
    s->setDecimals(1);
    s->setSuffix(QStringLiteral(" пт"));
    s->setValue(value);
    return s;
}

// Range before value for the same reason as points(): a row count of 500 would otherwise be cut to
// the default maximum of 99.
QSpinBox *count(int value, int min, int max)
{
    auto *s = new QSpinBox;
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// A button showing a colour; a click chooses another.
QPushButton *colorButton(QColor *color, QWidget *parent)
{
    // Writes the chosen colour through the pointer into a QColor that the caller declares in the
    // same function as the dialog's exec, so it outlives every click. An invalid colour leaves the
    // button with its default look.
    auto *b = new QPushButton(QStringLiteral("Выбрать..."), parent);
    auto paint = [b, color] {
        b->setStyleSheet(color->isValid() ? QStringLiteral("background:%1").arg(color->name()) : QString());
    };
    paint();
    QObject::connect(b, &QPushButton::clicked, b, [b, color, paint] {
        // An invalid current colour opens the picker on white; cancelling the picker gives an
        // invalid c, and *color is left as it was.
        const QColor c = QColorDialog::getColor(color->isValid() ? *color : QColor(Qt::white), b->window(),
                                                QStringLiteral("Цвет"));
        if (c.isValid()) {
            *color = c;
            paint();
        }
    });
    return b;
}

} // namespace

namespace RvDialogs {

bool TableSize(QWidget *parent, int &rows, int &cols)
{
    FormDialog d(parent, QStringLiteral("Вставить таблицу"));
    // Incoming values outside the ranges are clamped. For example, cols = 100 comes back as 63 if
    // the user accepts without editing.
    QSpinBox *c = count(cols, 1, 63), *r = count(rows, 1, 1000);
    d.form->addRow(QStringLiteral("Число &столбцов:"), c);
    d.form->addRow(QStringLiteral("Число с&трок:"), r);
    if (!d.exec())
        return false;
    rows = r->value();
    cols = c->value();
    return true;
}

QString SaveFileName(QWidget *parent, const QString &title, const QString &filter)
{
    // Returns the first selected file on accept and an empty string otherwise; value(0) also gives
    // an empty string for an empty list.
    QFileDialog d(parent, title, QString(), filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    // "RTF (*.rtf)" -> "rtf": the first extension of the type.
    auto suffixOf = [&d](const QString &type) {
        // Built once and shared by all calls. A filter with no "*.ext" part, such as "(*)",
        // captures nothing, which clears the default suffix.
        static const QRegularExpression ext(QStringLiteral("\\*\\.(\\w+)"));
        d.setDefaultSuffix(ext.match(type).captured(1));
    };
    // Set for the filter selected at start, then again each time the user switches type.
    suffixOf(d.selectedNameFilter());
    QObject::connect(&d, &QFileDialog::filterSelected, &d, suffixOf);
    return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
}

bool Paragraph(QWidget *parent, RichParaStyle &style)
{
    FormDialog d(parent, QStringLiteral("Абзац"));
    auto *align = new QComboBox;
    align->addItems({QStringLiteral("По левому краю"), QStringLiteral("По центру"), QStringLiteral("По правому краю"),
                     QStringLiteral("По ширине")});
    // align is an index into the combo's order. A stored value outside 0..3 is shown clamped (7
    // shows as the last item) and is written back as that item on OK.
    align->setCurrentIndex(qBound(0, style.align, 3));
    // Only the first-line indent may go negative, down to -500 points.
    QDoubleSpinBox *left = points(style.leftIndent), *right = points(style.rightIndent),
                   *first = points(style.firstIndent, -500), *before = points(style.spaceBefore),
                   *after = points(style.spaceAfter);
    auto *spacing = new QComboBox;
    spacing->addItems({QStringLiteral("Одинарный"), QStringLiteral("Полуторный"), QStringLiteral("Двойной")});
    // Line spacing is stored as a percentage and shown as the nearest lower of 100, 150 and 200.
    // For example, 175 shows as the middle item and is saved back as 150 on OK, while 120 becomes
    // single.
    spacing->setCurrentIndex(style.lineSpacing >= 200 ? 2 : style.lineSpacing >= 150 ? 1 : 0);
    d.form->addRow(QStringLiteral("&Выравнивание:"), align);
    d.form->addRow(QStringLiteral("Отступ с&лева:"), left);
    d.form->addRow(QStringLiteral("Отступ с&права:"), right);
    d.form->addRow(QStringLiteral("Первая с&трока:"), first);
    d.form->addRow(QStringLiteral("Интервал п&еред:"), before);
    d.form->addRow(QStringLiteral("Интервал п&осле:"), after);
    d.form->addRow(QStringLiteral("&Межстрочный интервал:"), spacing);
    if (!d.exec())
        return false;
    style.align = align->currentIndex();
    style.leftIndent = left->value();
    style.rightIndent = right->value();
    style.firstIndent = first->value();
    style.spaceBefore = before->value();
    style.spaceAfter = after->value();
    style.lineSpacing = spacing->currentIndex() == 2 ? 200 : spacing->currentIndex() == 1 ? 150 : 100;
    return true;
}

bool ParaBorder(QWidget *parent, RichParaBorder &border)
{
    FormDialog d(parent, QStringLiteral("Рамка абзаца"));
    QDoubleSpinBox *width = points(border.width, 0, 20), *padding = points(border.padding, 0, 50);
    // Edited on a copy through colorButton and written to border only on accept.
    QColor color = border.color;
    // Check box k edits border.sides[k], in the order of names.
    QCheckBox *sides[4];
    const QString names[4] = {QStringLiteral("С&лева"), QStringLiteral("С&верху"), QStringLiteral("С&права"),
                              QStringLiteral("С&низу")};
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    // Zero margins so the row of check boxes lines up with the other fields of the form.
    h->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < 4; ++k) {
        sides[k] = new QCheckBox(names[k]);
        sides[k]->setChecked(border.sides[k]);
        h->addWidget(sides[k]);
    }
    d.form->addRow(QStringLiteral("&Толщина (0 — без рамки):"), width);
    d.form->addRow(QStringLiteral("&Цвет:"), colorButton(&color, &d.dialog));
    d.form->addRow(QStringLiteral("Стороны:"), box);
    d.form->addRow(QStringLiteral("&Отступ от текста:"), padding);
    if (!d.exec())
        return false;
    border.width = width->value();
    border.color = color;
    border.padding = padding->value();
    for (int k = 0; k < 4; ++k)
        border.sides[k] = sides[k]->isChecked();
    return true;
}

bool TableProperties(QWidget *parent, RichTableProps &props, double &cellBorder)
{
    FormDialog d(parent, QStringLiteral("Свойства таблицы"));
    // cellBorder lives outside props, but is read and written back in the same way.
    QDoubleSpinBox *border = points(props.borderWidth, 0, 20), *cells = points(cellBorder, 0, 20),
                   *spacing = points(props.cellSpacing, 0, 50), *padding = points(props.cellPadding, 0, 50);
    QColor borderColor = props.borderColor, back = props.color;
    auto *align = new QComboBox;
    align->addItems({QStringLiteral("По левому краю"), QStringLiteral("По центру"), QStringLiteral("По правому краю")});
    // Only three alignments here, so stored values are clamped to 0..2.
    align->setCurrentIndex(qBound(0, props.align, 2));
    d.form->addRow(QStringLiteral("&Рамка таблицы:"), border);
    d.form->addRow(QStringLiteral("Рамка &ячеек:"), cells);
    d.form->addRow(QStringLiteral("&Цвет рамки:"), colorButton(&borderColor, &d.dialog));
    d.form->addRow(QStringLiteral("Интервал &между ячейками:"), spacing);
    d.form->addRow(QStringLiteral("&Поля ячеек:"), padding);
    d.form->addRow(QStringLiteral("&Выравнивание:"), align);
    d.form->addRow(QStringLiteral("Цвет &фона:"), colorButton(&back, &d.dialog));
    if (!d.exec())
        return false;
    props.borderWidth = border->value();
    cellBorder = cells->value();
    props.cellSpacing = spacing->value();
    props.cellPadding = padding->value();
    props.borderColor = borderColor;
    props.color = back;
    props.align = align->currentIndex();
    return true;
}

bool Hyperlink(QWidget *parent, QString &text, QString &target)
{
    FormDialog d(parent, QStringLiteral("Гиперссылка"));
    auto *t = new QLineEdit(text), *a = new QLineEdit(target);
    a->setMinimumWidth(320);
    d.form->addRow(QStringLiteral("&Текст:"), t);
    d.form->addRow(QStringLiteral("&Адрес:"), a);
    if (!d.exec())
        return false;
    text = t->text();
    target = a->text();
    return true;
}

QString Symbol(QWidget *parent)
{
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Символ"));
    auto *v = new QVBoxLayout(&d);
    auto *set = new QComboBox;
    struct Range {
        const char *name;
        char16_t from, to;
    };
    // Each range includes both ends. Since c is a char16_t, an end of 0xFFFF could never be
    // exceeded by the loop in fill, so every to stays below it.
    static const Range ranges[] = {
        {"Знаки препинания", 0x2010, 0x2046}, {"Латиница-1", 0x00A1, 0x00FF}, {"Греческие буквы", 0x0391, 0x03C9},
        {"Кириллица", 0x0400, 0x045F},        {"Математические", 0x2200, 0x22FF}, {"Стрелки", 0x2190, 0x21FF},
        {"Буквоподобные", 0x2100, 0x214F},    {"Геометрические фигуры", 0x25A0, 0x25FF},
    };
    // Entries are added in the order of ranges, so a combo index is also an index into ranges.
    for (const Range &r : ranges)
        set->addItem(QString::fromUtf8(r.name));
    auto *list = new QListWidget;
    list->setViewMode(QListView::IconMode);
    list->setGridSize(QSize(32, 32));
    list->setResizeMode(QListView::Adjust);
    list->setMinimumSize(420, 260);
    QFont big = list->font();
    big.setPointSize(14);
    list->setFont(big);
    // Only printable code points become cells, so a range with gaps shows fewer than to - from +
    // 1. Row 0 is made current so OK inserts a character even without a click.
    auto fill = [list](int i) {
        list->clear();
        for (char16_t c = ranges[i].from; c <= ranges[i].to; ++c)
            if (QChar(c).isPrint())
                list->addItem(QString(QChar(c)));
        list->setCurrentRow(0);
    };
    fill(0);
    // The int index from the signal goes straight to fill as i.
    QObject::connect(set, &QComboBox::currentIndexChanged, list, fill);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    v->addWidget(set);
    v->addWidget(list);
    addButtons(&d, v, QStringLiteral("Вставить"));
    // Empty on cancel, and also when the list holds no current item.
    if (d.exec() != QDialog::Accepted || !list->currentItem())
        return QString();
    return list->currentItem()->text();
}

bool PictureSize(QWidget *parent, QSizeF &size)
{
    FormDialog d(parent, QStringLiteral("Размер рисунка"));
    // Both sides are limited to 1..5000 points.
    QDoubleSpinBox *w = points(size.width(), 1, 5000), *h = points(size.height(), 1, 5000);
    auto *keep = new QCheckBox(QStringLiteral("&Сохранять пропорции"));
    keep->setChecked(true);
    // Taken once from the incoming size; a zero or negative height falls back to 1. For example,
    // 400 x 300 gives 1.333, so typing a width of 200 sets the height to 150.
    const double ratio = size.height() > 0 ? size.width() / size.height() : 1;
    // Only the box that has the focus drives the other. The setValue on the other box then changes
    // a box without focus, so it does not echo back and round the first value.
    QObject::connect(w, &QDoubleSpinBox::valueChanged, h, [=](double v) {
        if (keep->isChecked() && w->hasFocus())
            h->setValue(v / ratio);
    });
    QObject::connect(h, &QDoubleSpinBox::valueChanged, w, [=](double v) {
        if (keep->isChecked() && h->hasFocus())
            w->setValue(v * ratio);
    });
    d.form->addRow(QStringLiteral("&Ширина:"), w);
    d.form->addRow(QStringLiteral("&Высота:"), h);
    d.form->addRow(keep);
    if (!d.exec())
        return false;
    size = QSizeF(w->value(), h->value());
    return true;
}

TfRvFindReplace *CreateFindReplace(QWidget *parent) { return new TfRvFindReplace(parent); }

void SetFindEditor(TfRvFindReplace *dialog, PageEditor *editor) { dialog->setEditor(editor); }

bool FindNext(TfRvFindReplace *dialog)
{
    // False only for an empty find field. Otherwise a search runs and true is returned even when
    // nothing is found, with findNext showing the message.
    if (!dialog->hasText())
        return false;
    dialog->findNext();
    return true;
}

void ShowFindReplace(TfRvFindReplace *dialog, bool replace) { dialog->showFor(replace); }

} // namespace RvDialogs

// ---------------------------------------------------------------- find and replace

TfRvFindReplace::TfRvFindReplace(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fRvFindReplace"));
    // Widgets are created without parents and become the dialog's children when added to the grid.
    auto *grid = new QGridLayout(this);
    edFind = new QLineEdit;
    edReplace = new QLineEdit;
    edFind->setMinimumWidth(260);
    auto *lbFind = new QLabel(QStringLiteral("&Найти:"));
    lbFind->setBuddy(edFind);
    lbReplace = new QLabel(QStringLiteral("&Заменить на:"));
    lbReplace->setBuddy(edReplace);
    cbCase = new QCheckBox(QStringLiteral("С учётом &регистра"));
    cbWhole = new QCheckBox(QStringLiteral("Только &слово целиком"));
    btnFind = new QPushButton(QStringLiteral("Найти &далее"));
    btnReplace = new QPushButton(QStringLiteral("За&менить"));
    btnReplaceAll = new QPushButton(QStringLiteral("Заменить &все"));
    auto *btnClose = new QPushButton(QStringLiteral("Закрыть"));
    // As the default button, it is pressed by Enter in either edit.
    btnFind->setDefault(true);
    grid->addWidget(lbFind, 0, 0);
    grid->addWidget(edFind, 0, 1);
    grid->addWidget(lbReplace, 1, 0);
    grid->addWidget(edReplace, 1, 1);
    grid->addWidget(cbCase, 2, 1);
    grid->addWidget(cbWhole, 3, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnFind, btnReplace, btnReplaceAll, btnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    // The button column spans five grid rows beside the fields and check boxes.
    grid->addLayout(buttons, 0, 2, 5, 1);
    // A lambda so the clicked signal's bool is not passed on as quiet.
    connect(btnFind, &QPushButton::clicked, this, [this] { findNext(); });
    connect(btnReplace, &QPushButton::clicked, this, &TfRvFindReplace::replaceOne);
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] {
        // The count is reported even when it is zero.
        const int n = replaceAll();
        MessageDlg(QStringLiteral("Выполнено замен: %1.").arg(n), mtInformation, mbOK);
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TfRvFindReplace::showFor(bool replace)
{
    setWindowTitle(replace ? QStringLiteral("Заменить") : QStringLiteral("Найти"));
    // The same object serves both modes: in find mode the replace row and its buttons are hidden.
    for (QWidget *w : {static_cast<QWidget *>(lbReplace), static_cast<QWidget *>(edReplace),
                       static_cast<QWidget *>(btnReplace), static_cast<QWidget *>(btnReplaceAll)})
        w->setVisible(replace);
    // The selection seeds the search only when it is one plain range; a table-cell selection
    // counts as complex and is skipped.
    if (m_editor && m_editor->textCursor().hasSelection() && !m_editor->textCursor().hasComplexSelection())
        edFind->setText(m_editor->textCursor().selectedText());
    // Raise and activate bring an already open window to the front instead of leaving it behind
    // the page.
    show();
    raise();
    activateWindow();
    edFind->setFocus();
    edFind->selectAll();
}

bool TfRvFindReplace::hasText() const { return !edFind->text().isEmpty(); }

QTextDocument::FindFlags TfRvFindReplace::flags() const
{
    QTextDocument::FindFlags f;
    if (cbCase->isChecked())
        f |= QTextDocument::FindCaseSensitively;
    if (cbWhole->isChecked())
        f |= QTextDocument::FindWholeWords;
    return f;
}

bool TfRvFindReplace::findNext(bool quiet)
{
    if (!m_editor || !hasText())
        return false;
    // The search starts after the cursor's selection, so repeated calls step through the matches.
    // It does not wrap around: past the last match it fails.
    const QTextCursor found = m_editor->document()->find(edFind->text(), m_editor->textCursor(), flags());
    if (found.isNull()) {
        if (!quiet)
            MessageDlg(QStringLiteral("Текст \"%1\" не найден.").arg(edFind->text()), mtInformation, mbOK);
        return false;
    }
    // The match becomes the selection, which is where the next search starts after.
    m_editor->setTextCursor(found);
    return true;
}

void TfRvFindReplace::replaceOne()
{
    if (!m_editor || m_editor->isReadOnly())
        return;
    QTextCursor c = m_editor->textCursor();
    const Qt::CaseSensitivity cs = cbCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The selection is replaced only when it equals the find text under the current case option.
    // Otherwise the call just finds the next match.
    if (c.hasSelection() && c.selectedText().compare(edFind->text(), cs) == 0) {
        // Inserting with the selection's character format keeps the replaced text's formatting.
        c.insertText(edReplace->text(), c.charFormat());
        m_editor->setTextCursor(c);
    }
    findNext();
}

int TfRvFindReplace::replaceAll()
{
    if (!m_editor || m_editor->isReadOnly() || !hasText())
        return 0;
    QTextDocument *d = m_editor->document();
    // c only brackets the edit block, so all the replacements undo as one step.
    QTextCursor c(d);
    int n = 0;
    c.beginEditBlock();
    // Each search restarts after f, which insertText left just past the inserted text, so a
    // replacement is never matched again. For example, replacing "a" with "aa" in "aaa" makes 3
    // replacements and yields "aaaaaa". The editor's caret is not moved.
    for (QTextCursor f = d->find(edFind->text(), 0, flags()); !f.isNull(); f = d->find(edFind->text(), f, flags())) {
        f.insertText(edReplace->text(), f.charFormat());
        ++n;
    }
    c.endEditBlock();
    return n;
}
