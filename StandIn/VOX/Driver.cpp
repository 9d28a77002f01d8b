// The low-level runtime's driver interface. Nothing of the platform needs it; it answers as a driver that
// exports nothing.
#include "DynamicLibraryModule/VOXInterface.h"
#include "InjectedFailure.h"

const StandIn::Control::ResultCodes StandIn::Control::g_ResultCodes = StandIn::VOX::g_VoxResultCodes;

extern "C"
{

    void* VOX_API_CALL voxddiGetExport(VOXuint exportId)
    {
        return nullptr;
    }

    VOXresult VOX_API_CALL voxddiGetVersion(VOXuint* major, VOXuint* minor, VOXuint* build)
    {
        if (const auto failure = StandIn::VOX::Injected(__func__))
        {
            return *failure;
        }
        if (major == nullptr || minor == nullptr || build == nullptr)
        {
            return VOX_RESULT_INVALID_PARAMETER;
        }
        *major = 1;
        *minor = 4;
        *build = 1445;
        return VOX_RESULT_OK;
    }

    VOXresult VOX_API_CALL voxddiInit(void)
    {
        if (const auto failure = StandIn::VOX::Injected(__func__))
        {
            return *failure;
        }
        return VOX_RESULT_OK;
    }

} // extern "C"
