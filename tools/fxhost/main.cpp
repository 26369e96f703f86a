// fxhost: the headless host. See tools/fxhost/README.md.
#include "core/Cli.h"

int main(int argc, char** argv)
{
    return fxhost::RunCli(argc, argv);
}
