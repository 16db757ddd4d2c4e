// The whole start in a process of its own: the engine loaded and the database
// attached for the first time in the process, the generators checked, the card
// read, the main window shown with its rows and painted; then the process ends.
// Prints the milliseconds from the start of main to the painted window, and to
// the whole plan read and painted (time the whole process from outside as well,
// with /usr/bin/time for example).
//   bench_coldstart make FOLDER   makes plan0.fdb, plan10000.fdb and plan100000.fdb there
//   bench_coldstart FILE          starts on FILE
#include "benchdb.h"
#include "benchstart.h"
#include "uDBUser.h"
#include "uPlanElement.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("make")) {
        for (int rows : {0, 10000, 100000})
            BigDatabase(rows / 100, 9, 10, 0, QStringLiteral("%1/plan%2.fdb").arg(args[2]).arg(rows));
        FbDatabase::ShutdownEngine();
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s make FOLDER | %s FILE\n", argv[0], argv[0]);
        return 2;
    }
    FbDatabase db;
    db.DatabaseName = args[1];
    db.Connect();
    SetDatabase(&db);
    RepairGenerators();
    ReadUser(CurrentUser);
    auto window = startAndPaint();
    const double painted = double(clock.nsecsElapsed()) / 1e6;
    finishStart(*window);
    std::printf("%.1f ms to the painted window, %.1f ms to the whole plan painted, %d programmes\n", painted,
                double(clock.nsecsElapsed()) / 1e6, window->RootElement->Children.Count());
    window.reset();
    SetDatabase(nullptr);
    db.Disconnect();
    FbDatabase::ShutdownEngine();
    return 0;
}
