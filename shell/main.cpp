// The binary's entry: the program body on the machine the environment chooses.
#include "platform/machine/machine.h"
#include <cstdio>
#include <string_view>

#include "platform/runtime/drive_detection.h"
#include "platform/machine/machine.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--drives")
        return PrintDriveTable(stdout);
    return RunProgram(KorvenaMain);
}
