// What the Direct3D and OpenGL debuggers share beside the framework's base: their breakpoints are lines (of
// the disassembly or of the source), so every breakpoint operation by instruction number is refused without
// effect, and a shader has no global memory whose results could be shown.
#pragma once

#include "ShaderDebuggerBase.h"
#include "ShaderDebuggerLog.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerByLine : public CShaderDebuggerBase
{
public:
    using CShaderDebuggerBase::CShaderDebuggerBase;

    bool AddBreakPointAtInstructionNumber(InstructionNumber) override { return false; }
    bool RemoveBreakPointAtInstructionNumber(InstructionNumber) override { return false; }
    bool ToggleBreakPointAtInstructionNumber(InstructionNumber) override { return false; }
    bool HasBreakPointAtInstructionNumber(InstructionNumber) const override { return false; }
    bool HasBreakPointInInstructionRange(InstructionNumber, InstructionNumber) const override
    {
        return false;
    }
    std::size_t GetBreakPointsAsInstructionNumbers(LineNumberSet*) const override { return 0; }
    // Logs "Not Implemented" as a failed check and gives null.
    CShaderDebuggerBuffer* GetGlobalResultsBuffer(const VariableID&) override
    {
        SD_CHECK_MSG(GetHost(), false, "Not Implemented");
        return nullptr;
    }
};

} // namespace NEB_ShaderDebugger
