#ifdef _WIN32

#include "CompilerLog.h"

#include <cstdio>

namespace
{
void PXC_API_CALL WriteCompilerMessage(const char* msg, size_t size)
{
    if (size != 0 && msg != nullptr)
    {
        std::printf("Compiler msg: %.*s\n", static_cast<int>(size), msg);
    }
}
} // namespace

pxcLogFunction CompilerLogFunction()
{
    return &WriteCompilerMessage;
}

#endif
