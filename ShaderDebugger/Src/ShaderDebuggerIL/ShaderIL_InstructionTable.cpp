// The table of every analysed instruction with its function and construct, which the Windows build writes
// to the session log for whoever reads a kernel's structure there; the other builds write nothing.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "ShaderDebuggerLog.h"

namespace NEB_ShaderDebugger
{

void CShaderDebuggerShaderIL::LogInstructionTable() const
{
#if defined(_WIN32)
    for (InstructionNumber n = 0; n < m_nInstructionCount; ++n)
    {
        auto scope = m_FunctionScope.find(n);
        const int nFunction = scope == m_FunctionScope.end() ? 0 : static_cast<int>(scope->second);
        const char* szName = m_Instructions[n].GetOpCodeName();
        auto it = m_FlowControl.find(n);
        if (it == m_FlowControl.end() || it->second == nullptr)
        {
            SD_LOG(GetHost(), logMESSAGE, "%i - %i %s\n", nFunction, static_cast<int>(n), szName);
            continue;
        }
        const CIL_FCConstruct* pConstruct = it->second;
        SD_LOG(GetHost(), logMESSAGE, "%i - %i %s %p %i %i %p\n", nFunction, static_cast<int>(n), szName,
               static_cast<const void*>(pConstruct), static_cast<int>(pConstruct->GetLoopDepth()),
               static_cast<int>(pConstruct->GetType()), static_cast<const void*>(pConstruct->GetParent()));
    }
#endif
}

} // namespace NEB_ShaderDebugger
