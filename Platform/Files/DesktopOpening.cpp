#include "DesktopOpening.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

bool IsDocumentName(const QString &Name)
{
    static const QStringList kinds = {
        QStringLiteral("pdf"),  QStringLiteral("rtf"),  QStringLiteral("txt"),  QStringLiteral("htm"),
        QStringLiteral("html"), QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("odt"),
        QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("ods"),  QStringLiteral("ppt"),
        QStringLiteral("pptx"), QStringLiteral("odp"),  QStringLiteral("png"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("bmp")};
    return kinds.contains(QFileInfo(Name).suffix().toLower());
}

QString OpenableDocumentPath(const QString &Path)
{
    if (Path.isEmpty())
        return {};
    const QFileInfo target(QFileInfo(Path).canonicalFilePath()); // links followed
    if (target.filePath().isEmpty() || !target.isFile() || target.isExecutable() || !IsDocumentName(Path) ||
        !IsDocumentName(target.filePath()))
        return {};
    return target.filePath();
}

bool MailAsksForAttachment(const QString &Mailto)
{
    QString text = Mailto;
    for (int i = 0; i < 4; ++i) { // encoded more than once
        const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
        if (decoded == text)
            break;
        text = decoded;
    }
    static const QRegularExpression attach(QStringLiteral("[?&;]\\s*attach"),
                                           QRegularExpression::CaseInsensitiveOption);
    return attach.match(text).hasMatch();
}
