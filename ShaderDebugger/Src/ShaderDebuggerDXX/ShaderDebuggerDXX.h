// The common debugger of Direct3D 10 and 11 shaders. It owns the shader object of a debug run, the
// debugger's own targets (render targets for pixel programs; the subclass adds its stages) and one result
// history per traced register. Every stop point binds those targets in place of the application's, has the
// host replay the draw or dispatch with the patched program, reads the targets back and puts back exactly
// the slots it switched, so that the application's bindings and resources end as they were.
//
// Nothing here emulates: a value shown is one that the device computed. A stop whose switch, run or
// read-back fails records nothing and the command reports false.
#pragma once

#include "HLSLDebugInfo.h"
#include "ShaderDebuggerByLine.h"
#include "ShaderDebuggerDeviceBuffer.h"
#include "ShaderDebuggerResult.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShaderDXX;
class CShaderDebuggerBuffer;
class CShaderDebuggerVariables;

// Indices of the debugger's target arrays.
enum TargetIndex : std::uint32_t
{
    SD_Results = 0,
    SD_DrawMask = 1,
    SD_Results2 = 2,
    SD_Position = 3,
};

class CShaderDebuggerDXX : public CShaderDebuggerByLine
{
public:
    explicit CShaderDebuggerDXX(CShaderDebuggerHost* pHost);
    // The subclass ends a run still going on; this deletes whatever is left.
    ~CShaderDebuggerDXX() override;

    // Creates the shader object, its targets, enters the host's debugging mode and runs the first stop.
    // False, with nothing left behind, when the shader cannot be debugged or a target cannot be made.
    bool StartDebugging(const void* pShaderData, std::size_t nShaderSize, ShaderLinkage* pLinkageData,
                        ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    void EndDebugging(bool bUpdateOriginalBuffers) override;
    using CShaderDebuggerBase::GetShaderText;
    bool GetShaderText(const void* pShaderData, std::size_t nShaderSize, std::string& strShader,
                       Mode textType) override;
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const override;
    bool GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                           ShaderUtils::KeyWordsList& keyWords, Mode textType) override;
    using CShaderDebuggerBase::GetShaderInfo;
    bool GetShaderInfo(const void* pShaderData, std::size_t nShaderSize, ShaderInfo& shaderInfo) override;
    bool Execute() override;
    bool Draw() override;
    bool Step() override;
    bool Back() override;
    bool Run() override;
    bool RunBack() override;
    LineNumber GetCurrentLine() const override;
    LineNumber GetNextLine() const override;
    LineNumber GetPreviousLine() const override;
    ProgramCounter GetCurrentInstruction() const override;
    bool AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                   LineNumber* pOutputLine) override;
    bool ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool bSnapToNearestLine) override;
    // The caller deletes the list. An invalid thread is replaced by the current one, or by the first
    // work-item that ran the last stop.
    CShaderDebuggerVariables* GetVariables(ShaderUtils::ThreadID& threadID) override;
    // Picks the work-item for an invalid thread id: the first that ran a result's stop (it becomes the
    // current thread), else the first item of a result's values. False when there is no result.
    bool SetThreadIDUsingResult(ShaderUtils::ThreadID& threadID);
    // The list of one work-item: every traced register (assembly), every visible HLSL variable (source).
    void GetASMVariables(CShaderDebuggerVariables* pVariables, ShaderUtils::ThreadID& threadID);
    bool GetHLSLVariables(CShaderDebuggerVariables* pVariables, ShaderUtils::ThreadID& threadID);
    // Buffers owned by the results, valid until the next command.
    CShaderDebuggerBuffer* GetRegisterResultsBuffer(VariableID& variableID) override;
    CShaderDebuggerBuffer* GetExecutionMaskBuffer() const override;

    // Runs the current shader's stop points; with bUpdateHistory the stop is recorded as a step.
    bool DoExecute(bool bUpdateHistory);
    // Binds the debugger's targets in place of the application's (recording exactly what it displaced) and
    // clears them, so that an item that never reaches the stop shows no value of an earlier run.
    virtual bool SwitchTargetBuffers() = 0;
    // Puts back exactly the slots that the switch displaced, empty ones included.
    virtual bool RestoreTargetBuffers() = 0;
    // Reads the targets back after a stop at `pc` (an input capture) and records the results. False when a
    // read-back is missing or does not match the targets' geometry; nothing is recorded then.
    bool UpdateResults(const ProgramCounter& pc);
    bool UpdateResults(const Register& inputReg);
    // Records one register's value at the stop `pc`: the items that ran it (the mask) take the new values.
    void UpdateResults(const ProgramCounter& pc, const Register& reg,
                       std::unique_ptr<CShaderDebuggerBuffer> pResultBuffer,
                       const CShaderDebuggerBuffer& execMask);
    // The result of a register's name; FindResult gives null when there is none, GetResult creates one.
    CShaderDebuggerResult* FindResult(const std::string& strName) const;
    CShaderDebuggerResult* FindResult(const Register& reg) const;
    CShaderDebuggerResult* GetResult(const std::string& strName);
    CShaderDebuggerResult* GetResult(const Register& reg);
    // Records the step of a stop that a run passes without capturing it; the register is captured once, at
    // its last write of the run. False for a register of which the patch traces no value.
    bool RecordUncapturedStep(const Register& reg, const ProgramCounter& pc);
    // Undoes the step that `pc` recorded for the register: the result shows again the values it showed
    // before that step (and is deleted when it had none). When those values were never captured (a run
    // passed the write before), the result goes back to the last values it showed and the program counter of
    // that earlier write is returned, to be captured again into them; g_PC_NULL otherwise.
    ProgramCounter UndoResultStep(const Register& reg, const ProgramCounter& pc);
    // Points the last-touched result at the newest write at or before `pc`; false when there is none.
    bool FindLastResult(const ProgramCounter& pc);
    // Source mode keeps, per line run, what each result it changed was before; undoing the newest line
    // puts those results back exactly (and removes the ones it created).
    void BeginLineJournal();
    void UndoLineJournal();
    CShaderDebuggerShaderDXX* GetCurrentShader() const;
    const std::map<std::string, std::unique_ptr<CShaderDebuggerResult>>& GetResults() const
    {
        return m_Results;
    }

    // Element by element (`nWidth` x `nHeight` x `nCount` of four channels): each channel c whose map entry
    // is below 4 takes the source's channel of that entry. *ppData, when null, becomes a new zeroed block
    // (the caller's, freed with delete[]). False, with *ppData null, for a map that names no channel, and
    // for a format without four channels.
    bool CreateDataWithChannelMap(unsigned char** ppData, const void* pSource, unsigned nWidth,
                                  unsigned nHeight, unsigned nCount, ShaderUtils::BufferFormat format,
                                  const unsigned char* channelMap) const;
    // Sets to zero, at every element, each channel outside `mask`.
    bool ClearDataWithMask(unsigned char* pData, unsigned nWidth, unsigned nHeight, unsigned nCount,
                           ShaderUtils::BufferFormat format, RegisterMask mask) const;

protected:
    // A new shader object (analysed) for the container, or null.
    virtual CShaderDebuggerShaderDXX* CreateShader(const void* pShaderData, std::size_t nShaderSize) = 0;
    // A compute shader's dimensions come as thread-group counts: they become thread counts.
    void ScaleToThreads(const ShaderInfo& info);
    // Creates the targets of the current shader's stage.
    virtual bool CreateTargetBuffers() = 0;
    // The read-back of the value, second value and execution-mask targets, owned by the caller; null where
    // a target is missing. True when the values and the mask came back.
    virtual bool RetrieveResultsBuffers(CShaderDebuggerBuffer*& pResultBuffer,
                                        CShaderDebuggerBuffer*& pResultBuffer2,
                                        CShaderDebuggerBuffer*& pExecMaskBuffer);
    // The same read-back, held.
    struct ReadBack
    {
        std::unique_ptr<CShaderDebuggerBuffer> pResults;
        std::unique_ptr<CShaderDebuggerBuffer> pResults2;
        std::unique_ptr<CShaderDebuggerBuffer> pExecMask;
    };
    bool RetrieveResultsBuffers(ReadBack& readBack);

    // The targets of the stages that both subclasses debug alike: render targets for pixel programs,
    // stream-output buffers (slots by target index) for vertex programs.
    bool CreateRenderTargetBuffers();
    bool CreateStreamOutTargetBuffers();
    bool SwitchRenderTargets();
    bool SwitchStreamOutTargets();
    // A mask read back as floats (every `nStride` bytes, `nItems` of them) as the mask bytes that the
    // results keep: 255 where the float is 1.0.
    static std::unique_ptr<CShaderDebuggerBuffer> MaskFromFloats(CShaderDebuggerHost* pHost,
                                                                 ShaderUtils::BufferDesc desc,
                                                                 const unsigned char* pFloats,
                                                                 std::size_t nStride, std::size_t nItems);
    using TargetPtr = std::unique_ptr<CShaderDebuggerDeviceBuffer>;
    // Binds a switched target at a slot of the stage, keeping in `pOriginal` what was bound there; the
    // restore puts exactly the switched slots back.
    bool SwitchTarget(const TargetPtr& pSwitched, TargetPtr& pOriginal, ShaderUtils::ShaderType type,
                      std::uint32_t nSlot);
    bool RestoreSwitchedTargets();
    void DeleteTargetBuffers();
    // A target's read-back, checked against the target's geometry; null when it does not fit.
    CShaderDebuggerBuffer* ReadTarget(const TargetPtr& pTarget) const;
    // Source mode: the HLSL variables that the stop at `pc` (or an input capture) wrote, each merged under
    // the execution mask so that items that did not run keep what they showed.
    void UpdateVariables(const ProgramCounter& pc, const ReadBack& readBack);
    void UpdateInputVariables(const Register& inputReg, const CShaderDebuggerBuffer& values);
    // One variable component written at the stop `pc` through a register whose values are
    // `pResultBuffer`: the components in `variableMask` take, at the items that ran the stop, the register's
    // channels that `channelMap` names. `definedMask`: the variable's components that are defined where the
    // write happens or that the run has written already; every other component of a value that the
    // variable already had becomes zero. The result, or null when the values could not be taken.
    CShaderDebuggerResult* UpdateResultsWithVariable(const ProgramCounter& pc, const std::string& strName,
                                                     RegisterMask variableMask, RegisterMask definedMask,
                                                     const unsigned char* channelMap,
                                                     const CShaderDebuggerBuffer* pResultBuffer,
                                                     const CShaderDebuggerBuffer* pExecMaskBuffer);
    // The same for a stop (`pPC`) or an input (null: no step, no mask, every item).
    bool WriteVariable(const ProgramCounter* pPC, const std::string& strName, RegisterMask variableMask,
                       RegisterMask definedMask, const unsigned char* channelMap,
                       const CShaderDebuggerBuffer& values, const CShaderDebuggerBuffer* pExecMask);
    // The variable as it is after a write: the mapped channels at the items that ran (every item without a
    // mask), what it showed before everywhere else (zero when it had no value of this shape).
    std::unique_ptr<CShaderDebuggerBuffer>
    MergeUnderMask(const CShaderDebuggerBuffer* pBefore, RegisterMask variableMask,
                   const unsigned char* channelMap, const CShaderDebuggerBuffer& values,
                   const CShaderDebuggerBuffer* pExecMask, RegisterMask definedMask) const;
    // The components of the record's variable that the lines run so far (and not undone) wrote under the
    // result's name. A loop's earlier line sees none of the records of its later lines, yet on the next
    // pass those lines have written their components, which keep their values.
    RegisterMask WrittenByTheRun(const std::string& strName, const CVariableRegisterMapping& record) const;
    // Keeps, once per line, what a result was before the line changes it.
    void KeepForUndo(const std::string& strName);
    // The data types that the stop `pc` gives the register's components; an input register's.
    void UpdateResultDataType(const ProgramCounter& pc, const Register& reg);
    void UpdateResultDataType(const Register& reg);

    // The debugger's own targets by target index: render targets (the Direct3D 11 compute and profiling
    // buffers at SD_Results too) and stream-output buffers, and between a switch and its restore the host's
    // buffers that they displaced (null for an empty slot).
    std::array<TargetPtr, 3> m_pOriginalRenderTarget;
    std::array<TargetPtr, 3> m_pSwitchedRenderTarget;
    std::array<TargetPtr, 4> m_pOriginalStreamOutBuffer;
    std::array<TargetPtr, 4> m_pSwitchedStreamOutBuffer;
    // The slots that the last switch bound, in order: the restore puts back exactly these, an empty one
    // included, from the saved buffer that each points at.
    struct SwitchedSlot
    {
        ShaderUtils::ShaderType type = ShaderUtils::ST_Unknown;
        std::uint32_t nSlot = 0;
        TargetPtr* pOriginal = nullptr;
    };
    std::vector<SwitchedSlot> m_SwitchedSlots;
    std::map<std::string, std::unique_ptr<CShaderDebuggerResult>> m_Results;
    // Per result, the values it showed before each of its steps, newest last: going back shows them again
    // exactly, whichever items a re-run would reach.
    struct ValueBefore
    {
        bool bKnown = true;                            // false: a write that a run did not capture came first
        std::unique_ptr<CShaderDebuggerBuffer> pValue; // known and null: the result had no value
    };
    std::map<std::string, std::vector<ValueBefore>> m_ValueHistory;
    // The results whose last step a run recorded without capturing it yet.
    std::set<std::string> m_UncapturedResults;
    CShaderDebuggerResult* m_pLastTouchedResult = nullptr; // points into m_Results
    struct SavedResult
    {
        bool bExisted = false;
        std::size_t nSteps = 0;
        std::unique_ptr<CShaderDebuggerBuffer> pValue;
        std::unique_ptr<CShaderDebuggerBuffer> pExecMask;
    };
    struct LineJournal
    {
        std::map<std::string, SavedResult> saved;    // by result, as it was before the line
        std::map<std::string, RegisterMask> changed; // by result, the variable components the line wrote
        // by result name, the records whose components the line wrote (one per variable), and those
        // components
        std::map<std::string, std::vector<std::pair<CVariableRegisterMapping, RegisterMask>>> written;
        std::string strLastTouched; // empty: none
    };
    std::vector<LineJournal> m_LineJournals;
};

} // namespace NEB_ShaderDebugger
