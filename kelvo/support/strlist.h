#pragma once
// TStrList: lines of "key=value" read back in order, one named value after the other.
// Lines are QStrings; any change of the lines rewinds the read position.

#include <QString>
#include <QStringList>

class TStrList {
public:
    TStrList() = default;
    explicit TStrList(const QStringList& lines) : lines_(lines) {}

    // The string list part. Every change rewinds.
    void Add(const QString& line) { lines_.append(line); OnChangeLst(); }
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Clear() { lines_.clear(); OnChangeLst(); }
    // Replaces the lines by those of text (split at CR LF, LF or CR).
    void SetText(const QString& text);
    void SetLines(const QStringList& lines) { lines_ = lines; OnChangeLst(); }
    // The lines joined, each followed by CR LF.
    QString Text() const;
    const QStringList& Lines() const { return lines_; }
    int Count() const { return int(lines_.size()); }
    const QString& operator[](int index) const { return lines_[index]; }

    // Reading position.
    int Position() const { return position_; }
    void Rewind() { position_ = 0; }
    void OnChangeLst(const void* sender = nullptr) { (void)sender; position_ = 0; }

    // The next line, trimmed of blanks and control characters; false at the end.
    bool GetString(QString& out);
    // True when the next line holds key (case-sensitive, followed by a blank or "=");
    // the value is what follows the first "=", trimmed, one pair of quotes removed.
    // A line that does not match is left for the next read.
    bool GetValue(const QString& key, QString& value);
    QString GetSTR(const QString& key, const QString& def);
    int GetINT(const QString& key, int def);
    bool GetBOOL(const QString& key, bool def);

private:
    QStringList lines_;
    int position_ = 0;
};

// Comma text: items separated by commas (or blanks outside quotes); an item holding
// blanks, commas or quotes is enclosed in double quotes, with "" for a quote inside.
QStringList CommaTextToList(const QString& text);
QString ListToCommaText(const QStringList& items);
