/*
 * Entry point: runs app::ProgramMain with the arguments and the print wiring, returning its exit
 * code.
 */
#include "app/ProgramMain.h"
#include "print/Wiring.h"

int main(int argc, char **argv) { return app::ProgramMain(argc, argv, print::wiring()); }
