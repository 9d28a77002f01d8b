// Writes a generated program as an IL compute kernel in the stand-in's text grammar, one item per line, and
// records which IL line each statement got. The kernel's one argument is the output buffer, whose address
// is in cb1[0]; the main body is the kernel function, called from the main program, and function i of the
// program is IL function i + 1.
//
// Every statement that is not flow control becomes one or two instructions (a global id or a store's
// address is formed in a scratch temp first, the one after the program's own temps); a debugger stopped in
// front of any of them must show the state before the statement.
#pragma once

#include "ProgramModel.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace QuillonTest
{

struct ILKernelText
{
    std::string text;
    // IL line (0-based, the header being line 0) of every instruction a statement got, to the statement.
    std::map<std::uint32_t, std::uint32_t> statementOfLine;
    // The first line of every statement that is not flow control.
    std::set<std::uint32_t> firstLines;
    // The first line of every statement, flow control included (where a user would set a breakpoint).
    std::map<std::uint32_t, std::uint32_t> firstLineOfStatement;
    std::uint32_t nScratchTemp = 0;
};

ILKernelText EmitILKernel(const Program& program);

} // namespace QuillonTest
