// The talvane executable: hands its argument list to the shell.
#include "core/shell.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
