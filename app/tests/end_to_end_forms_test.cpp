// Every form as the user sees it, in both languages: each text the language file has is
// shown, no caption is cut off or runs past its form, and no text lies over another control.
#include <QApplication>
#include <QFontMetrics>
#include <QTimer>

#include "app/tests/end_to_end_fixture.h"
#include "kelvo/kelvo.h"
#include "palette/edit_palette.h"

namespace {

bool PlainLabel(const TLabelExt* l) { return QByteArray(l->metaObject()->className()) == "TLabelExt"; }

// Where a plain label draws its caption, in the label's own coordinates.
QRect TextArea(const TLabelExt* l)
{
    int flags = Qt::TextExpandTabs | Qt::AlignTop;
    flags |= l->Alignment() == TAlignment::taCenter         ? Qt::AlignHCenter
             : l->Alignment() == TAlignment::taRightJustify ? Qt::AlignRight
                                                             : Qt::AlignLeft;
    if (l->WordWrap()) flags |= Qt::TextWordWrap;
    const QSize size = l->MeasureText(l->rect(), flags).size();
    const int x = l->Alignment() == TAlignment::taCenter         ? (l->width() - size.width()) / 2
                  : l->Alignment() == TAlignment::taRightJustify ? l->width() - size.width()
                                                                  : 0;
    const int y = l->Layout() == TTextLayout::tlCenter   ? (l->height() - size.height()) / 2
                  : l->Layout() == TTextLayout::tlBottom ? l->height() - size.height()
                                                         : 0;
    return QRect(QPoint(x, y), size);
}

std::string Name(const QWidget* w) { return w->objectName().toStdString(); }

std::string Str(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The checks of one form, whose own window it is (dialogs are forms of their own).
void ExpectReadable(QWidget* form, const char* language)
{
    SCOPED_TRACE(Name(form) + " in " + language);
    std::vector<TLabelExt*> shown;
    for (TLabelExt* l : form->findChildren<TLabelExt*>())
        if (l->window() == form && l->isVisibleTo(form) && l->width() > 0) shown.push_back(l);
    ASSERT_FALSE(shown.empty());

    for (TLabelExt* l : shown) {
        // Each text the language file has for the control is shown.
        for (const char* key : {"C", "H"}) {
            const int id = GetResId(key, l->LangLocale());
            if (id < 0 || LoadDynQStr(id, InstOfLangRes).isEmpty()) continue;
            const QString shownText = QString(key) == "C" ? l->Caption() : l->Hint();
            EXPECT_EQ(shownText, LoadDynQStr(id, InstOfLangRes)) << Name(l) << " " << key << "=" << id;
        }
        // The control lies within its parent, so nothing of it is cut off at an edge: a plain
        // label by the text it draws, any other control by its face. (A scroll bar's buttons
        // are laid out as the bar draws them, its last button's last row past its end.)
        QWidget* parent = l->parentWidget();
        if (parent && !qobject_cast<TSBarEx*>(parent)) {
            const QRect drawn = PlainLabel(l) ? TextArea(l).translated(l->pos()) : l->geometry();
            EXPECT_TRUE(parent->rect().contains(drawn))
                << Name(l) << " at " << Str(drawn) << " outside " << Name(parent) << " " << Str(parent->rect());
        }
        if (!PlainLabel(l) || l->Caption().isEmpty()) continue;
        // The caption fits its label.
        const QRect text = TextArea(l);
        EXPECT_LE(text.width(), l->width()) << Name(l) << ": \"" << l->Caption().toStdString() << "\" is cut off";
        EXPECT_LE(text.height(), l->height()) << Name(l) << ": \"" << l->Caption().toStdString() << "\" is cut off";
    }

    // No caption lies over another control: texts against texts and against the controls
    // that draw their own faces.
    for (TLabelExt* a : shown) {
        if (!PlainLabel(a) || a->Caption().isEmpty()) continue;
        const QRect text = TextArea(a).translated(a->mapTo(form, QPoint()));
        for (TLabelExt* b : shown) {
            if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            if (PlainLabel(b) && b->Caption().isEmpty()) continue;
            const QRect other = PlainLabel(b) ? TextArea(b).translated(b->mapTo(form, QPoint()))
                                              : QRect(b->mapTo(form, QPoint()), b->size());
            EXPECT_FALSE(text.intersects(other)) << "the text of " << Name(a) << " \"" << a->Caption().toStdString()
                                                 << "\" at " << Str(text) << " lies over " << Name(b) << " at "
                                                 << Str(other);
        }
    }
}

} // namespace

class Forms : public EndToEnd {
protected:
    // Clicks opener, runs check on the modal form that comes up, then closes it.
    void InModal(QWidget* opener, const std::function<void(QWidget*)>& check)
    {
        bool seen = false;
        QTimer::singleShot(100, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            seen = true;
            check(modal);
            modal->close();
        });
        Click(opener);
        Pump(200);
        EXPECT_TRUE(seen) << "no form came up for " << Name(opener);
    }
};

TEST_F(Forms, MainWindowShowsEveryTextWhole)
{
    ASSERT_TRUE(Start());
    for (const char* language : {"English", "Russian"}) {
        ExpectReadable(&W(), language);
        Click(W().webRusLat);
    }
}

TEST_F(Forms, AboutBoxShowsEveryTextWhole)
{
    ASSERT_TRUE(Start());
    for (const char* language : {"English", "Russian"}) {
        InModal(W().webAbout, [&](QWidget* box) { ExpectReadable(box, language); });
        Click(W().webRusLat);
    }
}

TEST_F(Forms, AdvancedOptionsShowEveryTextWhole)
{
    ASSERT_TRUE(Start());
    for (const char* language : {"English", "Russian"}) {
        InModal(W().webAdvanced, [&](QWidget* dialog) { ExpectReadable(dialog, language); });
        Click(W().webRusLat);
    }
}

TEST_F(Forms, PaletteEditorShowsEveryTextWhole)
{
    ASSERT_TRUE(Start());
    // A palette of 24 colours, a few pixels each.
    uint8_t palette[256 * 3] = {};
    uint32_t usage[256] = {};
    for (int i = 0; i < 24; ++i) {
        palette[3 * i] = uint8_t(i * 10);
        palette[3 * i + 1] = uint8_t(255 - i * 10);
        palette[3 * i + 2] = uint8_t(i * 5);
        usage[i] = uint32_t(i + 1);
    }
    TEditPalette editor(&W());
    for (const char* language : {"English", "Russian"}) {
        bool seen = false;
        onPaletteEditor = [&](TEditPalette& shown) {
            seen = &shown == &editor;
            ExpectReadable(&shown, language);
            shown.ClickCancel();
        };
        editor.Execute(palette, 24, usage, false);
        EXPECT_TRUE(seen) << language;
        Click(W().webRusLat);
    }
}
