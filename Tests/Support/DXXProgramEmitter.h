// Writes a generated program as a shader-model-5 token stream for a Direct3D 10/11 stage, with the
// declarations and signatures that it needs, and records which statement every instruction belongs to.
//
// Every temp of the program is set to 0 first (a stop there belongs to no statement), since the bytecode
// leaves temps undefined. A statement that is not flow control becomes one or more instructions: a global
// id with an offset, or a pixel's position made an integer, is formed in a scratch temp first (the one after
// the program's own temps), and a subtraction negates its second operand there. The debugger stopped at any
// of them must show the state before the statement; at its last one, the state after it.
//
// Stages: a compute program reads the thread ids and has the output buffer as the raw view u0 and the local
// memory as g0; a pixel program reads its position (v0.xy) as the absolute id and writes o0 at its end; a
// vertex program reads its vertex id (v0.x) and writes its position o0 at its end. Pixel and vertex
// programs have no views: they leave out the stores, and take no work-group ids, calls, switches or local
// memory (use the generator's options). A switch or call is refused in every stage with std::logic_error.
#pragma once

#include "ProgramModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QuillonTest
{

enum class DXXStage
{
    Pixel,
    Vertex,
    Compute,
};

// One element of an input or output signature; every element is a 32-bit float, apart from a vertex id.
struct DXXSignatureElement
{
    std::string strName;
    std::uint32_t nSystemValue = 0; // 0: none, 1: position, 6: vertex id
    std::uint32_t nRegister = 0;
    std::uint8_t nMask = 0xF;
    bool bUInt = false;
};

// What the instruction at one position (declarations not counted) stands for.
struct DXXInstructionRole
{
    bool bStatement = false; // false for the temps' clearing and the stage's output writes
    std::uint32_t nStatement = 0;
    bool bFirst = false; // the statement's first instruction
    bool bLast = false;  // the statement's last instruction: the stop after the statement
    bool bFlowControl = false;
    // The program temp that the instruction writes, or -1 (the scratch temp is no program temp).
    std::int32_t nDestTemp = -1;
};

struct DXXShaderTokens
{
    std::uint32_t nVersion = 0;            // the version token of the program chunk
    std::vector<std::uint32_t> code;       // the program chunk's tokens after its version and length
    std::vector<DXXInstructionRole> roles; // by position
    std::vector<DXXSignatureElement> inputs;
    std::vector<DXXSignatureElement> outputs;
    std::uint32_t nScratchTemp = 0;
};

DXXShaderTokens EmitDXXShader(const Program& program, DXXStage stage);

} // namespace QuillonTest
