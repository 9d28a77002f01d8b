// The breakpoint exports.
#include "SessionExport.h"

#include <set>

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugSetBreakpoint(nebclDebugContext debugContext,
                                                                  nebclDebugPC programCounter,
                                                                  cl_uint lookAhead, nebclDebugPC* actualPC)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        NEB_ShaderDebugger::LineNumber nLine = 0;
        if (!host.AddBreakPointAtLineNumber(programCounter, lookAhead, &nLine))
        {
            return NEBCLDEBUG_ERROR_REFUSED;
        }
        if (GetLogger()->IsLogging())
        {
            *GetLogger() << "Breakpont at program counter = " << nLine << "\n";
        }
        if (actualPC != nullptr)
        {
            *actualPC = nLine;
        }
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugSetBreakpoint", SessionEvents::Breakpoints, true, work, debugContext,
                            programCounter, lookAhead, actualPC);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugClearBreakpoint(nebclDebugContext debugContext,
                                                                    nebclDebugPC programCounter)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError {
        return host.RemoveBreakPointAtLineNumber(programCounter) ? NEBCLDEBUG_SUCCESS
                                                                 : NEBCLDEBUG_ERROR_REFUSED;
    };
    return RunSessionExport("nebclDebugClearBreakpoint", SessionEvents::Breakpoints, true, work, debugContext,
                            programCounter);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugClearAllBreakpoints(nebclDebugContext debugContext)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        if (!host.RemoveAllBreakPoints())
        {
            LogBreak("nebclDebugClearAllBreakpoints", "RemoveAllBreakPoints() failed.");
            return NEBCLDEBUG_ERROR_CLEAR_REFUSED;
        }
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugClearAllBreakpoints", SessionEvents::Breakpoints, true, work,
                            debugContext);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugGetNumBreakpoints(nebclDebugContext debugContext,
                                                                      size_t* numBreakpoints)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        *numBreakpoints = host.GetBreakPointsAsLineNumbers(nullptr);
        if (GetLogger()->IsLogging())
        {
            *GetLogger() << "Number of breakpoints = " << *numBreakpoints << "\n";
        }
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetNumBreakpoints", SessionEvents::Breakpoints,
                            numBreakpoints != nullptr, work, debugContext, numBreakpoints);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugGetAllBreakpoints(nebclDebugContext debugContext,
                                                                      nebclDebugPC* breakpointList,
                                                                      size_t listLength)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        NEB_ShaderDebugger::LineNumberSet breakpoints;
        const std::size_t nCount = host.GetBreakPointsAsLineNumbers(&breakpoints);
        std::size_t i = 0;
        for (auto it = breakpoints.begin(); it != breakpoints.end() && i < listLength; ++it, ++i)
        {
            breakpointList[i] = *it;
        }
        return listLength < nCount ? NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL : NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetAllBreakpoints", SessionEvents::Breakpoints,
                            breakpointList != nullptr, work, debugContext, breakpointList, listLength);
}
