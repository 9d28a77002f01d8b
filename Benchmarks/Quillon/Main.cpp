// The benchmarks' entry. A session needs the stand-in platform behind the ICD loader, and the loader and
// the library find the stand-in's libraries only through the environment the process starts with; so the
// process starts itself again with that environment unless it already has it. It runs in its build folder,
// where the library's log files then land. It exits with 0 when every benchmark ran, and 1 when one gave up
// with an error or none ran.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
const char* g_Marker = "QUILLON_BENCHMARKS_ON_STANDIN";

// The console report, noting whether a benchmark gave up with an error, so that the exit status tells.
class FailureNotingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            m_bFailed = m_bFailed || run.error_occurred;
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    bool Failed() const { return m_bFailed; }

private:
    bool m_bFailed = false;
};
} // namespace

int main(int argc, char** argv)
{
    if (std::getenv(g_Marker) == nullptr)
    {
        const char* pLibraryPath = std::getenv("LD_LIBRARY_PATH");
        // The timed compiler library comes before the stand-in's own.
        std::string libraryPath = std::string(QUILLON_COMPILER_TIMER_DIR) + ":" + QUILLON_STANDIN_LIB_DIR;
        if (pLibraryPath != nullptr && *pLibraryPath != '\0')
        {
            libraryPath += std::string(":") + pLibraryPath;
        }
        setenv("OCL_ICD_VENDORS", QUILLON_STANDIN_VENDORS_DIR, 1);
        setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
        setenv("STANDIN_CL_SETTINGS", "", 1);
        setenv(g_Marker, "1", 1);
        execv("/proc/self/exe", argv);
        return 1;
    }
    if (chdir(QUILLON_BENCHMARKS_RUN_DIR) != 0)
    {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    FailureNotingReporter reporter;
    const std::size_t nRun = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return nRun == 0 || reporter.Failed() ? 1 : 0;
}
