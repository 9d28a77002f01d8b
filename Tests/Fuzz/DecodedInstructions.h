// Decoding a shader's token stream from outside, instruction by instruction, for the fuzz targets of the two
// instruction decoders: the input's whole 32-bit words are the stream, each instruction that reads is handed
// on, with an output stream for writing it back. Reading must stop at the stream's end and always make
// progress: more instructions than tokens is a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

template <typename InputStream, typename OutputStream, typename Instruction, typename Visit>
void ForEachDecodedInstruction(const std::uint8_t* pData, std::size_t nSize, Visit visit)
{
    std::vector<std::uint32_t> tokens(nSize / 4);
    if (tokens.empty())
    {
        return;
    }
    std::memcpy(tokens.data(), pData, tokens.size() * 4);
    InputStream stream(nullptr, tokens.data(), tokens.size());
    OutputStream out(nullptr, tokens.size());
    Instruction instruction(nullptr);
    std::size_t nInstructions = 0;
    while (instruction.ReadInstruction(stream))
    {
        if (++nInstructions > tokens.size())
        {
            __builtin_trap();
        }
        visit(instruction, out);
    }
}
