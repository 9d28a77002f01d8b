/*
 * Gives builds outside Windows an empty dump, so callers need no platform test.
 */
#ifndef _WIN32

#include "KernelImageDump.h"

void DumpKernelImage(const std::string& /*strFileName*/, const std::vector<char>& /*elfBinary*/) {}

#endif
