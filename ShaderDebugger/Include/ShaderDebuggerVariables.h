// The register values of one work-item as a user sees them: CShaderDebuggerVariable entries in a
// list that sorts by name without regard to case.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cstdint>
#include <deque>
#include <string>

namespace NEB_ShaderDebugger
{

// One component value: its 32 bits, read by the component's DataType.
union Channel
{
    float fValue;
    std::int32_t nValue;
    std::uint32_t uiValue;
    bool bValue;
};

class CShaderDebuggerVariable
{
public:
    // Channels below nChannels (at most 4) get nDataType, the others DT_Unknown; all four values 0.
    CShaderDebuggerVariable(const std::string& strName, RegisterMask ChangedMask, unsigned int nChannels,
                            ShaderUtils::DataType nDataType);

    std::string m_strName;
    RegisterMask m_ChangedMask; // components that the current instruction wrote
    std::uint32_t m_nChannels;  // channels used, at most 4
    ShaderUtils::DataType m_nDataType[4];
    Channel m_data[4];
};

using VariableList = std::deque<CShaderDebuggerVariable>;

class CShaderDebuggerVariables
{
public:
    CShaderDebuggerVariables() = default;
    virtual ~CShaderDebuggerVariables() = default;

    // Appends a variable whose channel i (below nChannels, at most 4) takes type dataType[i] and the 32 bits
    // of fValue[i] as they are; the other channels stay DT_Unknown and 0.
    void AddRegister(const std::string& strName, RegisterMask bChangedMask, unsigned int nChannels,
                     const float* fValue, const ShaderUtils::DataType* dataType);
    // The same with one type for every used channel.
    void AddVariable(const std::string& strName, RegisterMask bChangedMask, unsigned int nChannels,
                     const float* fValue, ShaderUtils::DataType dataType);
    // Orders the list by SDVarCompare.
    void Sort();

    const VariableList& GetVariables() const { return m_Variables; }
    void SetVariables(const VariableList& variables) { m_Variables = variables; }

    const ShaderUtils::ThreadID& GetThreadID() const { return m_ThreadID; }
    void SetThreadID(const ShaderUtils::ThreadID& threadID) { m_ThreadID = threadID; }
    std::uint32_t GetWidth() const { return m_dwWidth; }
    void SetWidth(std::uint32_t dwWidth) { m_dwWidth = dwWidth; }
    std::uint32_t GetHeight() const { return m_dwHeight; }
    void SetHeight(std::uint32_t dwHeight) { m_dwHeight = dwHeight; }
    std::uint32_t GetDepth() const { return m_dwDepth; }
    void SetDepth(std::uint32_t dwDepth) { m_dwDepth = dwDepth; }
    std::uint32_t GetArraySize() const { return m_dwArraySize; }
    void SetArraySize(std::uint32_t dwArraySize) { m_dwArraySize = dwArraySize; }
    ShaderUtils::BufferType GetBufferType() const { return m_BufferType; }
    void SetBufferType(ShaderUtils::BufferType type) { m_BufferType = type; }

private:
    ShaderUtils::ThreadID m_ThreadID;
    std::uint32_t m_dwWidth = 0;
    std::uint32_t m_dwHeight = 0;
    std::uint32_t m_dwDepth = 0;
    std::uint32_t m_dwArraySize = 0;
    ShaderUtils::BufferType m_BufferType = ShaderUtils::BT_Unknown;
    VariableList m_Variables;
};

} // namespace NEB_ShaderDebugger

// True when the first name is smaller, comparing character by character in upper case (global locale); a
// proper prefix is smaller.
bool SDVarCompare(const NEB_ShaderDebugger::CShaderDebuggerVariable& elem1,
                  const NEB_ShaderDebugger::CShaderDebuggerVariable& elem2);
