#pragma once
// The program's settings between runs: a per-user INI file of the organisation "Ombrelt"
// and the application "Init" (~/.config/Ombrelt/Init.conf), every value in the group
// "Configuration". Absent or unreadable values give the reader's default.

#include <memory>
#include <utility>
#include <vector>

#include <QSize>
#include <QString>

class QSettings;

class TOptionsStore {
public:
    TOptionsStore();
    ~TOptionsStore();
    TOptionsStore(const TOptionsStore&) = delete;
    TOptionsStore& operator=(const TOptionsStore&) = delete;

    int ReadInteger(const QString& key, int def) const;
    bool ReadBool(const QString& key, bool def) const;
    QString ReadString(const QString& key, const QString& def) const;
    void WriteInteger(const QString& key, int value);
    void WriteBool(const QString& key, bool value);
    void WriteString(const QString& key, const QString& value);

    // Writes each value as the whole number its text holds, in order, and stops at the
    // first text that is not one: that value and the ones after it keep what was stored.
    // Returns how many were written.
    int WriteNumberGroup(const std::vector<std::pair<QString, QString>>& values);

    // Puts what was written into the file now.
    void Flush();

private:
    std::unique_ptr<QSettings> settings_;
};

// A whole decimal number as typed into an edit box (blanks around it allowed); false when
// the text is not one.
bool DecimalText(const QString& text, int& value);

// The stored language id ("Language", 9 when absent).
int StoredLanguage();

// Where the window goes at start, read from the store for a screen of the given size: the
// stored place and size (centred 640 x 480 when absent), pulled back onto the screen.
// Maximised windows do not read the other four values.
struct TWinPlacement {
    bool maximized = false;
    int left = 0, top = 0, width = 640, height = 480;
};
TWinPlacement ReadWinPlacement(const TOptionsStore& store, QSize screen);
