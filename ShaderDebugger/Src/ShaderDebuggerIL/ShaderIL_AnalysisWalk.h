// The state of the analysis while it reads a kernel's IL from start to end, shared by the files of the
// analysis: the open flow-control constructs, where the walk stands among the main program, the functions
// and the outline macro, and the instruction lines found so far.
#pragma once

#include "ShaderDebuggerShaderIL.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <set>
#include <string>

namespace NEB_ShaderDebugger
{

struct CShaderDebuggerShaderIL::AnalysisWalk
{
    std::deque<CIL_FCConstruct*> FCStack; // innermost at the front
    std::uint32_t nLoopDepth = 0;
    std::uint32_t nMaxLoopDepth = 0;
    bool bEndEncountered = false;
    bool bEndMainEncountered = false;
    bool bInFunction = true; // the main program counts as a function
    bool bInOutlineMacro = false;
    bool bOutlineMacroEncountered = false;
    std::uint32_t nCurrentFunction = 0;
    PC_LineNumberMap lineNumberMap; // becomes the shader's only when the analysis succeeds
    std::uint32_t nLineNumber = 0;
    std::string strKernelName;            // names the outline macro in its comment
    std::set<std::uint32_t> calledLabels; // every function a call names
};

namespace ILAnalysis
{
inline ILOpCode OpOf(unsigned int token)
{
    return static_cast<ILOpCode>(token & 0xFFFF);
}

inline bool IsOneOf(ILOpCode op, std::initializer_list<ILOpCode> ops)
{
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// The label that a macro definition carries in its opcode token.
inline std::uint32_t MacroLabel(unsigned int opToken)
{
    return (opToken >> 16) & 0x3FFF;
}
} // namespace ILAnalysis

} // namespace NEB_ShaderDebugger
