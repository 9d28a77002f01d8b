// Small hand-written kernels for the engine tests, in the stand-in's IL text. Kernel() wraps a body in the
// usual frame: the main program calls function 1, whose body it is, and line numbers are those of the text.
#pragma once

#include <cstdint>
#include <string>

namespace ILEngineTest
{

struct KernelText
{
    std::string text;
    std::uint32_t nFirstBodyLine = 0; // the line of the body's first instruction
};

inline KernelText Kernel(const std::string& strDecls, const std::string& strBody,
                         std::uint32_t nArguments = 1, std::uint32_t nGroup = 4,
                         const std::string& strFunctions = std::string())
{
    KernelText kernel;
    kernel.text = "il_cs_2_0\ndcl_cb cb0[10]\ndcl_cb cb1[" + std::to_string(nArguments) +
                  "]\ndcl_num_thread_per_group " + std::to_string(nGroup) + ", 1, 1\n" + strDecls +
                  "call 1\nendmain\nfunc 1\n";
    for (char c : kernel.text)
    {
        kernel.nFirstBodyLine += c == '\n' ? 1u : 0u;
    }
    kernel.text += strBody + "ret_dyn\nendfunc\n" + strFunctions + "end\n";
    return kernel;
}

// Stores r9.x at out[gid], the buffer of argument 0; uses r8.
inline const char* g_StoreR9 = "ishl r8.x, vAbsTid0.x, l0.y\n"
                               "iadd r8.x, r8.x, cb1[0].x\n"
                               "uav_raw_store_id(11) mem0.x, r8.x, r9.x\n";

} // namespace ILEngineTest
