#include "uUnits.h"

#include "uGlobals.h"
#include "uUser.h"
#include "uZvGlobals.h"
#include "uZvFormInfoThreaded.h"
#include "uZvKestrin.h"

void InitializeUnits(const QString &programFile)
{
    ZvGlobalsInitialize(programFile);
    ZvKestrinInitialize();
    GlobalsInitialize();
    UserInitialize();
}

void FinalizeUnits()
{
    ZvFormInfoThreadedFinalize();
    UserFinalize();
    GlobalsFinalize();
    ZvKestrinFinalize();
    ZvGlobalsFinalize();
}
