// The IL shader model: one kernel binary of one debug session. The constructor analyses the kernel's IL once
// (declarations, functions, flow-control constructs, the registers each instruction and each construct
// writes); the object then builds, for any stop point and register list, a patched kernel that re-runs the
// kernel from its start to the stop point and writes one selected register of every work-item and an
// execution mask into two result buffers; it runs those kernels through the engine and its host, and steps
// forward, back and to breakpoints with the loop state of every stop.
//
// A stop point is a ProgramCounter: an instruction number and, per enclosing loop, the iteration. A patched
// kernel limits every enclosing loop to that iteration and captures only in the pass in which every
// enclosing loop stands at its target iteration, so a work-item shows as active exactly when it reaches the
// stop point in that pass.
//
// The kernel's bytes are either a kernel ELF image holding binary IL in ".debugilbin" and per-kernel metadata
// (the OpenCL case), or bare binary IL, whose constant buffer 1 then takes its size from the kernel's own
// declaration. A kernel that cannot be debugged gives a constructed object that is debuggable in no mode;
// the reason is in the shader info's cannot-debug texts.
#pragma once

#include "ILInstruction.h"
#include "IL_FCConstruct.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerShader.h"
#include "ShaderDebuggerUtilsIL.h"
#include "TokenStream.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CCLMetadata;

namespace NEB_ShaderDebugger
{

class CShaderDebuggerIL;

// A stop point and the registers to capture there, in capture order.
struct PatchPoint
{
    ProgramCounter m_pc;
    std::deque<Register> m_registers;

    PatchPoint() = default;
    explicit PatchPoint(const ProgramCounter& pc) : m_pc(pc) {}
    PatchPoint(const ProgramCounter& pc, const Register& reg) : m_pc(pc), m_registers{reg} {}
};

// How a raw UAV access uses the cache; the debugger's own accesses leave it to the shader compiler.
enum IL_UAV_CACHE_TYPE : std::uint32_t
{
    IL_UAV_SC_DECIDE = 0,
    IL_UAV_FORCE_CACHED = 1,
    IL_UAV_FORCE_UNCACHED = 2,
    IL_UAV_CACHE_LAST = 3
};

class CShaderDebuggerShaderIL : public CShaderDebuggerShader
{
public:
    using IL = unsigned int;

    struct Vec4
    {
        std::uint32_t x = 0, y = 0, z = 0, w = 0;
    };

    // The declarations of one function (label 0: the main program).
    struct Declarations
    {
        std::map<std::uint32_t, std::uint32_t> m_ConstantBufferSizes; // buffers 2 and up
        std::vector<CShaderDebuggerInstructionIL> m_Resources;
        std::vector<CShaderDebuggerInstructionIL> m_UAVs;
        std::map<std::uint32_t, std::uint32_t> m_PrivateUAVSizes;          // id to bytes per work-item
        std::map<std::uint32_t, std::uint32_t> m_IndexedTempRegisterSizes; // array number to elements
    };
    using DeclsFuncScopeMap = std::map<std::uint32_t, Declarations>;
    using RegPCMap = std::map<Register, ProgramCounter>;

    static constexpr std::uint32_t NUM_IL_REGISTER_INDICES = 0x10000;
    static constexpr std::uint32_t OCL_RUNTIME_ABI_CONSTANT_BUFFER = 0;
    static constexpr std::uint32_t OCL_KERNEL_ABI_CONSTANT_BUFFER = 1;
    // The most entries a kernel's argument buffer can have: the debugger's three (results, execution mask,
    // register selector) follow them within one constant buffer of 4096 entries.
    static constexpr std::uint32_t MAX_KERNEL_ABI_ENTRIES = 4096 - 3;
    // A write through an index known only when the kernel runs captures every element of its array, one
    // run each: the analysis refuses a kernel that writes a larger array that way. An element of private
    // memory is a 16-byte slot.
    static constexpr std::uint32_t MAX_EXPANDED_ELEMENTS = 1024;
    static constexpr std::uint32_t PRIVATE_SLOT_BYTES = 16;

    // Analyses the kernel at once. `pDebugger` is the engine that owns this object (not owned here).
    CShaderDebuggerShaderIL(CShaderDebuggerIL* pDebugger, const void* pShaderData, std::size_t nShaderSize);
    ~CShaderDebuggerShaderIL() override;

    // Session. StartDebugging dumps the kernel-argument constant buffer and queues the first stop (the
    // kernel function's first instruction); false, with the reason logged, when that cannot be done.
    bool StartDebugging(Mode mode) override;
    void EndDebugging() override;

    // Text: the host's disassembly of the binary IL; IL has no keyword lists.
    bool GetShaderText(std::string& strShader, Mode textType) override;
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) override;
    Mode GetMode() override { return DM_Asm; }
    bool SetMode(Mode) override { return true; }

    // Stepping. Step and Run move the current instruction and queue what the next Execute runs; PostStep
    // then computes the next instruction from the counts of that run and is false when the kernel has ended.
    // Back and RunBack move along the step history and withdraw its captures.
    bool Step() override;
    bool Back() override;
    bool Run() override;
    bool RunBack() override;
    virtual bool PostStep();
    virtual bool PostBack();
    // Runs every queued stop point, once per register; false when any run failed (the others still ran).
    bool Execute(bool bUpdateHistory) override;
    bool Draw() override;

    // Queries. Unknown lines and instructions give all bits set.
    InstructionNumber GetInstruction(LineNumber nLine) override;
    LineNumber GetLine(InstructionNumber nInstruction) override;
    LineNumber GetCurrentLine() override;
    LineNumber GetNextLine() override;
    LineNumber GetPreviousLine() override;
    // The first line at or after `nLine` that holds an instruction, when it lies at most `lookAhead` lines
    // after it (any distance for all bits set); g_INVALID_LINE_NUMBER otherwise.
    virtual LineNumber GetNearestLine(LineNumber nLine, LineNumber lookAhead);
    // The register the instruction writes; g_Reg_NULL when it writes none.
    virtual Register GetDestRegister(const ProgramCounter& pc) const;
    virtual Register GetCurrentRegister() const;
    // Source operand `nSrcReg` of the instruction, by its number or by a program counter at it; g_Reg_NULL
    // past the last instruction.
    virtual Register GetSrcRegister(InstructionNumber nInstruction, std::uint32_t nSrcReg) const;
    virtual Register GetSrcRegister(const ProgramCounter& pc, std::uint32_t nSrcReg) const;

    // Called by the engine with the mask of every capture: records the active count at the stop point,
    // over every plane of the dispatch.
    virtual void UpdateExecMaskHistory(const ProgramCounter& pc, const CShaderDebuggerBuffer* pExecMask);
    // The same with the active count already taken.
    void RecordActiveCount(const ProgramCounter& pc, std::size_t nActiveItems);
    // Queues the current instruction with its destination register.
    virtual bool UpdateTargetInstruction(bool bClearExecuteList);

    // The debugger's registers in a patched kernel, as the analysis reserved them: its temps, the output
    // registers of shaders other than compute shaders, and its literals (values 0, 1, 2, -1 and 16).
    std::uint32_t GetOutputTempRegister() const { return m_nTempRegisters[0]; }
    std::uint32_t GetOutputAddressTempRegister() const { return m_nTempRegisters[1]; }
    std::uint32_t GetExecMaskTempRegister() const { return m_nTempRegisters[2]; }
    std::uint32_t GetExecMaskAddressTempRegister() const { return m_nTempRegisters[3]; }
    std::uint32_t GetGIDTempRegister() const { return m_nTempRegisters[4]; }
    std::uint32_t GetResultsOutputRegister() const { return m_nResultsOutputRegIndex; }
    std::uint32_t GetExecMaskOutputRegister() const { return m_nExecMaskOutputRegIndex; }
    std::uint32_t GetLiteralRegister0() const { return m_nLiteralRegisters[0]; }
    std::uint32_t GetLiteralRegister1() const { return m_nLiteralRegisters[1]; }
    std::uint32_t GetLiteralRegister2() const { return m_nLiteralRegisters[2]; }
    std::uint32_t GetLiteralRegisterMinus1() const { return m_nLiteralRegisters[3]; }
    std::uint32_t GetLiteralRegister16() const { return m_nLiteralRegisters[4]; }

    // Results layout, read by the engine.
    std::uint32_t GetOutputConstantBufferIndex() const { return m_nKernelABIConstantBufferSize; }
    std::uint32_t GetExecMaskConstantBufferIndex() const { return m_nKernelABIConstantBufferSize + 1; }
    std::uint32_t GetRegisterSelectorConstantBufferIndex() const
    {
        return m_nKernelABIConstantBufferSize + 2;
    }
    std::uint32_t GetResultsUAVNum() const { return m_bVarnholm ? m_nResultsUAVNum : m_nRawUAVNum; }
    std::uint32_t GetExecMaskUAVNum() const { return m_bVarnholm ? m_nExecMaskUAVNum : m_nRawUAVNum; }

    // True when the kernel has ended and the last patched run executed the whole kernel, so that the
    // engine's buffer copies hold what an undebugged run leaves.
    bool HasRunWholeKernel() const { return m_bRanWholeKernel; }
    // Why the last Step or Run gave false: a run failed (true), or the kernel ended (false).
    bool LastMoveFailed() const { return m_bLastMoveFailed; }

    // Builds the patched kernel for a stop point and register list (an ELF image when the kernel data is
    // one, else bare binary IL) into the object's buffer; null on failure. Exposed for tests of the IL.
    const IL* CreatePatchedShader(const ProgramCounter& target, const std::vector<Register>& vTargetRegs);
    // The patched binary IL for a stop point alone (no image); false when it cannot be written.
    bool PatchILTokens(const ProgramCounter& target, const std::vector<Register>& vTargetRegs,
                       std::vector<IL>& vTokens);
    // The dump kernel's binary IL (no image).
    bool CreateCBDumpTokens(std::vector<IL>& vTokens);

    // The base's copy of the kernel's bytes, as IL tokens.
    const IL* GetShaderData() const { return static_cast<const IL*>(CShaderDebuggerShader::GetShaderData()); }
    std::uint32_t GetInstructionCount() const { return m_nInstructionCount; }
    const std::vector<CShaderDebuggerInstructionIL>& GetInstructions() const { return m_Instructions; }

protected:
    CShaderDebuggerIL* GetDebugger() const { return m_pDebugger; }
    // A copy of the kernel's bytes (an image, or bare IL).
    std::vector<char> ShaderDataBytes() const;

    // ---- analysis
    struct AnalysisWalk;
    // Where one instruction stands among the flow-control constructs, as its classification finds it.
    struct InstructionPlace
    {
        CIL_FCConstruct* pEntry = nullptr; // the construct recorded for it in m_FlowControl
        CIL_FCConstruct* pOpen = nullptr;  // the innermost construct still open after it
        bool bScope = true;                // it belongs to the function being read
    };
    bool AnalyzeShader();
    void ResetAnalysis();
    bool AnalyzeMetadata(std::string strMetadata);
    bool LoadShaderIL(std::vector<IL>& vTokens, bool& bIsElf, std::string* pMetadata);
    void LogShaderListing(const std::vector<IL>& vTokens);
    bool ReadHeader(CInputTokenStream<IL>& src, std::uint32_t& nLineNumber);
    bool WalkShader(CInputTokenStream<IL>& src, AnalysisWalk& walk);
    bool WalkMacroDefinition(CInputTokenStream<IL>& src, AnalysisWalk& walk,
                             const CShaderDebuggerInstructionIL& instruction);
    bool AnalyzeDeclaration(const CShaderDebuggerInstructionIL& instruction, std::uint32_t nFunction);
    bool AnalyzeComputeDeclaration(const CShaderDebuggerInstructionIL& instruction, std::uint32_t nFunction);
    void AnalyzeInputOutputDeclaration(const CShaderDebuggerInstructionIL& instruction);
    bool WalkInstruction(AnalysisWalk& walk, const CShaderDebuggerInstructionIL& instruction);
    bool ClassifyInstruction(AnalysisWalk& walk, const CShaderDebuggerInstructionIL& instruction,
                             InstructionPlace& place);
    // The innermost open construct; null, logged, when none is open.
    CIL_FCConstruct* InnermostConstruct(const AnalysisWalk& walk);
    bool ClassifyIfPart(AnalysisWalk& walk, ILOpCode op, InstructionNumber n, InstructionPlace& place);
    bool ClassifyLoopEnd(AnalysisWalk& walk, InstructionNumber n, InstructionPlace& place);
    bool ClassifySwitchPart(AnalysisWalk& walk, ILOpCode op, InstructionNumber n, InstructionPlace& place);
    bool ClassifyJump(AnalysisWalk& walk, ILOpCode op, InstructionNumber n, InstructionPlace& place);
    bool ClassifyBodyBoundary(AnalysisWalk& walk, const CShaderDebuggerInstructionIL& instruction,
                              InstructionPlace& place);
    bool OpenConstruct(AnalysisWalk& walk, std::unique_ptr<CIL_FCConstruct> pConstruct,
                       InstructionPlace& place);
    bool RefuseUnsupported(ILOpCode op);
    bool AnalyzeInstruction(const CShaderDebuggerInstructionIL& instruction, std::uint32_t nLineNumber);
    void MarkTempRegisters(const CShaderDebuggerInstructionIL& instruction);
    bool RecordConstructRegisters(const AnalysisWalk& walk, InstructionNumber n);
    bool AnalyzeAfterWalk();
    bool RefuseArraysTooLargeToShow();
    // What a compute kernel lacks of the declarations the debugger needs, as the refusal tells it.
    std::string MissingKernelDeclaration() const;
    bool ReserveRegisters(std::uint32_t nMaxLoopDepth);
    bool AssignLoopCounters(const std::vector<std::uint32_t>& vLoopTempRegs,
                            const std::vector<std::uint32_t>& vLoopLiteralRegs);
    bool ChooseUAVs();
    void SummariseFunctions();
    void LogInstructionTable() const;
    bool Refuse(const std::string& strMessage, bool bSetLastError);
    bool IsPrivateUAVWrite(const CShaderDebuggerInstructionIL& instruction) const;
    Register DestinationOf(const CShaderDebuggerInstructionIL& instruction) const;
    // Makes an indexed temp indexed through a temp constant-indexed when straight-line code computes the
    // index from literals; false, `reg` unchanged, when it cannot be known before the run.
    bool ResolveIndexRegisterToConstant(Register& reg, InstructionNumber nInstruction,
                                        std::uint32_t nMaxStepsBack);
    bool SkipMacros(CInputTokenStream<IL>& src, std::uint32_t& nNumMacroLines);
    bool CopyMacros(CInputTokenStream<IL>& src, COutputTokenStream<IL>& dest);

    // ---- emission
    void WriteInstruction(COutputTokenStream<IL>& dest, ILOpCode opCode, std::uint32_t nControls = 0);
    void WriteDestReg(COutputTokenStream<IL>& dest, ILRegType type, std::uint32_t nRegNum, RegisterMask mask,
                      std::int64_t nIndex = -1);
    void WriteSourceReg(COutputTokenStream<IL>& dest, const Register& srcReg, ComponentExtend extend);
    void WriteSourceReg(COutputTokenStream<IL>& dest, ILRegType type, std::uint32_t nRegNum,
                        RegisterMask mask, std::int64_t nIndex, ComponentExtend extend);
    void WriteImmediate32(COutputTokenStream<IL>& dest, std::uint32_t i);
    void WriteImmediate32_3(COutputTokenStream<IL>& dest, std::uint32_t x, std::uint32_t y, std::uint32_t z);
    void WriteImmediate32_4(COutputTokenStream<IL>& dest, std::uint32_t x, std::uint32_t y, std::uint32_t z,
                            std::uint32_t w);
    void WriteImmediate32f(COutputTokenStream<IL>& dest, float f);
    void WriteImmediate32f_4(COutputTokenStream<IL>& dest, float x, float y, float z, float w);
    void MovDestSrc(COutputTokenStream<IL>& dest, const Register& destReg, const Register& srcReg);
    // The sources are written by their type, number and mask only: no index, no index register.
    void IAddDestSrcSrc(COutputTokenStream<IL>& dest, const Register& destReg, const Register& srcReg0,
                        const Register& srcReg1);
    void UavRawLoad(COutputTokenStream<IL>& dest, std::uint32_t nId, const Register& destReg,
                    const Register& srcReg, IL_UAV_CACHE_TYPE readType);
    void UavRawStore(COutputTokenStream<IL>& dest, std::uint32_t nId, const Register& destReg,
                     const Register& offsetReg, const Register& srcReg, IL_UAV_CACHE_TYPE writeType);
    // A comment with at least one terminating zero byte.
    void WriteComment(COutputTokenStream<IL>& dest, const std::string& strComment);
    // A comment of (length + 3) / 4 text tokens, with no terminating zero when the length is a multiple of
    // 4; nothing when its buffer cannot be had.
    void WriteCommentInstruction(COutputTokenStream<IL>& dest, const std::string& strComment);
    bool WriteFollowingComment(CInputTokenStream<IL>& src, COutputTokenStream<IL>& dest);
    bool PeekFollowingComment(const CInputTokenStream<IL>& src, std::string& strComment);
    // True when the capture at this stop point waits until its switch is closed (a switch, or a break that
    // leaves one).
    bool DeferTempRegistersWrite(InstructionNumber nTargetInstruction);
    bool IsPatchedOutputRegister(const Register& reg);
    void WriteIf(COutputTokenStream<IL>& dest, ILOpCode op, const Register& cond);
    Register TempRegister(std::uint32_t nNumber, RegisterMask mask = COMP_All) const;
    Register LiteralRegister(std::uint32_t nNumber, RegisterMask mask = COMP_All) const;
    Register CB(std::uint32_t nBuffer, std::uint32_t nEntry, RegisterMask mask = COMP_All) const;
    RegisterMask AddressMask() const { return m_b64BitAddressSpace ? COMP_xy : COMP_x; }

    // ---- debugger declarations and output writers
    // The declarations of one function; false, writing nothing, for a function without any.
    bool WriteDecls(COutputTokenStream<IL>& dest, std::uint32_t nFuncLabel);
    virtual void InitResourcesAndRegisters(COutputTokenStream<IL>& dest, bool bInitLoopRegisters,
                                           const ProgramCounter& pc);
    void WriteResultDeclarations(COutputTokenStream<IL>& dest);
    void WriteSamplingWithEverySampler(COutputTokenStream<IL>& dest);
    void WriteDebuggerNumericLiteralDeclarations(COutputTokenStream<IL>& dest);
    void WriteDebuggerLoopLiteralDeclarations(COutputTokenStream<IL>& dest, const ProgramCounter& pc);
    void WriteZeroedTemps(COutputTokenStream<IL>& dest);
    void WriteExecMaskTempReg(COutputTokenStream<IL>& dest, bool bVal);
    void WriteRegsToOutputTempReg(COutputTokenStream<IL>& dest, const std::vector<Register>& vTargetRegs);
    void WriteCaptureOne(COutputTokenStream<IL>& dest, const Register& reg, std::deque<std::uint32_t>& queue);
    // The body of the kernel that captures the declared input registers of a shader other than a compute
    // shader.
    virtual void CopyInputRegs(COutputTokenStream<IL>& dest, const std::vector<Register>& vTargetInputRegs);
    // The thread-group declaration of the stop's function, then the result stores.
    virtual void WriteOutputs(COutputTokenStream<IL>& dest, InstructionNumber nCurrentInstruction);
    // The stores alone, for the work-items that return before the end of the patched kernel.
    void WriteResultStores(COutputTokenStream<IL>& dest);
    void WriteAddressOf(COutputTokenStream<IL>& dest, std::uint32_t nAddressTemp, std::uint32_t nEntry);
    // The thread-group size that function `nFunction` declares (or, when it declares none, the kernel's).
    void WriteThreadGroupDeclaration(COutputTokenStream<IL>& dest, std::uint32_t nFunction);
    // The function the main program calls first: the kernel function; 0 when it calls none.
    std::uint32_t KernelFunctionScope() const;

    // ---- patching
    struct PatchWalk;
    // The patched kernel's binary IL for a stop point and its registers; for the null stop point, the
    // kernel that captures the declared input registers.
    bool PatchIL(CInputTokenStream<IL>& src, COutputTokenStream<IL>& dest, ProgramCounter nTargetInstruction,
                 const std::vector<Register>& vTargetRegs);
    bool PatchNonInstruction(PatchWalk& walk, const CShaderDebuggerInstructionIL& instruction);
    bool PatchDeclaration(PatchWalk& walk, const CShaderDebuggerInstructionIL& instruction);
    // True for a declaration that the patched kernel writes itself: in the prologue, or, in a function the
    // patch walks, after its func line.
    bool IsDeclarationDeclaredAnew(const CShaderDebuggerInstructionIL& instruction,
                                   bool bInPatchedFunction) const;
    bool WriteFunctionHeader(PatchWalk& walk);
    bool PatchMacroDefinition(PatchWalk& walk, const CShaderDebuggerInstructionIL& instruction);
    bool WriteInputCaptureKernel(PatchWalk& walk, const std::vector<Register>& vTargetRegs);
    bool PatchFlowControlInstruction(PatchWalk& walk, const CShaderDebuggerInstructionIL& instruction);
    void WriteLoopCounterStart(PatchWalk& walk, const CIL_Loop& loop, std::size_t nStateIndex);
    // The innermost loop among the first `nStateIndex` states of the target's loop stack that holds the
    // target; null when none does.
    const CIL_Loop* EnclosingTargetLoop(const ProgramCounter& target, std::size_t nStateIndex) const;
    void WriteCaptureAtTarget(PatchWalk& walk, const std::vector<Register>& vTargetRegs);
    bool FinishAtTarget(PatchWalk& walk, const CShaderDebuggerInstructionIL& target,
                        const std::vector<Register>& vTargetRegs);
    bool WriteTargetInstruction(PatchWalk& walk, const CShaderDebuggerInstructionIL& target);
    // Closes what is open at the stop point; m_FlowControlStack is empty afterwards.
    bool FinalizeFlowControl(PatchWalk& walk);
    bool CopyRestOfConstructs(PatchWalk& walk, std::size_t nDepth);
    bool FinalizeFunctions(PatchWalk& walk);
    // Takes the innermost open flow-control instruction off m_FlowControlStack.
    const CShaderDebuggerInstructionIL& PopFlowControlInstruction();
    void PopFlowControlUntil(std::initializer_list<ILOpCode> ops);
    bool InLoop() const;
    bool InSwitch() const;
    bool CopyOne(PatchWalk& walk, CShaderDebuggerInstructionIL& instruction, bool bAddOutputsBeforeReturn);
    bool WritesOutput(const PatchWalk& walk, const CShaderDebuggerInstructionIL& instruction) const;

    // ---- images
    // The kernel's image with the patched metadata in place, which every patched kernel of the session
    // shares: only its IL differs from stop to stop.
    struct ImageBase
    {
        std::vector<char> bytes;
        std::string strMetadata; // the patched kernel's metadata text
    };
    // Built on first use; null (logged) when it cannot be.
    const ImageBase* GetImageBase();
    bool PatchMetadata(::CCLMetadata& metadata, std::string* pDest);
    bool StoreImage(const std::vector<IL>& vTokens);
    bool PatchMetadataAppendOutputBuffers(::CCLMetadata& metadata);
    bool PatchMetadataAppendValue(::CCLMetadata& metadata);
    // The dump kernel's image (or bare IL) in a block from the C allocator that the caller frees.
    bool CreateCBDumpShader(IL** ppPatchedKernel, std::size_t* pSize);
    // Installs the dump kernel's image and runs it into the dump buffer; the failure's log text, or null.
    const char* RunCBDumpShader(IL* pImage, std::size_t nImageSize);
    bool CreateCBDumpImage(std::vector<IL>& vTokens, std::vector<char>& image);
    bool CreateCBDumpTokens(std::vector<IL>& vTokens, const std::string& strKernelName,
                            std::uint32_t nUniqueID, std::uint32_t nFuncLabel);
    // Always true.
    bool CreateCBDumpShaderIL(CInputTokenStream<IL>& src, COutputTokenStream<IL>& dest,
                              std::string strKernelName, std::uint32_t nUniqueID, std::uint32_t nFuncLabel);
    void WriteCBDumpStores(COutputTokenStream<IL>& dest);
    // A generated kernel's IL text, logged at the verbose level only.
    void LogListing(const std::vector<IL>& vTokens);

    // ---- execution
    bool DumpKernelABIConstantBuffer();
    bool ExecutePatchPoint(const PatchPoint& patchPoint, bool bUpdateHistory);
    bool RunRegister(const ProgramCounter& pc, const Register& reg, std::uint32_t nSelector);
    bool ExpandIndexedRegisters(const ProgramCounter& pc, const std::deque<Register>& registers,
                                std::deque<Register>& newRegisters);
    // The patched kernel's image for a stop point and register list: the cached one when the key is the
    // last one asked for (also when its build failed: null then), else a new build. Owned by the object.
    IL* GetPatchedShader(const ProgramCounter& nTargetInstruction, const std::vector<Register>& vTargetRegs);
    // Makes the image of GetPatchedShader the cached one and installs it in the host; false when there is
    // none or the host refuses it.
    bool SwitchShader(const ProgramCounter& pc, const std::vector<Register>& vRegs);
    bool SwitchShaderToPatchedShader(IL* pPatchedShader, std::size_t nPatchedShaderSize);
    // With the flag, empties the cache; without it, keeps it for the next run of the same stop. Always true.
    bool RestoreShader(bool bForceShaderRelease);
    // The first run of a session with declared inputs captures them before any instruction; OpenCL kernels
    // declare none.
    bool ReadInputRegisters();
    bool RunInputRegister(const Register& reg, std::uint32_t nSelector);
    // Binds the copies and the selector and runs the installed patched kernel once.
    bool ExecuteSelected(std::uint32_t nSelector);

    // ---- stepping
    // What every move does first: it forgets how the last one ended.
    void BeginMove();
    bool StepAsm();
    bool NoteEnd(bool bNext);
    void PushHistory(const ProgramCounter& pc);
    bool StepBackOnce();
    LineNumber GetLineOf(InstructionNumber nInstruction) const;
    bool PostStepAsm();
    bool UpdateNextInst();
    bool GoToRejoinPoint(const CIL_FCConstruct* pConstruct, InstructionNumber nFrom);
    bool ReturnFromFunction();
    const CIL_FCConstruct* InnermostOpenConstruct(InstructionNumber n) const;
    bool IsUnconditionalLeave(ILOpCode op) const;
    bool BackAsm();
    bool RunBackAsm();
    bool PostBackAsm();
    // One step back along the history; the names of the results whose captures it withdrew, which still
    // have earlier ones, join `withdrawn`.
    void UndoStep(std::set<std::string>& withdrawn);
    void WithdrawCapturesOfUndoneStep(std::set<std::string>& withdrawn);
    // Logs at assertion level when the undone step captured registers but not its watched destination.
    void CheckUndoneCapture() const;
    // Makes the withdrawn results' remaining captures again; false when a run failed.
    bool ReReadWithdrawn(const std::set<std::string>& withdrawn);
    void QueueReplay(const std::string& strName, std::deque<PatchPoint>& replay);
    bool IsWholeDispatchActive(const ProgramCounter& pc) const;

    // ---- running
    bool RunAsm();
    bool MustStepBlock(const CIL_FCConstruct* pConstruct, InstructionNumber n) const;
    bool HasBreakpointInFlowControlBlock(const CIL_FCConstruct* pConstruct, InstructionNumber n) const;
    bool FunctionsHoldBreakpoint(const std::set<std::uint32_t>& functions) const;
    bool PassBlock(const CIL_FCConstruct* pConstruct, InstructionNumber n, RegPCMap& written);
    bool PassCall(RegPCMap& written);
    void AddFunctionRegisters(const std::set<std::uint32_t>& functions, RegPCMap& written);
    bool RetrieveRegisters(const RegPCMap& written, bool bGetExecMask);
    // A continue into nested blocks that hold its breakpoint enters them all in one run when some work-item
    // reaches the breakpoint straight, instead of one run per block. The path: from the next instruction
    // through ifs, whileloops and plain instructions to the instruction before the breakpoint's line.
    bool FindPathIntoBlocks(std::vector<ProgramCounter>& path) const;
    // Walks the path when the probe at its end finds a work-item; `bEntered` tells whether it did, and
    // `bProbeIsLastCapture` whether nothing was read after the probe. False when a run failed
    // (m_bLastMoveFailed) or the kernel ended.
    bool RunIntoBlocks(RegPCMap& written, bool& bEntered, bool& bProbeIsLastCapture);
    // True when the walk entered the blocks, with the next-instruction result in `bNext`; false when the
    // block must be stepped, and no more entering at once is tried in this walk.
    bool RunIntoBlocksOrStep(RegPCMap& written, bool& bNext, bool& bEnterBlocksAtOnce,
                             bool& bProbeIsLastCapture);
    void AddStaleRegisters(PatchPoint& patchPoint) const;
    bool HasStaleWatchedRegisters() const;
    void NoteUntracked(const Register& reg);
    bool IsFullStop(const ProgramCounter& pc) const;
    bool KeepRegister(const Register& reg) const;

    CShaderDebuggerIL* m_pDebugger; // not owned

    // Analysis results.
    std::uint32_t m_nVersion = 0;
    std::uint32_t m_nInstructionCount = 0;
    InstructionNumber m_nEndOfShader = 0;
    std::uint32_t m_OutlineMacroLabel = 0;
    InstructionNumber m_OutlineMacroLast = g_Inst_NULL; // the last instruction inside the outline macro
    PC_LineNumberMap m_PC_LineNumberMap;
    std::vector<CShaderDebuggerInstructionIL> m_Instructions;
    std::vector<std::unique_ptr<CIL_FCConstruct>> m_Constructs;    // owns every construct
    std::map<InstructionNumber, CIL_FCConstruct*> m_FlowControl;   // construct an instruction belongs to
    std::map<InstructionNumber, CIL_FCConstruct*> m_OpenConstruct; // innermost construct open there
    std::set<const CIL_FCConstruct*> m_LeftByJump;                 // left by a break, continue or return
    std::map<const CIL_FCConstruct*, std::set<std::uint32_t>> m_ConstructCallees; // transitive
    std::map<InstructionNumber, std::uint32_t> m_FunctionScope;
    std::map<std::uint32_t, InstructionNumber> m_FunctionInstruction;
    std::map<std::uint32_t, InstructionNumber> m_FunctionEnd;           // label to its endfunc
    std::map<std::uint32_t, std::set<std::uint32_t>> m_FunctionCallees; // transitive, itself excluded
    std::map<std::uint32_t, std::vector<Register>> m_FunctionRegisters; // written in the body itself
    std::set<std::uint32_t> m_Samplers;
    std::vector<bool> m_vTempRegisterUsed;
    std::uint32_t m_nTempRegisterCount = 0;
    std::uint32_t m_nPatchedTempRegisterCount = 0;
    std::vector<std::uint32_t> m_nPatchedTempRegisters;
    std::vector<bool> m_vLiteralRegisterUsed;
    std::deque<std::uint32_t> m_qUnusedLiteralRegs;
    std::map<std::uint32_t, Vec4> m_vLiteralRegisterValues;
    std::uint32_t m_nLiteralRegisterCount = 0;
    std::uint32_t m_nPatchedLiteralRegisterCount = 0;
    DeclsFuncScopeMap m_DeclsFuncScopeMap;
    std::uint32_t m_nRuntimeABIConstantBufferSize = 0xFFFFFFFFu;
    std::uint32_t m_nKernelABIConstantBufferSize = 0xFFFFFFFFu;
    std::uint32_t m_KernelABIFromDeclaration = 0xFFFFFFFFu; // dcl_cb cb1, used without metadata
    std::uint32_t m_nTempRegisters[5] = {};
    std::uint32_t m_nResultsOutputRegIndex = 0;  // output register of the value, shaders other than compute
    std::uint32_t m_nExecMaskOutputRegIndex = 1; // output register of the execution mask
    std::uint32_t m_nLiteralRegisters[5] = {};
    std::uint32_t m_nRawUAVNum = 0xFFFFFFFFu;
    std::set<std::uint32_t> m_UAVNums;
    std::set<std::uint32_t> m_PrivateUAVNums;
    std::uint32_t m_nResultsUAVNum = 0xFFFFFFFFu;
    std::uint32_t m_nExecMaskUAVNum = 0xFFFFFFFFu;
    bool m_bVarnholm = true;
    std::string m_DeviceName;
    bool m_b64BitAddressSpace = false;
    std::map<std::uint32_t, std::int32_t> m_maxThreadPerGroup;
    std::map<std::uint32_t, ShaderUtils::ThreadID> m_numThreadPerGroup;
    bool m_bReadInputRegisters = false; // the next execution also captures the declared input registers
    std::map<InstructionNumber, Register> m_RegisterOutput;
    std::map<RegisterID, RegisterMask> m_InputRegisters;    // declared inputs (shaders other than compute)
    std::map<std::uint32_t, RegisterMask> m_OutputRegMasks; // declared outputs, by register number
    std::set<InstructionNumber> m_GlobalWrites;  // global stores and atomics: never stepped over fast
    std::set<InstructionNumber> m_OutputWriters; // write an output register, which a patched kernel drops
    std::vector<IL> m_KernelTokens;              // the kernel's binary IL, as the analysis read it
    bool m_bKernelIsImage = false;               // the kernel came as an image, not as bare IL
    std::optional<ImageBase> m_ImageBase;        // shared by the session's patched kernels

    // Session state.
    bool m_bHasBeenExecuted = false;
    bool m_bRanWholeKernel = false;
    bool m_bLastRunAtTopLevel = false; // the last run's stop had no loop state and no open call
    bool m_bLastMoveFailed = false;
    std::deque<std::deque<ProgramCounter>> m_CallStackHistory; // the call stack at every step of the history
    std::set<Register> m_StaleRegisters; // written while untracked: shown from before until read again
    std::optional<bool> m_PendingNext;   // the next instruction is known for this move (a run computed it)
    // The register each result was captured from, by result name, to capture it again when stepping back.
    std::map<std::string, Register> m_CapturedRegisters;
    ProgramCounter m_lastGlobalStore;
    std::deque<std::uint32_t> m_FlowControlStack; // open if, else, while and switch while a patch is written
    std::deque<PatchPoint> m_ExecuteList;
    std::map<ProgramCounter, std::uint64_t> m_ExecMaskHistory;

    // Patched-kernel cache: one entry.
    IL* m_pPatchedShader = nullptr; // malloc'ed, owned
    std::size_t m_nPatchedShaderSize = 0;
    ProgramCounter m_PatchedPC;
    std::vector<Register> m_PatchedRegs;
    bool m_bPatchedShaderInstalled = false;
};

} // namespace NEB_ShaderDebugger
