// The IL debugger engine: the debugger that the factory makes for the IL platforms. It owns a session's IL
// shader object, the device buffers every patched run uses and the results shown to the user.
//
// Target buffers. For each distinct memory object among the kernel's buffer and image arguments the engine
// keeps one snapshot of its contents, taken at the start, and one device copy; every patched run refills
// the copies from the snapshots first, so the application's buffers never change while the kernel is
// stopped. Arguments that pass the same memory object share the one copy. The global result of a copy
// ("m" and the argument index) has a buffer of its own: looking at memory never changes what later runs
// start from. A buffer or image argument whose copy cannot be made fails the start.
//
// Two device buffers are bound after the kernel's own arguments: the results (16 bytes per work-item) and the
// execution mask (4 bytes per work-item, cleared before every run), then a 4-byte register selector.
//
// Memory objects are identified by the value their device buffer hands to the device (GetDeviceBuffer): for
// a buffer or image it must point at the platform's memory-object handle, a pointer-sized value.
//
// Ending. EndDebugging(true) writes back only the copies that differ from their snapshots; EndDebugging
// (false), a failed start and destruction without EndDebugging release everything without writing back.
#pragma once

#include "ShaderDebuggerBase.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerDeviceBuffer.h"
#include "ShaderDebuggerResult.h"
#include "ShaderDebuggerShaderIL.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerIL : public CShaderDebuggerBase
{
public:
    using ResultMap = std::map<std::string, CShaderDebuggerResult*>;

    static constexpr std::uint32_t SD_Results = 0;
    static constexpr std::uint32_t SD_ExecMask = 1;
    // Bound after the kernel's own arguments: the results and execution-mask buffers, then the values (the
    // register selector).
    static constexpr std::uint32_t NUM_TARGET_BUFFERS = 2;
    static constexpr std::uint32_t NUM_INPUT_VALUES = 1;

    explicit CShaderDebuggerIL(CShaderDebuggerHost* pHost);
    // Releases whatever a session left, without writing anything back.
    ~CShaderDebuggerIL() override;

    // Session.
    bool StartDebugging(const void* pShaderData, std::size_t nShaderSize, ShaderLinkage* pLinkageData,
                        ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    void EndDebugging(bool bUpdateOriginalBuffers) override;
    bool Execute() override;
    bool Draw() override;
    virtual bool DoExecute(bool bUpdateHistory);

    // Why the last Step or Run returned false: the kernel ended (false), or a run failed (true).
    bool LastCommandFailed() const { return m_bLastCommandFailed; }
    // True when the kernel has ended and the last patched run executed the whole kernel.
    bool HasRunWholeKernel() const;
    // How the last EndDebugging(true) left the application's buffers: every changed copy written; nothing
    // written, so they hold what they held before the session; or partly written, when some argument's final
    // contents could not be read back or written after another's (or its own) write had begun.
    enum class WriteBack
    {
        Done,
        NothingWritten,
        Partial
    };
    WriteBack LastWriteBack() const { return m_LastWriteBack; }

    // Text and information.
    bool GetShaderText(std::string& strShader, Mode textType) const override;
    bool GetShaderText(const void* pShaderData, std::size_t nShaderSize, std::string& strShader,
                       Mode textType) override;
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const override;
    bool GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                           ShaderUtils::KeyWordsList& keyWords, Mode textType) override;
    using CShaderDebuggerBase::GetShaderInfo;
    bool GetShaderInfo(const void* pShaderData, std::size_t nShaderSize, ShaderInfo& info) override;

    // Stepping: each is the shader's move, the engine's Execute and the shader's post-processing, stopping
    // at the first false.
    bool Step() override;
    bool Back() override;
    bool Run() override;
    bool RunBack() override;

    LineNumber GetCurrentLine() const override;
    LineNumber GetNextLine() const override;
    LineNumber GetPreviousLine() const override;
    ProgramCounter GetCurrentInstruction() const override;

    // Breakpoints sit on lines that hold an instruction.
    bool AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                   LineNumber* pOutputLine) override;
    bool AddBreakPointAtInstructionNumber(InstructionNumber nInstruction) override;
    bool RemoveBreakPointAtLineNumber(LineNumber nLineNumber) override;
    bool RemoveBreakPointAtInstructionNumber(InstructionNumber nInstruction) override;
    bool ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool bSnapToNearestLine) override;
    bool ToggleBreakPointAtInstructionNumber(InstructionNumber nInstruction) override;
    bool HasBreakPointAtInstructionNumber(InstructionNumber nInstruction) const override;
    bool HasBreakPointInInstructionRange(InstructionNumber nRangeStart,
                                         InstructionNumber nRangeEnd) const override;
    std::size_t GetBreakPointsAsInstructionNumbers(LineNumberSet* pBreakpoints) const override;

    // Results shown to the user; buffers owned by the engine, valid until the next command.
    CShaderDebuggerVariables* GetVariables(ShaderUtils::ThreadID& threadID) override;
    CShaderDebuggerBuffer* GetRegisterResultsBuffer(VariableID& variableID) override;
    CShaderDebuggerBuffer* GetGlobalResultsBuffer(const VariableID& variableID) override;
    CShaderDebuggerBuffer* GetExecutionMaskBuffer() const override;

    // ---- used by the IL shader
    CShaderDebuggerShaderIL* GetCurrentShaderIL() const;
    // Before a run: clears the execution mask, refills the copies and binds every argument; false when any
    // of it failed.
    virtual bool SwitchTargetBuffers();
    virtual bool RestoreTargetBuffers() { return true; }
    virtual bool SetRegisterSelectorValue(std::uint32_t nRegSelector);
    // After a successful run: reads both result buffers back and files the capture of `reg` at `pc`; false
    // when a read-back failed (nothing is filed then).
    virtual bool UpdateResults(const ProgramCounter& pc, const Register& reg);
    // Files a capture; takes the value buffer and a share of the mask. Returns the result updated, or null
    // (nothing kept).
    CShaderDebuggerResult* UpdateResults(const ProgramCounter& pc, const Register& reg,
                                         CShaderDebuggerBuffer* pResult,
                                         std::shared_ptr<CShaderDebuggerBuffer> pExecMask);
    // Files the capture of an input register, read before any instruction: no step is recorded and the last
    // touched result stays. False when the read-back failed.
    bool UpdateResults(const Register& reg);
    // The results of the last run as a new buffer owned by the caller; false when none can be read.
    virtual bool RetrieveResultBuffer(CShaderDebuggerBuffer*& pResultBuffer);
    // The execution mask of the last run as a new buffer owned by the caller; false when none can be read.
    virtual bool RetrieveExecMaskBuffer(CShaderDebuggerBuffer*& pExecMaskBuffer);
    // The result of a register by its name with index, created when absent; null when it cannot be.
    virtual CShaderDebuggerResult* GetResult(const Register& reg);
    // Captures carry no type of their own: the program-counter form types every component DT_UInt32.
    virtual void UpdateResultDataType(const Register& reg);
    virtual void UpdateResultDataType(const ProgramCounter& pc, const Register& reg);
    bool BindCBDumpBuffer();
    bool UpdateCBDumpBuffer();
    // The dump's values, as the device holds them, in a new buffer that the caller owns; null when the read
    // fails.
    CShaderDebuggerBuffer* ReadCBDump();
    // The description of the argument dump of the current shader, which must exist.
    ShaderUtils::BufferDesc CBDumpDesc();
    // Every patched run may have changed the copies: their global results are read again when asked for.
    void SetGlobalResultDirtyFlag(const ProgramCounter& pc);
    // Makes the result of the nearest earlier destination register the last touched one.
    bool FindLastResult(const ProgramCounter& pc);
    CShaderDebuggerResult* FindResult(const Register& reg);
    // Gives the work-items that the mask leaves out the value 0, with which every register starts.
    void ClearInactiveValues(CShaderDebuggerBuffer& values, const CShaderDebuggerBuffer& execMask);
    static CShaderDebuggerResult* FindResult(const ResultMap& results, const std::string& strName);
    // Deletes a register's result and forgets it, by the register or by the result's name.
    void EraseResult(const Register& reg);
    void EraseResult(const std::string& strName);
    // Takes back every capture made at `pc` (a probe that is no stop): its step goes, and a result left
    // without steps is erased.
    void WithdrawCapturesAt(const ProgramCounter& pc);
    ResultMap& GetResults() { return m_Results; }

    static std::string GetGlobalResultName(std::size_t idx);

private:
    // A host-side snapshot of one argument's contents. It deletes the buffer only while it owns it, so two
    // entries may hold one buffer; a copy copies both fields.
    struct BufferWithOwnership
    {
        BufferWithOwnership() = default;
        BufferWithOwnership(const BufferWithOwnership&) = default;
        BufferWithOwnership& operator=(const BufferWithOwnership&) = delete;
        ~BufferWithOwnership();

        CShaderDebuggerBuffer* m_pBufferData = nullptr;
        bool m_hasOwnership = false;
    };

    bool CreateTargetBuffers();
    bool CreateResultBuffers();
    bool CreateArgumentCopies();
    // Gives argument i the snapshot of an earlier argument that passes the same memory object, held without
    // ownership; false when none does.
    bool ShareEarlierSnapshot(std::size_t i);
    // True when an earlier argument holds the same device copy as argument i.
    bool SharesEarlierCopy(std::size_t i) const;
    // Argument i's device copy (an earlier argument's where they share one) and its global result; false
    // when either cannot be made.
    bool CreateArgumentCopy(unsigned int i);
    bool CreateCBDumpBuffer();
    void DeleteTargetBuffers(bool bUpdateOriginalBuffers);
    void ReleaseSession();
    WriteBack WriteBackCopies();
    bool RefillCopies();
    bool BindArguments();
    bool RetrieveResultsBuffers(CShaderDebuggerBuffer*& pResultBuffer,
                                std::shared_ptr<CShaderDebuggerBuffer>& pExecMaskBuffer);
    std::shared_ptr<CShaderDebuggerBuffer> ReadSharedExecMask();
    bool UpdateGlobalResult(CShaderDebuggerResult* pUpdateResult);
    CShaderDebuggerShaderIL* CreateShader(const void* pShaderData, std::size_t nShaderSize);
    CShaderDebuggerResult* GetResult(ResultMap& results, const std::string& strName);
    // A valid id stays; else the first work-item that a result's mask shows active, else work-item 0 of the
    // first result's buffer. False when no result has values.
    bool SetThreadIDUsingResult(ShaderUtils::ThreadID& threadID);
    bool GetASMVariables(CShaderDebuggerVariables* pVariables, ShaderUtils::ThreadID& threadID);
    bool FinishCommand(bool bShaderMove, bool bExecuted, bool bPost);

    // Per kernel argument i. The engine owns the wrappers of the application's buffers, each snapshot entry,
    // and each device copy; a copy that several arguments share is deleted once.
    std::vector<CShaderDebuggerDeviceBuffer*> m_vpOriginalTargetBuffers;
    std::vector<BufferWithOwnership*> m_vpOriginalTargetBuffersData;     // null for a value or local memory
    std::vector<CShaderDebuggerDeviceBuffer*> m_vpModifiedTargetBuffers; // null for a value or local memory
    std::unique_ptr<CShaderDebuggerDeviceBuffer> m_pSwitchedTargetBuffers[2];
    std::unique_ptr<CShaderDebuggerDeviceBuffer> m_pCBBuffer;
    ResultMap m_Results;       // owned
    ResultMap m_GlobalResults; // owned
    CShaderDebuggerResult* m_pLastTouchedResult = nullptr;
    // The last mask read back, shared by every capture whose mask is equal to it, and the buffer the next
    // mask is read into.
    std::shared_ptr<CShaderDebuggerBuffer> m_pLastExecMask;
    std::size_t m_nLastExecMaskActive = 0; // its active work-items
    std::unique_ptr<CShaderDebuggerBuffer> m_pExecMaskReadBuffer;
    // Entry i: the copy of argument i may have changed since its global result was last read.
    std::vector<bool> m_GlobalResultDirtyFlags;
    ProgramCounter m_LastUpdatedGlobalResultPC;
    bool m_bLastCommandFailed = false;
    WriteBack m_LastWriteBack = WriteBack::Done;
};

} // namespace NEB_ShaderDebugger
