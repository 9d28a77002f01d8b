// The shader object of the Direct3D 9 debugger: one pixel shader's token stream, analysed once when the
// object is made, and, for any executable instruction, a patched pixel shader that runs the application's
// program up to that instruction and writes the register it traces to colour output 0 and an execution flag
// to colour output 1. It also moves the debugger's position through the executable instructions and installs
// the patched shaders on the device through the host.
//
// What a patched shader shows:
// - outside loops, colour output 0 holds the traced register's value right after the instruction at every
//   pixel that reached the stop, whichever branches it took (the value is read after every open block is
//   closed); the flag marks the pixels that ran the instruction itself;
// - inside a loop, the rest of the loop runs to its end, and colour output 0 holds the value right after the
//   instruction in the last pass in which it ran, at the pixels that the flag marks;
// - an output register is traced by sending every write to it into a temporary register; the shader's other
//   output writes are dropped, so that the debugger's two targets receive only the capture.
//
// Shaders that cannot be patched faithfully are refused by the analysis, with the reason in the shader info
// (strDebugErrorAsm): vertex shaders, versions before 2.0, subroutines, empty, cut, unversioned or unbalanced
// streams, and shaders without two free temporaries and a free constant of their version.
#pragma once

#include "DXXDeviceObject.h"
#include "ShaderDebuggerShader.h"
#include "ShaderDebuggerTypes.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerDX9;
class CShaderDebuggerInstructionDX9;

// What the analysis knows about one executable instruction.
struct DX9Position
{
    Register dest; // the register it writes; the default Register when it writes none we trace
    std::uint32_t dwDestToken = 0; // its destination parameter token (0 without one)
    bool bTraced = false; // it writes a temporary, colour or depth output, so it has a patched shader
    bool bInLoop = false; // it lies inside a rep or loop block
};

// Per register name, the steps that must run again after moves back, oldest first.
using DX9Recaptures = std::map<std::string, std::vector<ProgramCounter>>;

class CShaderDebuggerShaderDX9 : public CShaderDebuggerShader
{
public:
    // Copies and analyses the tokens (size in bytes). A refused shader stays usable for text and keywords,
    // and is debuggable in no mode.
    CShaderDebuggerShaderDX9(CShaderDebuggerDX9* pDebugger, const void* pTokens, std::size_t nSize);
    // Releases every patched shader it made, and the saved application shader of a switch still in force.
    ~CShaderDebuggerShaderDX9() override;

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
    // Runs the patched shader of every position in the execute list, in order, and hands the debugger's
    // targets to it after each draw. Positions that write nothing traced have nothing to capture. False when
    // any patch, switch, draw, read-back or restore failed; the results of such a position are untouched.
    bool Execute(bool bUpdateHistory) override;
    // Draws the patched shader of the current instruction into whatever targets are bound; the application's
    // shader is put back afterwards. The host's draw result.
    bool Draw() override;
    InstructionNumber GetInstruction(LineNumber) override { return g_Inst_NULL; }
    LineNumber GetLine(InstructionNumber nInstruction) override { return m_nFirstLine + nInstruction; }
    LineNumber GetCurrentLine() override { return m_dwCurrentLine; }
    LineNumber GetNextLine() override { return m_dwCurrentLine + 1; }
    LineNumber GetPreviousLine() override { return m_dwCurrentLine - 1; }

    // The analysis facts of a position; a default record (nothing traced) beyond the last.
    DX9Position GetPosition(const ProgramCounter& pc) const;
    // The register written at a position (the default Register when none).
    Register GetDestRegister(const ProgramCounter& pc) const { return GetPosition(pc).dest; }

    // The patched token stream for an executable instruction (empty when it cannot be patched). Exposed so
    // that tests can read what is given to the device.
    std::vector<std::uint32_t> BuildPatchedTokens(std::uint32_t nTarget) const;
    // The device shader of an instruction's patched stream, created by the host once and cached; null when
    // the stream cannot be built or the host refuses it (tried again on the next request).
    void* GetPatchedShader(std::uint32_t nTarget);

    // Installs the patched shader of pc in place of the bound one; false when there is none or the host
    // refuses the bind (the saved shader is still put back by RestoreShader).
    bool SwitchShader(const ProgramCounter& pc);
    // Puts the saved shader back (null included); true when nothing was switched.
    bool RestoreShader();

    std::uint32_t GetInstructionCount() const { return m_nInstructionCount; }
    std::uint32_t GetFreeConstReg() const { return m_dwFreeConstReg; }
    std::uint32_t GetFreeTempReg0() const { return m_dwFreeTempReg0; }
    std::uint32_t GetFreeTempReg1() const { return m_dwFreeTempReg1; }
    const std::deque<ProgramCounter>& GetExecuteList() const { return m_ExecuteList; }

private:
    // Analysis (ShaderDebuggerShaderDX9_Analysis.cpp).
    bool AnalyzeShader();
    bool Refuse(const std::string& strReason);

    // Stepping helpers (ShaderDebuggerShaderDX9_Stepping.cpp).
    bool PostStep(bool bClear);
    // Undoes one step; the recomputations it needs are kept in `recaptures` (per register name, the steps to
    // run again, oldest first).
    bool BackOne(DX9Recaptures& recaptures);
    // Takes out of the register's result the steps that must run again for its value before the undone one.
    void CollectRecomputation(const std::string& strName, std::vector<ProgramCounter>& chain);
    bool ExecutePosition(const ProgramCounter& pc);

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
    std::map<std::uint32_t, DX9Position> m_Positions;
    std::map<std::uint32_t, CDeviceObjectRef> m_PatchedShaders;
    CDeviceObjectRef m_OriginalShader; // the application's shader while a switch is in force
    bool m_bShaderSwitched = false;
    std::deque<ProgramCounter> m_ExecuteList;
};

} // namespace NEB_ShaderDebugger
