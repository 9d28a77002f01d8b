// The low-level runtime's driver interface. Nothing of the platform needs it; it answers as a driver that
// exports nothing.
#include "DynamicLibraryModule/VOXInterface.h"
#include "VoxEntry.h"

const StandIn::Control::ResultCodes StandIn::Control::g_ResultCodes = StandIn::VOX::g_VoxResultCodes;

extern "C"
{

    void* VOX_API_CALL voxddiGetExport(VOXuint exportId)
    {
        return nullptr;
    }

    VOXresult VOX_API_CALL voxddiGetVersion(VOXuint* major, VOXuint* minor, VOXuint* build)
    {
        return StandIn::VOX::RunEntry(
            __func__, [&]() -> VOXresult { return StandIn::VOX::ReportVersion(major, minor, build); });
    }

    VOXresult VOX_API_CALL voxddiInit(void)
    {
        return StandIn::VOX::RunEntry(__func__, [&]() -> VOXresult { return VOX_RESULT_OK; });
    }

} // extern "C"
