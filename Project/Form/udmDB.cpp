/*
 * Opens the program's one database connection and sets up the data module that owns it. The
 * constructor attaches both directory transactions to that connection. The destructor detaches the
 * connection from the global current database before disconnecting. OpenDatabase checks that the
 * file exists before it connects. It reports each failure in an error box and returns false.
 */
#include "udmDB.h"

#include "Dialogs/MessageDialog.h"
#include "uDB.h"
#include "uGlobals.h"
#include "uZvLogger.h"

#include <QFileInfo>

// Null until the program creates the module and stores it here.
TdmDB *dmDB = nullptr;

TdmDB::TdmDB() : trDirectoryRead(&DB), trDirectoryWrite(&DB)
{
    // Both the read and the write transaction get the write parameters.
    trDirectoryRead.Params = WriteTransactionParams();
    trDirectoryWrite.Params = WriteTransactionParams();
}

TdmDB::~TdmDB()
{
    // Clears the global current database first, so it never points at a connection being
    // destroyed.
    if (CurrentDatabase == &DB)
        SetDatabase(nullptr);
    DB.Disconnect();
}

bool TdmDB::OpenDatabase()
{
    // A path that exists but is not a regular file, such as a directory, is rejected as well.
    if (!QFileInfo::exists(DBFileName) || !QFileInfo(DBFileName).isFile()) {
        MessageDlg(QStringLiteral("Отсутствет файл базы данных!\r\n") + DBFileName, mtError, mbOK);
        return false;
    }
    DB.DatabaseName = DBFileName;
    try {
        DB.Connect();
    } catch (const FbError &e) {
        // Logging is skipped when no logger exists; the error box below is still shown.
        if (ZvLogger)
            ZvLogger->Write(QStringLiteral("Не удается открыть файл базы данных: ") + e.Message(), 7, lmTextFile);
        // When DBFailureWords gives no words for the error, a fixed hint is shown in their place.
        const QString words = DBFailureWords(e);
        MessageDlg(QStringLiteral("Не удается открыть файл базы данных!\r\n") + DBFileName + QStringLiteral("\r\n") +
                       (words.isEmpty() ? QStringLiteral("Проверьте, возможно уже запущена другая копия этой программы.")
                                        : words),
                   mtError, mbOK);
        return false;
    }
    return true;
}
