#pragma once
// The work-programme card: the teacher, the textbook and the programme's title,
// the single row of table info.
#include "uZvGlobals.h"

class TUser : public TObject {
public:
    QString BookAuthor;
    QString BookPrintingHouse;
    QString BookStatus;
    QString BookTitle;
    int BookYear = 0;
    QString UmkTitle;
    int Id = 0;
    QString Category;
    QString Degree;
    QString Department;
    int Experience = 0;
    QString FirstName;
    QString LastName;
    QString SecondName;

    bool operator==(const TUser &other) const;
};

extern TUser *CurrentUser;

void UserInitialize();
void UserFinalize();
