// qm6sim: a simulated QM-6 main unit with its devices on a pseudo-terminal, for tests,
// benchmarks and trying the program without instruments. See SimUsage for the options.
#include "SimOptions.h"
#include "SimServer.h"
#include "platform/AtomicFile.h"

#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A main unit is a device of its own, whose pace the PC's load does not touch: the simulator
// runs before ordinary processes when the system allows it (it sleeps but for its replies), and
// as one of them otherwise.
void RunAheadOfOrdinaryProcesses()
{
    sched_param lowestRealTime{};
    lowestRealTime.sched_priority = sched_get_priority_min(SCHED_FIFO);
    (void)sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &lowestRealTime);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(SimUsage(), stdout);
        return 0;
    }
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qm6sim: %s (see qm6sim --help)\n", error.c_str());
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    RunAheadOfOrdinaryProcesses();
    SimServer server(options);
    if (!server.Open(error)) {
        std::fprintf(stderr, "qm6sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("pty %s\n", server.PtyPath().c_str());
    if (options.comNumber > 0) {
        const std::string line = "TERVANA_COM_MAP=" + std::to_string(options.comNumber) + "=" + server.PtyPath();
        std::printf("%s\n", line.c_str());
        if (!options.comMapFile.empty() && !WriteFileAtomically(options.comMapFile, line + "\n", &error)) {
            std::fprintf(stderr, "qm6sim: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    server.Run(options.readControl ? STDIN_FILENO : -1, STDOUT_FILENO);
    return 0;
}
