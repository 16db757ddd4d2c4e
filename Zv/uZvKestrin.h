#pragma once
// The two global settings bags and the tagging of links to the maker's sites.
#include "uZvGlobals.h"

extern TZvObject *ProgramSettings; // section "Main" of the program's own ini file
extern TZvObject *GlobalSettings;  // section "Main" of Global.ini

extern const QString MakerSites; // comma-separated host names
extern const QString PartnerId;

void ZvKestrinInitialize();
// Writes both bags back; a bag that cannot be written does not keep the other
// from being written, and the failures are told in one message box.
void ZvKestrinFinalize();

QString TagUrl(const QString &url, const QString &r1, const QString &r2, const QString &r3);
