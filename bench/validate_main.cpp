// veltrin_bench_validate SCHEMA FILE [--runs N] [--no-xmllint]: validation after a load
// beside xmllint, on one document, as one table row (for a RELAX NG schema or a DTD,
// xmllint's --relaxng or --dtdvalid).
//
// Loads FILE as the editor does, then validates it against SCHEMA with the engine
// the window and `veltrin --validate` use (the fastest of N runs counts), and runs
// `xmllint --noout --noent --schema SCHEMA FILE` (which parses and validates; --noent
// because the generated documents use an internal entity, which xmllint's tree
// validation refuses unsubstituted) as often, before the load. Memory: the resident set after the
// load, and its peak during the validations (the kernel's peak is reset after the
// load). Prints: load s, validate s, xmllint s, their ratio (target <= 0.50), RSS after
// the load, the peak during validation, their ratio (target <= 1.05), xmllint's peak,
// problems.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "base/DeferredRelease.h"
#include "model/XMLEditorDoc.h"
#include "store/TreeStore.h"
#include "validate/SchemaChoice.h"
#include "validate/ValidationJob.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Resets the kernel's peak resident set to the current one (Linux 4.0 and later).
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

struct Child {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

Child RunXmllint(SchemaKind kind, const std::string& schema, const std::string& file)
{
    const char* option = kind == SchemaKind::Xsd       ? "--schema"
                         : kind == SchemaKind::RelaxNg ? "--relaxng"
                                                       : "--dtdvalid";
    Child child;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stderr))
            _exit(127);
        execlp("xmllint", "xmllint", "--noout", "--noent", option, schema.c_str(), file.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return child;
    child.seconds = Seconds(Clock::now() - start);
    child.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return child;
}

int Usage()
{
    std::fprintf(stderr, "usage: veltrin_bench_validate SCHEMA FILE [--runs N] [--no-xmllint]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> positional;
    int runs = 3;
    bool xmllint = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--no-xmllint")
            xmllint = false;
        else if (!arg.empty() && arg[0] != '-')
            positional.push_back(arg);
        else
            return Usage();
    }
    if (positional.size() != 2)
        return Usage();
    const std::string& schemaPath = positional[0];
    const std::string& file = positional[1];

    std::string error;
    const std::optional<SchemaChoice> schema = SchemaChoice::FromFile(schemaPath, error);
    if (!schema) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // xmllint first, so that its tree (about 14 bytes for each byte of the file) and
    // the loaded store are never in memory at once.
    Child best;
    best.seconds = 1e300;
    if (xmllint) {
        for (int run = 0; run < runs; ++run) {
            const Child child = RunXmllint(schema->kind, schemaPath, file);
            if (child.seconds < best.seconds)
                best = child;
        }
    }
    CTreeStore* tree = new CTreeStore; // left to the system at exit, as the command line does
    CXMLEditorDoc* doc = new CXMLEditorDoc(*tree);
    const Clock::time_point loadStart = Clock::now();
    if (!doc->LoadXMLFile(file))
        return 1;
    const double loadSeconds = Seconds(Clock::now() - loadStart);
    CDeferredRelease::WaitIdle();
    const double loadedMiB = StatusMiB("VmRSS");
    const bool peakReset = ResetPeak();

    double validateSeconds = 1e300;
    size_t problems = 0;
    ValidationStatus status = ValidationStatus::Running;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        CValidationJob job(*tree, *schema);
        const CValidationResult& result = job.Run();
        validateSeconds = std::min(validateSeconds, Seconds(Clock::now() - start));
        problems = result.problems.Count();
        status = result.status;
        for (const std::string& message : result.messages)
            std::fprintf(stderr, "%s\n", message.c_str());
    }
    const double peakMiB = peakReset ? StatusMiB("VmHWM") : 0;

    const bool compared = xmllint && best.status >= 0;
    std::printf("%-12s %8.2f %10.2f %10.2f %7.2f %11.1f %11.1f %7.3f %12.1f %9zu %s%s\n",
                file.substr(file.rfind('/') + 1).c_str(), loadSeconds, validateSeconds, compared ? best.seconds : 0.0,
                compared ? validateSeconds / best.seconds : 0.0, loadedMiB, peakMiB,
                peakMiB > 0 ? peakMiB / loadedMiB : 0.0, compared ? best.peakMiB : 0.0, problems,
                status == ValidationStatus::Valid ? "valid" : "invalid",
                compared ? (best.status == 0 ? " (xmllint: valid)" : " (xmllint: invalid)") : "");
    return status == ValidationStatus::Valid || status == ValidationStatus::Invalid ? 0 : 1;
}
