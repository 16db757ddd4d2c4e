#include "uUnits.h"

#include "uDebug.h"
#include "uGlobals.h"
#include "uRVGenerators.h"
#include "uUser.h"
#include "uZvControlFunctions.h"
#include "uZvGlobals.h"
#include "uZvFormInfoThreaded.h"
#include "uZvKestrin.h"
#include "uZvLogger.h"
#include "uZvVTVUtils.h"

void InitializeUnits(const QString &programFile)
{
    ZvGlobalsInitialize(programFile);
    ZvLoggerInitialize();
    DebugInitialize();
    ZvKestrinInitialize();
    ZvControlFunctionsInitialize();
    uZvVTVUtils::Initialize();
    GlobalsInitialize();
    UserInitialize();
    RVGeneratorsInitialize();
}

void FinalizeUnits()
{
    RVGeneratorsFinalize();
    ZvFormInfoThreadedFinalize();
    UserFinalize();
    GlobalsFinalize();
    uZvVTVUtils::Finalize();
    ZvControlFunctionsFinalize();
    ZvKestrinFinalize();
    DebugFinalize();
    ZvLoggerFinalize();
    ZvGlobalsFinalize();
}
