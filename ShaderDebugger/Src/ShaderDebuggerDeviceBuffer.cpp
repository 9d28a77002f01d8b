/*
 * Leaves an empty file at the given path, discarding earlier contents, and returns false when it
 * cannot be opened.
 */
#include "ShaderDebuggerDeviceBuffer.h"

#include <fstream>

namespace NEB_ShaderDebugger
{

bool CShaderDebuggerDeviceBuffer::DumpBufferToNothing(const std::string& strFilePath)
{
    std::ofstream file(strFilePath, std::ios::out | std::ios::trunc | std::ios::binary);
    return file.is_open();
}

} // namespace NEB_ShaderDebugger
