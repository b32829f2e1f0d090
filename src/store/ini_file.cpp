#include "store/ini_file.h"

#include "store/atomic_file.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace store {

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString withoutLineBreaks(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

IniFile IniFile::load(const QString& path, bool* ok)
{
    IniFile ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return ini;
    }
    // fromUtf8() drops a leading byte order mark.
    const QString text = QString::fromUtf8(file.readAll());

    Section* current = nullptr;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            if (close < 0) {
                current = nullptr;
                continue;
            }
            const QString name = trimmed.mid(1, close - 1).trimmed().toString();
            current = ini.findSection(name);
            if (!current) {
                ini.m_sections.push_back(Section{name, {}});
                current = &ini.m_sections.back();
            }
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const bool known = std::any_of(current->entries.begin(), current->entries.end(),
                                       [&](const auto& e) { return sameName(e.first, key); });
        if (!known)
            current->entries.emplace_back(key, line.mid(eq + 1).toString());
    }
    if (ok)
        *ok = true;
    return ini;
}

bool IniFile::save(const QString& path) const
{
    QString text;
    for (const Section& section : m_sections) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QLatin1Char('[') + section.name + QLatin1String("]\n");
        for (const auto& [key, value] : section.entries)
            text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }

    return writeFileAtomically(path, text.toUtf8());
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    const auto it = std::find_if(m_sections.begin(), m_sections.end(),
                                 [&](const Section& s) { return sameName(s.name, name); });
    return it == m_sections.end() ? nullptr : &*it;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const QString* IniFile::findValue(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const QString trimmedKey = key.trimmed();
    for (const auto& entry : s->entries) {
        if (sameName(entry.first, trimmedKey))
            return &entry.second;
    }
    return nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_sections.size()));
    for (const Section& s : m_sections)
        names.append(s.name);
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section)) {
        for (const auto& entry : s->entries)
            names.append(entry.first);
    }
    return names;
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return findValue(section, key) != nullptr;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString* v = findValue(section, key);
    return v ? *v : defaultValue;
}

int IniFile::intValue(const QString& section, const QString& key, int defaultValue) const
{
    const QString* v = findValue(section, key);
    if (!v)
        return defaultValue;
    const QStringView s = QStringView(*v).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    const qsizetype digitsStart = i;
    long long n = 0;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        n = n * 10 + (s[i].unicode() - u'0');
        if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return defaultValue;
    }
    if (i == digitsStart)
        return defaultValue;
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(n);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = withoutLineBreaks(section).trimmed();
    const QString keyName = withoutLineBreaks(key).trimmed();
    Section* s = findSection(sectionName);
    if (!s) {
        m_sections.push_back(Section{sectionName, {}});
        s = &m_sections.back();
    }
    const QString text = withoutLineBreaks(value);
    for (auto& entry : s->entries) {
        if (sameName(entry.first, keyName)) {
            entry.second = text;
            return;
        }
    }
    s->entries.emplace_back(keyName, text);
}

void IniFile::removeSection(const QString& section)
{
    const auto it = std::find_if(m_sections.begin(), m_sections.end(),
                                 [&](const Section& s) { return sameName(s.name, section); });
    if (it != m_sections.end())
        m_sections.erase(it);
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    const QString trimmedKey = key.trimmed();
    const auto it = std::find_if(s->entries.begin(), s->entries.end(),
                                 [&](const auto& e) { return sameName(e.first, trimmedKey); });
    if (it != s->entries.end())
        s->entries.erase(it);
}

} // namespace store
