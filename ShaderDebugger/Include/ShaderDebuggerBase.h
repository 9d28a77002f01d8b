// The common implementation under every concrete debugger: session flags, line breakpoints,
// the host, the current shader object, the current work-item, the tracking set, the result-buffer
// dimensions, the logging level and the last error. Operations left pure are the platform debugger's;
// StartDebugging and EndDebugging are pure but defined, and the derived versions call them.
#pragma once

#include "IShaderDebugger.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShader;

class CShaderDebuggerBase : public IShaderDebugger
{
public:
    explicit CShaderDebuggerBase(CShaderDebuggerHost* pHost);
    // Releases the sets and strings; the current shader is the derived debugger's to delete.
    ~CShaderDebuggerBase() override;
    CShaderDebuggerBase(const CShaderDebuggerBase&) = delete;
    CShaderDebuggerBase& operator=(const CShaderDebuggerBase&) = delete;

    // False while a session runs (logged); otherwise takes the dimensions' x, y, z and sub-resource as
    // width, height, depth and array size (all 0 without dimensions), sets BT_Unknown and the current
    // thread TID_2D at x = y = -1, and returns true. Does not set m_bIsDebugging.
    bool StartDebugging(const void* pShaderData, std::size_t nShaderSize, ShaderLinkage* pLinkageData,
                        ShaderUtils::ThreadID* pDimensions, Mode mode) override = 0;
    // Clears m_bIsDebugging; the argument is not used.
    void EndDebugging(bool bUpdateOriginalBuffers) override = 0;
    bool IsDebugging() const override;
    // False: the framework does not profile.
    bool Profile(const void* pShaderData, std::size_t nShaderSize, ProfileResults& results,
                 ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    // The current shader's text; without a shader the text is cleared and the result is false.
    bool GetShaderText(std::string& strShader, Mode textType) const override;
    // Resets the info; without a shader false, else the current shader's GetShaderInfo.
    bool GetShaderInfo(ShaderInfo& shaderInfo) const override;
    Mode GetMode() const override;
    bool SetMode(Mode mode) override;
    // Calls Execute.
    bool Draw() override;
    void SetCurrentThread(const ShaderUtils::ThreadID& threadID) override;
    ShaderUtils::ThreadID GetCurrentThread() const override;
    // Inserts the line unless present; true. The look-ahead and output line are not used.
    bool AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                   LineNumber* pOutputLine) override;
    bool RemoveBreakPointAtLineNumber(LineNumber nLineNumber) override;
    bool RemoveAllBreakPoints() override;
    // Inserts the line when absent, erases it when present; true. The flag is not used.
    bool ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool bSnapToNearestLine) override;
    bool HasBreakPointAtLineNumber(LineNumber nLineNumber) const override;
    // True when a breakpoint lies strictly between the two ends (both excluded).
    bool HasBreakPointInLineRange(LineNumber nRangeStart, LineNumber nRangeEnd) const override;
    std::size_t GetBreakPointsAsLineNumbers(LineNumberSet* pBreakpoints) const override;
    bool SetTrackingVariables(const TrackingSet& trackingVariables) override;
    TrackingSet GetTrackingVariables() override;
    void SetEnableTrackingVariables(bool bEnable) override;
    bool GetEnableTrackingVariables() const override;
    std::uint32_t GetBufferWidth() const override;
    std::uint32_t GetBufferHeight() const override;
    std::uint32_t GetBufferDepth() const override;
    std::uint32_t GetBufferArraySize() const override;
    ShaderUtils::BufferType GetBufferType() const override;
    // Copies the text in every case; true, marking it read, when it was set since it was last read.
    bool GetLastError(std::string& strLastError) override;
    void SetLastError(const std::string& strLastError) override;
    LogType GetLoggingLevel() const override;
    void SetLoggingLevel(LogType nLevel) override;
    CShaderDebuggerHost* GetHost() override;

    // The current shader's type, ST_Unknown without one.
    virtual ShaderUtils::ShaderType GetShaderType() const;
    // Deletes the shader held and keeps the new one (null allowed); never passed the one already held.
    virtual void SetCurrentShader(CShaderDebuggerShader* pShader);
    CShaderDebuggerShader* GetCurrentShader() const { return m_pCurrentShader; }
    bool IsProfiling() const { return m_bIsProfiling; }

protected:
    bool m_bIsDebugging = false;
    bool m_bIsProfiling = false;
    LineNumberSet m_Breakpoints;
    CShaderDebuggerHost* m_pHost;                      // not owned
    CShaderDebuggerShader* m_pCurrentShader = nullptr; // owned
    ShaderUtils::ThreadID m_CurrentThread;
    bool m_bEnableTrackingVariables = false;
    TrackingSet m_TrackingVariables;
    std::uint32_t m_dwWidth = 0;
    std::uint32_t m_dwHeight = 0;
    std::uint32_t m_dwDepth = 0;
    std::uint32_t m_dwArraySize = 0;
    ShaderUtils::BufferType m_BufferType = ShaderUtils::BT_Unknown;
    LogType m_nLoggingLevel = NA_LOG_TYPE;
    bool m_bNewError = false;
    std::string m_strLastError;
};

} // namespace NEB_ShaderDebugger
