// A register name from a front end, turned into a locator. The name of any locator that a name gives must
// give that locator back, or a front end would lose its register between the two calls.
#include "FuzzTarget.h"

#include "RegisterLocator.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strName(reinterpret_cast<const char*>(pData), nSize);
    const nebclDebugRegisterLocatorValue locator = stringToDebugRegisterLocator(strName);
    if (locator == g_NoRegisterLocator)
    {
        return 0;
    }
    const std::string strAgain = debugRegisterLocatorToString(locator);
    if (stringToDebugRegisterLocator(strAgain) != locator)
    {
        __builtin_trap();
    }
    return 0;
}
