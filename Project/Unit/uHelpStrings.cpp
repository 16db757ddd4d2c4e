#include "uHelpStrings.h"

#include "Text/TextFormat.h"

namespace {
const QString kRule(60, QLatin1Char('='));
}

QString THelpStrWithParams::GetHelpText() const { return TextFormat::format(QString(), Params); }

QString TPathLengthHelpStr::GetHelpText() const
{
    auto value = [this](int i) { return i < Params.size() ? Params[i].toString() : QString(); };
    QString fmt = QStringLiteral("Не удалось сохранить текст в файл:\r\n%s\r\n\r\n"
                                 "Дина пути к документу для сохранения в библиотеку превышает 255 символов.\r\n\r\n") +
                  kRule +
                  QStringLiteral("\r\nПуть к библиотеке состоит из следующих составляющих:\r\n\r\n"
                                 "- Путь к папке оболочки:\r\n%s\r\n\r\n");
    QVariantList args{value(0), value(1)};
    for (int level = 1; level <= 3; ++level) {
        const QString title = value(1 + level);
        if (title.isEmpty())
            continue;
        fmt += QStringLiteral("- Название элемента %1-го уровня интерактивной таблицы:\r\n%s\r\n\r\n").arg(level);
        args << title;
    }
    fmt += QStringLiteral("- Название закладки:\r\n%s\r\n\r\n- Документы\r\n\r\n- Название файла:\r\n%s\r\n") + kRule +
           QStringLiteral("\r\n\r\nДля успешного сохранения документа в библиотеку, сократите название одного из "
                          "элементов или воспользуйтесь меню \"Команды\"->\"Экспорт\" (Тип файла RTF).");
    args << value(5) << value(6);
    return TextFormat::format(fmt, args);
}
