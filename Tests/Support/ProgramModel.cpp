/*
 * Numbers the statements of a program tree, sorts their kinds into flow control and plain
 * statements, and prints the tree as indented text. Numbering and printing each walk the nested
 * blocks recursively and handle main before the functions. The printed text shows the ids that
 * NumberStatements stored, so number the program first; until then each statement carries the id
 * it was built with, 0 by default.
 */
#include "ProgramModel.h"

#include <sstream>

namespace QuillonTest
{

namespace
{

// A statement takes its number before its children, and the counter is shared by reference, so ids
// never repeat across nested blocks. An if with one statement in each part, followed by a store,
// gives 0 for the if, 1 and 2 for the parts and 3 for the store. In a switch the default body is
// numbered before the cases.
void NumberBlock(Block& block, std::uint32_t& nNext)
{
    for (Statement& statement : block)
    {
        statement.nId = nNext++;
        NumberBlock(statement.body, nNext);
        NumberBlock(statement.elseBody, nNext);
        for (Statement::Case& caseItem : statement.cases)
        {
            NumberBlock(caseItem.body, nNext);
        }
    }
}

// The switch has no default label, so a compiler that checks enum switches can report an operator
// without a name; "?" is left for values outside the enum.
const char* OpName(BinaryOp op)
{
    switch (op)
    {
    case BinaryOp::Add:
        return "+";
    case BinaryOp::Sub:
        return "-";
    case BinaryOp::Mul:
        return "*";
    case BinaryOp::And:
        return "&";
    case BinaryOp::Or:
        return "|";
    case BinaryOp::Xor:
        return "^";
    case BinaryOp::Shl:
        return "<<";
    case BinaryOp::UShr:
        return ">>";
    case BinaryOp::UMin:
        return "umin";
    case BinaryOp::UMax:
        return "umax";
    case BinaryOp::ULess:
        return "u<";
    case BinaryOp::Equal:
        return "==";
    case BinaryOp::Mov:
        return "mov";
    }
    return "?";
}

// The mask and the modulo keep the index inside the letter strings for whatever number the operand
// holds: component 5 prints as y, dimension 4 as y too.
std::string OperandText(const Operand& operand)
{
    const char* dims = "xyz";
    std::ostringstream text;
    switch (operand.kind)
    {
    case Operand::Kind::Temp:
        text << 't' << operand.nValue << '.' << "xyzw"[operand.nComponent & 3];
        break;
    case Operand::Kind::Immediate:
        text << operand.nValue;
        break;
    case Operand::Kind::GlobalId:
        text << "gid." << dims[operand.nValue % 3];
        break;
    case Operand::Kind::LocalId:
        text << "lid." << dims[operand.nValue % 3];
        break;
    case Operand::Kind::GroupId:
        text << "grp." << dims[operand.nValue % 3];
        break;
    }
    return text.str();
}

// Each level indents by two spaces and each statement ends its own line, so a nested block can be
// appended right after its header.
void DescribeBlock(const Block& block, int nIndent, std::ostringstream& out)
{
    for (const Statement& s : block)
    {
        out << std::string(static_cast<std::size_t>(nIndent) * 2, ' ') << '#' << s.nId << ' ';
        // Built for every statement, but printed only by the kinds that test a temp.
        const std::string cond = "t" + std::to_string(s.nCondTemp) + ".x";
        switch (s.kind)
        {
        case Statement::Kind::Assign:
            // Both operands are printed for every operator, so a Mov also shows its second one,
            // which has no effect on the result.
            out << 't' << s.nDest << '.' << "xyzw"[s.nDestComponent & 3] << " = " << OperandText(s.a) << ' '
                << OpName(s.op) << ' ' << OperandText(s.b) << '\n';
            break;
        case Statement::Kind::If:
            out << "if " << cond << '\n';
            DescribeBlock(s.body, nIndent + 1, out);
            if (!s.elseBody.empty())
            {
                out << std::string(static_cast<std::size_t>(nIndent) * 2, ' ') << "else\n";
                DescribeBlock(s.elseBody, nIndent + 1, out);
            }
            break;
        case Statement::Kind::Switch:
            out << "switch " << cond << '\n';
            for (const Statement::Case& c : s.cases)
            {
                // Labels stand one level below the switch and bodies two: for a switch at level 0,
                // labels get 2 spaces and bodies 4.
                out << std::string(static_cast<std::size_t>(nIndent + 1) * 2, ' ') << "case " << c.nValue
                    << '\n';
                DescribeBlock(c.body, nIndent + 2, out);
            }
            // Printed even when the default body is empty, unlike the else of an if.
            out << std::string(static_cast<std::size_t>(nIndent + 1) * 2, ' ') << "default\n";
            DescribeBlock(s.body, nIndent + 2, out);
            break;
        case Statement::Kind::Loop:
            out << "loop\n";
            DescribeBlock(s.body, nIndent + 1, out);
            break;
        case Statement::Kind::BreakIf:
            out << "break if " << cond << '\n';
            break;
        case Statement::Kind::ContinueIf:
            out << "continue if " << cond << '\n';
            break;
        case Statement::Kind::Break:
            out << "break\n";
            break;
        case Statement::Kind::Continue:
            out << "continue\n";
            break;
        case Statement::Kind::ReturnIf:
            out << "return if " << cond << '\n';
            break;
        case Statement::Kind::Call:
            out << "call f" << s.nFunction << '\n';
            break;
        case Statement::Kind::LocalStore:
            // Here and in Store, nDest names the temp that is read; in LocalLoad it is the temp
            // that is written.
            out << "local[" << OperandText(s.a) << "] = t" << s.nDest << ".x\n";
            break;
        case Statement::Kind::Barrier:
            out << "barrier\n";
            break;
        case Statement::Kind::LocalLoad:
            out << 't' << s.nDest << ".x = local[" << OperandText(s.a) << "]\n";
            break;
        case Statement::Kind::Store:
            out << "out[" << OperandText(s.a) << "] = t" << s.nDest << ".x\n";
            break;
        }
    }
}

} // namespace

// The counter runs on from main into the functions, which keeps ids unique in the whole program.
// Calling this again after a change to the tree renumbers everything from 0, so traces taken
// before no longer match.
void NumberStatements(Program& program)
{
    std::uint32_t nNext = 0;
    NumberBlock(program.main, nNext);
    for (Function& function : program.functions)
    {
        NumberBlock(function.body, nNext);
    }
}

// RunBlock in the reference uses this to choose between recording an event and following control.
// A new kind counts as flow control until it is listed here.
bool IsFlowControl(const Statement& statement)
{
    switch (statement.kind)
    {
    case Statement::Kind::Assign:
    case Statement::Kind::LocalStore:
    case Statement::Kind::Barrier:
    case Statement::Kind::LocalLoad:
    case Statement::Kind::Store:
        return false;
    default:
        return true;
    }
}

std::string Describe(const Program& program)
{
    std::ostringstream out;
    const Dispatch& d = program.dispatch;
    out << "dispatch " << d.globalSize[0] << 'x' << d.globalSize[1] << 'x' << d.globalSize[2] << " local "
        << d.localSize[0] << 'x' << d.localSize[1] << 'x' << d.localSize[2] << " offset " << d.globalOffset[0]
        << ',' << d.globalOffset[1] << ',' << d.globalOffset[2] << ", " << program.nTemps << " temps\n";
    DescribeBlock(program.main, 0, out);
    for (std::size_t f = 0; f < program.functions.size(); ++f)
    {
        // The index printed here is the number that a "call f" line refers to.
        out << "function f" << f << '\n';
        DescribeBlock(program.functions[f].body, 1, out);
    }
    return out.str();
}

} // namespace QuillonTest
