#include "KernelRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace StandIn::Machine;
using namespace StandInTest;

#if defined(STANDIN_IL_TOOL) && !defined(_WIN32)
namespace
{
int RunTool(const std::string& arguments)
{
    return std::system((std::string(STANDIN_IL_TOOL) + " " + arguments + " 2>/dev/null").c_str());
}
} // namespace

TEST(ILTool, AssemblesAndDisassemblesFilesAsTheLibraryFunctionsDo)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "standin-il-test";
    std::filesystem::create_directories(dir);
    const std::string kernel = std::string(QUILLON_SOURCE_DIR) + "/Tests/Kernels/Machine/DivergentLoop.il";
    const std::string binary = (dir / "kernel.bin").string(), text = (dir / "kernel.il").string();
    ASSERT_EQ(RunTool("asm " + kernel + " " + binary), 0);
    ASSERT_EQ(RunTool("disasm " + binary + " " + text), 0);
    std::ifstream file(text);
    const std::string disassembly((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const AssembleResult again = Assemble(disassembly);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.tokens, Assemble(KernelText("DivergentLoop.il")).tokens);
    EXPECT_NE(RunTool("asm " + (dir / "missing.il").string() + " " + binary), 0);
    EXPECT_NE(RunTool("frobnicate"), 0);
    std::filesystem::remove_all(dir);
}

TEST(ILTool, PacksTheProgramOneItemPerLineAsACompilerWritesIt)
{
    // A blank line and a comment behind an instruction: the debugger's program counters count items, so the
    // packed text must hold item n on line n.
    const std::string program = "il_cs_2_0\n"
                                "dcl_max_thread_per_group 64\n"
                                "\n"
                                ";$$$$$$$$$$\n"
                                "endmain\n"
                                "func 1 ; the kernel\n"
                                "ret_dyn\n"
                                "endfunc\n"
                                "end\n";
    const std::string oneItemPerLine = "il_cs_2_0\n"
                                       "dcl_max_thread_per_group 64\n"
                                       ";$$$$$$$$$$\n"
                                       "endmain\n"
                                       "func 1\n"
                                       "; the kernel\n"
                                       "ret_dyn\n"
                                       "endfunc\n"
                                       "end\n";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "standin-il-pack-test";
    std::filesystem::create_directories(dir);
    const std::string il = (dir / "kernel.il").string(), meta = (dir / "kernel.meta").string(),
                      elf = (dir / "kernel.elf").string();
    std::ofstream(il) << program;
    std::ofstream(meta) << ";ARGSTART:__OpenCL_k_kernel\n;uniqueid:1\n;ARGEND:__OpenCL_k_kernel\n";
    ASSERT_EQ(RunTool("pack " + elf + " " + il + " k " + meta), 0);
    std::ifstream file(elf, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(image.find(oneItemPerLine), std::string::npos);
    EXPECT_EQ(image.find("func 1 ; the kernel"), std::string::npos);
    EXPECT_EQ(image.find("64\n\n"), std::string::npos);
    std::filesystem::remove_all(dir);
}
#endif
