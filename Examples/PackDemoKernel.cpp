// Builds the demo's kernel image: the kernel's IL text and metadata packed as the platform's compiler would
// hand out a program binary. Usage: PackDemoKernel <il file> <metadata file> <kernel name> <output file>
#include "Machine/ImagePacker.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{

std::string ReadFile(const char* szPath)
{
    std::ifstream file(szPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: PackDemoKernel <il> <metadata> <kernel name> <output>\n";
        return 2;
    }
    StandIn::Machine::KernelImageContents contents;
    contents.debugIL = ReadFile(argv[1]);
    StandIn::Machine::PackedKernel kernel;
    kernel.name = argv[3];
    kernel.metadata = ReadFile(argv[2]);
    kernel.header = std::string(16, '\0');
    kernel.nebil = contents.debugIL;
    contents.kernels.push_back(kernel);
    const StandIn::Machine::PackResult packed = StandIn::Machine::PackKernelImage(contents);
    if (!packed.ok())
    {
        std::cerr << "cannot pack the kernel: " << packed.error << "\n";
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary);
    out.write(reinterpret_cast<const char*>(packed.image.data()),
              static_cast<std::streamsize>(packed.image.size()));
    return out ? 0 : 1;
}
