#pragma once
// The pictures of the program's commands, drawn at the sizes the tool bars and
// menus ask for, and looked up by their number in the image list.
#include <QIcon>

namespace dmRes {
// Image number n (empty icon for an unknown number); 24 and 32 pixel sizes.
QIcon Image(int n);
// Image numbers of the commands.
enum : int {
    imgNew = 0,
    imgEdit = 1,
    imgDelete = 2,
    imgUp = 3,
    imgDown = 4,
    imgExport = 6,
    imgSave = 8,
    imgCard = 9,
    imgHelp = 11,
    imgPagePlan = 15,     // the five document pages
    imgPageComments = 16,
    imgPageNotes = 17,
    imgPageTitle = 18,
    imgPageCalendar = 19,
    imgMovie = 25,
    imgClone = 27,
    imgGenerate = 28,
    imgPrint = 29,
    imgDirectory = 35,
    imgCardPlan = 38, // the card's pages: the work programme, the textbook, the teacher
    imgCardBook = 39,
    imgCardUser = 40,
    imgLicense = 44,
    imgSpelling = 47,
    imgDocs = 49,
    imgLibrarySave = 50,
    imgLibraryLoad = 51,
    imgLibraryShow = 52,
    // Paging: to the first, prior, next and last page.
    imgFirst = 90,
    imgPrior = 91,
    imgNext = 92,
    imgLast = 93,
    // The print preview: printer choice, printing all parts, the current part,
    // the current page; the page-number toggle and leaving.
    imgPrintSetup = 94,
    imgPrintAll = 95,
    imgPrintSection = 96,
    imgPrintPage = 97,
    imgPageNumber = 98,
    imgExit = 99,
};
// Picture n of the rich-text actions' image list (their own numbering); empty
// icon for an unknown number.
QIcon RvImage(int n);
// The image of the table-splitting command in that list.
constexpr int rvImgSplitTable = 88;
} // namespace dmRes
