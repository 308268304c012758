/*
 * Runs the desktop program from arguments to exit code: each stage either returns kGoOn or ends
 * the process with its own code.
 */
#include "engine/app/App.h"
#include "engine/app/CommandLine.h"
#include "engine/app/RunOptions.h"

int RunArcPark(int argc, char** argv, const GameCommands& commands) {
    LaunchSettings settings;
    if (int code = ParseCommandLine(argc, argv, settings); code != kGoOn) return code;
    if (int code = RunCommand(settings, commands); code != kGoOn) return code;
    // Services that outlive the scene are closed on every way out.
    struct Services {
        ~Services() { Shutdown(); }
    } services;
    // Declared after services and so destroyed before it: Shutdown runs once the app is gone.
    App app;
    if (int code = Boot(settings, commands, &app); code != kGoOn) return code;
    return RecordingExit(ContentFaultExit(settings.run.headless ? RunHeadless(app, settings.run)
                                                                : RunWindowed(app, settings.run)));
}
