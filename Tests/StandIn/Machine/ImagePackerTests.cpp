#include "Machine/ImagePacker.h"

#include "ElfToolFixtures.h"

#include <gtest/gtest.h>

using namespace StandIn::Machine;
using namespace ElfToolFixtures;

namespace
{
KernelImageContents TwoKernels(bool bElf64)
{
    KernelImageContents contents;
    contents.bElf64 = bElf64;
    contents.debugIL = "il_cs_2_0\n;$$$$$$$$$$\nendmain\nfunc 1\nret\nendfunc\nfunc 2\nret\nendfunc\nend\n";
    contents.kernels = {
        {"add", ";ARGSTART:__OpenCL_add_kernel\n;version:3:1:104\n;uniqueid:1\n;ARGEND:__OpenCL_add_kernel\n",
         std::string("head\0add", 8), "il_cs_2_0\n;add\n", true},
        {"mul", ";ARGSTART:__OpenCL_mul_kernel\n;version:3:1:104\n;uniqueid:2\n;ARGEND:__OpenCL_mul_kernel\n",
         "hd-mul", "il_cs_2_0\n;mul kernel\n", false},
    };
    return contents;
}

std::string Slice(const std::vector<unsigned char>& bytes, const SymbolRow& symbol)
{
    const std::size_t value = std::stoull(symbol.value, nullptr, 16), size = std::stoull(symbol.size);
    if (value + size > bytes.size())
        return "(outside its section)";
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(value),
                       bytes.begin() + static_cast<std::ptrdiff_t>(value + size));
}
} // namespace

// readelf, not our reader, judges the image: its class, its sections and that every symbol covers exactly
// the bytes it names.
TEST(ImagePacker, KernelImagesOfBothClassesHoldEveryKernelsSymbols)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    for (bool bElf64 : {true, false})
    {
        const KernelImageContents contents = TwoKernels(bElf64);
        const PackResult packed = PackKernelImage(contents);
        ASSERT_TRUE(packed.ok()) << packed.error;

        const CommandResult header = Readelf(packed.image, "-h");
        ASSERT_EQ(header.status, 0) << header.err;
        EXPECT_NE(header.out.find(bElf64 ? "ELF64" : "ELF32"), std::string::npos) << header.out;

        const std::vector<SectionRow> sections = ParseSections(Readelf(packed.image, "-S -W").out);
        std::map<std::string, unsigned> numbers;
        for (const SectionRow& row : sections)
            numbers[row.name] = row.index;
        for (const char* name : {".rodata", ".debugil", ".nebil", ".text", ".llvmir", ".symtab"})
            EXPECT_EQ(numbers.count(name), 1u) << name;

        const std::vector<unsigned char> debugil = SectionBytes(packed.image, ".debugil");
        EXPECT_EQ(std::string(debugil.begin(), debugil.end()), contents.debugIL);

        const std::vector<SymbolRow> symbols = ParseSymbols(Readelf(packed.image, "-s -W").out);
        const auto find = [&](const std::string& name) -> const SymbolRow*
        {
            for (const SymbolRow& row : symbols)
                if (row.name == name)
                    return &row;
            return nullptr;
        };
        const std::vector<unsigned char> rodata = SectionBytes(packed.image, ".rodata");
        const std::vector<unsigned char> nebil = SectionBytes(packed.image, ".nebil");
        for (const PackedKernel& kernel : contents.kernels)
        {
            const std::string prefix = "__OpenCL_" + kernel.name + "_";
            const struct
            {
                std::string kind;
                const std::string* bytes;
                const char* section;
                const std::vector<unsigned char>* data;
            } expected[] = {{"metadata", &kernel.metadata, ".rodata", &rodata},
                            {"header", &kernel.header, ".rodata", &rodata},
                            {"fmetadata", &kernel.metadata, ".rodata", &rodata},
                            {"nebil", &kernel.nebil, ".nebil", &nebil}};
            for (const auto& e : expected)
            {
                const SymbolRow* symbol = find(prefix + e.kind);
                if (e.kind == "fmetadata" && !kernel.bFunctionMetadata)
                {
                    EXPECT_EQ(symbol, nullptr) << prefix + e.kind;
                    continue;
                }
                ASSERT_NE(symbol, nullptr) << prefix + e.kind;
                EXPECT_EQ(symbol->section, std::to_string(numbers[e.section])) << prefix + e.kind;
                EXPECT_EQ(Slice(*e.data, *symbol), *e.bytes) << prefix + e.kind;
            }
            const SymbolRow* code = find(prefix + "kernel");
            ASSERT_NE(code, nullptr);
            EXPECT_EQ(code->type, "FUNC");
            EXPECT_EQ(code->section, std::to_string(numbers[".text"]));
        }
    }
}
