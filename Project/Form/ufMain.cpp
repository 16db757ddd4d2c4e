#include "ufMain.h"

#include "uGlobals.h"

TfMain *fMain = nullptr;

TfMain::TfMain(QWidget *parent) : TfZvForm(parent)
{
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(AppTitle);
    resize(900, 600);
}
