/*
 * Builds the work-programme card dialog on top of TfSimpleDialog by hiding the base dialog's grp
 * and putting a three-tab control in its place. LoadData copies the TUser that User points to into
 * the controls, and SaveData copies the controls into the private m_edited copy. btnOkClick writes
 * that copy through WriteUser and assigns it to *User only after the write succeeds, so a failed
 * write leaves the caller's card as it was. FormKeyDown adds tab switching and F1 help on top of
 * the base dialog's keys, and ShowUserParams binds CurrentUser before showing the dialog modally.
 */
#include "ufUserParams.h"

#include "Controls/SpinEdit.h"
#include "Dialogs/MessageDialog.h"
#include "uDBUser.h"
#include "uFieldLengths.h"
#include "uGlobals.h"
#include "uSpTBXUtils.h"
#include "uZvControlFunctions.h"
#include "uZvLogger.h"
#include "udmRes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {
const char *const kCaption = "Карточка рабочей программы";

// A page of labelled fields, one under the other.
QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    return layout;
}

// Puts a caption label above edit and a 6-pixel gap below it. The label's parent is taken from
// edit, so edit must already belong to its page when this is called. Stretch applies to the edit
// only, so a value of 1 lets that field take the page's spare height, as the programme title does.
void addField(QVBoxLayout *layout, const QString &caption, QWidget *edit, int stretch = 0)
{
    auto *label = new QLabel(caption, edit->parentWidget());
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit, stretch);
    layout->addSpacing(6);
}
} // namespace

TfUserParams::TfUserParams(QWidget *parent) : TfSimpleDialog(parent)
{
    setObjectName(QStringLiteral("fUserParams"));
    setWindowTitle(QString::fromUtf8(kCaption));
    // Keeps the system menu and close button but drops minimize and maximize; the size itself is
    // fixed further down from the tab captions.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) &
                   ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // grp is the base dialog's content area; it is hidden so that tc, inserted at the top of the
    // base layout below, takes its place.
    grp->hide();

    tc = new QTabWidget(this);
    tc->setObjectName(QStringLiteral("tc"));
    // Tabs keep their natural width and unshortened captions; the width computation below measures
    // the tab bar's size hint, which depends on these settings.
    tc->tabBar()->setExpanding(false);
    tc->tabBar()->setElideMode(Qt::ElideNone);
    QFont bold = tc->tabBar()->font();
    bold.setBold(true);
    tc->tabBar()->setFont(bold);
    tc->tabBar()->setProperty("FontSizePercent", 100);

    tsUser = new QWidget;
    tsUser->setObjectName(QStringLiteral("tsUser"));
    tsBook = new QWidget;
    tsBook->setObjectName(QStringLiteral("tsBook"));
    tsPlan = new QWidget;
    tsPlan->setObjectName(QStringLiteral("tsPlan"));
    tc->setIconSize(QSize(32, 32));
    // Tabs are added in the order of tiUser, tiBook and tiPlan, because ClickTab and SelectNextTab
    // pass those constants straight to setCurrentIndex.
    tc->addTab(tsUser, dmRes::Image(dmRes::imgCardUser), QStringLiteral("Об учителе "));
    tc->addTab(tsBook, dmRes::Image(dmRes::imgCardBook), QStringLiteral("Об учебнике "));
    tc->addTab(tsPlan, dmRes::Image(dmRes::imgCardPlan), QStringLiteral("О рабочей программе "));

    // The help button sits in the tab bar's top-right corner, with icons the same size as the tab
    // icons. NoFocus keeps it out of the Tab key chain, so F1 and a click are the only ways to
    // reach it.
    btnHelp = new QToolButton(tc);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setText(QStringLiteral("Справка"));
    btnHelp->setIcon(dmRes::Image(dmRes::imgHelp));
    btnHelp->setIconSize(tc->iconSize());
    btnHelp->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnHelp->setToolTip(QStringLiteral("Показать справку по рабочему окну \r\n\"") + QString::fromUtf8(kCaption) +
                        QStringLiteral("\""));
    btnHelp->setAutoRaise(true);
    btnHelp->setFocusPolicy(Qt::NoFocus);
    btnHelp->setProperty("FontSizePercent", 100);
    tc->setCornerWidget(btnHelp, Qt::TopRightCorner);
    connect(btnHelp, &QToolButton::clicked, this, &TfUserParams::btnHelpClick);

    // Each field takes no more than its column holds (the long texts are unlimited).
    auto edit = [](QWidget *page, const char *name, int maxLength = std::numeric_limits<int>::max()) {
        // With no maxLength given, the limit is the largest int, so the field is in effect
        // unlimited.
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };

    QVBoxLayout *user = pageLayout(tsUser);
    eLastName = edit(tsUser, "eLastName", FieldLength::CardLastName);
    eFirstName = edit(tsUser, "eFirstName", FieldLength::CardFirstName);
    eSecondName = edit(tsUser, "eSecondName", FieldLength::CardSecondName);
    eDepartment = edit(tsUser, "eDepartment");
    eDegree = edit(tsUser, "eDegree", FieldLength::CardDegree);
    cbCategory = new QComboBox(tsUser);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    // Editable with NoInsert: the user may type a category that is not in the list. SaveData reads
    // the typed text through currentText, but the list items are never extended.
    cbCategory->setEditable(true);
    cbCategory->lineEdit()->setMaxLength(FieldLength::CardCategory);
    cbCategory->setInsertPolicy(QComboBox::NoInsert);
    cbCategory->addItems({QStringLiteral("Высшая квалификационная категория"),
                          QStringLiteral("Первая квалификационная категория"),
                          QStringLiteral("Вторая квалификационная категория"),
                          QStringLiteral("Без квалификационной категории")});
    eExperience = new TSpinEdit(tsUser);
    eExperience->setObjectName(QStringLiteral("eExperience"));
    eExperience->setRange(0, 100);
    eExperience->setFixedWidth(100);
    ControlEvents->HookSpinEditExit(eExperience);
    addField(user, QStringLiteral("Фамилия"), eLastName);
    addField(user, QStringLiteral("Имя"), eFirstName);
    addField(user, QStringLiteral("Отчество"), eSecondName);
    addField(user, QStringLiteral("Образовательное учреждение (как в уставе)"), eDepartment);
    addField(user, QStringLiteral("Научное звание"), eDegree);
    addField(user, QStringLiteral("Квалификационная категория"), cbCategory);
    addField(user, QStringLiteral("Педагогический стаж"), eExperience);
    user->addStretch(1);

    QVBoxLayout *book = pageLayout(tsBook);
    eBookTitle = edit(tsBook, "eBookTitle");
    eBookStatus = edit(tsBook, "eBookStatus");
    addField(book, QStringLiteral("Название учебника"), eBookTitle);
    addField(book, QStringLiteral("Статус"), eBookStatus);
    book->addStretch(1);

    QVBoxLayout *plan = pageLayout(tsPlan);
    // A multi-line field; with setTabChangesFocus, Tab moves to the next control instead of
    // inserting a tab character into the title.
    eUMKTitle = new QPlainTextEdit(tsPlan);
    eUMKTitle->setObjectName(QStringLiteral("eUMKTitle"));
    eUMKTitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    eUMKTitle->setTabChangesFocus(true);
    addField(plan, QStringLiteral("Название рабочей программы"), eUMKTitle, 1);

    // The tab control takes the place of the hidden content area.
    if (auto *layout = qobject_cast<QVBoxLayout *>(this->layout()))
        layout->insertWidget(0, tc, 1);

    // Only the teacher page's fields are chained explicitly; the other pages keep the focus order
    // of their creation.
    setTabOrder(eLastName, eFirstName);
    setTabOrder(eFirstName, eSecondName);
    setTabOrder(eSecondName, eDepartment);
    setTabOrder(eDepartment, eDegree);
    setTabOrder(eDegree, cbCategory);
    setTabOrder(cbCategory, eExperience);

    // The font size is applied before measuring, so the size hints used below reflect the final
    // font.
    SetFontSizeFromSettings();
    SpTBXSetFormFontSize(this, ProgramFontSize());
    // Room for every tab caption at large font sizes, as far as the screen
    // allows; beyond that the tabs scroll.
    int width = 767;
    // Example: tabs needing 900 pixels on a screen 1920 wide, with a left frame estimate of 8, are
    // clamped to the range 767 to 1904, giving 900; tabs needing 500 give 767. The max keeps the
    // upper bound at or above 767 on narrow screens, as std::clamp requires.
    if (const QScreen *s = screen()) {
        const QMargins m = this->layout() ? this->layout()->contentsMargins() : QMargins();
        const int tabs = tc->tabBar()->sizeHint().width() + btnHelp->sizeHint().width() + m.left() + m.right() + 8;
        width = std::clamp(tabs, width, std::max(width, s->availableGeometry().width() - 2 * FrameEstimate().left()));
    }
    setMinimumSize(width, 553);
    resize(width, 553);
    ClickTab(tiUser);
}

void TfUserParams::ClickTab(int Index) { tc->setCurrentIndex(Index); }

void TfUserParams::SelectNextTab(bool Forward)
{
    // Wraps at both ends: forward from tiPlan gives 3, which selects tiUser; backward from tiUser
    // gives -1, which selects tiPlan.
    const int next = tc->currentIndex() + (Forward ? 1 : -1);
    if (next < tiUser || next > tiPlan)
        ClickTab(Forward ? tiUser : tiPlan);
    else
        ClickTab(next);
}

void TfUserParams::LoadData()
{
    // The teacher tab is shown even without a card; with a null User the controls keep their
    // defaults.
    ClickTab(tiUser);
    if (!User)
        return;
    eLastName->setText(User->LastName);
    eFirstName->setText(User->FirstName);
    eSecondName->setText(User->SecondName);
    eDepartment->setText(User->Department);
    eDegree->setText(User->Degree);
    cbCategory->setEditText(User->Category);
    eExperience->setValue(User->Experience);
    eBookTitle->setText(User->BookTitle);
    eBookStatus->setText(User->BookStatus);
    // A local copy, because replace edits in place and User->UmkTitle must stay unchanged;
    // "a\r\nb" is shown as "a\nb".
    QString umkTitle = User->UmkTitle;
    eUMKTitle->setPlainText(umkTitle.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    eLastName->setFocus();
}

void TfUserParams::SaveData()
{
    if (!User)
        return;
    // A value still being typed counts as entered.
    eExperience->interpretText();
    // Starting from a full copy of *User keeps the fields this dialog does not show in the record
    // that gets written.
    m_edited = *User;
    m_edited.LastName = eLastName->text();
    m_edited.FirstName = eFirstName->text();
    m_edited.SecondName = eSecondName->text();
    m_edited.Department = eDepartment->text();
    m_edited.Degree = eDegree->text();
    m_edited.Category = cbCategory->currentText();
    m_edited.Experience = eExperience->value();
    m_edited.BookTitle = eBookTitle->text();
    m_edited.BookStatus = eBookStatus->text();
    // Stored with CR LF line ends, as every other text of the program.
    m_edited.UmkTitle = eUMKTitle->toPlainText().replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

// With a null User, OK does nothing. Otherwise the controls are saved into m_edited, and that copy
// is written. On failure m_modalResult is reset to mrNone, the failure is logged with kind 7, and
// an error message is shown.
void TfUserParams::btnOkClick()
{
    if (!User)
        return;
    SaveData();
    if (WriteUser(&m_edited)) {
        *User = m_edited;
        return;
    }
    m_modalResult = mrNone;
    if (ZvLogger)
        ZvLogger->Write(QStringLiteral("Карточка рабочей программы не сохранена в базе данных"), 7, lmTextFile);
    MessageDlg(QStringLiteral("Не удалось сохранить карточку в базе данных."), mtError, mbOK);
}

void TfUserParams::btnHelpClick() { ShowHelpTopic(4, true); }

bool TfUserParams::FormKeyDown(QKeyEvent *event)
{
    if (TfSimpleDialog::FormKeyDown(event))
        return true;
    // The keypad modifier is masked out so that a key read from the keypad matches the same
    // combinations.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Tab && mods == Qt::ControlModifier) {
        SelectNextTab(true);
        return true;
    }
    // Both key codes are accepted, because Shift+Tab may arrive as Backtab rather than as Tab with
    // Shift.
    if ((event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Tab) &&
        mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        SelectNextTab(false);
        return true;
    }
    if (event->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        // The help button's click runs the same slot as a mouse click on it.
        btnHelp->click();
        return true;
    }
    return false;
}

void ShowUserParams()
{
    // The dialog lives only for this call. User is set before ShowModal; if CurrentUser is null,
    // OK stores nothing.
    TfUserParams dialog;
    dialog.User = CurrentUser;
    dialog.ShowModal();
}
