#pragma once
// The program's start: the stored language is loaded before any window exists (the
// program ends with -1 when that fails, after the message), then the main window runs
// until it is closed. Anything thrown that reaches the top is shown in a message box.

#include <functional>

#include <QApplication>
#include <QStringList>

// The application object of the program: an exception that escapes an event handler is
// shown in a message box and the event loop goes on.
class TOmbreltApplication : public QApplication {
public:
    TOmbreltApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows what was thrown, with the hand icon.
void ShowExceptionBox(const char* what);

// Runs deliver; anything it throws is shown with ShowExceptionBox and counts as not handled.
bool DeliverShowingExceptions(const std::function<bool()>& deliver);

// Loads the language, then builds, shows and runs the main window. args: the command line
// (args[1], when given, is a file to open at start). Returns the program's exit code.
// Needs a QApplication.
int RunOmbrelt(const QStringList& args);
