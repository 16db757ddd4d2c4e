#pragma once
// Runs a data-definition script into a new database file.
#include <QString>
#include <QStringList>

// The statements of a script: ";" ends a statement, or the terminator that
// "SET TERM" names; comments and the SET and COMMIT commands of the script
// tool are dropped.
QStringList FbSplitScript(const QString &script);

// Creates fileName with the given default character set and runs every
// statement of the script file in it, each in a transaction of its own. Throws
// FbError; a file left half-made is removed.
void FbCreateDatabaseFromScript(const QString &fileName, const QString &scriptFile,
                                const QString &charSet = QStringLiteral("UTF8"));
