#include "uUnits.h"

#include "uGlobals.h"
#include "uZvGlobals.h"
#include "uZvKestrin.h"

void InitializeUnits(const QString &programFile)
{
    ZvGlobalsInitialize(programFile);
    ZvKestrinInitialize();
    GlobalsInitialize();
}

void FinalizeUnits()
{
    GlobalsFinalize();
    ZvKestrinFinalize();
    ZvGlobalsFinalize();
}
