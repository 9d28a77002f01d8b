// The structured programs with which the debuggers are measured. A program is a tree of statements over
// 32-bit integer temps; the generator builds one from a seed, an emitter writes it in a debugger's own
// language, and the reference evaluates the tree itself, sharing no code with any debugger or executor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QuillonTest
{

// Where a statement reads a value: a temp's component, a constant, or one of the work-item's ids.
struct Operand
{
    enum class Kind
    {
        Temp,
        Immediate,
        GlobalId, // the absolute id in dimension `nValue`, global offset included
        LocalId,  // the id within the work-group in dimension `nValue`
        GroupId,  // the work-group's id in dimension `nValue`
    };

    Kind kind = Kind::Immediate;
    std::uint32_t nValue = 0;     // temp number, constant, or dimension
    std::uint32_t nComponent = 0; // 0 to 3, for a temp

    static Operand Temp(std::uint32_t nTemp, std::uint32_t nComponent = 0)
    {
        return {Kind::Temp, nTemp, nComponent};
    }
    static Operand Imm(std::uint32_t nValue) { return {Kind::Immediate, nValue, 0}; }
    static Operand Global(std::uint32_t nDim) { return {Kind::GlobalId, nDim, 0}; }
    static Operand Local(std::uint32_t nDim) { return {Kind::LocalId, nDim, 0}; }
    static Operand Group(std::uint32_t nDim) { return {Kind::GroupId, nDim, 0}; }
};

// The operations of an assignment; all wrap around on 32 bits and none can trap.
enum class BinaryOp
{
    Add,
    Sub,
    Mul,
    And,
    Or,
    Xor,
    Shl,  // by the low five bits of the second operand
    UShr, // by the low five bits of the second operand
    UMin,
    UMax,
    ULess, // all ones when a < b, else 0
    Equal, // all ones when a == b, else 0
    Mov,   // a; the second operand is ignored
};

struct Statement;
using Block = std::vector<Statement>;

// One statement of the tree. Every kind but the assignments and the memory statements is flow control.
struct Statement
{
    enum class Kind
    {
        Assign,     // temp[nDest].component = op(a, b)
        If,         // if temp[nCondTemp].x != 0 then `body` else `elseBody`
        Switch,     // on temp[nCondTemp].x: `cases` by value, `body` as the default
        Loop,       // repeat `body` until every work-item has left through a break
        BreakIf,    // work-items with temp[nCondTemp].x != 0 leave the innermost loop or switch
        ContinueIf, // work-items with temp[nCondTemp].x != 0 go on with the loop's next pass
        Break,      // every active work-item leaves the innermost loop or switch
        Continue,   // every active work-item goes on with the loop's next pass
        ReturnIf,   // work-items with temp[nCondTemp].x != 0 return from the function or kernel
        Call,       // runs function `nFunction`
        LocalStore, // local memory at byte address temp[a].x = temp[nDest].x
        Barrier,    // the work-group waits until each of its work-items has arrived or returned
        LocalLoad,  // temp[nDest].x = local memory at byte address temp[a].x
        Store,      // the output buffer at byte address temp[a].x = temp[nDest].x
    };

    struct Case
    {
        std::uint32_t nValue = 0;
        Block body;
    };

    Kind kind = Kind::Assign;
    std::uint32_t nId = 0; // unique in the program, in emission order; names the statement in traces

    // Assign, LocalStore, LocalLoad, Store (`a` names the address temp of the memory statements)
    std::uint32_t nDest = 0;
    std::uint32_t nDestComponent = 0;
    BinaryOp op = BinaryOp::Mov;
    Operand a, b;
    std::uint32_t nSlot = 0;

    // If, Switch, BreakIf, ContinueIf, ReturnIf
    std::uint32_t nCondTemp = 0;

    Block body;     // then-part, loop body, switch default
    Block elseBody; // else-part
    std::vector<Case> cases;

    // Call
    std::uint32_t nFunction = 0;
};

struct Function
{
    Block body;
};

struct Dispatch
{
    std::uint32_t globalSize[3] = {1, 1, 1};
    std::uint32_t localSize[3] = {1, 1, 1};
    std::uint32_t globalOffset[3] = {0, 0, 0};

    std::uint32_t WorkItemCount() const { return globalSize[0] * globalSize[1] * globalSize[2]; }
    std::uint32_t LocalItemCount() const { return localSize[0] * localSize[1] * localSize[2]; }
};

// A kernel: the main body, the functions that it calls (by index), the temps that it uses, and the sizes of
// its output buffer and of its work-group's local memory in 32-bit words.
struct Program
{
    Block main;
    std::vector<Function> functions;
    std::uint32_t nTemps = 1;
    std::uint32_t nOutputWords = 1;
    std::uint32_t nLocalWords = 0;
    Dispatch dispatch;
};

// Gives every statement of the program its id, in emission order (main first, then each function).
void NumberStatements(Program& program);

// Whether the statement is flow control: the debugger's checks skip stops in front of such statements.
bool IsFlowControl(const Statement& statement);

// A readable rendering of the tree, for failure messages.
std::string Describe(const Program& program);

} // namespace QuillonTest
