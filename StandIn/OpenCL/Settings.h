#pragma once

#include <CL/cl.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace StandIn::CL
{

// What the platform looks like at this moment. Tests change it through the control functions
// (StandInControl.h); every query reads the current value, so a change applies to the next call.
struct Settings
{
    enum class Family
    {
        Newer,
        Older
    };

    std::set<std::string> extensions;
    unsigned versionMajor = 1;
    unsigned versionMinor = 2;
    Family family = Family::Newer;
    cl_uint addressBits = 64;
    unsigned buildNumber = 2120;
    bool hasGpu = true;
    bool hasCpu = false;
    // The most instructions one work-group of a launch may issue before the launch fails.
    unsigned long long instructionBudget = 1ull << 30;

    bool HasExtension(const std::string& strName) const { return extensions.count(strName) != 0; }
    bool IsOpenCL20() const { return versionMajor >= 2; }
};

// A copy of the current settings.
Settings CurrentSettings();

// Applies "key=value;..." over the current settings; false (nothing changed) for anything unknown.
bool ApplySettings(const std::string& strSettings);

// Back to the defaults; pending failures are forgotten.
void ResetSettings();

// Counts one call of `pEntry` and answers the error code that a pending failure rule gives this call.
std::optional<cl_int> TakeInjectedFailure(const char* pEntry);

enum class Counter
{
    Builds,
    Launches
};
void CountEvent(Counter counter);
unsigned long long ReadCounter(const std::string& strName);

} // namespace StandIn::CL
