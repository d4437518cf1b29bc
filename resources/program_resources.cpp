#include "resources/program_resources.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>

#include "resources/sound_player.h"

// The embedded files live in this static library; they are registered on first use. (The
// registration may not stand inside a namespace.)
static void EnsureResources()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(ombrelt_pictures);
        return true;
    }();
    (void)once;
}

namespace {

// Names are plain identifiers; anything else (a path, a dot) is not one of ours.
bool PlainName(const QString& name)
{
    if (name.isEmpty()) return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == '_') || c.unicode() > 127) return false;
    return true;
}

} // namespace

QImage ProgramBitmap(const QString& name)
{
    EnsureResources();
    if (!PlainName(name)) return QImage();
    QImage img(":/ombrelt/bitmaps/" + name + ".png");
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}

QCursor ProgramCursor(const QString& name)
{
    EnsureResources();
    // Pixmaps, and so picture cursors, exist only in a program with a GUI.
    if (!PlainName(name) || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QCursor();
    QImage img(":/ombrelt/cursors/" + name + ".png");
    if (img.isNull()) return QCursor();
    const QStringList hot = img.text("Hotspot").split(',');
    const int x = hot.size() == 2 ? hot[0].toInt() : 0, y = hot.size() == 2 ? hot[1].toInt() : 0;
    return QCursor(QPixmap::fromImage(img), x, y);
}

QByteArray ProgramSound(const QString& name)
{
    EnsureResources();
    if (!PlainName(name)) return QByteArray();
    QFile f(":/ombrelt/sounds/" + name + ".wav");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void PlayProgramSound(const QString& name)
{
    const QByteArray wave = ProgramSound(name);
    if (!wave.isEmpty()) SoundPlayer::Instance().Play(wave);
}

QIcon ProgramIcon()
{
    EnsureResources();
    QIcon icon;
    // One file per size the build drew, named ombrelt-SIZE.png.
    for (const QString& f : QDir(QStringLiteral(":/ombrelt/icons")).entryList(QDir::Files)) {
        const int size = f.section('-', 1).section('.', 0, 0).toInt();
        if (size > 0) icon.addFile(":/ombrelt/icons/" + f, QSize(size, size));
    }
    return icon;
}
