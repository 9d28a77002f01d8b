#include "ShaderDebuggerBuffer.h"

#include "ShaderDebuggerLog.h"

namespace NEB_ShaderDebugger
{

CShaderDebuggerBuffer::CShaderDebuggerBuffer(CShaderDebuggerHost* pHost) : m_pHost(pHost)
{
    // The host is only remembered, so a buffer without one still works.
    SD_CHECK_MSG(m_pHost, m_pHost != nullptr, "m_pHost != NULL");
}

CShaderDebuggerBuffer::CShaderDebuggerBuffer(const CShaderDebuggerBuffer& obj)
    : SUBuffer(obj), m_pHost(obj.m_pHost)
{
}

CShaderDebuggerBuffer& CShaderDebuggerBuffer::operator=(const CShaderDebuggerBuffer& obj)
{
    if (this != &obj)
    {
        SUBuffer::operator=(obj);
        m_pHost = obj.m_pHost;
    }
    return *this;
}

} // namespace NEB_ShaderDebugger
