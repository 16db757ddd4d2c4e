// Creates the program's database file from the schema script when the file is
// missing; an existing file is never touched.
#include "Firebird/FbClient.h"
#include "Firebird/FbScript.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s <schema.sql> <database file>\n", argv[0]);
        return 2;
    }
    const QString schema = args[1], file = args[2];
    if (QFileInfo::exists(file))
        return 0;
    try {
        FbCreateDatabaseFromScript(file, schema);
    } catch (const FbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Created %s\n", qPrintable(file));
    return 0;
}
