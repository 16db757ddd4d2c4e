/*
 * Builds help messages from the values a help string was made with. THelpStrWithParams passes its
 * values to TextFormat::format with an empty pattern. TPathLengthHelpStr assembles a pattern of %s
 * slots explaining why a document could not be saved to the library. The pattern and the argument
 * list grow side by side, so each appended %s must be matched by one appended argument, in the
 * same order.
 */
#include "uHelpStrings.h"

#include "Text/TextFormat.h"

namespace {
// A line of 60 '=' that frames the list of path parts above and below.
const QString kRule(60, QLatin1Char('='));
}

QString THelpStrWithParams::GetHelpText() const { return TextFormat::format(QString(), Params); }

QString TPathLengthHelpStr::GetHelpText() const
{
    // Reads value i as text and gives an empty string past the end, so a short list still fills
    // every slot it reaches.
    auto value = [this](int i) { return i < Params.size() ? Params[i].toString() : QString(); };
    // A name over the file system's 255 bytes, else the path over 255 characters.
    const bool bytes = Params.size() > 8;
    const bool fileName = bytes && Params[8].toBool();
    QVariantList args{value(0)};
    QString fmt = QStringLiteral("Не удалось сохранить текст в файл:\r\n%s\r\n\r\n");
    if (!bytes) {
        fmt += QStringLiteral("Дина пути к документу для сохранения в библиотеку превышает 255 символов.");
    } else if (fileName) {
        fmt += QStringLiteral("Название файла длиннее 255 байт");
    } else {
        fmt += QStringLiteral("Название папки \"%s\" длиннее 255 байт");
        // The folder name's %s comes after the document path's, so its argument follows value 0.
        args << value(7);
    }
    if (bytes)
        fmt += QStringLiteral(": в названиях файлов и папок буква кириллицы занимает 2 байта, "
                              "поэтому в название помещается не больше 127 русских букв.");
    fmt += QStringLiteral("\r\n\r\n") + kRule +
           QStringLiteral("\r\nПуть к библиотеке состоит из следующих составляющих:\r\n\r\n"
                          "- Путь к папке оболочки:\r\n%s\r\n\r\n");
    args << value(1);
    // Levels 1 to 3 read values 2 to 4. An empty title drops both its line and its argument, so
    // the slots stay aligned: titles "A", "", "C" give lines for levels 1 and 3 only.
    for (int level = 1; level <= 3; ++level) {
        const QString title = value(1 + level);
        if (title.isEmpty())
            continue;
        fmt += QStringLiteral("- Название элемента %1-го уровня интерактивной таблицы:\r\n%s\r\n\r\n").arg(level);
        args << title;
    }
    fmt += QStringLiteral("- Название закладки:\r\n%s\r\n\r\n- Документы\r\n\r\n- Название файла:\r\n%s\r\n") + kRule +
           QStringLiteral("\r\n\r\n");
    // Fill the tab caption and file name slots, the last two %s of the pattern.
    args << value(5) << value(6);
    // The advice follows the same three cases as the reason chosen above.
    if (fileName)
        fmt += QStringLiteral("Для успешного сохранения документа в библиотеку, сократите название файла.");
    else if (bytes)
        fmt += QStringLiteral("Для успешного сохранения документа в библиотеку, сократите название этой папки "
                              "(название элемента интерактивной таблицы или закладки) или воспользуйтесь меню "
                              "\"Команды\"->\"Экспорт\" (Тип файла RTF).");
    else
        fmt += QStringLiteral("Для успешного сохранения документа в библиотеку, сократите название одного из "
                              "элементов или воспользуйтесь меню \"Команды\"->\"Экспорт\" (Тип файла RTF).");
    return TextFormat::format(fmt, args);
}
