// pelagor-receiver-sim: a simulated GNSS receiver on two ptys (or given ttys).
// Prints the main port's path, then the second port's, and runs until stopped.
#include "sim/ReceiverSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A signal handler may portably write only to an object of this kind or a lock-free atomic, so the
// handler just sets the flag and the work of stopping is left to main.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

void Usage()
{
    std::fprintf(stderr,
                 "usage: pelagor-receiver-sim [options]\n"
                 "  --main DEV          serve the main port on DEV instead of a new pty\n"
                 "  --second DEV        serve the second (module) port on DEV\n"
                 "  --lat DEG --lon DEG --height M   start position (WGS-84)\n"
                 "  --path static|walking|driving    movement from the start position\n"
                 "  --speed X           simulated seconds per real second (default 1)\n"
                 "  --acquire S         seconds from power-up to a 3D fix (default 4)\n"
                 "  --outage START:LEN  sky blocked from START for LEN seconds (repeatable)\n"
                 "  --noise M           scatter of autonomous fixes in metres (default 1.5)\n"
                 "  --no-sbas           no SBAS satellite in view\n"
                 "  --week W --tow S    GPS time at power-up (default: now)\n"
                 "  --seed N            random seed of the scatter\n");
}

// The number must run to the end of the text, so "4x" is refused. `out` is written even then,
// which does no harm here because the callers exit on false.
bool Number(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0';
}

}  // namespace

// Returns 2 for a bad command line, 1 if the ports cannot be opened, and 0 after --help or a stop
// by signal.
int main(int argc, char** argv)
{
    sim::SimOptions options;
    // This comes before the options are read, so --week and --tow can each replace their half of
    // the current time.
    sim::GpsTimeNow(options.model.startWeek, options.model.startSecondsOfWeek);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Looks ahead to the option's value; null when the option is the last argument.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        double n = 0;
        // Exits on a bad value, otherwise steps over it. It must run exactly once for each good
        // option that takes a value, and not for switches such as --no-sbas, or the loop would
        // lose its place.
        auto need = [&](bool ok) {
            if (!ok) {
                std::fprintf(stderr, "pelagor-receiver-sim: bad or missing value for %s\n", a.c_str());
                std::exit(2);
            }
            ++i;
        };
        // The comma operator runs need() first, so the assignment after it sees only a value that
        // has passed. The && chains likewise test `v` for null before Number reads it.
        if (a == "--main") need(v), options.mainDevice = v;
        else if (a == "--second") need(v), options.secondDevice = v;
        else if (a == "--lat") need(v && Number(v, n) && n >= -90 && n <= 90), options.model.latitude = n;
        else if (a == "--lon") need(v && Number(v, n) && n >= -180 && n <= 180), options.model.longitude = n;
        else if (a == "--height") need(v && Number(v, n)), options.model.height = n;
        else if (a == "--speed") need(v && Number(v, n) && n > 0 && n <= 1000), options.timeScale = n;
        else if (a == "--acquire") need(v && Number(v, n) && n >= 0), options.model.acquireSeconds = n;
        else if (a == "--noise") need(v && Number(v, n) && n >= 0), options.model.noiseMetres = n;
        else if (a == "--seed") need(v && Number(v, n)), options.model.seed = uint32_t(n);
        else if (a == "--week") need(v && Number(v, n) && n >= 0 && n < 65536), options.model.startWeek = uint16_t(n);
        else if (a == "--tow") need(v && Number(v, n) && n >= 0 && n < 604800), options.model.startSecondsOfWeek = n;
        else if (a == "--no-sbas") options.model.sbasAvailable = false;
        else if (a == "--path") {
            need(v != nullptr);
            const std::string p = v;
            if (p == "static") options.model.path = sim::PathKind::kStatic;
            else if (p == "walking") options.model.path = sim::PathKind::kWalking;
            else if (p == "driving") options.model.path = sim::PathKind::kDriving;
            else need(false);
        } else if (a == "--outage") {
            need(v != nullptr);
            double start = 0, length = 0;
            const char* colon = std::strchr(v, ':');
            // "30:10" gives start 30 and length 10. The part before the colon is copied out, as
            // Number accepts only text that ends right after the number.
            if (!colon || !Number(std::string(v, colon).c_str(), start) || !Number(colon + 1, length) || length <= 0)
                need(false);
            // Each --outage adds an entry, so repeated options add up instead of replacing one
            // another.
            options.model.outages.emplace_back(start, length);
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "pelagor-receiver-sim: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }

    sim::ReceiverSim receiver(options);
    std::string error;
    if (!receiver.Start(&error)) {
        std::fprintf(stderr, "pelagor-receiver-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", receiver.MainPortPath().c_str(), receiver.SecondPortPath().c_str());
    // Output to a pipe is buffered in full, and the program now waits without printing more; a
    // parent process reading the paths would otherwise not get them until exit.
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!gStop) pause();
    // Joins the simulator's thread and closes the ports; the destructor's own Stop then finds
    // nothing left to do.
    receiver.Stop();
    return 0;
}
