/*
 * Brings up the program's units in one fixed order and shuts them down in the reverse order. The
 * help-topic handler is installed only when a widget application exists, and it is cleared again
 * before the help window is freed.
 */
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
#include "ufZvRVHelp.h"

#include <QApplication>

void InitializeUnits(const QString &programFile)
{
    ZvGlobalsInitialize(programFile);
    ZvLoggerInitialize();
    DebugInitialize();
    ZvKestrinInitialize();
    ZvControlFunctionsInitialize();
    uZvVTVUtils::Initialize();
    GlobalsInitialize();
    // Help topics are shown by the program's help window.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        SetHelpTopicHandler([](const THelpTopicRequest &r) {
            // Each request loads the contents and the window settings again before showing the
            // topic.
            TfZvRVHelp *help = ZvRVHelp();
            help->LoadContents(r.Folder, r.ContentsIniFile, r.ContentsSection);
            help->StayOnTop = r.StayOnTop;
            help->LinkConverter = r.LinkConverter;
            help->DocumentsFolder = HelpFolder;
            help->ShowTopic(r.TopicCode);
        });
    UserInitialize();
    RVGeneratorsInitialize();
}

void FinalizeUnits()
{
    RVGeneratorsFinalize();
    ZvFormInfoThreadedFinalize();
    UserFinalize();
    // Cleared before ZvRVHelpFree, so no handler is left while the help window is freed.
    SetHelpTopicHandler({});
    ZvRVHelpFree();
    GlobalsFinalize();
    uZvVTVUtils::Finalize();
    ZvControlFunctionsFinalize();
    ZvKestrinFinalize();
    DebugFinalize();
    ZvLoggerFinalize();
    ZvGlobalsFinalize();
}
