#pragma once

// Random items that use every bit the token format gives a meaning to, for the tests that compare two
// readings of the same tokens.

#include "Machine/Items.h"
#include "Machine/Machine.h"
#include "Machine/Vocabulary.h"

#include <random>
#include <vector>

namespace StandInTest
{
using namespace StandIn::Machine;

constexpr std::uint32_t kNamedRegisterTypes = 63; // 0 to 62; 63 is the "no register" value
constexpr std::uint32_t kMacroDefinition = 345, kMacroCall = 347, kConstantBuffer = 118;

class RandomProgram
{
public:
    explicit RandomProgram(std::uint32_t seed) : m_Random(seed) {}

    std::vector<Token> Tokens(std::size_t nItems)
    {
        std::vector<Token> tokens;
        EncodeItem(Header(), tokens);
        for (std::size_t i = 0; i < nItems; ++i)
            EncodeItem(Instruction(), tokens);
        return tokens;
    }

private:
    std::mt19937 m_Random;

    std::uint32_t Bits(std::uint32_t mask) { return static_cast<std::uint32_t>(m_Random()) & mask; }
    bool Chance(int percent) { return static_cast<int>(m_Random() % 100) < percent; }

    Item Header()
    {
        Item header;
        header.kind = Item::Kind::Header;
        do
            header.opcodeToken = Bits(0xFFFFFFFF);
        while ((header.opcodeToken & 0xFFFF) == kMacroDefinition);
        header.versionToken = Bits(0xFFFFFFFF);
        return header;
    }

    std::uint32_t NamedOpcode()
    {
        for (;;)
        {
            const std::uint32_t opcode = 1 + Bits(0x3FF) % (Vocabulary::g_OpCodeLast - 1);
            std::uint32_t named = 0;
            if (Vocabulary::NameOf(opcode, 0, named) != nullptr)
                return opcode;
        }
    }

    std::uint32_t OperandToken(bool bIndexOperand)
    {
        std::uint32_t token = Bits(0xFFFF) | (Bits(0x3F) % kNamedRegisterTypes) << 16 | Bits(0xFFC00000u);
        if (!bIndexOperand)
        {
            // Few announced tokens, so that streams stay short; a register-relative operand has no dimension.
            if (!Chance(20))
                token &= ~(1u << 31);
            if (((token >> 23) & 3u) == 2)
                token &= ~(1u << 25);
        }
        return token;
    }

    Operand RandomOperand()
    {
        Operand operand;
        operand.token = OperandToken(false);
        operand.modifier = Bits(0xFFFFFFFF);
        operand.addressToken = Bits(0xFFFFFFFF);
        operand.indexToken = OperandToken(true);
        operand.indexModifier = Bits(0xFFFFFFFF);
        operand.immediate = Bits(0xFFFFFFFF);
        operand.extension = Bits(0xFFFFFFFF);
        return operand;
    }

    Item Instruction()
    {
        Item item;
        const std::uint32_t opcode = NamedOpcode();
        item.opcodeToken = opcode | Bits(0xFFFF0000u);
        if (Vocabulary::IsExtendedForm(item.opcodeToken))
            item.opcodeToken &= ~(Vocabulary::ExtendedControls(opcode) << 16);
        const Vocabulary::Trailing trailing = Vocabulary::TrailingOf(opcode).kind;
        if (trailing == Vocabulary::Trailing::ControlsCount)
            item.opcodeToken = opcode | Bits(7) << 16;
        if (trailing == Vocabulary::Trailing::Comment)
            item.opcodeToken = opcode; // a comment line has no place for control bits
        if (opcode == kConstantBuffer && item.HasPrimaryModifier())
        {
            item.primaryModifier = Bits(3);
            for (std::uint32_t i = 0; i < item.primaryModifier; ++i)
                item.primaryLiterals.push_back(Bits(0xFFFFFFFF));
        }
        else
            item.primaryModifier = Bits(0xFFFFFFFF);
        item.secondaryModifier = Bits(0xFFFFFFFF);
        if (opcode == kMacroDefinition)
            item.instructionModifier = Bits(0xFFFFFFFF);
        if (opcode == kMacroCall)
            item.instructionModifier = (Chance(50) ? 1u << 16 : 0) | Bits(3);
        const Vocabulary::OperandCounts counts =
            Vocabulary::CountsOf(item.opcodeToken, item.instructionModifier);
        item.bHasDest = counts.bDest;
        if (counts.bDest)
            item.dest = RandomOperand();
        for (std::uint32_t i = 0; i < counts.nSources; ++i)
            item.sources.push_back(RandomOperand());
        std::uint32_t nTrailing = Vocabulary::TrailingOf(opcode).count;
        if (trailing == Vocabulary::Trailing::ControlsCount)
            nTrailing = (item.opcodeToken >> 16) & 0x3FFF;
        if (trailing == Vocabulary::Trailing::Comment)
            nTrailing = Bits(3);
        for (std::uint32_t i = 0; i < nTrailing; ++i)
            item.trailing.push_back(Bits(0xFFFFFFFF));
        return item;
    }
};

} // namespace StandInTest
