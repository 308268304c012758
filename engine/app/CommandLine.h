#pragma once

/// The arcpark program: parses the command line, sets up the services and runs the game scene
/// headless or in a window. Returns the process exit code.
int RunArcPark(int argc, char** argv);
