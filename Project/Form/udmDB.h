#pragma once
// The database data module: the program's one connection and the two
// transactions the reference book lends to its commands.
#include "Firebird/FbClient.h"
#include "uZvGlobals.h"

class TdmDB : public TObject {
public:
    TdmDB();
    ~TdmDB() override;

    FbDatabase DB;
    FbTransaction trDirectoryRead;
    FbTransaction trDirectoryWrite;

    // Opens DBFileName. A missing file or a failed connection is reported in an
    // error box and gives false.
    bool OpenDatabase();
};

extern TdmDB *dmDB;
