// The shader object of the Direct3D 9 debugger: one pixel shader's token stream, analysed once when the
// object is made, and, for any executable instruction, a patched pixel shader that runs the application's
// program up to that instruction and writes the register it traces to colour output 0 and an execution flag
// to colour output 1. It also moves the debugger's position through the executable instructions and installs
// the patched shaders on the device through the host.
//
// What a patched shader shows:
// - colour output 0 holds the traced register's value right after the instruction at the pixels that ran
//   it, and colour output 1 flags those pixels; the others keep the register's earlier values in the
//   debugger's results;
// - inside a loop, the rest of the loop runs to its end, and colour output 0 holds the value right after the
//   instruction in the last pass in which it ran; the flag marks the pixels that ran it in any pass;
// - an output register is traced by sending every write to it into a temporary register; the shader's other
//   output writes are dropped, so that the debugger's two targets receive only the capture.
//
// Shaders that cannot be patched faithfully are refused by the analysis, with the reason in the shader info
// (strDebugErrorAsm): vertex shaders, versions before 2.0, subroutines, empty, cut, unversioned or unbalanced
// streams, and shaders without two free temporaries and a free constant of their version.
#pragma once

#include "DX9DeviceShader.h"
#include "ShaderDebuggerShader.h"
#include "ShaderDebuggerTypes.h"
#include "TokenStream.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerDX9;
class CShaderDebuggerInstructionDX9;
class CShaderDebuggerBuffer;

// One loop or rep block of the shader.
struct DX9Loop
{
    ProgramCounter start;                      // the loop or rep instruction
    ProgramCounter end;                        // its endloop or endrep; 0 until that is analysed
    std::uint32_t dwLoopConstIntReg = 0;       // the integer constant the block counts with
    std::uint32_t dwPatchConstIntReg = 0xFFFF; // the one the patched shaders define for it; 0xFFFF: none
    // The x, y and z of the shader's defi of dwLoopConstIntReg: 0 without one, iterations 0xFFFF when the
    // register is read but never defined.
    std::uint32_t dwIterations = 0;
    std::uint32_t dwInitialValue = 0;
    std::uint32_t dwStep = 0;
};

// An open rep, loop, if, ifc or else block while a patched shader is written.
struct DX9FlowControlInstruction
{
    std::uint32_t dwOpcode = 0;
    std::uint32_t nSrcParams = 1;
    std::uint32_t dwSrcParam[4] = {}; // only the first is filled: the block instruction's first parameter
};

// Per register name, the steps that must run again after moves back, oldest first.
using DX9Recaptures = std::map<std::string, std::vector<ProgramCounter>>;

class CShaderDebuggerShaderDX9 : public CShaderDebuggerShader
{
public:
    // Copies and analyses the tokens (size in bytes). A refused shader stays usable for text and keywords,
    // and is debuggable in no mode.
    CShaderDebuggerShaderDX9(CShaderDebuggerDX9* pDebugger, const void* pTokens, std::size_t nSize);
    // Releases every patched shader it made, and puts the application's shader back when a switch is still
    // in force.
    ~CShaderDebuggerShaderDX9() override;
    CShaderDebuggerShaderDX9(const CShaderDebuggerShaderDX9&) = delete;
    CShaderDebuggerShaderDX9& operator=(const CShaderDebuggerShaderDX9&) = delete;

    // The base's start (refused when the shader is not debuggable in the mode), then position 0 alone in
    // the execute list.
    bool StartDebugging(Mode mode) override;
    // The host's disassembly for DM_Asm (DM_Current resolves by the debugger's mode); false otherwise.
    bool GetShaderText(std::string& strShader, Mode textType) override;
    // The assembly or HLSL keyword lists of the shader's version; false for other modes.
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) override;
    Mode GetMode() override { return DM_Asm; }
    // True for DM_Current and DM_Asm; nothing is stored.
    bool SetMode(Mode mode) override;

    // Moves one executable instruction on; false at the last one. A loop's body is walked once: its values
    // are those of the last pass in which each instruction ran.
    bool Step() override;
    // Moves one instruction back and arranges that the next Execute recomputes the register that the undone
    // instruction wrote; false at position 0. A register whose every step was undone loses its result.
    bool Back() override;
    // Steps until the next line holds a breakpoint (true) or the last instruction is reached (false). Every
    // position passed is in the execute list, so every register written on the way is captured.
    bool Run() override;
    // Steps back until position 0 (the last Back's result) or a breakpoint on the next line (true), keeping
    // every recomputation that the passed positions need.
    bool RunBack() override;
    // Runs the patched shader of every position in the execute list, in order, and has the debugger read
    // its targets back after each draw. The argument is not consulted. Positions that write nothing traced
    // have nothing to capture. False when any patch, switch, draw, read-back or restore failed; the results
    // of such a position are untouched.
    bool Execute(bool bUpdateHistory) override;
    // Draws the patched shader of the current instruction into whatever targets are bound; the application's
    // shader is put back afterwards. The host's draw result.
    bool Draw() override;
    InstructionNumber GetInstruction(LineNumber) override { return g_Inst_NULL; }
    LineNumber GetLine(InstructionNumber nInstruction) override { return m_nFirstLine + nInstruction; }
    LineNumber GetCurrentLine() override { return m_dwCurrentLine; }
    LineNumber GetNextLine() override { return m_dwCurrentLine + 1; }
    LineNumber GetPreviousLine() override { return m_dwCurrentLine - 1; }

    // Records nothing: a pixel shader's stepping does not follow the pixels. A null buffer is a failed check.
    virtual void UpdateExecMaskHistory(const ProgramCounter& pc, CShaderDebuggerBuffer* pExecMask);
    // The register written at a position (the default Register, RT_Unknown, when none).
    virtual Register GetDestRegister(const ProgramCounter& pc);
    // Installs the patched shader of pc (0xFFFF: the current instruction) in place of the bound one; false
    // when there is none or the host refuses the bind (the saved shader is still put back by RestoreShader).
    virtual bool SwitchShader(const ProgramCounter& pc);
    // Puts the saved shader back (an empty stage included); true when nothing was switched.
    virtual bool RestoreShader();

    // The patched token stream for an executable instruction (empty when it cannot be patched): what
    // CreatePatchedShader hands to the host. Exposed so that tests can read what is given to the device.
    std::vector<std::uint32_t> BuildPatchedTokens(std::uint32_t nTargetInstruction);
    // The device shader of pc's patched stream (0xFFFF: the current instruction), created by the host once
    // and cached; null when the stream cannot be built or the host refuses it (tried again on the next
    // request). Owned by this object.
    IDirect3DPixelShader9* GetPatchedShader(const ProgramCounter& pc);

    CShaderDebuggerDX9* GetDebuggerDX9() const { return m_pDebuggerDX9; }
    std::uint32_t GetInstructionCount() const { return m_nInstructionCount; }
    std::uint32_t GetFreeConstReg() const { return m_dwFreeConstReg; }
    std::uint32_t GetFreeTempReg0() const { return m_dwFreeTempReg0; }
    std::uint32_t GetFreeTempReg1() const { return m_dwFreeTempReg1; }
    std::uint32_t GetUsedTempMask() const { return m_dwUsedTempMask; }
    const std::map<std::uint32_t, DX9Loop>& GetLoops() const { return m_Loops; }
    const std::deque<ProgramCounter>& GetExecuteList() const { return m_ExecuteList; }
    // The top record of the patcher's block stack, taken off it; false when the stack is empty.
    bool PopFlowControl(DX9FlowControlInstruction& record);

protected:
    // The one-time analysis (ShaderDebuggerShaderDX9_Analysis.cpp): false, with the reason in the shader
    // info, when the shader cannot be patched faithfully.
    virtual bool AnalyzeShader();
    // m_dwCurrentLine follows the position; bClear empties the execute list first; the current instruction
    // goes to its end.
    virtual bool PostStep(bool bClear);

private:
    // Analysis helpers.
    struct AnalysisState;
    bool Refuse(const std::string& strReason);
    bool ReadInstructions(AnalysisState& state);
    bool AnalyzeInstruction(const CShaderDebuggerInstructionDX9& instruction, AnalysisState& state);
    void AnalyzeDestination(const CShaderDebuggerInstructionDX9& instruction, AnalysisState& state);
    void AnalyzeSources(const CShaderDebuggerInstructionDX9& instruction, AnalysisState& state);
    void AnalyzeLoop(const CShaderDebuggerInstructionDX9& instruction, AnalysisState& state);
    void AssignPatchRegisters(const AnalysisState& state);
    void FindFreeRegisters(const AnalysisState& state);
    void LogAnalysis();

    // Patching (ShaderDebuggerShaderDX9_Patching.cpp).
    IDirect3DPixelShader9* CreatePatchedShader(std::uint32_t nTargetInstruction, Register* pDestReg);
    bool WritePatchedShader(std::uint32_t nTargetInstruction, COutputTokenStream<std::uint32_t>& stream,
                            Register& destReg);
    bool WritePrologue(COutputTokenStream<std::uint32_t>& stream, const Register& target) const;
    bool WriteEpilogue(COutputTokenStream<std::uint32_t>& stream, CInputTokenStream<std::uint32_t>& input,
                       CShaderDebuggerInstructionDX9& instruction, std::uint32_t dwTracedSrc,
                       const Register& tracedOutput);
    bool WriteBodyInstruction(COutputTokenStream<std::uint32_t>& stream,
                              const CShaderDebuggerInstructionDX9& instruction, const Register& tracedOutput,
                              bool bBeforeTarget) const;
    void HandleFlowControl(COutputTokenStream<std::uint32_t>& stream,
                           CShaderDebuggerInstructionDX9& instruction);
    // The blocks still open after the target; `instruction` is the patcher's one instruction object, which
    // reads the rest of a loop.
    bool CloseFlowControl(CInputTokenStream<std::uint32_t>& input, COutputTokenStream<std::uint32_t>& stream,
                          CShaderDebuggerInstructionDX9& instruction, const Register& tracedOutput);
    bool CopyRestOfLoop(CInputTokenStream<std::uint32_t>& input, COutputTokenStream<std::uint32_t>& stream,
                        CShaderDebuggerInstructionDX9& instruction, std::uint32_t nInnerBlocks,
                        const Register& tracedOutput);
    bool ConvertDestToSrc(const CShaderDebuggerInstructionDX9& instruction, std::uint32_t& dwToken) const;
    // Token writers: each appends to the stream and is false, with its expression logged as a failed check,
    // when the stream refuses a token.
    bool WriteInstruction(COutputTokenStream<std::uint32_t>& stream, std::uint32_t opCode,
                          std::uint32_t dwLength) const;
    bool WriteDestReg(COutputTokenStream<std::uint32_t>& stream, std::uint32_t type, std::uint32_t index,
                      std::uint32_t dwMask) const;
    bool WriteSrcReg(COutputTokenStream<std::uint32_t>& stream, std::uint32_t type, std::uint32_t index,
                     std::uint32_t dwSwizzle) const;
    // The destination c[index] (all components) and four float values.
    bool WriteConstReg(COutputTokenStream<std::uint32_t>& stream, std::uint32_t index, float x, float y,
                       float z, float w) const;
    // The destination i[index] (all components) and four integer values.
    bool WriteConstIntReg(COutputTokenStream<std::uint32_t>& stream, std::uint32_t index, std::uint32_t x,
                          std::uint32_t y, std::uint32_t z, std::uint32_t w) const;
    // mov dst.xyzw, src: the two parameter tokens as they stand.
    bool WriteMove(COutputTokenStream<std::uint32_t>& stream, std::uint32_t dwDest,
                   std::uint32_t dwSrc) const;

    // Stepping helpers (ShaderDebuggerShaderDX9_Stepping.cpp).
    bool BackOne(DX9Recaptures& recaptures);
    void CollectRecomputation(const std::string& strName, std::vector<ProgramCounter>& chain);
    bool ExecutePosition(const ProgramCounter& pc);
    // Whether the patched shader of a position writes its register at every pixel that reaches it: it lies
    // in no block.
    bool SetsEveryPixel(const ProgramCounter& pc) const;

    CShaderDebuggerDX9* m_pDebuggerDX9; // not owned
    std::uint32_t m_dwCurrentLine = 0;
    std::uint32_t m_nInstructionCount = 0;
    std::uint32_t m_nLastInstruction = 0xFFFFFFFFu;
    std::uint32_t m_nFirstLine = 0;
    std::uint32_t m_dwFreeConstReg = 0;
    std::uint32_t m_dwUsedTempMask = 0;
    std::uint32_t m_dwFreeTempReg0 = 0xFFFF;
    std::uint32_t m_dwFreeTempReg1 = 0xFFFF;
    std::uint32_t m_dwShaderKind = 0;
    std::uint16_t m_wVersion = 0;
    std::uint32_t m_nInputs = 0;
    std::map<std::uint32_t, IDirect3DPixelShader9*> m_PatchedShaders; // owned, one reference each
    std::map<std::uint32_t, Register> m_RegisterOutput;
    IDirect3DPixelShader9* m_pOriginalShader = nullptr; // one reference, while a switch is in force
    IDirect3DPixelShader9* m_pPatchedShader = nullptr;  // one of m_PatchedShaders, while a switch is in force
    // An empty stage is saved as a null shader: the flag tells that a switch is in force all the same.
    bool m_bShaderSwitched = false;
    std::deque<DX9FlowControlInstruction> m_FlowControlStack;
    std::map<std::uint32_t, DX9Loop> m_Loops;
    std::uint32_t m_nLoopIteration = 1;
    std::deque<ProgramCounter> m_ExecuteList;
    // The executable instructions that lie inside a block (what Back needs to rebuild a register's values).
    std::set<std::uint32_t> m_NestedPositions;
};

} // namespace NEB_ShaderDebugger
