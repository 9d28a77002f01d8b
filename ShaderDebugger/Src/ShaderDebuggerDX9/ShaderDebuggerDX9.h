// The Direct3D 9 pixel-shader debugger. It owns the shader object of a run, two render targets of its own
// into which the patched shaders draw (target 0: the traced register's value per pixel; target 1: the
// execution flag), and one result per register name. All device work goes through the host.
//
// One execution: the debugger puts its two targets in place of the application's render targets 0 and 1
// and unbinds whatever the application has bound at targets 2 and 3 (the patched shaders write only two
// outputs, and a bound target that a shader does not write would be left undefined), the shader object
// draws each position's patched shader into cleared targets and hands them back here, and then every slot
// that was switched gets exactly what it held before, an empty slot included.
//
// A value is shown only when it was read: when the last command's draws or read-backs failed, GetVariables,
// GetRegisterResultsBuffer and GetExecutionMaskBuffer give null until a command succeeds, for what they
// would show then is the register's value before the current instruction, not after it.
#pragma once

#include "ShaderDebuggerByLine.h"
#include "ShaderDebuggerDeviceBuffer.h"
#include "ShaderDebuggerResult.h"

#include <array>
#include <map>
#include <memory>
#include <string>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShaderDX9;

class CShaderDebuggerDX9 : public CShaderDebuggerByLine
{
public:
    // The render-target slots of a Direct3D 9 device.
    static constexpr unsigned int RENDER_TARGET_SLOTS = 4;

    explicit CShaderDebuggerDX9(CShaderDebuggerHost* pHost);
    // Ends a run still going on (logged), then deletes targets and results.
    ~CShaderDebuggerDX9() override;

    // Empties the results of any earlier run, analyses the shader and, when it can be debugged in the mode,
    // enters debugging mode on the host and captures position 0. False, with the shader's reason as the last
    // error, when it cannot; the host then never enters debugging mode.
    bool StartDebugging(const void* pShaderData, std::size_t nShaderSize, ShaderLinkage* pLinkageData,
                        ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    // Leaves debugging mode on the host and deletes the shader object and the targets; results stay.
    void EndDebugging(bool bUpdateOriginalBuffers) override;

    // Text, keywords and facts of shader data, from a shader object made for the question only.
    bool GetShaderText(const void* pShaderData, std::size_t nShaderSize, std::string& strShader,
                       Mode textType) override;
    bool GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                           ShaderUtils::KeyWordsList& keyWords, Mode textType) override;
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const override;
    bool GetShaderInfo(const void* pShaderData, std::size_t nShaderSize, ShaderInfo& shaderInfo) override;
    using CShaderDebuggerBase::GetShaderInfo;
    using CShaderDebuggerBase::GetShaderText;

    // Captures every position of the shader object's execute list into the results; false when any part
    // failed (nothing is run when the targets cannot be switched in).
    bool Execute() override;
    // Draws the current instruction's patched shader into the debugger's own targets, so that nothing of
    // the application's is written; no result changes.
    bool Draw() override;
    // The shader object's move, then Execute whenever the position moved (so a Run that ends at the last
    // instruction still captures everything it passed). True only when the move and the capture succeeded.
    bool Step() override;
    bool Back() override;
    bool Run() override;
    bool RunBack() override;

    LineNumber GetCurrentLine() const override;
    LineNumber GetNextLine() const override;
    LineNumber GetPreviousLine() const override;
    ProgramCounter GetCurrentInstruction() const override;

    // The registers at one pixel (a negative coordinate: the current thread, or else the first pixel that
    // ran the first result's instruction, which becomes the current thread). A register that was never
    // written at that pixel (its one step did not run there), or whose value cannot be read there, is left
    // out. Owned by the caller; null while the last command failed.
    CShaderDebuggerVariables* GetVariables(ShaderUtils::ThreadID& threadID) override;
    // The value buffer of the last touched result or of a result by name (an empty result is created for a
    // name never written, whose buffer is null); owned by the result. Null for registers by id, and while
    // the last command failed.
    CShaderDebuggerBuffer* GetRegisterResultsBuffer(VariableID& variableID) override;
    CShaderDebuggerBuffer* GetExecutionMaskBuffer() const override;

    // The result of a register name, created empty when there is none (null only when that fails). Owned by
    // the debugger.
    virtual CShaderDebuggerResult* GetResult(const std::string& strName);
    // The result of a register name, or null; never creates one.
    CShaderDebuggerResult* FindResult(const std::string& strName) const;
    // For the shader object: deletes a register's result (its every step was undone); its entry stays, null.
    void DeleteResult(const std::string& strName);
    // Zeroes both of the debugger's targets before a draw, so that a pixel that the draw does not reach (or
    // that the shader discards) shows no earlier draw's value or flag.
    bool ClearTargetBuffers();
    // Reads both targets back after the draw of pc and gives them to the result of the register written
    // there: pixels that did not run the instruction keep their earlier values. False, with nothing changed,
    // when a read-back fails or has another shape than the targets.
    bool UpdateResults(const ProgramCounter& pc);

protected:
    // The debugger's own two targets, made on first use with the application's target 0 as their template.
    virtual bool CreateTargetBuffers();
    virtual void DeleteTargetBuffers();
    // Puts the debugger's targets in place of the application's targets 0 and 1, and unbinds targets 2 and
    // 3 (the patched shaders write two outputs only, and a bound target they do not write would be left
    // undefined). Every slot switched is marked before its bind, so that a failed bind is put back too.
    virtual bool SwitchTargetBuffers();
    // Gives every switched slot exactly what it held before, an empty slot included.
    virtual bool RestoreTargetBuffers();

private:
    CShaderDebuggerShaderDX9* Shader() const;
    bool MoveAndExecute(bool (CShaderDebuggerShaderDX9::*move)());
    std::unique_ptr<CShaderDebuggerDeviceBuffer>& OriginalRenderTarget(unsigned int nSlot);
    std::unique_ptr<CShaderDebuggerBuffer> ReadBack(CShaderDebuggerDeviceBuffer* pTarget,
                                                    const char* szBuffer) const;

    // The application's targets while a switch is in force (the host hands out a new wrapper each time).
    std::unique_ptr<CShaderDebuggerDeviceBuffer> m_pOriginalRenderTarget0;
    std::unique_ptr<CShaderDebuggerDeviceBuffer> m_pOriginalRenderTarget1;
    std::array<std::unique_ptr<CShaderDebuggerDeviceBuffer>, 2> m_pOriginalRenderTargets23;
    std::array<bool, RENDER_TARGET_SLOTS> m_bSlotSwitched{};
    std::unique_ptr<CShaderDebuggerDeviceBuffer> m_pSwitchedRenderTarget0;   // traced values
    std::unique_ptr<CShaderDebuggerDeviceBuffer> m_pSwitchedRenderTarget1;   // execution flags
    std::map<std::string, std::unique_ptr<CShaderDebuggerResult>> m_Results; // null after Back removed one
    CShaderDebuggerResult* m_pLastTouchedResult = nullptr;                   // one of m_Results
    // A value is shown only when it was read: false while the last command's draws or read-backs failed.
    bool m_bResultsValid = false;
};

} // namespace NEB_ShaderDebugger
