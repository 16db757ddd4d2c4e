/*
 * Keeps the single current user card, which UserInitialize creates when there is none and
 * UserFinalize deletes, and compares two cards field by field.
 */
#include "uUser.h"

TUser *CurrentUser = nullptr;

bool TUser::operator==(const TUser &other) const
{
    // All fourteen declared fields take part; the TObject base does not.
    return BookAuthor == other.BookAuthor && BookPrintingHouse == other.BookPrintingHouse &&
           BookStatus == other.BookStatus && BookTitle == other.BookTitle && BookYear == other.BookYear &&
           UmkTitle == other.UmkTitle && Id == other.Id && Category == other.Category && Degree == other.Degree &&
           Department == other.Department && Experience == other.Experience && FirstName == other.FirstName &&
           LastName == other.LastName && SecondName == other.SecondName;
}

void UserInitialize()
{
    if (!CurrentUser)
        CurrentUser = new TUser;
}

void UserFinalize()
{
    // Deleting null does nothing, so a second call is harmless.
    delete CurrentUser;
    CurrentUser = nullptr;
}
