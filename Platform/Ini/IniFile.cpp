/*
 * Keeps an INI file as a list of sections of lines, each line holding its raw text and, when it is
 * a key, its trimmed key and value. The first section is unnamed and holds whatever precedes the
 * first header; lookups by name skip it. Reads go through findSection and findKey, which compare
 * without case and take the first match. writeString edits the list, and toText rebuilds the text
 * from it, reusing each untouched line's raw text so that comments and layout survive a save.
 */
#include "IniFile.h"

#include "Files/WholeFile.h"
#include "Text/Cp1251.h"

#include <QFile>

namespace {
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

bool IniFile::load(const QString &fileName)
{
    m_fileName = fileName;
    m_sections.clear();
    QByteArray data;
    if (!ReadWholeFile(fileName, data, &m_error))
        return false;
    // A UTF-8 byte order mark selects UTF-8; any other file is read as Cp1251, and save always
    // writes Cp1251.
    if (data.startsWith("\xEF\xBB\xBF"))
        parse(QString::fromUtf8(data.mid(3)));
    else
        parse(Cp1251::decode(data));
    return true;
}

void IniFile::parse(const QString &text)
{
    m_sections.clear();
    m_sections.push_back(Section{});
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // The empty piece after a final newline is not a line, so saving does not add a blank one.
        if (i == lines.size() - 1 && raw.isEmpty())
            break;
        const QString t = raw.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            m_sections.push_back(Section{t.mid(1, t.size() - 2).trimmed(), raw, {}});
            continue;
        }
        Line line{raw, {}, {}};
        const int eq = t.indexOf(QLatin1Char('='));
        // A line starting with ';' is a comment, and one starting with '=' has no key; both keep
        // only their raw text.
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            line.key = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        }
        m_sections.back().lines.push_back(std::move(line));
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (sameName(m_sections[i].name, name))
            return &m_sections[i];
    return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

const IniFile::Line *IniFile::findKey(const Section &s, const QString &key)
{
    for (const Line &l : s.lines)
        if (!l.key.isEmpty() && sameName(l.key, key))
            return &l;
    return nullptr;
}

bool IniFile::sectionExists(const QString &section) const { return findSection(section) != nullptr; }

bool IniFile::keyExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && findKey(*s, key);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    const Line *l = s ? findKey(*s, key) : nullptr;
    return l ? l->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString v = readString(section, key);
    if (v.isEmpty())
        return def;
    bool ok = false;
    int n = v.toInt(&ok);
    // A value such as 0x1F fails as a decimal number and is read as hex, giving 31; empty or
    // unreadable text gives def.
    if (!ok && (v.startsWith(QLatin1String("0x")) || v.startsWith(QLatin1String("0X"))))
        n = v.mid(2).toInt(&ok, 16);
    return ok ? n : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Any non-zero number reads as true; a missing or non-numeric value gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::pair<QString, QString>> IniFile::sectionValues(const QString &section) const
{
    std::vector<std::pair<QString, QString>> out;
    if (const Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty())
                out.emplace_back(l.key, l.value);
    return out;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A file that was never loaded first gets the unnamed leading section, so that index 0 keeps
    // its meaning.
    if (m_sections.empty())
        m_sections.push_back(Section{});
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back(Section{section, QLatin1Char('[') + section + QLatin1Char(']'), {}});
        s = &m_sections.back();
    }
    for (Line &l : s->lines)
        if (!l.key.isEmpty() && sameName(l.key, key)) {
            l.value = value;
            // Clearing raw makes toText write the line as key=value.
            l.raw.clear();
            return;
        }
    // New keys go after the section's last key, before trailing blank lines.
    size_t pos = s->lines.size();
    // With the lines a=1, blank, blank, pos stops at 1 and the new key follows a=1; a comment line
    // also stops the walk.
    while (pos > 0 && s->lines[pos - 1].key.isEmpty() && s->lines[pos - 1].raw.trimmed().isEmpty())
        --pos;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(pos), Line{{}, key, value});
}

QString IniFile::toText() const
{
    QString out;
    for (const Section &s : m_sections) {
        if (!s.header.isEmpty())
            out += s.header + QLatin1String("\r\n");
        for (const Line &l : s.lines)
            out += (l.key.isEmpty() || !l.raw.isEmpty() ? l.raw : l.key + QLatin1Char('=') + l.value) +
                   QLatin1String("\r\n");
    }
    return out;
}

bool IniFile::save(const QString &fileName)
{
    // A folder that takes no new file (the temporary one) may still hold a
    // writable file: then it is written in place.
    m_cause = TFailureCause::Unknown;
    if (!WriteWholeFile(fileName, Cp1251::encode(toText()), &m_error, &m_cause, TWholeFileWrite::InPlaceToo))
        return false;
    // Only a successful write clears the error and makes fileName the file's name.
    m_error.clear();
    m_fileName = fileName;
    return true;
}
