// The host base: the object that the session code holds. It implements the whole debugger
// interface by forwarding every operation to its one registered debugger, and adds the device-side
// operations that debuggers call on their host; most of them go on to the device object. ExecuteShader,
// LogMessage and GetDeviceName belong to the platform host. The host owns the debugger and the device object
// and deletes them in that order.
#pragma once

#include "IShaderDebugger.h"

#include <cstddef>
#include <string>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerDevice;
class CShaderDebuggerDeviceBuffer;

class CShaderDebuggerHost : public IShaderDebugger
{
public:
    // Keeps the device (not null; owned) and makes itself the device's host. No debugger yet.
    explicit CShaderDebuggerHost(CShaderDebuggerDevice* pDevice);
    // Deletes the debugger, then the device object.
    ~CShaderDebuggerHost() override;
    CShaderDebuggerHost(const CShaderDebuggerHost&) = delete;
    CShaderDebuggerHost& operator=(const CShaderDebuggerHost&) = delete;

    // The interface, forwarded unchanged to the registered debugger. Without one, GetLastError gives false
    // with the string untouched, GetLoggingLevel NA_LOG_TYPE, the setters do nothing, and the other
    // operations give false, zero values or null.
    bool StartDebugging(const void* pShaderData, std::size_t nShaderSize, ShaderLinkage* pLinkageData,
                        ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    void EndDebugging(bool bUpdateOriginalBuffers) override;
    bool IsDebugging() const override;
    bool Profile(const void* pShaderData, std::size_t nShaderSize, ProfileResults& results,
                 ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    bool GetShaderText(std::string& strShader, Mode textType) const override;
    bool GetShaderText(const void* pShaderData, std::size_t nShaderSize, std::string& strShader,
                       Mode textType) override;
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const override;
    bool GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                           ShaderUtils::KeyWordsList& keyWords, Mode textType) override;
    bool GetShaderInfo(ShaderInfo& shaderInfo) const override;
    bool GetShaderInfo(const void* pShaderData, std::size_t nShaderSize, ShaderInfo& shaderInfo) override;
    Mode GetMode() const override;
    bool SetMode(Mode mode) override;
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
    void SetCurrentThread(const ShaderUtils::ThreadID& threadID) override;
    ShaderUtils::ThreadID GetCurrentThread() const override;
    bool AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                   LineNumber* pOutputLine) override;
    bool AddBreakPointAtInstructionNumber(InstructionNumber nInstruction) override;
    bool RemoveBreakPointAtLineNumber(LineNumber nLineNumber) override;
    bool RemoveBreakPointAtInstructionNumber(InstructionNumber nInstruction) override;
    bool RemoveAllBreakPoints() override;
    bool ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool bSnapToNearestLine) override;
    bool ToggleBreakPointAtInstructionNumber(InstructionNumber nInstruction) override;
    bool HasBreakPointAtLineNumber(LineNumber nLineNumber) const override;
    bool HasBreakPointAtInstructionNumber(InstructionNumber nInstruction) const override;
    bool HasBreakPointInLineRange(LineNumber nRangeStart, LineNumber nRangeEnd) const override;
    bool HasBreakPointInInstructionRange(InstructionNumber nRangeStart,
                                         InstructionNumber nRangeEnd) const override;
    std::size_t GetBreakPointsAsLineNumbers(LineNumberSet* pBreakpoints) const override;
    std::size_t GetBreakPointsAsInstructionNumbers(LineNumberSet* pBreakpoints) const override;
    bool SetTrackingVariables(const TrackingSet& trackingVariables) override;
    TrackingSet GetTrackingVariables() override;
    void SetEnableTrackingVariables(bool bEnable) override;
    bool GetEnableTrackingVariables() const override;
    CShaderDebuggerVariables* GetVariables(ShaderUtils::ThreadID& threadID) override;
    CShaderDebuggerBuffer* GetRegisterResultsBuffer(VariableID& variableID) override;
    CShaderDebuggerBuffer* GetGlobalResultsBuffer(const VariableID& variableID) override;
    CShaderDebuggerBuffer* GetExecutionMaskBuffer() const override;
    std::uint32_t GetBufferWidth() const override;
    std::uint32_t GetBufferHeight() const override;
    std::uint32_t GetBufferDepth() const override;
    std::uint32_t GetBufferArraySize() const override;
    ShaderUtils::BufferType GetBufferType() const override;
    bool GetLastError(std::string& strLastError) override;
    void SetLastError(const std::string& strLastError) override;
    LogType GetLoggingLevel() const override;
    void SetLoggingLevel(LogType nLevel) override;
    // The host itself; not forwarded.
    CShaderDebuggerHost* GetHost() override;

    // Device-side operations. The host base calls the device's EnterDebuggingMode without the arguments.
    virtual bool EnterDebuggingMode(const void* pShaderData, std::size_t nShaderSize,
                                    ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions,
                                    Mode mode);
    virtual bool ExitDebuggingMode();
    // Runs the current patched shader: the platform host's.
    virtual bool ExecuteShader() = 0;
    virtual bool GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int nDeviceBufferIndex,
                                     ShaderUtils::BufferDesc& bufferDesc);
    virtual CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc& bufferDesc);
    virtual unsigned int GetNumDeviceBuffers(ShaderUtils::ShaderType shaderType);
    virtual CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                         std::string strDeviceBuffer);
    virtual CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                         unsigned int nDeviceBufferIndex);
    virtual bool SetDeviceBuffer(ShaderUtils::ShaderType shaderType, std::string strDeviceBuffer,
                                 CShaderDebuggerDeviceBuffer* pDeviceBuffer);
    virtual bool SetDeviceBuffer(ShaderUtils::ShaderType shaderType, unsigned int nDeviceBufferIndex,
                                 CShaderDebuggerDeviceBuffer* pDeviceBuffer);
    virtual bool CreateShader(ShaderUtils::ShaderType shaderType, const void* pShaderData,
                              std::size_t nShaderSize, void** ppShader);
    virtual bool SetShader(ShaderUtils::ShaderType shaderType, const void* pShader, std::size_t nShaderSize);
    virtual void* GetShader(ShaderUtils::ShaderType shaderType);
    virtual std::string GetShaderFunctionName(ShaderUtils::ShaderType shaderType);
    virtual bool DisassembleShader(const void* pShaderData, std::size_t nShaderSize, std::string& strShader);
    // Writes a framework log line: the base does nothing; platform hosts write the message.
    virtual void LogMessage(LogType type, const std::string& strMessage);
    // Fills in the device's name: the base leaves the string unchanged.
    virtual void GetDeviceName(std::string& strDeviceName);
    virtual CShaderDebuggerDevice* GetDevice();

    // Makes the debugger the host's one debugger (the factory calls it once, with a non-null debugger).
    void RegisterDebugger(IShaderDebugger* pDebugger);
    IShaderDebugger* GetDebugger() const { return m_pDebugger; }

protected:
    IShaderDebugger* m_pDebugger = nullptr; // owned
    CShaderDebuggerDevice* m_pDevice;       // owned
};

} // namespace NEB_ShaderDebugger
