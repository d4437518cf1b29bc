/*
 * Edits a list of text lines, reads "key=value" settings from it one after another, and converts
 * between lists and comma text. The Get functions share position_: GetString moves it on by one
 * line, and GetValue puts it back when the line has another key. Settings must therefore be asked
 * for in the order of their lines.
 */
#include "kelvo/support/strlist.h"

#include <QRegularExpression>

namespace {

// Blanks and control characters at both ends go (everything up to the space character).
QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= u' ') ++b;
    while (e > b && s[e - 1].unicode() <= u' ') --e;
    return s.mid(b, e - b);
}

}  // namespace

void TStrList::Insert(int index, const QString& line)
{
    // An index equal to the size appends; one outside the range changes nothing and does not call
    // OnChangeLst.
    if (index < 0 || index > lines_.size()) return;
    lines_.insert(index, line);
    OnChangeLst();
}

void TStrList::Delete(int index)
{
    if (index < 0 || index >= lines_.size()) return;
    lines_.removeAt(index);
    OnChangeLst();
}

void TStrList::SetText(const QString& text)
{
    // "\r\n" stands first in the pattern, or the pair would count as two line ends and add an
    // empty line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    SetLines(lines);
}

QString TStrList::Text() const
{
    QString out;
    for (const QString& line : lines_) out += line + QStringLiteral("\r\n");
    return out;
}

bool TStrList::GetString(QString& out)
{
    // At the end out stays untouched and the position does not move.
    if (position_ < 0 || position_ >= lines_.size()) return false;
    out = TrimControls(lines_[position_++]);
    return true;
}

bool TStrList::GetValue(const QString& key, QString& value)
{
    int saved = position_;
    QString line;
    if (!GetString(line)) return false;
    qsizetype n = key.size();
    // A blank or "=" must follow the key, so "Top" does not match "TopMost=1". The size test comes
    // first because it keeps line[n] in range.
    bool match = line.size() > n && line.startsWith(key, Qt::CaseSensitive) &&
                 (line[n] == u' ' || line[n] == u'=');
    if (!match) {
        position_ = saved;
        return false;
    }
    qsizetype eq = line.indexOf(u'=');
    value = TrimControls(eq < 0 ? line : line.mid(eq + 1));
    // Drops the opening quote and the last character: 'abc' gives abc. A lone quote has nothing
    // left to chop, hence the size test.
    if (!value.isEmpty() && value[0] == u'\'') value = value.mid(1).chopped(value.size() > 1 ? 1 : 0);
    return true;
}

QString TStrList::GetSTR(const QString& key, const QString& def)
{
    QString value;
    return GetValue(key, value) ? value : def;
}

int TStrList::GetINT(const QString& key, int def)
{
    QString value;
    if (!GetValue(key, value)) return def;
    bool ok = false;
    int v = value.toInt(&ok, 10);
    // Text such as "12a" or a number too large for int gives def, though the line has been
    // consumed.
    return ok ? v : def;
}

bool TStrList::GetBOOL(const QString& key, bool def)
{
    QString value;
    if (!GetValue(key, value)) return def;
    // The comparison is exact, so "True" gives def.
    if (value == QLatin1String("true")) return true;
    if (value == QLatin1String("false")) return false;
    return def;
}

// Blanks separate items just as commas do, and a doubled quote inside quotes stands for one: a, "b
// ""c""" d gives the three items a, b "c" and d.
QStringList CommaTextToList(const QString& text)
{
    QStringList items;
    qsizetype i = 0, n = text.size();
    auto skipBlanks = [&] { while (i < n && text[i].unicode() <= u' ') ++i; };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') { item += u'"'; i += 2; continue; }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != u',' && text[i].unicode() > u' ') item += text[i++];
        }
        items.append(item);
        skipBlanks();
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
            if (i == n) items.append(QString());  // a trailing comma ends with an empty item
        }
    }
    return items;
}

QString ListToCommaText(const QStringList& items)
{
    QStringList parts;
    for (const QString& item : items) {
        // An empty item is written as "", so that a list holding one empty item differs from an
        // empty list, whose text is empty.
        bool quote = item.isEmpty();
        for (QChar c : item)
            if (c.unicode() <= u' ' || c == u',' || c == u'"') quote = true;
        if (!quote) {
            parts.append(item);
            continue;
        }
        QString q = item;
        // Inner quotes are doubled before the outer ones are added, which is the form
        // CommaTextToList undoes.
        q.replace(u'"', QStringLiteral("\"\""));
        parts.append(u'"' + q + u'"');
    }
    return parts.join(u',');
}
