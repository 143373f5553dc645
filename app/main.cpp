// The talvane executable: hands its argument list to the shell.
#include "shell/shell.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
