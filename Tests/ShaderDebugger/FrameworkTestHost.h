// A host and device for framework tests: the device refuses every operation, the host records each line
// that reaches its log and answers the logging level it is given.
#pragma once

#include "RefusingDevice.h"
#include "ShaderDebuggerHost.h"

#include <string>
#include <utility>
#include <vector>

namespace FrameworkTest
{

using namespace NEB_ShaderDebugger;

class CNullDevice : public QuillonTest::CRefusingDevice
{
public:
    explicit CNullDevice(bool* pDeleted = nullptr) : CRefusingDevice(true, "kernel"), m_pDeleted(pDeleted) {}
    ~CNullDevice() override
    {
        if (m_pDeleted != nullptr)
        {
            *m_pDeleted = true;
        }
    }
    bool EnterDebuggingMode() override
    {
        ++m_nEnterCalls;
        return true;
    }

    int m_nEnterCalls = 0;

private:
    bool* m_pDeleted;
};

class CRecordingHost : public CShaderDebuggerHost
{
public:
    explicit CRecordingHost(CShaderDebuggerDevice* pDevice = new CNullDevice()) : CShaderDebuggerHost(pDevice)
    {
    }

    bool ExecuteShader() override { return false; }
    void LogMessage(LogType type, const std::string& strMessage) override
    {
        m_Lines.emplace_back(type, strMessage);
    }

    // With a level set here the host answers it instead of its debugger's.
    LogType GetLoggingLevel() const override
    {
        return m_bOwnLevel ? m_nLevel : CShaderDebuggerHost::GetLoggingLevel();
    }
    void UseLevel(LogType nLevel)
    {
        m_bOwnLevel = true;
        m_nLevel = nLevel;
    }

    bool Logged(const std::string& strLine) const
    {
        for (const auto& line : m_Lines)
        {
            if (line.second == strLine)
            {
                return true;
            }
        }
        return false;
    }

    std::vector<std::pair<LogType, std::string>> m_Lines;

private:
    bool m_bOwnLevel = false;
    LogType m_nLevel = NA_LOG_TYPE;
};

} // namespace FrameworkTest
