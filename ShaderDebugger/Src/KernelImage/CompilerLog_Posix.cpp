#ifndef _WIN32

#include "CompilerLog.h"

pxcLogFunction CompilerLogFunction()
{
    return nullptr;
}

#endif
