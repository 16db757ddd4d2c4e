#include "uDirectory.h"

#include "uZvCSV.h"

const QString DirectoryExchangeHeader = QStringLiteral("#TAVREL-DIRECTORY-EXCHANGE#");

void TDirectory::Clear()
{
    IsFolder = false;
    IsUpEntry = false;
    Changed = false;
    ChildCount = 0;
    Description.clear();
    Flags = 0;
    Id = 0;
    IdParent = 0;
    OrderPosition = 0;
    Title.clear();
}

TDirectory *TDirectory::CreateFolderEntry(int id)
{
    auto *d = new TDirectory;
    d->Id = id;
    d->IsFolder = true;
    d->IsUpEntry = true;
    d->Title = QStringLiteral("...");
    return d;
}

namespace {
// Quoting of the exchange lines: besides what CSVQuote quotes, a value with an
// LF or with blanks at either end is quoted too, so that it reads back as it
// stands, and an empty title is written as "" so that the fields after it keep
// their places.
QString quoteField(const QString &value, bool keepEmpty)
{
    const QChar tab = QLatin1Char('\t'), quote = QLatin1Char('"');
    if (value.isEmpty())
        return keepEmpty ? QStringLiteral("\"\"") : QString();
    QString q = CSVQuote(value, tab, quote);
    if (!q.startsWith(quote) &&
        (value.contains(QLatin1Char('\n')) || value.front().unicode() <= 32 || value.back().unicode() <= 32))
        q = quote + q + quote;
    return q;
}
} // namespace

QString TDirectory::ExportLine(int level) const
{
    const QChar tab = QLatin1Char('\t');
    return QString(qMax(level, 0), tab) + quoteField(Title, true) + tab + QString::number(OrderPosition) + tab +
           QString::number(Flags) + tab + (IsFolder ? QLatin1Char('1') : QLatin1Char('0')) + tab +
           quoteField(Description, false);
}

QString TDirectoryList::Path(bool reverse) const
{
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const QString part = QLatin1Char('\\') + GetItem(i)->Title;
        out = reverse ? part + out : out + part;
    }
    return out;
}

void TDirectoryList::Renumber()
{
    for (int i = 0; i < Count(); ++i) {
        TDirectory *d = GetItem(i);
        if (d->IsUpEntry)
            continue;
        d->Changed = d->OrderPosition != i * 100;
        if (d->Changed)
            d->OrderPosition = i * 100;
    }
}
