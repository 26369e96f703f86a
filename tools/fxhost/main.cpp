// fxhost: the headless host. See tools/fxhost/README.md.
#include "core/Cli.h"

#ifdef FXHOST_WITH_LIVE
#include "live/Live.h"

#include <signal.h>

#include <cstring>
#include <iostream>
#endif

int main(int argc, char** argv)
{
#ifdef FXHOST_WITH_LIVE
    if (argc > 1 && std::strcmp(argv[1], "live") == 0)
    {
        // Writing to a pipe or socket whose reader has gone then fails with EPIPE instead of
        // killing the process.
        signal(SIGPIPE, SIG_IGN);
        // Skips the program name and "live" itself.
        return fxhost::RunLiveCli(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                                  std::cerr);
    }
#endif
    return fxhost::RunCli(argc, argv);
}
