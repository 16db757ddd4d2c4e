/*
 * Builds the quick-insert dialog of the reference book: a wrapping label whose tooltip holds a
 * worked example, and a plain-text list that does not wrap and has both scroll bars always shown.
 * On OK, SaveData hands the whole text to QuickInsertDirectories together with the list set by
 * SetList. If SetList was not called, OK stores nothing.
 */
#include "ufDirectoryImport.h"

#include "uDBDirectory.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfDirectoryImport::TfDirectoryImport(QWidget *parent) : TfSimpleDialog(parent)
{
    setWindowTitle(QStringLiteral("Импорт записей в справочник"));
    lbl = new QLabel(QStringLiteral("Список записей (одна строка=одна запись). Для импорта папки нужно добавить + в "
                                    "начале строки."),
                     grp);
    lbl->setWordWrap(true); // at large fonts the dialog stays inside the screen
    lbl->setToolTip(QStringLiteral(
        "Пример:\n+Основное содержание\nНаблюдают явление электризации тел при соприкосновении\nОбъясняют явления "
        "электризации тел и взаимодействия электрических зарядов\nИсследуют действие электрического поля на "
        "проводники и диэлектрики\nСобирают и испытывают электрическую цепь\n\nПри этом создастся папка \"Основное "
        "содержание\", а ниже будут размещены записи\n\"Наблюдают явление электризации тел при соприкосновении\" и "
        "остальные."));
    e = new QPlainTextEdit(grp);
    e->setObjectName(QStringLiteral("e"));
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setTabChangesFocus(true); // Tab leads on to OK, as in the entry dialog
    auto *layout = new QVBoxLayout(grp);
    layout->addWidget(lbl);
    layout->addWidget(e, 1);
    SetFontSizeFromSettings();
    resize(764, 475);
    e->setFocus(); // typed or pasted lines go straight into the list
}

void TfDirectoryImport::SaveData()
{
    // Without a target list there is nowhere to append the new entries, so nothing is parsed or
    // stored.
    if (!m_list)
        return;
    const TDirectoryImportResult r = QuickInsertDirectories(e->toPlainText(), m_list);
    // Some lines were not stored: the message gives the count returned in Imported, then the error
    // text.
    if (!r.Error.isEmpty())
        MessageDlg(QStringLiteral("Не все записи сохранены в справочнике (сохранено: %1).\r\n").arg(r.Imported) +
                       r.Error,
                   mtError, mbOK);
}
