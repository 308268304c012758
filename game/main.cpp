#include "engine/app/App.h"

int main() {
    App app;
    std::string error;
    if (!app.Start([](Scene&, std::string&) { return true; }, error)) return 1;
    app.RunFrames(1);
    return 0;
}
