#include "uUnits.h"

#include "uGlobals.h"
#include "uZvGlobals.h"
#include "uZvFormInfoThreaded.h"
#include "uZvKestrin.h"

void InitializeUnits(const QString &programFile)
{
    ZvGlobalsInitialize(programFile);
    ZvKestrinInitialize();
    GlobalsInitialize();
}

void FinalizeUnits()
{
    ZvFormInfoThreadedFinalize();
    GlobalsFinalize();
    ZvKestrinFinalize();
    ZvGlobalsFinalize();
}
