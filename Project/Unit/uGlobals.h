#pragma once
// Paths of the program's files, the window title, the settings defaults and
// the line-break rule of settings values.
#include <QString>

extern QString ExePath;         // program folder with a trailing "/"
extern QString IniFileName;     // the program's own ini file
extern QString HelpIniFileName; // ExePath + "Help.ini"
extern QString DBFileName;      // ExePath + "DB/DB.fdb"
extern QString HelpFolder;      // ExePath + "Help/"
extern QString AppTitle;        // "Title" of Global.ini, "|" shown as a blank

// Writes missing defaults into ProgramSettings, turns "|" into CR LF in the
// values of both bags and takes the window title.
void LoadSettings();
// Turns CR LF back into "|" in the values of both bags.
void SaveSettings();

void GlobalsInitialize();
void GlobalsFinalize();
