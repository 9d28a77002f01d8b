#pragma once

#include "CLTestFixture.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerDeviceBufferCL.h"
#include "ShaderDebuggerDeviceCL.h"
#include "ShaderDebuggerHostCL.h"

#include <memory>

// A session's device object and host over one kernel, made as the enqueue makes them but without an engine:
// the device object copies the kernel's record now, and the host owns the device object.
class SessionTest : public CLTest
{
protected:
    void MakeSession(cl_kernel kernel)
    {
        m_pDevice = new NEB_ShaderDebugger::CShaderDebuggerDeviceCL(kernel, m_Queue);
        m_pHost = std::make_unique<CShaderDebuggerHostCL>(kernel, m_Queue, m_pDevice, std::string());
    }

    void TearDown() override
    {
        m_pHost.reset();
        CLTest::TearDown();
    }

    // The session's objects go before the platform is opened again.
    void ReconfigureSession(const std::string& strSettings)
    {
        m_pHost.reset();
        Reconfigure(strSettings);
    }

    // The memory object of a device buffer, null for values and local memory.
    static cl_mem MemOf(NEB_ShaderDebugger::CShaderDebuggerDeviceBuffer* pBuffer)
    {
        auto* pCL = dynamic_cast<NEB_ShaderDebugger::CShaderDebuggerDeviceBufferCL*>(pBuffer);
        return pCL != nullptr ? pCL->GetMemObject() : nullptr;
    }

    NEB_ShaderDebugger::CShaderDebuggerDeviceCL* m_pDevice = nullptr; // owned by the host
    std::unique_ptr<CShaderDebuggerHostCL> m_pHost;
};
