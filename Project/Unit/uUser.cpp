#include "uUser.h"

TUser *CurrentUser = nullptr;

void UserInitialize()
{
    if (!CurrentUser)
        CurrentUser = new TUser;
}

void UserFinalize()
{
    delete CurrentUser;
    CurrentUser = nullptr;
}
