// The framework's result buffer: an SUBuffer that remembers the host it was made for. The IL
// engine makes its register results BF_RGBA_32F and its execution masks BF_R_32.
#pragma once

#include "ShaderUtils/SUBuffer.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerHost;

class CShaderDebuggerBuffer : public ShaderUtils::SUBuffer
{
public:
    // An empty buffer bound to the host (not owned). A null host is reported ("m_pHost != NULL") and the
    // buffer is built without one.
    explicit CShaderDebuggerBuffer(CShaderDebuggerHost* pHost);
    // Deep copies of the description and bytes, plus the host.
    CShaderDebuggerBuffer(const CShaderDebuggerBuffer& obj);
    CShaderDebuggerBuffer& operator=(const CShaderDebuggerBuffer& obj);
    ~CShaderDebuggerBuffer() override = default;

    CShaderDebuggerHost* GetHost() const { return m_pHost; }

private:
    CShaderDebuggerHost* m_pHost;
};

} // namespace NEB_ShaderDebugger
