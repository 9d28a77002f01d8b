#include "ShaderDebuggerVariables.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace NEB_ShaderDebugger
{

namespace
{
constexpr unsigned int kMaxChannels = 4;
}

CShaderDebuggerVariable::CShaderDebuggerVariable(const std::string& strName, RegisterMask ChangedMask,
                                                 unsigned int nChannels, ShaderUtils::DataType nDataType)
    : m_strName(strName), m_ChangedMask(ChangedMask), m_nChannels(std::min(nChannels, kMaxChannels)), m_data{}
{
    for (unsigned int i = 0; i < kMaxChannels; ++i)
    {
        m_nDataType[i] = i < m_nChannels ? nDataType : ShaderUtils::DT_Unknown;
        m_data[i].uiValue = 0;
    }
}

void CShaderDebuggerVariables::AddRegister(const std::string& strName, RegisterMask bChangedMask,
                                           unsigned int nChannels, const float* fValue,
                                           const ShaderUtils::DataType* dataType)
{
    CShaderDebuggerVariable variable(strName, bChangedMask, nChannels, ShaderUtils::DT_Unknown);
    for (unsigned int i = 0; i < variable.m_nChannels; ++i)
    {
        variable.m_nDataType[i] = dataType != nullptr ? dataType[i] : ShaderUtils::DT_Unknown;
        if (fValue != nullptr)
        {
            // The bits as they are: a float load could quieten a signalling-NaN pattern.
            std::memcpy(&variable.m_data[i].uiValue, &fValue[i], sizeof(std::uint32_t));
        }
    }
    m_Variables.push_back(variable);
}

void CShaderDebuggerVariables::AddVariable(const std::string& strName, RegisterMask bChangedMask,
                                           unsigned int nChannels, const float* fValue,
                                           ShaderUtils::DataType dataType)
{
    CShaderDebuggerVariable variable(strName, bChangedMask, nChannels, dataType);
    for (unsigned int i = 0; i < variable.m_nChannels && fValue != nullptr; ++i)
    {
        std::memcpy(&variable.m_data[i].uiValue, &fValue[i], sizeof(std::uint32_t));
    }
    m_Variables.push_back(variable);
}

void CShaderDebuggerVariables::Sort()
{
    std::sort(m_Variables.begin(), m_Variables.end(), SDVarCompare);
}

} // namespace NEB_ShaderDebugger

bool SDVarCompare(const NEB_ShaderDebugger::CShaderDebuggerVariable& elem1,
                  const NEB_ShaderDebugger::CShaderDebuggerVariable& elem2)
{
    const std::string& a = elem1.m_strName;
    const std::string& b = elem2.m_strName;
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y)
        {
            return static_cast<char>(std::toupper(static_cast<unsigned char>(x))) <
                   static_cast<char>(std::toupper(static_cast<unsigned char>(y)));
        });
}
