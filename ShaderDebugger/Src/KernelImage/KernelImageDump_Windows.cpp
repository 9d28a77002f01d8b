/*
 * Writes the image on Windows in binary mode, which keeps line-feed bytes from being expanded.
 */
#ifdef _WIN32

#include "KernelImageDump.h"

#include <fstream>

void DumpKernelImage(const std::string& strFileName, const std::vector<char>& elfBinary)
{
    std::ofstream file(strFileName, std::ios::binary | std::ios::trunc);
    file.write(elfBinary.data(), static_cast<std::streamsize>(elfBinary.size()));
}

#endif
