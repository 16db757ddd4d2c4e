#pragma once
// Initialisation of the program's units, in a fixed order, before any window
// exists; finalisation in the reverse order.
#include <QString>

void InitializeUnits(const QString &programFile);
void FinalizeUnits();

class TUnitsGuard {
public:
    explicit TUnitsGuard(const QString &programFile) { InitializeUnits(programFile); }
    ~TUnitsGuard() { FinalizeUnits(); }
    TUnitsGuard(const TUnitsGuard &) = delete;
    TUnitsGuard &operator=(const TUnitsGuard &) = delete;
};
