/*
 * Keeps a list of pending failure rules and a call counter per entry, both in one process-wide
 * state behind a mutex. Settings text is parsed into rules by standinConfigure.
 * TakeInjectedFailure then counts each call it is asked about, runs down the rules that match and
 * hands back a result code when one of them reaches zero. A rule fires once and is removed, while
 * the counters outlive both the rules and a reset.
 */
#include "FailureRules.h"

#include "StandInControl.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace StandIn::Control
{
namespace
{

// The entry name of a rule that counts the calls of every entry together.
constexpr const char* s_szAnyEntry = "*";

struct Rule
{
    std::string entry;
    unsigned long long nCallsLeft; // the call that fails is the one that brings this to 0
    std::optional<long long> code;
};

struct State
{
    std::mutex mutex;
    std::vector<Rule> rules;
    // The transparent comparator lets standinCount look up a string_view without building a
    // std::string key.
    std::map<std::string, unsigned long long, std::less<>> calls;
};

State& TheState()
{
    static State state;
    return state;
}

std::optional<long long> ParseNumber(std::string_view text, bool bSigned)
{
    // Twenty characters hold the longest long long, a sign and 19 digits.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    // strtoll needs a terminated string, which a view into the settings text is not.
    const std::string digits(text);
    char* pEnd = nullptr;
    const long long value = std::strtoll(digits.c_str(), &pEnd, 10);
    // The whole text must be consumed: "12x" stops at the x and is refused.
    if (pEnd != digits.c_str() + digits.size() || (!bSigned && (digits[0] == '-' || digits[0] == '+')))
        return std::nullopt;
    return value;
}

// "fail=entry:n[:code]"
std::optional<Rule> ParseItem(std::string_view item)
{
    constexpr std::string_view key = "fail=";
    if (item.substr(0, key.size()) != key)
        return std::nullopt;
    std::string_view rest = item.substr(key.size());
    const std::size_t firstColon = rest.find(':');
    if (firstColon == 0 || firstColon == std::string_view::npos)
        return std::nullopt;
    Rule rule{std::string(rest.substr(0, firstColon)), 0, std::nullopt};
    rest = rest.substr(firstColon + 1);
    const std::size_t secondColon = rest.find(':');
    // Without a second colon the position is npos, so substr takes all that remains.
    // "fail=foo:3:-5" gives entry "foo", count 3 and code -5; "fail=foo:3" leaves the code unset.
    const std::optional<long long> nth = ParseNumber(rest.substr(0, secondColon), false);
    if (!nth || *nth < 1)
        return std::nullopt;
    rule.nCallsLeft = static_cast<unsigned long long>(*nth);
    if (secondColon != std::string_view::npos)
    {
        rule.code = ParseNumber(rest.substr(secondColon + 1), true);
        if (!rule.code || *rule.code < g_ResultCodes.first || *rule.code > g_ResultCodes.last)
            return std::nullopt;
    }
    return rule;
}

bool Apply(std::string_view settings)
{
    // Rules gather here first and join the shared list only once every item has parsed, so one bad
    // item leaves the state untouched.
    std::vector<Rule> parsed;
    while (!settings.empty())
    {
        const std::size_t end = settings.find(';');
        const std::string_view item = settings.substr(0, end);
        settings = end == std::string_view::npos ? std::string_view() : settings.substr(end + 1);
        // Empty items are skipped, so a trailing ";" or ";;" is accepted, and an empty text
        // succeeds without adding a rule.
        if (item.empty())
            continue;
        std::optional<Rule> rule = ParseItem(item);
        if (!rule)
            return false;
        parsed.push_back(std::move(*rule));
    }
    State& state = TheState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.rules.insert(state.rules.end(), parsed.begin(), parsed.end());
    return true;
}

} // namespace

std::optional<long long> TakeInjectedFailure(const char* pEntry) noexcept
try
{
    State& state = TheState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    ++state.calls[pEntry];
    ++state.calls[s_szAnyEntry];
    for (auto rule = state.rules.begin(); rule != state.rules.end(); ++rule)
    {
        // The name test comes first, so a call of another entry does not use up the count. A lone
        // "fail=foo:3" goes 3, 2, 1, 0 and fires on the third call of foo.
        if ((rule->entry != pEntry && rule->entry != s_szAnyEntry) || --rule->nCallsLeft != 0)
            continue;
        // The code is read before erase destroys the rule; returning at once also means the
        // invalidated iterator is not used again.
        const long long code = rule->code.value_or(g_ResultCodes.failure);
        state.rules.erase(rule);
        return code;
    }
    return std::nullopt;
}
catch (...)
{
    // A call that cannot even be counted runs as it would without rules.
    return std::nullopt;
}

} // namespace StandIn::Control

using namespace StandIn::Control;

extern "C"
{

    int standinConfigure(const char* settings)
    {
        try
        {
            return settings != nullptr && Apply(settings) ? 0 : -1;
        }
        catch (...)
        {
            // Exceptions, such as a failed allocation while parsing, must not cross the C
            // interface, so they become the error result.
            return -1;
        }
    }

    void standinResetConfiguration(void)
    {
        State& state = TheState();
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.rules.clear();
    }

    unsigned long long standinCount(const char* counter)
    {
        constexpr std::string_view prefix = "calls.";
        if (counter == nullptr)
            return 0;
        const std::string_view name(counter);
        if (name.substr(0, prefix.size()) != prefix)
            return 0;
        State& state = TheState();
        const std::lock_guard<std::mutex> lock(state.mutex);
        // "calls.*" needs no special case, because the total is stored under the key "*". Using
        // find rather than operator[] keeps a query from adding entries.
        const auto found = state.calls.find(name.substr(prefix.size()));
        return found != state.calls.end() ? found->second : 0;
    }

} // extern "C"
