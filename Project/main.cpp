// The program's main block: single instance, database, main window, message loop.
#include "Instance/InstanceRegistry.h"
#include "uGlobals.h"
#include "uUnits.h"
#include "uDB.h"
#include "uDBUser.h"
#include "uZvLogger.h"
#include "udmDB.h"
#include "ufDirectory.h"
#include "ufMain.h"
#include "udmRvActions.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT close the main window, so the program ends as when the user closes it.
void installTerminationHandler(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
        // The path of closing the main window; the document window may keep the program running.
        if (fMain)
            fMain->close();
        else
            QApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}
void logHandOver()
{
    ZvLogger->Write(QStringLiteral("Программа уже запущена: запрос активации передан работающей копии"), 0, lmTextFile);
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Qt's standard dialogs (font, colour, files, printing) speak Russian.
    QTranslator qtRussian;
    if (qtRussian.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtRussian);
    TUnitsGuard units(QCoreApplication::applicationFilePath());
    installTerminationHandler(app);
    ZvLogger->Write(QStringLiteral("Запуск программы: ") + QCoreApplication::applicationFilePath(), 0, lmTextFile);

    InstanceRegistry registry(QCoreApplication::applicationFilePath());
    if (registry.Count() > 0) {
        logHandOver();
        registry.SendActivation();
        return 0;
    }

    FbDatabase::KeepConnectionsOnSignal(); // SIGTERM ends the program through its own handler
    auto dataModule = std::make_unique<TdmDB>();
    dmDB = dataModule.get();
    std::unique_ptr<TfMain> mainWindow;
    if (dmDB->OpenDatabase()) {
        SetDatabase(&dmDB->DB);
        // A generator behind the keys in use would hand out ids of existing rows.
        RepairGenerators();
        // Without a readable card the program goes on with an empty one.
        if (!ReadUser(CurrentUser))
            ZvLogger->Write(QStringLiteral("Карточка рабочей программы не прочитана из базы данных"), 6, lmTextFile);
        dmRvActions = new TdmRvActions(&app); // the shared rich-text actions, for the whole run
        mainWindow = std::make_unique<TfMain>();
        fMain = mainWindow.get();
        // The program ends with its main window, whatever else is open.
        QObject::connect(fMain, &TfMain::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
        mainWindow->show();
    }

    if (!registry.RegisterLimitOne()) {
        logHandOver();
        mainWindow.reset();
        FbDatabase::ShutdownEngine();
        return 0;
    }
    QObject::connect(&registry, &InstanceRegistry::activationRequested, &app,
                     [] { TfZvForm::DispatchActivation(fMain); });

    int rc = 0;
    if (mainWindow)
        rc = app.exec();
    FreeDirectoryForm();
    mainWindow.reset();
    fMain = nullptr;
    // The engine closes the connection itself: a detach after a signal can hang.
    FbDatabase::ShutdownEngine();
    dmDB = nullptr;
    dataModule.reset();
    ZvLogger->Write(QStringLiteral("Завершение работы программы"), 0, lmTextFile);
    return rc;
}
