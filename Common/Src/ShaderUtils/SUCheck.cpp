#include "ShaderUtils/SUCheck.h"

#include <cstdio>

namespace ShaderUtils
{

void ReportFailedCheck(const char* szFunction, const char* szText)
{
    std::fprintf(stderr, "Assert:   %s(): %s\n", szFunction, szText);
}

} // namespace ShaderUtils
