#include "CLDispatchTable.h"

namespace NEB_ShaderDebugger
{
// Defined together, so that they are built in this order and destroyed in the reverse one.
OpenCLModule g_CLDispatchTable(OpenCLModule::s_DefaultModuleName);
VOXRTModule g_VOXRTDispatchTable(VOXRTModule::s_DefaultModuleName);
VOXCLModule g_VOXCLDispatchTable(VOXCLModule::s_DefaultModuleName);
VOXDDModule g_VOXDDDispatchTable(VOXDDModule::s_DefaultModuleName);

bool GetCLDispatchTable(cl_icd_dispatch_table& table)
{
    g_CLDispatchTable.GetAsCLDispatchTable(table);
    return true;
}

bool SetCLDispatchTable(const cl_icd_dispatch_table& table)
{
    g_CLDispatchTable.SetFromCLDispatchTable(table);
    return true;
}
} // namespace NEB_ShaderDebugger
