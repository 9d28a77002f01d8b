// One debug session of a bare-IL kernel on the stand-in machine, driven through the debugger interface as the
// session code drives it: the factory makes the debugger for the OpenCL platform value, and every stop
// really runs a patched kernel.
#pragma once

#include "ILTestDevice.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerIL.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ILEngineTest
{

using Words4 = std::array<std::uint32_t, 4>;

inline std::string ReadKernel(const std::string& strName)
{
    std::ifstream file(std::string(QUILLON_SOURCE_DIR) + "/Tests/Kernels/IL/" + strName);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<StandIn::Machine::Token> AssembleOrFail(const std::string& strText)
{
    StandIn::Machine::AssembleResult result = StandIn::Machine::Assemble(strText);
    EXPECT_TRUE(result.ok()) << (result.error ? result.error->message : std::string());
    return result.tokens;
}

class Session
{
public:
    Session(const std::string& strText, std::vector<Argument> arguments, Dispatch dispatch)
        : m_Tokens(AssembleOrFail(strText)), m_Dispatch(dispatch)
    {
        m_pDevice = new CILTestDevice(std::move(arguments), dispatch);
        m_pHost = std::make_unique<CILTestHost>(m_pDevice);
        m_pDebugger = dynamic_cast<CShaderDebuggerIL*>(
            IShaderDebugger::CreateShaderDebugger(PLT_OpenCL, m_pHost.get()));
    }

    bool Start()
    {
        ShaderUtils::ThreadID dimensions(ShaderUtils::TID_3D, std::int32_t(m_Dispatch.globalSize[0]),
                                         std::int32_t(m_Dispatch.globalSize[1]),
                                         std::int32_t(m_Dispatch.globalSize[2]), 1);
        return m_pDebugger != nullptr && m_pDebugger->StartDebugging(m_Tokens.data(), m_Tokens.size() * 4,
                                                                     nullptr, &dimensions, DM_Current);
    }

    CShaderDebuggerIL& Debugger() { return *m_pDebugger; }
    CILTestDevice& Device() { return *m_pDevice; }
    CILTestHost& Host() { return *m_pHost; }
    const std::vector<StandIn::Machine::Token>& Tokens() const { return m_Tokens; }
    std::size_t WorkItems() const
    {
        return std::size_t(m_Dispatch.globalSize[0]) * m_Dispatch.globalSize[1] * m_Dispatch.globalSize[2];
    }

    // The values of a register's result for every work-item; empty when there is none.
    std::vector<Words4> Values(const std::string& strName)
    {
        VariableID id;
        id.type = VID_ByName;
        id.strName = strName;
        return WordsOf(m_pDebugger->GetRegisterResultsBuffer(id), 4);
    }
    // The execution mask shown with the last touched result.
    std::vector<std::uint32_t> Mask()
    {
        std::vector<Words4> words = WordsOf(m_pDebugger->GetExecutionMaskBuffer(), 1);
        std::vector<std::uint32_t> mask;
        mask.reserve(words.size());
        for (const Words4& w : words)
        {
            mask.push_back(w[0]);
        }
        return mask;
    }
    std::string Log() const
    {
        std::string text;
        for (const std::string& line : m_pHost->Lines())
        {
            text += line;
        }
        return text + "\nlast device log: " + m_pDevice->GetLastLog();
    }

private:
    std::vector<Words4> WordsOf(const CShaderDebuggerBuffer* pBuffer, std::size_t nWords)
    {
        std::vector<Words4> values;
        if (pBuffer == nullptr || pBuffer->GetSize() < WorkItems() * nWords * 4)
        {
            return values;
        }
        const auto* pWords = static_cast<const std::uint32_t*>(pBuffer->GetData());
        for (std::size_t i = 0; i < WorkItems(); ++i)
        {
            Words4 w{};
            for (std::size_t c = 0; c < nWords; ++c)
            {
                w[c] = pWords[i * nWords + c];
            }
            values.push_back(w);
        }
        return values;
    }

    std::vector<StandIn::Machine::Token> m_Tokens;
    Dispatch m_Dispatch;
    CILTestDevice* m_pDevice = nullptr; // owned by the host
    std::unique_ptr<CILTestHost> m_pHost;
    CShaderDebuggerIL* m_pDebugger = nullptr; // owned by the host
};

// Steps until the current line is `nLine`; false when a step fails first.
inline bool StepToLine(Session& session, std::uint32_t nLine)
{
    while (session.Debugger().GetCurrentLine() != nLine)
    {
        if (!session.Debugger().Step())
        {
            return false;
        }
    }
    return true;
}

} // namespace ILEngineTest
