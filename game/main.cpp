#include "engine/app/App.h"
#include "engine/app/CommandLine.h"

int main(int argc, char** argv) { return RunArcPark(argc, argv); }
