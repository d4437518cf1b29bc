#pragma once
// The controls' one way to the language resources (kept in one place on purpose).

#include <QString>
#include <QStringList>

namespace kelvo_controls {

// When list has an entry "key=id", *text becomes the string of that id in the loaded
// language file (empty when it has none) and true is returned.
bool LocaleText(const QStringList& list, const char* key, QString* text);

// Items of a comma text ("a, \"b c\", d").
QStringList SplitCommaText(const QString& text);

} // namespace kelvo_controls
