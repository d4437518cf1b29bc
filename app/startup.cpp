/*
 * Brings the program up in a fixed order: language, application-wide settings, hints, main window,
 * event loop. Event delivery is wrapped so that an exception from a handler ends in a message box
 * and the loop carries on.
 */
#include "app/startup.h"

#include <exception>

#include <QHelpEvent>
#include <QPalette>
#include <QProxyStyle>
#include <QToolTip>

#include "app/main_window.h"
#include "app/options_store.h"
#include "kelvo/kelvo.h"
#include "resources/program_resources.h"

namespace {

// Hints come up at once: the buttons are small pictures and their hints say what they do.
class HintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay || hint == SH_ToolTip_FallAsleepDelay) return 25;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A hint goes after five seconds.
class HintTimes : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Widgets without a hint text of their own keep their normal handling of the event.
        if (!w || w->toolTip().isEmpty()) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), w->toolTip(), w, QRect(), 5000);
        // Returning true ends the delivery, so the widget does not show the hint a second time
        // with its usual duration.
        return true;
    }
};

void SetUpHints()
{
    QPalette pal = QToolTip::palette();
    pal.setColor(QPalette::ToolTipBase, ColorToQColor(16751715));
    pal.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(pal);
    // The check makes a repeated call leave style and filter alone. QApplication takes ownership
    // of the style, and the filter is a child of qApp, so neither is deleted here.
    if (qApp && !dynamic_cast<HintStyle*>(QApplication::style())) {
        QApplication::setStyle(new HintStyle);
        qApp->installEventFilter(new HintTimes(qApp));
    }
}

} // namespace

TOmbreltApplication::TOmbreltApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TOmbreltApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverShowingExceptions([&] { return QApplication::notify(receiver, event); });
}

bool DeliverShowingExceptions(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        ShowExceptionBox(e.what());
    } catch (...) {
        ShowExceptionBox("Unknown error");
    }
    // Reached only after a catch; the sender sees the event as not handled.
    return false;
}

// The text goes in as an argument, so a percent sign in it is not read as a format.
void ShowExceptionBox(const char* what) { MsgBox(MB_ICONHAND, "Ombrelt", "%s", what); }

int RunOmbrelt(const QStringList& args)
{
    // The language comes first: every window takes its texts from it.
    if (!LoadLangLocale(StoredLanguage())) return -1;

    QGuiApplication::setDesktopFileName("ombrelt");
    QApplication::setWindowIcon(ProgramIcon());
    SetDefaultTitle("Ombrelt");
    SetUpHints();

    TOmbrelt window(args.size() > 1 ? args.at(1) : QString());
    window.show();
    return QApplication::exec();
}
