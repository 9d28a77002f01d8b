/*
 * Keeps the process-wide settings, the failure rules waiting to fire and the call counters in one
 * State behind one mutex. TheState builds it on first use from the defaults and an environment
 * variable. Settings text goes through ApplyText, which splits it into items and hands each to
 * ApplyItem and its parsers. TakeInjectedFailure counts a call and uses up matching rules, while
 * ReadCounter reports the counts.
 */
#include "Settings.h"

#include "Object.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

namespace StandIn::CL
{
namespace
{

constexpr const char* g_DefaultExtensions[] = {
    "cl_khr_icd",
    "cl_neb_event_callback",
    "cl_neb_object_metadata",
    "cl_ext_object_metadata",
    "cl_khr_global_int32_base_atomics",
    "cl_khr_global_int32_extended_atomics",
    "cl_khr_local_int32_base_atomics",
    "cl_khr_local_int32_extended_atomics",
    "cl_khr_byte_addressable_store",
    "cl_khr_fp64",
};

// A rule fires once: TakeInjectedFailure erases it when its count reaches zero.
struct FailureRule
{
    std::string entry;
    unsigned long long nCallsLeft; // the call that fails is the one that brings this to 0
    cl_int code;
};

struct State
{
    // Guards every other field here. The public functions take it, while ApplyText expects its
    // caller to hold it already.
    std::mutex mutex;
    Settings settings;
    std::vector<FailureRule> failures;
    // Holds three sorts of key: an entry's name, the any-entry name for the total, and an entry's
    // name behind the failed prefix.
    std::map<std::string, unsigned long long> calls;
    unsigned long long nBuilds = 0;
    unsigned long long nLaunches = 0;
};

Settings DefaultSettings()
{
    Settings settings;
    settings.extensions.insert(std::begin(g_DefaultExtensions), std::end(g_DefaultExtensions));
    return settings;
}

// Empty parts are dropped, so "a;;b;" gives "a" and "b", and an empty text gives no parts.
std::vector<std::string> Split(const std::string& strText, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(strText);
    while (std::getline(stream, part, separator))
    {
        if (!part.empty())
        {
            parts.push_back(part);
        }
    }
    return parts;
}

std::optional<unsigned long long> ToNumber(const std::string& strText)
{
    // Nineteen digits always fit, so the conversion cannot overflow.
    if (strText.empty() || strText.size() > 19 ||
        strText.find_first_not_of("0123456789") != std::string::npos)
    {
        return std::nullopt;
    }
    return std::stoull(strText);
}

// Takes "-5" by reading 5 and negating it. The limit applies before the sign, so -2147483647 is
// the lowest code accepted, and a lone "-" fails as an empty number.
std::optional<cl_int> ToCode(const std::string& strText)
{
    bool bNegative = !strText.empty() && strText[0] == '-';
    auto value = ToNumber(bNegative ? strText.substr(1) : strText);
    if (!value || *value > 0x7FFFFFFF)
    {
        return std::nullopt;
    }
    // The negation happens in a signed 64-bit type because negating the unsigned value would wrap.
    return static_cast<cl_int>(bNegative ? -static_cast<long long>(*value) : static_cast<long long>(*value));
}

// Edits the set instead of replacing it: "+name" adds and "-name" removes, and either is harmless
// when there is nothing to change. Items before a malformed one have been applied by then, which
// is why ApplyText passes in a copy.
bool ApplyExtensions(const std::string& strValue, Settings& settings)
{
    for (const std::string& item : Split(strValue, ','))
    {
        if (item.size() < 2 || (item[0] != '-' && item[0] != '+'))
        {
            return false;
        }
        if (item[0] == '+')
        {
            settings.extensions.insert(item.substr(1));
        }
        else
        {
            settings.extensions.erase(item.substr(1));
        }
    }
    return true;
}

bool ApplyDevices(const std::string& strValue, Settings& settings)
{
    // The value replaces the device choice, so "cpu" alone turns the GPU off. A value that names
    // no device is refused.
    settings.hasGpu = settings.hasCpu = false;
    for (const std::string& item : Split(strValue, ','))
    {
        if (item == "gpu")
        {
            settings.hasGpu = true;
        }
        else if (item == "cpu")
        {
            settings.hasCpu = true;
        }
        else
        {
            return false;
        }
    }
    return settings.hasGpu || settings.hasCpu;
}

// The entry name of a rule that counts the calls of every entry together.
constexpr const char* s_szAnyEntry = "*";
// Counted under this prefix, an entry's calls that a rule failed.
constexpr const char* s_szFailedPrefix = "failed.";

// Reads "entry:nth" or "entry:nth:code". "clFlush:3" makes the third clFlush from now fail with
// CL_OUT_OF_RESOURCES. The entry name is not checked, so a misspelt one gives a rule that just
// never matches.
std::optional<FailureRule> ParseFailure(const std::string& strValue)
{
    std::vector<std::string> parts = Split(strValue, ':');
    if (parts.size() < 2 || parts.size() > 3)
    {
        return std::nullopt;
    }
    auto nth = ToNumber(parts[1]);
    auto code = parts.size() == 3 ? ToCode(parts[2]) : std::optional<cl_int>(CL_OUT_OF_RESOURCES);
    // Zero is refused because the count is lowered before it is compared with zero, and would
    // wrap.
    if (!nth || *nth == 0 || !code)
    {
        return std::nullopt;
    }
    return FailureRule{parts[0], *nth, *code};
}

// One "key=value" item; false when the key or the value is not known.
bool ApplyItem(const std::string& strItem, Settings& settings, std::vector<FailureRule>& failures)
{
    size_t equals = strItem.find('=');
    if (equals == std::string::npos)
    {
        return false;
    }
    std::string key = strItem.substr(0, equals);
    std::string value = strItem.substr(equals + 1);
    if (key == "extensions")
    {
        return ApplyExtensions(value, settings);
    }
    if (key == "version")
    {
        if (value != "1.2" && value != "2.0")
        {
            return false;
        }
        settings.versionMajor = value == "2.0" ? 2 : 1;
        settings.versionMinor = value == "2.0" ? 0 : 2;
        return true;
    }
    if (key == "family")
    {
        if (value != "new" && value != "old")
        {
            return false;
        }
        settings.family = value == "new" ? Settings::Family::Newer : Settings::Family::Older;
        return true;
    }
    if (key == "bits")
    {
        if (value != "64" && value != "32")
        {
            return false;
        }
        settings.addressBits = value == "64" ? 64 : 32;
        return true;
    }
    if (key == "build")
    {
        auto number = ToNumber(value);
        // The limit keeps the narrowing below from losing digits.
        if (!number || *number > 0xFFFFFFFF)
        {
            return false;
        }
        settings.buildNumber = static_cast<unsigned>(*number);
        return true;
    }
    if (key == "budget")
    {
        auto number = ToNumber(value);
        if (!number || *number == 0)
        {
            return false;
        }
        settings.instructionBudget = *number;
        return true;
    }
    if (key == "devices")
    {
        return ApplyDevices(value, settings);
    }
    if (key == "fail")
    {
        auto rule = ParseFailure(value);
        if (!rule)
        {
            return false;
        }
        failures.push_back(*rule);
        return true;
    }
    return false;
}

// Works on copies and stores them only after the last item has parsed, so one bad item leaves the
// state as it was. Items apply in order: "bits=32;bits=64" ends with 64.
bool ApplyText(const std::string& strSettings, State& state)
{
    Settings settings = state.settings;
    std::vector<FailureRule> failures = state.failures;
    for (const std::string& item : Split(strSettings, ';'))
    {
        if (!ApplyItem(item, settings, failures))
        {
            return false;
        }
    }
    state.settings = settings;
    state.failures = failures;
    return true;
}

// Never destroyed: worker threads of queues that an application never released may still ask at exit.
State& TheState()
{
    // The initializer of a function's static runs once even when threads race to it, so filling
    // the new state needs no lock.
    static State* pState = []
    {
        auto* pNew = new State;
        pNew->settings = DefaultSettings();
        if (const char* pEnvironment = std::getenv("STANDIN_CL_SETTINGS"))
        {
            ApplyText(pEnvironment, *pNew);
        }
        return pNew;
    }();
    return *pState;
}

} // namespace

Settings CurrentSettings()
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.settings;
}

bool ApplySettings(const std::string& strSettings)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return ApplyText(strSettings, state);
}

// Call, build and launch counters keep their values, and the environment variable is not read
// again.
void ResetSettings()
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.settings = DefaultSettings();
    state.failures.clear();
}

std::optional<cl_int> TakeInjectedFailure(const char* pEntry)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    ++state.calls[pEntry];
    ++state.calls[s_szAnyEntry];
    for (auto rule = state.failures.begin(); rule != state.failures.end(); ++rule)
    {
        // Each matching rule ahead of the one that fires is lowered by this call as well. A rule
        // that fires ends the walk, so later rules do not count the call.
        if ((rule->entry == pEntry || rule->entry == s_szAnyEntry) && --rule->nCallsLeft == 0)
        {
            ++state.calls[std::string(s_szFailedPrefix) + pEntry];
            // The code is copied out first because erasing the rule invalidates the iterator.
            cl_int code = rule->code;
            state.failures.erase(rule);
            return code;
        }
    }
    return std::nullopt;
}

void CountEvent(Counter counter)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    ++(counter == Counter::Builds ? state.nBuilds : state.nLaunches);
}

unsigned long long ReadCounter(const std::string& strName)
{
    // Live objects are counted before the mutex is taken, so this lock is not held during that
    // call. The bare name needs its own case: it has four characters, and a substring from
    // position five would throw.
    if (strName.rfind("live", 0) == 0)
    {
        return CountLiveObjects(strName == "live" ? std::string() : strName.substr(5));
    }
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (strName == "builds")
    {
        return state.nBuilds;
    }
    if (strName == "launches")
    {
        return state.nLaunches;
    }
    if (strName.rfind("calls.", 0) == 0)
    {
        // A lookup with find does not add an entry for a name that was never called; such a name
        // reads as zero.
        auto found = state.calls.find(strName.substr(6));
        return found == state.calls.end() ? 0 : found->second;
    }
    if (strName.rfind(s_szFailedPrefix, 0) == 0)
    {
        // The name is used whole because TakeInjectedFailure stores these counts with their
        // prefix.
        auto found = state.calls.find(strName);
        return found == state.calls.end() ? 0 : found->second;
    }
    return 0;
}

} // namespace StandIn::CL
