#pragma once
// An ini file held in memory: sections and keys in the order of the file,
// names compared without regard to case, text in Windows-1251 on disk.
// Comment lines and keys that are not touched are kept when the file is written.
#include "Files/FailureCause.h"

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &fileName) { load(fileName); }

    // False when the file does not exist or cannot be read whole (errorString() says why); the content is then empty.
    bool load(const QString &fileName);
    void parse(const QString &text);
    QString fileName() const { return m_fileName; }

    bool sectionExists(const QString &section) const;
    bool keyExists(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Platform ini rules: a number, else the default; a Boolean is a number other than 0.
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    // The keys of a section with their values, in the order of the file.
    std::vector<std::pair<QString, QString>> sectionValues(const QString &section) const;

    void writeString(const QString &section, const QString &key, const QString &value);

    QString toText() const;
    // Writes the whole file at once (a failed write leaves the old file whole).
    // Returns false and sets errorString() and failureCause() on failure.
    bool save(const QString &fileName);
    bool save() { return save(m_fileName); }
    QString errorString() const { return m_error; }
    TFailureCause failureCause() const { return m_cause; }

private:
    struct Line {
        QString raw;   // the line as read, for comments and blank lines
        QString key;   // empty when the line holds no key
        QString value;
    };
    struct Section {
        QString name; // empty for the lines before the first section
        QString header;
        std::vector<Line> lines;
    };
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    static const Line *findKey(const Section &s, const QString &key);

    QString m_fileName;
    QString m_error;
    TFailureCause m_cause = TFailureCause::Unknown;
    std::vector<Section> m_sections;
};

// An ini file that could not be written: what() is Message, "Не удалось записать
// файл <name>: <the system's text>".
class IniWriteError : public std::runtime_error {
public:
    IniWriteError(const QString &fileName, const QString &message, TFailureCause cause)
        : std::runtime_error(message.toStdString()), FileName(fileName), Message(message), Cause(cause) {}
    QString FileName;
    QString Message;
    TFailureCause Cause;
};
