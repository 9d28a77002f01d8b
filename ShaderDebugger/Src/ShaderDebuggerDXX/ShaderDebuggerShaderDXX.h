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

    // Parses the container and analyses its program. False, with the reason in the shader info's error
    // texts and no debug mode, for a container or program that cannot be debugged.
    virtual bool AnalyzeShader();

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

    // An HLSL variable component that an instruction writes: the variable's name and where it is held.
    struct VariableWrite
    {
        std::string strName;
        std::string strType; // the HLSL type name
        RegisterComponent component;
        CVariableRegisterMapping record; // the line's record that this write belongs to
    };
    // What an instruction writes of HLSL variables; empty outside source mode.
    const std::vector<VariableWrite>& GetVariableWrites(const ProgramCounter& pc) const;
    // The first write of a variable of that name; null when no instruction writes one.
    const VariableWrite* FindVariable(const std::string& strName) const;
    const CShaderDebuggerDXX_HLSLInstrumentation& GetHLSLInstrumentation() const
    {
        return m_HLSLInstrumentation;
    }
    // Records how many items were active at `pc` (the mask buffer's non-zero entries).
    void UpdateExecMaskHistory(const ProgramCounter& pc, const CShaderDebuggerBuffer* pExecMask);

    // The destinations recorded by the analysis; g_Reg_NULL for an instruction without one.
    Register GetDestRegister(const ProgramCounter& pc) const;
    Register GetDestRegister2(const ProgramCounter& pc) const;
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
    bool SwitchShader(const ProgramCounter& pc);
    bool SwitchShader(const Register& inputReg);
    // Puts back exactly what the switch displaced. With `bRelease` the patched shader is dropped too.
    bool RestoreShader(bool bRelease);

    // A new container holding the patched program for the stop or input; null when the patch failed.
    std::unique_ptr<IBlob> CreatePatchedContainer(const ProgramCounter& target, const Register& inputReg);
    // The patched program chunk alone (tag, size, tokens); empty when the analysis did not succeed.
    std::vector<std::uint32_t> PatchProgramChunk(const ProgramCounter& target, const Register& inputReg);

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
    // instruction, the outputs written before every return, and the input capture. The base writes pixel
    // programs; a subclass adds its stages and returns true for them.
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
    // Whether a patched vertex program's replay runs with an empty pixel stage, so that a device that
    // rasterises the stream output draws nothing into the application's targets.
    virtual bool EmptiesPixelStageForStreamOut() const { return false; }
    // The signature changes of the stage's patched container.
    virtual bool PatchOutputSignature(D3D10ShaderObject& patched) const;
    virtual bool PatchResourceDefinitions(D3D10ShaderObject& patched) const;

    bool Refuse(const std::string& strMessage);
    bool AnalyzeProgram(const void* pChunk);
    bool AnalyzeInstruction(const CShaderDebuggerInstructionDXX& instruction,
                            std::vector<CDXX_FCConstruct*>& open, std::uint32_t& nLoopDepth,
                            std::uint32_t& nMaxLoopDepth);
    void AllocateSpareRegisters(std::uint32_t nMaxLoopDepth);
    void AssignOutputRegisters(const void* pChunk);
    // Offers source mode when the container's debug information describes this very program.
    void AnalyzeSource();
    void RefuseSource(const std::string& strMessage);

    // Patching steps (ShaderDXX_Patching.cpp).
    // The words of the program chunk (tag, size, version, length, tokens); empty when it is too short.
    // The program's tokens start at g_nProgramStartWord.
    std::vector<std::uint32_t> CopyProgramChunk() const;
    // A rewritten chunk begins with the chunk's tag and version and is finished with its sizes.
    static void BeginProgramChunk(DXXOutputTokenStream& out, const std::vector<std::uint32_t>& words);
    static std::vector<std::uint32_t> FinishProgramChunk(const DXXOutputTokenStream& out);
    void WriteClears(DXXOutputTokenStream& out, std::uint32_t nFirst, std::uint32_t nCount) const;
    bool WriteBeforeTarget(DXXOutputTokenStream& out, CShaderDebuggerInstructionDXX instruction,
                           const ProgramCounter& target) const;
    void WriteTarget(DXXOutputTokenStream& out, CShaderDebuggerInstructionDXX instruction,
                     const ProgramCounter& target) const;
    void WriteAfterTarget(DXXOutputTokenStream& out, DXXInputTokenStream& in, std::uint32_t nTarget) const;
    void CopyRestOfProgram(DXXOutputTokenStream& out, DXXInputTokenStream& in, std::uint32_t nTarget) const;
    void WriteOutputDeclarations(DXXOutputTokenStream& out) const;
    bool RedirectOutputs(CShaderDebuggerInstructionDXX& instruction) const;
    bool IsDroppedWrite(const CShaderDebuggerInstructionDXX& instruction) const;
    void WriteLoopHead(DXXOutputTokenStream& out, const CDXX_Loop& loop, const ProgramCounter& target) const;
    const CDXX_Loop* InnermostTargetLoop(const ProgramCounter& target) const;
    void WriteExecMask(DXXOutputTokenStream& out, const ProgramCounter& target) const;

    // Execution steps (ShaderDXX_Execution.cpp).
    bool RunStop(const ProgramCounter* pPC, const Register& inputReg);
    bool CreateDeviceShader(std::unique_ptr<IBlob> pContainer);
    bool BindPatchedShader();
    bool BindStage(ShaderUtils::ShaderType type, const CDeviceObjectRef& shader);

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
    bool RunBackAsm();
    void SequentialSuccessor(std::uint32_t c);
    bool LeaveBlockAfterExit(std::uint32_t c);
    void EnterOrRepeatLoops();
    std::uint64_t ActiveCountAt(std::uint32_t nPos, const ProgramCounter& loops, bool& bKnown) const;

    // Source stepping (ShaderDXX_SourceStepping.cpp).
    bool StartSourceDebugging();
    bool StepHLSL();
    // The line that the next stop begins, unless the end is reached; the stops a command may still run
    // are not renewed.
    bool ChooseNextLine();
    bool PostStepHLSL();
    bool BackHLSL();
    bool PostBackHLSL();
    bool RunHLSL();
    bool RunBackHLSL();
    // Runs the line that the last source step chose, stop by stop, until the next stop belongs to another
    // line; the flow control between two lines runs with the line before it.
    bool ExecuteLine();
    LineNumber LineOfNextStop() const;
    LineNumber GetNearestSourceLine(LineNumber nLine, LineNumber range) const;
    // The first line after nLine on which a source step can begin; invalid when there is none.
    LineNumber NextSourceLineAfter(LineNumber nLine) const;

    CShaderDebuggerDXX* m_pDXXDebugger; // not owned
    Mode m_Mode = DM_Asm;

    std::uint32_t m_nTempRegisterCount = 0;
    std::uint32_t m_nPatchedTempRegisterCount = 0;
    std::uint32_t m_nOutputTempRegisters[2] = {0, 0};
    std::uint32_t m_nExecMaskTempRegister = 0;
    bool m_bHasTwoDestInstructions = false;
    std::uint32_t m_nResultsOutputRegisters[2] = {0, 2};
    std::uint32_t m_nExecMaskOutputRegister = 1;
    std::uint32_t m_nPatchedPositionRegister = 3;
    // The vertex program's own position output (its key in m_OutputTempRegisters), when it declares one.
    std::uint32_t m_nPositionOutputKey = 0;
    bool m_bWritesPosition = false;
    std::uint32_t m_nLoopCounterBase = 0;
    bool m_bAnalyzed = false;

    PC_LineNumberMap m_PC_LineNumberMap;
    bool m_bReadInputRegisters = false;
    std::deque<ProgramCounter> m_ExecuteList;
    std::vector<CShaderDebuggerInstructionDXX> m_Instructions;
    std::vector<std::unique_ptr<CDXX_FCConstruct>> m_Constructs; // owns what m_FlowControl points at
    std::map<std::uint32_t, CDXX_FCConstruct*> m_FlowControl;
    std::map<ProgramCounter, std::uint64_t> m_ExecMaskHistory;
    std::map<std::uint32_t, Register> m_RegisterOutput;
    std::map<std::uint32_t, Register> m_RegisterOutput2;
    std::map<RegisterID, RegisterMask> m_InputRegisters;
    std::map<std::uint32_t, RegisterMask> m_OutputRegMasks;
    std::map<std::uint32_t, std::uint32_t> m_OutputTempRegisters;
    D3D10ShaderObject m_ShaderObject;
    bool m_bDeclaresThreadID = false;

    // Source mode: the line and variable writes of every instruction, and the lines run so far, newest last,
    // each with the stops it ended between.
    CShaderDebuggerDXX_HLSLInstrumentation m_HLSLInstrumentation;
    std::vector<LineNumber> m_SourceLines;
    std::vector<std::vector<VariableWrite>> m_VariableWrites;
    struct LineStop
    {
        ProgramCounter line;
        ProgramCounter current;
        ProgramCounter next;
    };
    std::vector<LineStop> m_LineStops;
    bool m_bLinePending = false;
    std::uint32_t m_nStopsLeft = 0; // of the current step or run

    // What a switch bound, and per stage that it switched what was bound there before (null included),
    // so that the restore puts back exactly those stages. A vertex program's outputs leave through a
    // stream-output shader made from the same container, bound at the geometry stage.
    CDeviceObjectRef m_PatchedShader;
    CDeviceObjectRef m_StreamOutShader;
    struct SwitchedStage
    {
        ShaderUtils::ShaderType type = ShaderUtils::ST_Unknown;
        CDeviceObjectRef original;
    };
    std::vector<SwitchedStage> m_SwitchedStages;
    ProgramCounter m_PatchedPC;
    bool m_bHasPatchedPC = false;
};

} // namespace NEB_ShaderDebugger
