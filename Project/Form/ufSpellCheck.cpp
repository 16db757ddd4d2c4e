/*
 * Steps through the misspelled words of one editor's document with a TSpellCheckWalk. showWord
 * selects the current word in the editor, scrolls to it and fills the suggestion list and the
 * replacement box from the checker. Every button acts on the current word and then calls advance.
 * advance moves the walk on or, past the last word, marks the check finished and closes with OK.
 * Start must run before the dialog is shown, and Cancel closes without setting Finished.
 */
#include "ufSpellCheck.h"

#include "RichText/PageEditor.h"
#include "uSpellChecker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfSpellCheck::TfSpellCheck(PageEditor *editor, TSpellChecker *checker)
    : TfZvForm(nullptr), m_editor(editor), m_checker(checker),
      m_walk(std::make_unique<TSpellCheckWalk>(editor->document(), checker))
{
    setObjectName(QStringLiteral("fSpellCheck"));
    setWindowTitle(QStringLiteral("Орфография"));
    lblTxt = new QLabel(QStringLiteral("Нет в словаре:"), this);
    edtWord = new QLineEdit(this);
    edtWord->setReadOnly(true);
    lblCmb = new QLabel(QStringLiteral("Заменить на:"), this);
    cmbReplace = new QComboBox(this);
    cmbReplace->setEditable(true);
    lblCmb->setBuddy(cmbReplace);
    lstSuggestions = new QListWidget(this);
    // A button without a handler gets no click connection; Cancel is wired separately so it closes
    // with the cancel result.
    auto button = [this](const QString &caption, const char *name, void (TfSpellCheck::*handler)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        if (handler)
            connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    btnIgnore = button(QStringLiteral("Пропустить"), "btnIgnore", &TfSpellCheck::btnIgnoreClick);
    btnIgnoreAll = button(QStringLiteral("Пропустить все"), "btnIgnoreAll", &TfSpellCheck::btnIgnoreAllClick);
    btnChange = button(QStringLiteral("Заменить"), "btnChange", &TfSpellCheck::btnChangeClick);
    btnChangeAll = button(QStringLiteral("Заменить все"), "btnChangeAll", &TfSpellCheck::btnChangeAllClick);
    btnAdd = button(QStringLiteral("Добавить"), "btnAdd", &TfSpellCheck::btnAddClick);
    btnCancel = button(QStringLiteral("Отмена"), "btnCancel", nullptr);
    btnChange->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Picking a suggestion copies it into the replacement box, and a double-click changes the word
    // at once.
    connect(lstSuggestions, &QListWidget::currentTextChanged, cmbReplace, &QComboBox::setCurrentText);
    connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, &TfSpellCheck::btnChangeClick);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblTxt, 0, 0);
    grid->addWidget(edtWord, 1, 0);
    grid->addWidget(lblCmb, 2, 0);
    grid->addWidget(cmbReplace, 3, 0);
    // The list spans rows 4 to 7 and row 6 takes the spare height, so the list grows while Cancel
    // stays at the bottom of the button column.
    grid->addWidget(lstSuggestions, 4, 0, 4, 1);
    grid->addWidget(btnIgnore, 1, 1);
    grid->addWidget(btnIgnoreAll, 2, 1);
    grid->addWidget(btnChange, 3, 1);
    grid->addWidget(btnChangeAll, 4, 1);
    grid->addWidget(btnAdd, 5, 1);
    grid->addWidget(btnCancel, 7, 1);
    grid->setRowStretch(6, 1);
    resize(460, 300);
    cmbReplace->setFocus(); // the keyboard starts where the replacement is typed
}

TfSpellCheck::~TfSpellCheck() = default;

QString TfSpellCheck::CurrentWord() const { return m_walk->WordText(); }

bool TfSpellCheck::Start()
{
    // With no first word there is nothing to check: the dialog counts as finished without ever
    // being shown.
    if (!m_walk->Next()) {
        m_finished = true;
        return false;
    }
    showWord();
    return true;
}

void TfSpellCheck::showWord()
{
    const QString word = m_walk->WordText();
    m_editor->setTextCursor(m_walk->Word());
    m_editor->ensureCursorVisible();
    edtWord->setText(word);
    const QStringList suggestions = m_checker->Suggest(word);
    lstSuggestions->clear();
    lstSuggestions->addItems(suggestions);
    cmbReplace->clear();
    cmbReplace->addItems(suggestions);
    // With no suggestion the box holds the word itself, so Change without editing writes the word
    // back unchanged.
    cmbReplace->setCurrentText(suggestions.isEmpty() ? word : suggestions.first());
    if (!suggestions.isEmpty())
        lstSuggestions->setCurrentRow(0);
    btnChange->setEnabled(true);
    btnChangeAll->setEnabled(true);
}

void TfSpellCheck::advance()
{
    if (m_walk->Next()) {
        showWord();
        return;
    }
    m_finished = true;
    // Past the last word the dialog closes itself with OK, and Finished then tells the caller that
    // the whole page was walked.
    SetModalResult(mrOk);
}

bool TfSpellCheck::FormKeyDown(QKeyEvent *event)
{
    if (TfZvForm::FormKeyDown(event))
        return true;
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Enter presses the focused button, elsewhere the default one; Escape ends the check.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        QPushButton *button = focused ? focused : btnChange;
        // Return is consumed even when the chosen button is disabled.
        if (button->isEnabled())
            button->click();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        btnCancel->click();
        return true;
    }
    return false;
}

void TfSpellCheck::btnIgnoreClick() { advance(); }

void TfSpellCheck::btnIgnoreAllClick()
{
    const QString word = CurrentWord();
    m_checker->IgnoreAll(word);
    // The page re-checks that word now that the checker's lists have changed, and then the walk
    // moves on.
    m_editor->recheckWord(word);
    advance();
}

void TfSpellCheck::btnAddClick()
{
    const QString word = CurrentWord();
    m_checker->AddWord(word);
    m_editor->recheckWord(word);
    advance();
}

void TfSpellCheck::btnChangeClick()
{
    // The walk replaces the current word with the box's text, edited or not, and then moves to the
    // next misspelling.
    m_walk->Change(cmbReplace->currentText());
    advance();
}

void TfSpellCheck::btnChangeAllClick()
{
    m_walk->ChangeAll(cmbReplace->currentText());
    advance();
}
