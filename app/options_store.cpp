/*
 * Wraps one QSettings object that stays inside a single group for the whole life of the store, so
 * callers pass bare key names. Reads fall back to the caller's default when a value is absent or,
 * for numbers and flags, does not parse. The free functions build on the class: the decimal check
 * decides how far a group write gets, and the window placement is a handful of reads followed by a
 * fit to the screen.
 */
#include "app/options_store.h"

#include <QSettings>

TOptionsStore::TOptionsStore() : settings_(std::make_unique<QSettings>("Ombrelt", "Init"))
{
    settings_->beginGroup("Configuration");
}

TOptionsStore::~TOptionsStore()
{
    settings_->endGroup();
    settings_->sync();
}

int TOptionsStore::ReadInteger(const QString& key, int def) const
{
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return def;
    bool ok = false;
    // Parsing the text form accepts a number however it was stored: " 7 " gives 7, while "7px" or
    // an empty value gives def.
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

bool TOptionsStore::ReadBool(const QString& key, bool def) const
{
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return def;
    const QString t = v.toString().trimmed().toLower();
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
    return def;
}

QString TOptionsStore::ReadString(const QString& key, const QString& def) const
{
    const QVariant v = settings_->value(key);
    return v.isValid() ? v.toString() : def;
}

void TOptionsStore::WriteInteger(const QString& key, int value) { settings_->setValue(key, value); }
void TOptionsStore::WriteBool(const QString& key, bool value) { settings_->setValue(key, value); }
void TOptionsStore::WriteString(const QString& key, const QString& value) { settings_->setValue(key, value); }

int TOptionsStore::WriteNumberGroup(const std::vector<std::pair<QString, QString>>& values)
{
    int written = 0;
    for (const auto& [key, text] : values) {
        int n = 0;
        if (!DecimalText(text, n)) break;
        WriteInteger(key, n);
        ++written;
    }
    return written;
}

void TOptionsStore::Flush() { settings_->sync(); }

bool DecimalText(const QString& text, int& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // A sign counts only in front, with something after it: "-5" passes, "-" and "5-" do not.
    for (int i = 0; i < t.size(); ++i)
        if (!t[i].isDigit() && !(i == 0 && (t[i] == '-' || t[i] == '+') && t.size() > 1)) return false;
    bool ok = false;
    const int n = t.toInt(&ok, 10);
    // Digits too large for an int fail in toInt, and value keeps what the caller had in it.
    if (ok) value = n;
    return ok;
}

int StoredLanguage()
{
    TOptionsStore store;
    return store.ReadInteger("Language", 9);
}

TWinPlacement ReadWinPlacement(const TOptionsStore& store, QSize screen)
{
    TWinPlacement p;
    p.maximized = store.ReadBool("Maximized", false);
    if (p.maximized) return p;
    p.left = store.ReadInteger("Left", (screen.width() - 640) / 2);
    p.top = store.ReadInteger("Top", (screen.height() - 480) / 2);
    p.width = store.ReadInteger("Width", 640);
    p.height = store.ReadInteger("Height", 480);
    // On a screen 1024 wide, left 700 and width 640 end at 1340, so the window becomes 1024 wide
    // at left 0.
    if (p.left + p.width > screen.width()) {
        p.width = screen.width();
        p.left = 0;
    }
    if (p.top + p.height > screen.height()) {
        p.height = screen.height();
        p.top = 0;
    }
    return p;
}
