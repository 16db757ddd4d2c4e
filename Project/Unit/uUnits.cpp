#include "uUnits.h"

#include "uGlobals.h"
#include "uZvControlFunctions.h"
#include "uZvGlobals.h"
#include "uZvKestrin.h"
#include "uZvLogger.h"

void InitializeUnits(const QString &programFile)
{
    ZvGlobalsInitialize(programFile);
    ZvLoggerInitialize();
    ZvKestrinInitialize();
    ZvControlFunctionsInitialize();
    GlobalsInitialize();
}

void FinalizeUnits()
{
    GlobalsFinalize();
    ZvControlFunctionsFinalize();
    ZvKestrinFinalize();
    ZvLoggerFinalize();
    ZvGlobalsFinalize();
}
