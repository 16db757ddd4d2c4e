#include "uUnits.h"

#include "uGlobals.h"
#include "uUser.h"
#include "uZvControlFunctions.h"
#include "uZvGlobals.h"
#include "uZvFormInfoThreaded.h"
#include "uZvKestrin.h"
#include "uZvLogger.h"

void InitializeUnits(const QString &programFile)
{
    ZvGlobalsInitialize(programFile);
    ZvLoggerInitialize();
    ZvKestrinInitialize();
    ZvControlFunctionsInitialize();
    GlobalsInitialize();
    UserInitialize();
}

void FinalizeUnits()
{
    ZvFormInfoThreadedFinalize();
    UserFinalize();
    GlobalsFinalize();
    ZvControlFunctionsFinalize();
    ZvKestrinFinalize();
    ZvLoggerFinalize();
    ZvGlobalsFinalize();
}
