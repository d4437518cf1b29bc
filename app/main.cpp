// The program's entry.
#include <exception>

#include "app/startup.h"

int main(int argc, char** argv)
{
    TOmbreltApplication app(argc, argv);
    // The application object stands outside the try block, so it still exists when a handler shows
    // the box.
    try {
        return RunOmbrelt(app.arguments());
    } catch (const std::exception& e) {
        ShowExceptionBox(e.what());
    } catch (...) {
        ShowExceptionBox("Unknown error");
    }
    return 0;
}
