/*
 * Loads one language file at a time and looks up its texts by number or by name. LoadLangLocale
 * owns the file through LoadedFile and publishes it as InstOfLangRes, which LangLocaleText reads
 * after finding the id in a key=number list. LangLocalize walks an object tree and lets each
 * localizable child fetch its texts anew.
 */
#include "kelvo/support/lang.h"

#include <cstdio>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "kelvo/support/langfile.h"
#include "kelvo/support/msgbox.h"

HLangRes InstOfLangRes = nullptr;
int32_t Language = 9;

namespace {

constexpr size_t kMaxDynStr = 1023;

// Owner of the file InstOfLangRes points at.
std::unique_ptr<TLangRes>& LoadedFile()
{
    static std::unique_ptr<TLangRes> file;
    return file;
}

}  // namespace

bool LoadLangLocale(int32_t id)
{
    Language = id;
    std::string name = LangFileName(id);
    // Cleared before the owner frees the old file, so the global never points at a deleted object.
    InstOfLangRes = nullptr;
    LoadedFile().reset();
    std::string why;
    LoadedFile() = TLangRes::Load(LangFilePath(id), &why);
    // A file that loads but has a format fault is dropped and reported like one that failed to
    // load.
    if (LoadedFile() && !(why = LangFormatFault(*LoadedFile())).empty()) LoadedFile().reset();
    InstOfLangRes = LoadedFile().get();
    if (InstOfLangRes) return true;
    MsgBox(MB_ICONHAND, nullptr, "Load failed for %s", name.c_str());
    return false;
}

std::string LoadDynStr(int id, HLangRes module)
{
    if (!module || id < 0) return {};
    const std::string* text = module->Find(uint32_t(id));
    if (!text) return {};
    return Utf8Left(*text, kMaxDynStr);
}

std::string LoadDynStrDef(int id, const std::string& def, HLangRes module)
{
    std::string text = LoadDynStr(id, module);
    // An id that is missing and a text that is empty both give def.
    return text.empty() ? def : text;
}

QString LoadDynQStr(int id, HLangRes module)
{
    return QString::fromStdString(LoadDynStr(id, module));
}

std::string LoadRawText(const char* name, HLangRes module, bool* found)
{
    const std::string* text = module && name ? module->FindRaw(name) : nullptr;
    if (found) *found = text != nullptr;
    if (!text) return {};
    // Stops at the first NUL; without one, find returns npos and the whole text is taken.
    return text->substr(0, text->find('\0'));
}

int GetResId(const QString& key, const QStringList& list)
{
    for (const QString& line : list) {
        qsizetype eq = line.indexOf(u'=');
        // The first line with the key decides, even if its number is bad: "Open= 12" gives 12,
        // "Open=x" gives -1.
        if (eq < 0 || line.left(eq).compare(key, Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        int id = line.mid(eq + 1).trimmed().toInt(&ok, 10);
        return ok ? id : -1;
    }
    return -1;
}

bool LangLocaleText(const QStringList& list, const QString& key, QString* text)
{
    int id = GetResId(key, list);
    // Only -1 counts as not found; a listed id without a text still returns true, with an empty
    // string.
    if (id == -1) return false;
    if (text) *text = LoadDynQStr(id, InstOfLangRes);
    return true;
}

namespace {

void LocalizeTree(QObject* owner)
{
    // Copy first, and guarded: a Localize may create or delete children.
    QList<QPointer<QObject>> children;
    for (QObject* child : owner->children()) children.append(child);
    for (const QPointer<QObject>& guarded : children) {
        QObject* child = guarded.data();
        if (!child) continue;
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->isWindow()) continue;  // a form of its own
        if (auto* item = dynamic_cast<TLangLocalizable*>(child)) item->Localize(true);
        // Checked again because Localize may have deleted the child itself.
        if (guarded) LocalizeTree(child);
    }
}

}  // namespace

void LangLocalize(QObject* owner)
{
    if (owner) LocalizeTree(owner);
}
