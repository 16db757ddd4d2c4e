#pragma once
// Canonical text dump of a document: styles, page set-up, items with their
// styles, flags and tags, tables with spans and cell looks, picture hashes.
// Two documents with equal dumps hold the same content.
#include <QString>

class RichDocument;
class RichData;

struct RichDumpOptions {
    bool styles = true;        // the style tables
    bool styleNumbers = true;  // items name their styles by number (else by look)
    bool page = true;
};

QString richDump(RichDocument &doc, const RichDumpOptions &opt = RichDumpOptions());
QString richDumpItems(const RichData &data, const RichDumpOptions &opt = RichDumpOptions());
