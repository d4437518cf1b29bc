#pragma once
// Language resources: the string table and the two raw texts of the current language file.
//
// Text encoding across this interface: every text is UTF-8 in a std::string (or a
// zero-terminated char string); LoadDynQStr is the same lookup as a QString for widgets.
// Lengths that the program limits (1023 for a loaded string) count characters, not bytes.

#include <cstdint>
#include <string>

#include <QString>

#include "kelvo/support/langfile.h"  // TLangRes, LangFileName, LangFilePath
#include <QStringList>

class QObject;
using HLangRes = const TLangRes*;     // null: no language file loaded

// The language file loaded now (null when none) and the current language id (9 English,
// 25 Russian). A loaded file stays valid until the next LoadLangLocale.
extern HLangRes InstOfLangRes;
extern int32_t Language;


// Stores id in Language, releases the loaded file, loads the file of that id. On failure
// shows "Load failed for FILE" (hand icon), leaves InstOfLangRes null and returns false.
// A file is refused when it is damaged or when a text the program formats with printf
// takes other arguments than the program passes (LangFormatFault in langfile.h).
bool LoadLangLocale(int32_t id);

// The string with that id (at most 1023 characters); empty when the module is null or has
// no such string. LoadDynStrDef gives def instead of an empty or missing string.
std::string LoadDynStr(int id, HLangRes module);
std::string LoadDynStrDef(int id, const std::string& def, HLangRes module);
QString LoadDynQStr(int id, HLangRes module);

// A raw text ("ABOUT", "ABOUTDIAL") of the module: its bytes up to the first zero byte.
// found (optional) tells a missing text from an empty one.
std::string LoadRawText(const char* name, HLangRes module, bool* found = nullptr);

// The id of the entry "key=number" of a LangLocale list (key compared without regard to
// case, first match), or -1 when the key is missing or its value is not a number.
int GetResId(const QString& key, const QStringList& list);

// For a control's Localize: when the list has an entry for key, *text becomes the string
// of that id in InstOfLangRes (empty when missing there) and true is returned.
bool LangLocaleText(const QStringList& list, const QString& key, QString* text);

// Implemented by every control that carries a LangLocale list (styled labels and their
// descendants, the radio group). LangLocalize calls Localize(true) on each of them.
class TLangLocalizable {
public:
    virtual ~TLangLocalizable() = default;
    virtual void Localize(bool repaint) = 0;
};

// Localises every TLangLocalizable that owner owns, in creation order: the whole child
// tree of owner, except the trees of child windows (dialogs and forms of their own).
void LangLocalize(QObject* owner);
