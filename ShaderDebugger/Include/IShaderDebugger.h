// The one interface through which a debugger of any shader platform is driven: start
// and end a session on a shader binary, show its text, step, run, set breakpoints, choose registers to track
// and read results. The order of its operations is part of the interface: front ends call them by their place
// in it. A host (CShaderDebuggerHost) implements the same interface
// by forwarding every call to its one registered debugger.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerHost;
class CShaderDebuggerBuffer;
class CShaderDebuggerVariables;

using LineNumberSet = std::set<std::uint32_t>;
using TrackingSet = std::set<std::string>;

class IShaderDebugger
{
public:
    virtual ~IShaderDebugger() = default;

    // Begins a session on the shader binary; the dimensions (x, y, z, sub-resource) size the result buffers.
    virtual bool StartDebugging(const void* pShaderData, std::size_t nShaderSize, ShaderLinkage* pLinkageData,
                                ShaderUtils::ThreadID* pDimensions, Mode mode) = 0;
    // Ends the session; when bUpdateOriginalBuffers, the application's buffers receive the final contents
    // of the debugger's working copies.
    virtual void EndDebugging(bool bUpdateOriginalBuffers) = 0;
    virtual bool IsDebugging() const = 0;
    virtual bool Profile(const void* pShaderData, std::size_t nShaderSize, ProfileResults& results,
                         ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions, Mode mode) = 0;
    virtual bool GetShaderText(std::string& strShader, Mode textType) const = 0;
    virtual bool GetShaderText(const void* pShaderData, std::size_t nShaderSize, std::string& strShader,
                               Mode textType) = 0;
    virtual bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const = 0;
    virtual bool GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                                   ShaderUtils::KeyWordsList& keyWords, Mode textType) = 0;
    virtual bool GetShaderInfo(ShaderInfo& shaderInfo) const = 0;
    virtual bool GetShaderInfo(const void* pShaderData, std::size_t nShaderSize, ShaderInfo& shaderInfo) = 0;
    virtual Mode GetMode() const = 0;
    virtual bool SetMode(Mode mode) = 0;
    // Runs the session's current stop point.
    virtual bool Execute() = 0;
    virtual bool Draw() = 0;
    virtual bool Step() = 0;
    virtual bool Back() = 0;
    virtual bool Run() = 0;
    virtual bool RunBack() = 0;
    virtual LineNumber GetCurrentLine() const = 0;
    virtual LineNumber GetNextLine() const = 0;
    virtual LineNumber GetPreviousLine() const = 0;
    virtual ProgramCounter GetCurrentInstruction() const = 0;
    virtual void SetCurrentThread(const ShaderUtils::ThreadID& threadID) = 0;
    virtual ShaderUtils::ThreadID GetCurrentThread() const = 0;
    virtual bool AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                           LineNumber* pOutputLine) = 0;
    virtual bool AddBreakPointAtInstructionNumber(InstructionNumber nInstruction) = 0;
    virtual bool RemoveBreakPointAtLineNumber(LineNumber nLineNumber) = 0;
    virtual bool RemoveBreakPointAtInstructionNumber(InstructionNumber nInstruction) = 0;
    virtual bool RemoveAllBreakPoints() = 0;
    virtual bool ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool bSnapToNearestLine) = 0;
    virtual bool ToggleBreakPointAtInstructionNumber(InstructionNumber nInstruction) = 0;
    virtual bool HasBreakPointAtLineNumber(LineNumber nLineNumber) const = 0;
    virtual bool HasBreakPointAtInstructionNumber(InstructionNumber nInstruction) const = 0;
    // True when a breakpoint lies strictly between the two ends (both excluded).
    virtual bool HasBreakPointInLineRange(LineNumber nRangeStart, LineNumber nRangeEnd) const = 0;
    virtual bool HasBreakPointInInstructionRange(InstructionNumber nRangeStart,
                                                 InstructionNumber nRangeEnd) const = 0;
    // Copies the breakpoints into the set when it is not null; the number of breakpoints either way.
    virtual std::size_t GetBreakPointsAsLineNumbers(LineNumberSet* pBreakpoints) const = 0;
    virtual std::size_t GetBreakPointsAsInstructionNumbers(LineNumberSet* pBreakpoints) const = 0;
    virtual bool SetTrackingVariables(const TrackingSet& trackingVariables) = 0;
    virtual TrackingSet GetTrackingVariables() = 0;
    virtual void SetEnableTrackingVariables(bool bEnable) = 0;
    virtual bool GetEnableTrackingVariables() const = 0;
    // The variables of one work-item; the caller deletes the list.
    virtual CShaderDebuggerVariables* GetVariables(ShaderUtils::ThreadID& threadID) = 0;
    // Buffers owned by the debugger, valid until its next command.
    virtual CShaderDebuggerBuffer* GetRegisterResultsBuffer(VariableID& variableID) = 0;
    virtual CShaderDebuggerBuffer* GetGlobalResultsBuffer(const VariableID& variableID) = 0;
    virtual CShaderDebuggerBuffer* GetExecutionMaskBuffer() const = 0;
    virtual std::uint32_t GetBufferWidth() const = 0;
    virtual std::uint32_t GetBufferHeight() const = 0;
    virtual std::uint32_t GetBufferDepth() const = 0;
    virtual std::uint32_t GetBufferArraySize() const = 0;
    virtual ShaderUtils::BufferType GetBufferType() const = 0;
    // Copies the last error; true (and marks it read) when it was new since it was last read.
    virtual bool GetLastError(std::string& strLastError) = 0;
    virtual void SetLastError(const std::string& strLastError) = 0;
    virtual LogType GetLoggingLevel() const = 0;
    virtual void SetLoggingLevel(LogType nLevel) = 0;
    virtual CShaderDebuggerHost* GetHost() = 0;

    // Makes the debugger for a platform, registers it with the host and returns it; null for a null host, a
    // platform whose debugger is not built, or a failed allocation. Defined by the factory (QuillonFactory).
    static IShaderDebugger* CreateShaderDebugger(Platform platform, CShaderDebuggerHost* pHost);
};

} // namespace NEB_ShaderDebugger
