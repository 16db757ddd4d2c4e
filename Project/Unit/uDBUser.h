#pragma once
// Reading and writing the work-programme card (the row of table info).
// Callers use the runners only.
#include "uDB.h"
#include "uUser.h"

// Fills the card from the first row of info; without a row the card stays as
// it was.
class TDBUserReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TUser *User = nullptr;
    bool Found = false; // a row was read
    bool Execute() override;
    static bool ReadUser(TUser *User, FbTransaction *Transaction = nullptr);
};

// Updates the card's row when info holds a row, inserts it otherwise. A card
// without an id takes the id of the first row, or a new one from GEN_INFO_ID
// for the insert. An update that changes no row, or no new id, is a failure.
// The card's Id changes only when the write succeeded.
class TDBUserWriteCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    TUser *User = nullptr;
    bool Execute() override;
    static bool WriteUser(TUser *User, FbTransaction *Transaction = nullptr);
};

inline bool ReadUser(TUser *User, FbTransaction *Transaction = nullptr)
{
    return TDBUserReadCmd::ReadUser(User, Transaction);
}
inline bool WriteUser(TUser *User, FbTransaction *Transaction = nullptr)
{
    return TDBUserWriteCmd::WriteUser(User, Transaction);
}
