// Stands in for the HLA synchronizer tool.
//
//   create:  -f federation -F fedfile -N nodeid [-r] -s network -t timeout name
//   merge:   -m -f federation -F fedfile -N nodeid [-r] -s network -t timeout path
//
// A list of another shape ends with exit code 2 and a message on standard
// error. Otherwise it prints a line per discovered entity, waits the timeout
// (scaled by RPRSYNCH_STANDIN_SCALE, a factor, 1 unless set) and then writes
// name/name.config in its working folder (create) or adds a subnet of new
// devices to the named scenario (merge).
//
// Switches for tests:
//   RPRSYNCH_STANDIN_LOG       file that gets "cwd <folder>" and "arg <text>" lines
//   RPRSYNCH_STANDIN_ENTITIES  how many entities are discovered (3)
//   RPRSYNCH_STANDIN_EXIT      exit with this code instead of doing the work
//   RPRSYNCH_STANDIN_STDERR    text written to standard error before exiting
//   RPRSYNCH_STANDIN_CRASH     abort after the entities
//   RPRSYNCH_STANDIN_HANG      never end (until killed)
//   RPRSYNCH_STANDIN_FLOOD     write this many bytes of any kind to standard output

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
int usage(const std::string &why)
{
    std::fprintf(stderr, "rprsynch: %s\nusage: rprsynch [-m] -f federation -F fedfile -N nodeid [-r] -s network "
                         "-t timeout name|path\n",
                 why.c_str());
    return 2;
}

bool isNumber(const std::string &text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

long envNumber(const char *name, long fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}
} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const char *log = std::getenv("RPRSYNCH_STANDIN_LOG"); log && *log) {
        std::ofstream out(log, std::ios::trunc);
        std::error_code error;
        out << "cwd " << std::filesystem::current_path(error).string() << '\n';
        for (const std::string &arg : args)
            out << "arg " << arg << '\n';
    }

    size_t i = 0;
    const bool merge = !args.empty() && args[0] == "-m";
    if (merge)
        ++i;
    auto expect = [&](const char *flag, std::string *value) {
        if (i + 1 >= args.size() || args[i] != flag)
            return false;
        *value = args[i + 1];
        i += 2;
        return true;
    };
    std::string federation, fedFile, nodeId, network, timeout;
    if (!expect("-f", &federation) || !expect("-F", &fedFile) || !expect("-N", &nodeId))
        return usage("expected -f, -F and -N with their values");
    if (i < args.size() && args[i] == "-r")
        ++i;
    if (!expect("-s", &network) || !expect("-t", &timeout))
        return usage("expected -s and -t with their values");
    if (i + 1 != args.size())
        return usage("expected one scenario after the options");
    const std::string target = args[i];
    if (!isNumber(nodeId) || !isNumber(network) || !isNumber(timeout) || target.empty())
        return usage("node id, network and timeout must be numbers; the scenario must be named");

    if (const char *text = std::getenv("RPRSYNCH_STANDIN_STDERR"); text && *text)
        std::fprintf(stderr, "%s", text);
    if (const char *code = std::getenv("RPRSYNCH_STANDIN_EXIT"); code && *code)
        return std::atoi(code);

    const long entities = envNumber("RPRSYNCH_STANDIN_ENTITIES", 3);
    const long first = std::strtol(nodeId.c_str(), nullptr, 10);
    for (long e = 0; e < entities; ++e) {
        std::printf("Discovered entity %ld in federation %s\n", first + e, federation.c_str());
        std::fflush(stdout);
    }
    if (long flood = envNumber("RPRSYNCH_STANDIN_FLOOD", 0); flood > 0) {
        // Bytes of every kind, NUL and invalid UTF-8 among them, in one line.
        std::string chunk;
        for (int b = 0; b < 256; ++b)
            if (b != '\n')
                chunk.push_back(char(b));
        for (long written = 0; written < flood; written += long(chunk.size()))
            std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (std::getenv("RPRSYNCH_STANDIN_CRASH"))
        std::abort();
    if (std::getenv("RPRSYNCH_STANDIN_HANG"))
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));

    const double scale = std::getenv("RPRSYNCH_STANDIN_SCALE") ? std::atof(std::getenv("RPRSYNCH_STANDIN_SCALE")) : 1.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(long(std::strtol(timeout.c_str(), nullptr, 10) * 1000 * scale)));

    const long last = first + (entities > 0 ? entities : 1) - 1;
    if (merge) {
        std::ofstream out(target, std::ios::app);
        if (!out) {
            std::fprintf(stderr, "cannot open %s for merging\n", target.c_str());
            return 3;
        }
        out << "SUBNET N8-" << network << ".0.0.0 { " << first << " thru " << last << " }\n";
        return out.flush() ? 0 : 3;
    }
    std::error_code error;
    std::filesystem::create_directories(target, error);
    std::ofstream out(target + "/" + target + ".config", std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s.config\n", target.c_str(), target.c_str());
        return 3;
    }
    out << "# Made from federation " << federation << "\n"
        << "VERSION 5.1\n"
        << "EXPERIMENT-NAME " << target << "\n"
        << "SIMULATION-TIME 30S\n"
        << "SEED 1\n"
        << "COORDINATE-SYSTEM CARTESIAN\n"
        << "TERRAIN-DIMENSIONS (1500, 1500)\n"
        << "NODE-PLACEMENT UNIFORM\n"
        << "SUBNET N8-" << network << ".0.0.0 { " << first << " thru " << last << " }\n";
    return out.flush() ? 0 : 3;
}
