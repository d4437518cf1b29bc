/*
 * Stores a panel's fill and picture settings as text and restores them. Writing leaves out a
 * setting that equals the value reading assumes for an absent key, so the defaults on both sides
 * must change together. The picture travels as two lines, a byte count and then upper-case hex
 * digits without a key. Reading goes through the setters, except for the picture itself, which is
 * decoded aside and assigned last.
 */
#include "kelvo/controls/background.h"

#include "kelvo/support/strlist.h"

namespace {

const char* DirName(TDir d)
{
    switch (d) {
    case TDir::UpToDown: return "UpToDown";
    case TDir::LeftToRight: return "LeftToRight";
    case TDir::Solid: break;
    }
    return "Solid";
}

QString ColorText(TColor c) { return QString::fromStdString(ColorToString(c)); }

// Takes upper case only, matching the digits ToString writes: 'B' gives 11, while 'b' gives -1 and
// makes FromStrList drop the picture data.
int HexDigit(QChar ch)
{
    ushort u = ch.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

} // namespace

void TBackGround::ToString(QString& text) const
{
    text.clear();
    const QString eol = QStringLiteral("\r\n");
    if (color_ != clBtnFace) text += "Color=" + ColorText(color_) + eol;
    if (direct_ != TDir::Solid) text += QStringLiteral("ColorDirect=") + DirName(direct_) + eol;
    if (colorEnd_ != clWhite) text += "ColorEnd=" + ColorText(colorEnd_) + eol;
    // Tested the other way round from the flags below because FromStrList takes a missing
    // PictureAutoSize as true.
    if (!autoSize_) text += "PictureAutoSize=false" + eol;
    if (center_) text += "PictureCenter=true" + eol;
    if (stretch_) text += "PictureStretch=true" + eol;
    if (wallPaper_) text += "PictureWallPaper=true" + eol;
    if (pictureTransparent_) text += "PictureTransparent=true" + eol;
    if (picture_.HasGraphic()) {
        QByteArray data = picture_.SaveToBytes();
        text += "PictureSize=" + QString::number(data.size()) + eol;
        static const char kHex[] = "0123456789ABCDEF";
        QString hex;
        hex.reserve(data.size() * 2 + 2);
        for (char b : data) {
            // The cast keeps bytes from 0x80 up from becoming negative indexes where char is
            // signed; 0x9C becomes "9C".
            hex += QChar(kHex[uint8_t(b) >> 4]);
            hex += QChar(kHex[uint8_t(b) & 15]);
        }
        text += hex + eol;
    }
}

void TBackGround::FromStrList(TStrList& list)
{
    TColor c;
    if (TryStringToColor(list.GetSTR("Color", "clBtnFace").toStdString(), c)) SetColor(c);

    const QString dir = list.GetSTR("ColorDirect", "Solid");
    static const struct { TDir value; const char* name; } kDirs[] = {
        {TDir::Solid, "Solid"}, {TDir::UpToDown, "UpToDown"}, {TDir::LeftToRight, "LeftToRight"}};
    for (const auto& d : kDirs)
        if (dir == QLatin1String(d.name) && d.value != direct_) SetColorDirect(d.value);

    if (TryStringToColor(list.GetSTR("ColorEnd", "clWhite").toStdString(), c)) SetLastColor(c);
    SetPictureAutoSize(list.GetBOOL("PictureAutoSize", true));
    SetPictureCenter(list.GetBOOL("PictureCenter", false));
    SetPictureStretch(list.GetBOOL("PictureStretch", false));
    SetPictureWallPaper(list.GetBOOL("PictureWallPaper", false));
    SetPictureTransparent(list.GetBOOL("PictureTransparent", false));

    const int size = list.GetINT("PictureSize", 0);
    if (size <= 0) return;
    QString line;
    if (!list.GetString(line)) return;
    // The data must be all there and well formed; anything less keeps the current picture.
    if (line.size() < qsizetype(size) * 2) return;
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) {
        int hi = HexDigit(line[2 * i]), lo = HexDigit(line[2 * i + 1]);
        if (hi < 0 || lo < 0) return;
        data[i] = char(hi << 4 | lo);
    }
    TPicture loaded;
    if (!loaded.LoadFromBytes(data)) return;
    // Assign copies the transparent flag along with the image, and a freshly loaded bitmap has it
    // off, so the setting read above must be put on it first.
    if (loaded.Kind() == TGraphicKind::Bitmap) loaded.Graphic().SetTransparent(pictureTransparent_);
    picture_.Assign(loaded);
    Repaint();
}
