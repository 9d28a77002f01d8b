#pragma once

#include "Control/FailureRules.h"
#include "DynamicLibraryModule/VOXInterface.h"

#include <optional>

namespace StandIn::VOX
{

// The result codes of the low-level runtime's libraries; each defines the rules' codes as these.
inline constexpr Control::ResultCodes g_VoxResultCodes{VOX_RESULT_OK, VOX_RESULT_OUT_OF_MEMORY,
                                                       VOX_RESULT_ERROR};

// The failure that a test has asked for on this call of the entry named `pEntry`, if any.
inline std::optional<VOXresult> Injected(const char* pEntry)
{
    const std::optional<long long> code = Control::TakeInjectedFailure(pEntry);
    if (!code)
    {
        return std::nullopt;
    }
    return static_cast<VOXresult>(*code);
}

} // namespace StandIn::VOX
