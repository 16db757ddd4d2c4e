/*
 * Decides what may be passed to the desktop opener and runs it. Local files are filtered by suffix
 * and kind, and an attach parameter in a mailto link is found however often the link was
 * percent-encoded. OpenOnDesktop starts xdg-open on a heap QProcess without waiting. It reports
 * the opener's failure through the callback and keeps a count of openers still running.
 */
#include "DesktopOpening.h"

#include "Dialogs/MessageDialog.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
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
    // Case is ignored: "Report.PDF" matches; a name with no suffix never does.
    return kinds.contains(QFileInfo(Name).suffix().toLower());
}

QString OpenableDocumentPath(const QString &Path)
{
    if (Path.isEmpty())
        return {};
    // canonicalFilePath is empty for a path that does not exist, which the next check rejects.
    const QFileInfo target(QFileInfo(Path).canonicalFilePath()); // links followed
    // Both names are checked, so a link named a.pdf that leads to a file without a document suffix
    // is refused.
    if (target.filePath().isEmpty() || !target.isFile() || target.isExecutable() || !IsDocumentName(Path) ||
        !IsDocumentName(target.filePath()))
        return {};
    return target.filePath();
}

bool MailAsksForAttachment(const QString &Mailto)
{
    QString text = Mailto;
    // Example: "%2526attach" decodes to "%26attach", then to "&attach", and stops when a round
    // changes nothing.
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

namespace {
constexpr int kOpenerReportMs = 60000; // a later end of the opener is its own program's, not the target's
constexpr int kNoProgram = 3;          // the opener's exit status: no program takes such a target
int openersRunning = 0;
} // namespace

void OpenOnDesktop(const QUrl &Target, std::function<void(const TDesktopOpenFailure &)> Failed)
{
    // deleteLater in the end handler frees it.
    auto *p = new QProcess; // lives until the opener ends, also past the window
    p->setProgram(QStringLiteral("xdg-open"));
    p->setArguments({Target.isLocalFile() ? Target.toString(QUrl::FullyEncoded) : Target.toString()});
    p->setStandardInputFile(QProcess::nullDevice());
    // The opener's output goes to this program's own output instead of being buffered.
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    ++openersRunning;
    QElapsedTimer started;
    started.start();
    const auto ended = [p, Failed, started](const QString &how, bool noProgram) {
        --openersRunning;
        p->deleteLater();
        // A clean exit passes an empty text, so Failed is not called.
        if (!how.isEmpty() && Failed)
            Failed({p->program() + QStringLiteral(": ") + how, noProgram, started.hasExpired(kOpenerReportMs)});
    };
    QObject::connect(p, &QProcess::errorOccurred, p, [p, ended](QProcess::ProcessError error) {
        // A failed start emits no finished signal; other errors are reported through finished.
        if (error == QProcess::FailedToStart)
            ended(p->errorString(), true);
    });
    QObject::connect(p, &QProcess::finished, p, [ended](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            ended(QStringLiteral("аварийное завершение"), false);
        else
            ended(code == 0 ? QString() : QStringLiteral("код выхода %1").arg(code), code == kNoProgram);
    });
    p->start();
}

int RunningDesktopOpeners() { return openersRunning; }

void OpenLinkOnDesktop(const QUrl &Link)
{
    const QString shown = Link.isLocalFile() ? Link.toLocalFile() : Link.toString();
    OpenOnDesktop(Link, [shown](const TDesktopOpenFailure &f) {
        // Reports that come a minute or more after the start are dropped without a box.
        if (f.Late)
            return;
        const QString cause =
            f.NoProgram ? QStringLiteral("Причина: на компьютере нет программы, которая открывает такие ссылки.")
                        : QStringLiteral("Причина: программа, которая открывает ссылки, сообщила об ошибке (%1).")
                              .arg(f.Detail);
        MessageDlg(QStringLiteral("Не удалось открыть ссылку:\r\n") + shown + QStringLiteral("\r\n") + cause,
                   mtError, mbOK);
    });
}
