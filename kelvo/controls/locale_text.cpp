/*
 * Passes the controls' language lookups and comma-text splitting on to the support code,
 * converting the key to a QString first.
 */
#include "kelvo/controls/locale_text.h"

#include "kelvo/support/lang.h"
#include "kelvo/support/strlist.h"

namespace kelvo_controls {

bool LocaleText(const QStringList& list, const char* key, QString* text)
{
    return LangLocaleText(list, QString::fromLatin1(key), text);
}

QStringList SplitCommaText(const QString& text) { return CommaTextToList(text); }

} // namespace kelvo_controls
