// The shader object of the Direct3D 10/11 debuggers. It analyses the program chunk of a shader container
// (which instructions are executable, what each writes, the flow-control constructs, the spare registers a
// patch may use), builds for a stop point the patched program that runs the shader's own code up to that
// instruction and writes the traced register and an execution mask into the debugger's extra outputs, binds
// it on the host in place of the application's shader and puts the application's shader back.
//
// Positions are executable-instruction numbers; declarations and custom data are not counted. A stop's
// program counter carries, for every loop around it, the pass in which it is taken.
//
// A container with HLSL source and debug information can also be stepped by source line. A source step runs
// the instructions of one line through the same stops, in the same order and with the same choice of
// branches and loop passes as assembly steps, and shows the HLSL variables that they wrote.
//
// The object is used on its debugger's thread only. Everything read from the container is input: a program
// the analysis cannot follow is refused with a message in the shader info, never asserted.
#pragma once

#include "ShaderUtils/DX10/D3D10ShaderObject.h"
#include "DXXDeviceObject.h"
#include "DXX_FCConstructs.h"
#include "HLSLDebugInfo.h"
#include "ShaderDebuggerInstructionDXX.h"
#include "ShaderDebuggerShader.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerDXX;
class CShaderDebuggerBuffer;

// The key under which an output register's replacement temporary is kept: colour outputs by number, the
// depth and coverage outputs apart from them.
std::uint32_t GetOutputKey(const RegisterID& reg);

// The word of a program chunk at which its tokens start, after tag, size, version and length.
inline constexpr std::size_t g_nProgramStartWord = 4;

class CShaderDebuggerShaderDXX : public CShaderDebuggerShader
{
public:
    // Copies the container bytes; analyses nothing (the subclass constructor calls AnalyzeShader).
    CShaderDebuggerShaderDXX(CShaderDebuggerDXX* pDebugger, const void* pData, std::size_t nSize);
    ~CShaderDebuggerShaderDXX() override;

    // Parses the container and analyses its program chunk. False, with the reason in the shader info's error
    // texts and no debug mode, for a container or program that cannot be debugged.
    virtual bool AnalyzeShader() = 0;

    // The interface of the shader base.
    bool StartDebugging(Mode mode) override;
    bool GetShaderText(std::string& strText, Mode mode) override;
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode mode) override;
    Mode GetMode() override { return m_Mode; }
    // DM_Current keeps the mode. Source mode is taken only for a shader that can be stepped by source line,
    // and a run that has begun keeps stepping by lines or by instructions as it began.
    bool SetMode(Mode mode) override;
    bool Step() override;
    bool Back() override;
    bool Run() override;
    bool RunBack() override;
    // Runs every stop point of the execute list (and, on the first call of a run, captures the declared
    // inputs). False when any run failed; the targets and shaders are restored after each one.
    bool Execute(bool bUpdateHistory) override;
    bool Draw() override;
    InstructionNumber GetInstruction(LineNumber nLine) override;
    LineNumber GetLine(InstructionNumber nInstruction) override;
    LineNumber GetCurrentLine() override;
    LineNumber GetNextLine() override;
    LineNumber GetPreviousLine() override;

    // Chooses the next stop after a forward (backward) move from the execution-mask history.
    bool PostStep();
    bool PostBack();

    // The records of the line being run whose variables the instruction at `pc` writes, each once, in the
    // line's order (a record without components by its own program counter).
    void GetVariablesAtInstruction(VariableRegisterList& vars, const ProgramCounter& pc) const;
    // Source mode: the execute list of a line (its instructions' program counters with the line's loop
    // stack), the line's records and the current instruction (the list's last position); with
    // bPushHistory the line is pushed on the step history. False when the line has no instructions.
    bool UpdateExecuteList(const ProgramCounter& line, bool bPushHistory);
    // What the next Execute runs (in source mode, after a line ran: the stops it ran, in order).
    const std::deque<ProgramCounter>& GetExecuteList() const { return m_ExecuteList; }
    // Source mode: the records of the current line, and the current and next line with their loop passes.
    const VariableRegisterList& GetVariableList() const { return m_VariableList; }
    const ProgramCounter& GetCurrentLineCounter() const { return m_nCurrentLine; }
    const ProgramCounter& GetNextLineCounter() const { return m_nNextLine; }
    std::size_t GetStepHistoryDepth() const { return m_ExecutedStepHistory.size(); }
    const CShaderDebuggerDXX_HLSLInstrumentation& GetHLSLInstrumentation() const
    {
        return m_HLSLInstrumentation;
    }
    // Records how many items were active at `pc` (the mask buffer's non-zero entries).
    void UpdateExecMaskHistory(const ProgramCounter& pc, const CShaderDebuggerBuffer* pExecMask);

    // The destinations recorded by the analysis; g_Reg_NULL for an instruction without one.
    Register GetDestRegister(const ProgramCounter& pc) const;
    Register GetDestRegister2(const ProgramCounter& pc) const;
    // The destinations of the current instruction.
    Register GetCurrentRegister() const;
    Register GetCurrentRegister2() const;
    Register GetSrcRegister(const ProgramCounter& pc, std::uint32_t nIndex) const;
    // The opcode table's result type of the instruction, resolved through the resource's return type for
    // loads (DX10ResultType values).
    std::uint32_t GetRegisterDataType(const ProgramCounter& pc, const Register& reg) const;
    LineNumber GetNearestLine(LineNumber nLine, LineNumber range);
    // The source line that an instruction was compiled from; g_INVALID_LINE_NUMBER without one.
    LineNumber GetSourceLine(std::uint32_t nPos) const;

    // Builds the patched program for the stop (or, with an input register, the capture of that input) and
    // binds it in place of the application's shader. False when it could not be built or bound; whatever
    // was switched is still put back by RestoreShader.
    virtual bool SwitchShader(const Register& inputReg) = 0;
    virtual bool SwitchShader(const ProgramCounter& pc) = 0;
    // Puts back exactly what the switch displaced. With `bRelease` the patched shader is dropped too.
    virtual bool RestoreShader(bool bRelease) = 0;

    // A new container holding the patched program for the stop or input; null when the patch failed.
    std::unique_ptr<IBlob> CreatePatchedContainer(const ProgramCounter& target, const Register& inputReg);
    // The patched program chunk alone (tag, size, tokens); empty when the analysis did not succeed.
    std::vector<std::uint32_t> PatchProgramChunk(const ProgramCounter& target, const Register& inputReg);

    // The token writers of patched programs: one opcode token, and one operand with its index token.
    // Operand types are the tokenized format's (0 temporary, 2 output, 30 view, 32 thread id); masks are in
    // operand-token position (0xF0 for .xyzw), swizzles likewise (0xE40 for .xyzw).
    static void WriteInstruction(DXXOutputTokenStream& stream, std::uint32_t opcode, std::uint32_t nLength,
                                 bool bTestNonZero = false, std::uint32_t nControls = 0);
    static void WriteOperand(DXXOutputTokenStream& stream, std::uint32_t token);
    static void WriteOperand(DXXOutputTokenStream& stream, std::uint32_t token, std::uint32_t nIndex);
    static void WriteTempDestReg(DXXOutputTokenStream& stream, std::uint32_t nIndex, std::uint32_t mask);
    static void WriteOutputDestReg(DXXOutputTokenStream& stream, std::uint32_t nIndex, std::uint32_t mask);
    static void WriteSrcReg(DXXOutputTokenStream& stream, std::uint32_t operandType, std::uint32_t nIndex,
                            std::uint32_t swizzle);
    static void WriteSrcReg(DXXOutputTokenStream& stream, const RegisterID& reg, std::uint32_t swizzle);
    static void WriteScalarSrcReg(DXXOutputTokenStream& stream, std::uint32_t operandType,
                                  std::uint32_t nIndex, std::uint32_t nComponent);
    static void WriteScalarSrcReg(DXXOutputTokenStream& stream, const Register& reg,
                                  std::uint32_t nComponent);
    static void WriteNonIndexedSrcReg(DXXOutputTokenStream& stream, std::uint32_t operandType,
                                      std::uint32_t swizzle);
    static void WriteImmediate32(DXXOutputTokenStream& stream, std::uint32_t value);
    static void WriteImmediate32_4(DXXOutputTokenStream& stream, std::uint32_t a, std::uint32_t b,
                                   std::uint32_t c, std::uint32_t d);
    static void WriteImmediate32f(DXXOutputTokenStream& stream, float value);
    static void WriteImmediate32f_4(DXXOutputTokenStream& stream, float a, float b, float c, float d);

    std::uint32_t GetInstructionCount() const { return static_cast<std::uint32_t>(m_Instructions.size()); }
    const CShaderDebuggerInstructionDXX& GetInstructionAt(std::uint32_t nPos) const
    {
        return m_Instructions[nPos];
    }
    bool HasTwoDestInstructions() const { return m_bHasTwoDestInstructions; }
    std::uint32_t GetTempRegisterCount() const { return m_nTempRegisterCount; }
    std::uint32_t GetPatchedTempRegisterCount() const { return m_nPatchedTempRegisterCount; }
    std::uint32_t GetOutputTempRegister() const { return m_nOutputTempRegisters[0]; }
    std::uint32_t GetOutputTempRegister2() const { return m_nOutputTempRegisters[1]; }
    std::uint32_t GetExecMaskTempRegister() const { return m_nExecMaskTempRegister; }
    std::uint32_t GetResultsOutputRegister() const { return m_nResultsOutputRegisters[0]; }
    std::uint32_t GetResults2OutputRegister() const { return m_nResultsOutputRegisters[1]; }
    std::uint32_t GetExecMaskOutputRegister() const { return m_nExecMaskOutputRegister; }
    // The output that the vertex program declares as its position.
    std::uint32_t GetPositionOutputRegister() const { return m_nPositionOutputRegister; }
    // The output that a patched vertex program still writes its position to.
    std::uint32_t GetPatchedPositionRegister() const { return m_nPatchedPositionRegister; }
    const std::map<RegisterID, RegisterMask>& GetInputRegisters() const { return m_InputRegisters; }
    const D3D10ShaderObject& GetShaderObject() const { return m_ShaderObject; }
    CShaderDebuggerDXX* GetDXXDebugger() const { return m_pDXXDebugger; }
    // The loop that an instruction opens or closes, or null.
    const CDXX_Loop* GetLoopAt(std::uint32_t nPos) const;
    std::uint64_t GetActiveCount(const ProgramCounter& pc) const;

protected:
    // The stage's own parts of the patch: the declarations and clears written before the first executable
    // instruction, the outputs written before every return, and the input capture. The base writes pixel and
    // vertex programs through the emitters below; a subclass adds its stages and returns true for them.
    virtual bool WriteStagePrologue(DXXOutputTokenStream& out);
    virtual bool WriteStageOutputs(DXXOutputTokenStream& out);
    virtual bool WriteStageInputCapture(DXXOutputTokenStream& out, const Register& inputReg);
    // Writes a declaration of the program in the stage's own form when the patch needs it changed; false
    // leaves it to be copied unchanged.
    virtual bool RewriteDeclaration(DXXOutputTokenStream& out,
                                    const CShaderDebuggerInstructionDXX& instruction);
    // Spare registers of the stage after the execution-mask temporary; false when there are none.
    virtual bool AllocateStageRegisters(std::uint32_t& nNextTemp);
    // Whether the stage is one the subclass debugs (pixel in the base); otherwise the refusal's text.
    virtual bool IsStageSupported(ShaderUtils::ShaderType type, std::string& strRefusal) const;
    // The resource-definition changes of the stage's patched container.
    virtual bool PatchResourceDefinitions(D3D10ShaderObject& patched) const;
    // Writes the patched program chunk of this container's program into the stream.
    virtual bool PatchShaderCodeChunk(DXXOutputTokenStream& stream, const ProgramCounter& target,
                                      const Register& inputReg);

    // The emitters of the pixel and vertex patches: the input capture, the declarations and clears written
    // before the first executable instruction, the outputs written before every return, and the rest of a
    // vertex program after its stop.
    virtual void WriteInputCapture(DXXOutputTokenStream& stream, const Register& inputReg);
    virtual void PatchPixelInputCapture(DXXOutputTokenStream& stream, const Register& inputReg);
    virtual void PatchVertexInputCapture(DXXOutputTokenStream& stream, const Register& inputReg);
    virtual void WritePixelDeclarations(DXXOutputTokenStream& stream);
    virtual void WriteVertexDeclarations(DXXOutputTokenStream& stream);
    virtual void WritePixelOutputs(DXXOutputTokenStream& stream);
    virtual void WriteVertexOutputs(DXXOutputTokenStream& stream);
    // The instruction given and the rest of the program after it, for the position (starts with the
    // instruction, which is read into again).
    virtual void CopyPositionWrites(DXXOutputTokenStream& stream, DXXInputTokenStream& in,
                                    CShaderDebuggerInstructionDXX& instruction);
    // For the copy of a vertex program written for its position: the position destination becomes the
    // patched position output, any other output the null register. True when the instruction is still to be
    // written: it writes the position or a register of the program, or has no destination.
    bool RedirectOutputWrites(CShaderDebuggerInstructionDXX& instruction) const;
    bool IsPositionOutput(const Register& reg) const;
    // Before the instruction of a vertex program that writes the position: its write of the position alone.
    void WritePositionWrite(DXXOutputTokenStream& stream,
                            const CShaderDebuggerInstructionDXX& instruction) const;

    bool Refuse(const std::string& strMessage);
    // The text kind that DM_Current stands for.
    Mode CurrentTextMode() const;
    // The analysis steps that every program chunk shares: the container read and the shader info reset
    // before the chunk's walk, and the debug modes and source lines after it.
    bool BeginAnalysis();
    bool FinishAnalysis();
    // Walks a program chunk (tag, size, version, length, tokens): which instructions are executable, what
    // each writes, the constructs, the declared inputs and outputs and the spare registers.
    bool AnalyzeSHDRChunk(const void* pChunkHeader);
    bool AnalyzeInstruction(const CShaderDebuggerInstructionDXX& instruction,
                            std::vector<CDXX_FCConstruct*>& open, std::uint32_t& nLoopDepth,
                            std::uint32_t& nMaxLoopDepth);
    void AllocateSpareRegisters(std::uint32_t nMaxLoopDepth);
    void AssignOutputRegisters(const void* pChunk);
    // Offers source mode when the container's debug information describes this very program.
    void AnalyzeSource();
    void RefuseSource(const std::string& strMessage);

    // Patching steps (ShaderDXX_Patching.cpp).
    // The patched program chunk for a stop (or an input capture), written into the stream: the program's
    // declarations but its outputs and temporaries, the patch's own, the instructions before the stop, the
    // stop with its value copied out, the open constructs closed and the outputs. False when the analysis
    // did not succeed or the chunk is not there.
    bool PatchSHDRChunk(const void* pOriginalChunkHeader, DXXOutputTokenStream& stream,
                        const ProgramCounter& nTargetInstruction, const Register& targetInputReg);
    // What both program chunks share (the walk above).
    bool PatchProgram(const void* pOriginalChunkHeader, DXXOutputTokenStream& stream,
                      const ProgramCounter& nTargetInstruction, const Register& targetInputReg);
    // The output signature of m_PatchedShaderObject for the patch's outputs.
    bool PatchOSGNChunk();
    // Writes one flow-control instruction before or at the stop and keeps m_FlowControlStack; false for
    // the constructs the analysis refuses, which are not written.
    bool PatchFlowControlInstruction(DXXOutputTokenStream& stream, std::uint32_t nCurrentInstruction,
                                     const ProgramCounter& nTargetInstruction,
                                     const CShaderDebuggerInstructionDXX& instruction);
    // Closes what is still open at the stop: the rest of the outermost loop as written, then an endif for
    // every if outside it.
    bool FinalizeFlowControl(DXXInputTokenStream& in, DXXOutputTokenStream& stream, std::uint32_t nTarget);
    // Whether a loop is open on m_FlowControlStack; the last open construct's instruction, taken off it.
    bool InLoop() const;
    const CShaderDebuggerInstructionDXX& PopFlowControlInstruction();
    // The stop instruction, its outputs redirected, and the copy of its destination (or both) into the
    // output temporaries.
    void WriteTargetInstruction(DXXOutputTokenStream& stream, CShaderDebuggerInstructionDXX instruction,
                                const Register& destReg, std::uint32_t nOutputTemp) const;
    void WriteTargetInstruction2(DXXOutputTokenStream& stream, CShaderDebuggerInstructionDXX instruction,
                                 const Register& destReg, std::uint32_t nOutputTemp, const Register& destReg2,
                                 std::uint32_t nOutputTemp2) const;
    // mov r[exec].xyzw, l(1.0, 1.0, 1.0, 1.0)
    void WriteExecMaskTempReg(DXXOutputTokenStream& stream) const;
    // The words of a program chunk (tag, size, version, length, tokens); empty when it is too short.
    // The program's tokens start at g_nProgramStartWord.
    static std::vector<std::uint32_t> CopyProgramChunk(const void* pChunkHeader);
    // A rewritten chunk begins with the chunk's tag and version and is finished with its sizes.
    static void BeginProgramChunk(DXXOutputTokenStream& out, const std::vector<std::uint32_t>& words);
    static void FinishProgramChunk(DXXOutputTokenStream& out);
    static bool ReadExecutable(DXXInputTokenStream& in, CShaderDebuggerInstructionDXX& instruction);
    void WriteClears(DXXOutputTokenStream& out, std::uint32_t nFirst, std::uint32_t nCount) const;
    bool WriteBeforeTarget(DXXOutputTokenStream& out, CShaderDebuggerInstructionDXX instruction) const;
    void WriteTarget(DXXOutputTokenStream& out, const CShaderDebuggerInstructionDXX& instruction,
                     const ProgramCounter& nTargetInstruction) const;
    Register RedirectedDestination(const Register& destReg) const;
    void WriteTargetCopy(DXXOutputTokenStream& stream, const Register& destReg,
                         std::uint32_t nOutputTemp) const;
    bool RedirectOutputs(CShaderDebuggerInstructionDXX& instruction) const;
    bool IsDroppedWrite(const CShaderDebuggerInstructionDXX& instruction) const;
    void WriteLoopHead(DXXOutputTokenStream& out, const CDXX_Loop& loop, const ProgramCounter& target) const;
    const CDXX_Loop* InnermostTargetLoop(const ProgramCounter& target) const;
    void WriteExecMask(DXXOutputTokenStream& out, const ProgramCounter& target) const;

    // Execution steps (ShaderDXX_Execution.cpp).
    // Runs one stop (or input capture) on the debugger's targets and reads it back; the check text is
    // logged when the switch fails.
    bool RunStop(const ProgramCounter* pPC, const Register& inputReg, const char* szSwitchCheck);
    // What the subclasses' CreatePatchedShader share: the patched container for the stop or input, made a
    // device shader by the host; null when either fails.
    IDXXDeviceObject* CreatePatchedDeviceShader(const ProgramCounter& nTargetInstruction,
                                                const Register& targetInputReg);
    // The host's device shader from a container; null when it fails.
    IDXXDeviceObject* CreateDeviceShader(IBlob* pContainer, ShaderUtils::ShaderType type);
    // The stream-output geometry shader of the patched vertex container.
    IDXXDeviceObject* CreateStreamOutShader();
    // Binds a shader at a stage, keeping what was bound there (null included) so that RestoreStage puts
    // back exactly that.
    bool SwitchStage(ShaderUtils::ShaderType type, IDXXDeviceObject* pShader, IDXXDeviceObject*& pOriginal,
                     bool& bSwitched);
    bool RestoreStage(ShaderUtils::ShaderType type, IDXXDeviceObject*& pOriginal, bool& bSwitched);
    // What a subclass's switch displaced at a stage: the shader bound there, and whether it was switched
    // (an empty stage is switched too).
    struct SwitchedStage
    {
        IDXXDeviceObject*& pOriginal;
        bool& bSwitched;
    };
    // What both subclasses' GetPatchedShaderForPC, SwitchShader and SwitchShaderToPatchedShader do with
    // their own members: the cached patch of a stop or a new one; the patched shaders dropped; the patch
    // bound at the shader's stage and, for a vertex program, its stream-output shader at the geometry stage.
    IDXXDeviceObject* PatchedShaderForPC(const ProgramCounter& pc, IDXXDeviceObject*& pPatchedShader,
                                         IDXXDeviceObject*& pStreamOutShader);
    void ReleasePatchedShaders(IDXXDeviceObject*& pPatchedShader, IDXXDeviceObject*& pStreamOutShader);
    bool SwitchPatchedStages(IDXXDeviceObject* pPatchedShader, IDXXDeviceObject*& pStreamOutShader,
                             SwitchedStage& stage, SwitchedStage& geometryStage);

    // Assembly mode: puts the current instruction into the execute list, after emptying it with bClear.
    bool UpdateTargetInstruction(bool bClear);

    // Stepping steps (ShaderDXX_Stepping.cpp).
    bool StepAsm();
    bool PostStepAsm();
    bool BackAsm();
    bool PostBackAsm();
    bool RunAsm();
    // What a run has recorded since it last ran a stop: where it stood then, and the register writes.
    struct RunSegment
    {
        ProgramCounter current;
        ProgramCounter next;
        std::size_t nHistory = 0;
        std::vector<std::pair<Register, ProgramCounter>> writes;
        std::map<std::string, ProgramCounter> pending; // by register name, its last write
        bool bCurrentRan = true;
    };
    void BeginRunSegment(RunSegment& segment) const;
    // Captures the registers that a run wrote without capturing them, each at its last write, and the
    // current stop unless it ran already. When that fails, the segment's records are undone and the run
    // stands where it last ran a stop.
    bool CaptureRunWrites(RunSegment& segment);
    // Records a straight-line stop of a run without running it: its registers' steps, the history and the
    // next position. False when the writes recorded before it had to be captured first and that failed.
    bool RecordStraightStop(RunSegment& segment, const ProgramCounter& next);
    bool RunBackAsm();
    void SequentialSuccessor(std::uint32_t c);
    bool LeaveBlockAfterExit(std::uint32_t c);
    void EnterOrRepeatLoops();
    std::uint64_t ActiveCountAt(std::uint32_t nPos, const ProgramCounter& loops, bool& bKnown) const;

    // Source stepping (ShaderDXX_SourceStepping.cpp).
    bool StartSourceDebugging();
    bool StepHLSL();
    // The source step itself, within the stops left to the command: the next line becomes the current one
    // with its execute list. A run moves line after line on one budget.
    bool MoveToNextLine();
    // Whether a line lies within the entry function or holds instructions of it.
    bool IsEntryLine(LineNumber nLine) const;
    // Whether the walk can begin another line: the end is not reached and the last line moved on.
    bool ChooseNextLine();
    bool PostStepHLSL();
    // The next line as the line's records and the execution-mask history give it (the rules of a source
    // step taken by themselves); false when a query fails.
    bool NextLineByRecords(ProgramCounter& next) const;
    // What the line's deciding record says of the next line: nothing (the line goes on in sequence), a
    // line chosen, or a query that failed.
    enum class LineChoice
    {
        Undecided,
        Chosen,
        Failed
    };
    static const CVariableRegisterMapping* DecidingRecord(const VariableRegisterList& records);
    LineChoice ChooseAfterDecidingRecord(const CVariableRegisterMapping& record, ProgramCounter& next) const;
    LineChoice ChooseAfterBreak(CDXX_FCConstruct& construct, ProgramCounter& next) const;
    bool LeaveLoop(const CDXX_Loop& loop, ProgramCounter& next) const;
    bool SequentialNextLine(ProgramCounter& next) const;
    // Enters, on a line counter, the loop of the line's first loop record; one already entered counts the
    // pass that a line beginning at nFirstStop belongs to.
    void EnterLineLoop(ProgramCounter& line, const VariableRegisterList& records,
                       std::uint32_t nFirstStop) const;
    bool BackHLSL();
    bool PostBackHLSL();
    bool RunHLSL();
    bool RunBackHLSL();
    // Runs the line that the last source step chose, stop by stop, until the next stop belongs to another
    // line; the flow control between two lines runs with the line before it.
    bool ExecuteLine();
    // After a line ran or was gone back to: the stops it ran become the execute list, and the last of them
    // by position the current instruction.
    void ShowLineStops(const std::deque<ProgramCounter>& stops);
    void SetCurrentFromExecuteList();
    LineNumber LineOfNextStop() const;
    LineNumber GetNearestSourceLine(LineNumber nLine, LineNumber range) const;
    // The first line after nLine on which a source step can begin; invalid when there is none.
    LineNumber NextSourceLineAfter(LineNumber nLine) const;

    CShaderDebuggerDXX* m_pDXXDebugger; // not owned
    Mode m_Mode = DM_Asm;

    std::uint32_t m_nInstructionCount = 0; // executable instructions counted by the analysis
    std::uint32_t m_nLastInstruction = 0;

    std::uint32_t m_nTempRegisterCount = 0;
    std::uint32_t m_nPatchedTempRegisterCount = 0;
    std::uint32_t m_nOutputTempRegisters[2] = {0, 0};
    std::uint32_t m_nExecMaskTempRegister = 0;
    bool m_bHasTwoDestInstructions = false;
    std::uint32_t m_nResultsOutputRegisters[2] = {0, 2};
    std::uint32_t m_nExecMaskOutputRegister = 1;
    std::uint32_t m_nPatchedPositionRegister = 3;
    // The vertex program's own position output, when it declares one (m_bWritesPosition).
    std::uint32_t m_nPositionOutputRegister = 0;
    bool m_bWritesPosition = false;
    std::uint32_t m_nLoopCounterBase = 0;
    bool m_bAnalyzed = false;

    PC_LineNumberMap m_PC_LineNumberMap;
    bool m_bReadInputRegisters = false;
    std::deque<ProgramCounter> m_ExecuteList;
    std::vector<CShaderDebuggerInstructionDXX> m_Instructions;
    std::vector<std::unique_ptr<CDXX_FCConstruct>> m_Constructs; // owns what m_FlowControl points at
    std::map<std::uint32_t, CDXX_FCConstruct*> m_FlowControl;
    // While a patch is written: the positions of the ifs, elses and loops open there, outermost first.
    std::deque<std::uint32_t> m_FlowControlStack;
    std::map<ProgramCounter, std::uint64_t> m_ExecMaskHistory;
    std::map<std::uint32_t, Register> m_RegisterOutput;
    std::map<std::uint32_t, Register> m_RegisterOutput2;
    std::map<RegisterID, RegisterMask> m_InputRegisters;
    std::map<std::uint32_t, RegisterMask> m_OutputRegMasks;
    std::map<std::uint32_t, std::uint32_t> m_OutputTempRegisters;
    D3D10ShaderObject m_ShaderObject;
    // The container that the last patch rebuilt.
    D3D10ShaderObject m_PatchedShaderObject;
    bool m_bDeclaresThreadID = false;

    // Source mode: the HLSL tables, the source line of every instruction, and the lines run so far (newest
    // last, beside the line counters of the step history), each with the stops it ran and ended between.
    CShaderDebuggerDXX_HLSLInstrumentation m_HLSLInstrumentation;
    // The HLSL records of the line being run.
    VariableRegisterList m_VariableList;
    std::vector<LineNumber> m_SourceLines;
    struct LineStop
    {
        ProgramCounter line;
        ProgramCounter current; // the last stop that ran
        ProgramCounter next;    // the stop that begins the next line
        std::deque<ProgramCounter> stops;
    };
    std::vector<LineStop> m_LineStops;
    bool m_bLinePending = false;
    std::uint32_t m_nStopsLeft = 0; // of the current step or run

    // The program counter for which the subclass's patched shader was built; g_PC_NULL when none.
    ProgramCounter m_PatchedPC = g_PC_NULL;
};

} // namespace NEB_ShaderDebugger
