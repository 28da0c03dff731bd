// The binary's entry: the program body on the machine the environment chooses.
#include "platform/machine/machine.h"
#include "shell/startup.h"

int main() { return RunProgram(KorvenaMain); }
