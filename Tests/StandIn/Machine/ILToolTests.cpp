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
#endif
