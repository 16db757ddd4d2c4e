#pragma once
// Rich-text helpers of the library: read modes, the table at the caret, splitting
// a table at a row, and copying cells and rows between tables.
#include "RichText/RichDocument.h"

// The read modes under which the program's views load documents.
void SetupRVReadModes(RichDocument &View);

// The innermost table at the caret and its edited cell. False without a table
// (Row and Col untouched); with one, True when Row >= 0 or Col >= 0.
bool GetTableAtCaret(RichDocument &Editor, RichTable &Table, int &Row, int &Col);

// Splits Table before Row into two tables, optionally with a one-blank paragraph
// between them, as one undoable change. False, with nothing changed, when Row is
// not within 1 .. rows - 1 or a merged cell crosses the split.
bool SplitTableAtRow(RichDocument &Editor, RichTable Table, int Row, bool AddEmptyLine);

// Replaces Target's items by copies of Source's (formatting, pictures and nested
// tables included). Both must be valid lists of the same document.
void CopyRichDataContent(const RichData &Source, const RichData &Target);

// Copies Count rows of Source from FromRow, with their merges (clipped to the
// copied rows), cell looks and contents, onto the rows of Target from ToRow.
// Target must have the same number of columns and enough rows.
void CopyTableRows(const RichTable &Source, int FromRow, int Count, RichTable &Target, int ToRow);

// The list that holds a table item, and the table's index in it (-1 when lost).
RichData ContainerOfTable(RichDocument &Doc, const RichTable &Table, int *Index);
