/*
 * Exercises the constructs that describe IL flow control, if/else, loop and switch, by building
 * them by hand instead of decoding a program. A construct is made with its parent and the number
 * of its first instruction, and the setters add the other boundaries later, so questions about a
 * position must also have an answer while a construct is still open. Parent pointers lead from the
 * inside out: loop depth is counted along them and the global-store mark travels up them.
 * Constructs also collect the registers written inside them, merging entries for the same
 * register.
 */
#include "IL_FCConstruct.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace NEB_ShaderDebugger;

// The IF, ELSE and ENDIF instructions belong to neither branch: with 10, 20 and 30, positions 11
// to 19 are in the IF and 21 to 29 in the ELSE. Without an ELSE, GetElse answers with the ENDIF,
// so the IF branch reaches up to 29.
TEST(ILFlowControl, IfBranchesExcludeTheirBoundaries)
{
    CIL_IfElseEndif withElse(nullptr, 10);
    withElse.SetElse(20);
    withElse.SetEndIf(30);
    CIL_IfElseEndif withoutElse(nullptr, 10);
    withoutElse.SetEndIf(30);
    CIL_IfElseEndif open(nullptr, 10);

    for (InstructionNumber n = 0; n < 40; ++n)
    {
        EXPECT_EQ(withElse.IsInIf(n), n > 10 && n < 20) << n;
        EXPECT_EQ(withElse.IsInElse(n), n > 20 && n < 30) << n;
        EXPECT_EQ(withoutElse.IsInIf(n), n > 10 && n < 30) << n;
        EXPECT_FALSE(withoutElse.IsInElse(n)) << n;
        EXPECT_EQ(open.IsInIf(n), n > 10) << n;
    }
    // While neither ELSE nor ENDIF is known, both read as g_Inst_NULL, and the IF branch runs up
    // to the last number below it.
    EXPECT_TRUE(open.IsInIf(g_Inst_NULL - 1));
    EXPECT_EQ(withElse.GetElse(), 20u);
    EXPECT_TRUE(withElse.HasElse());
    EXPECT_EQ(withoutElse.GetElse(), 30u);
    EXPECT_FALSE(withoutElse.HasElse());
    EXPECT_EQ(open.GetElse(), g_Inst_NULL);
    EXPECT_EQ(open.GetEndIf(), g_Inst_NULL);

    // An ELSE seen while the ENDIF is not: everything after it is in the ELSE branch.
    CIL_IfElseEndif elseOpen(nullptr, 10);
    elseOpen.SetElse(20);
    EXPECT_TRUE(elseOpen.IsInElse(1000));
    EXPECT_FALSE(elseOpen.IsInIf(25));
}

// A loop covers the half-open range from its start to its end: 5 is inside and 15 is not. This
// differs from an IF, whose first instruction lies outside its branch.
TEST(ILFlowControl, LoopsIncludeTheirStartButNotTheirEnd)
{
    CIL_Loop loop(nullptr, 5);
    loop.SetEnd(15);
    for (InstructionNumber n = 0; n < 20; ++n)
    {
        EXPECT_EQ(loop.IsInsideLoop(n), n >= 5 && n < 15) << n;
    }
    // Membership follows the counter's instruction number and not its loop entries: a counter at
    // 15 that carries this loop is outside, and one at 14 that carries none is inside.
    ProgramCounter atEnd(15);
    atEnd.AddLoop(5, 15);
    EXPECT_FALSE(loop.IsInsideLoop(atEnd));
    ProgramCounter inside(14);
    EXPECT_TRUE(loop.IsInsideLoop(inside));
    EXPECT_EQ(loop.GetCountRegister(), 0u);
    loop.SetCountRegister(3);
    loop.SetCountComponent(COMP_z);
    loop.SetLiteralRegister(9);
    EXPECT_EQ(loop.GetCountRegister(), 3u);
    EXPECT_EQ(loop.GetCountComponent(), COMP_z);
    EXPECT_EQ(loop.GetLiteralRegister(), 9u);
}

// The depth counts the construct itself if it is a loop, plus the loops among its ancestors. The
// branch between the two loops adds nothing, so inner gets 2, and a switch at the top gets 0.
TEST(ILFlowControl, LoopDepthCountsTheLoopsOnTheWayToTheTop)
{
    CIL_Loop outer(nullptr, 0);
    CIL_IfElseEndif branch(&outer, 2);
    CIL_Loop inner(&branch, 4);
    CIL_Switch topSwitch(nullptr, 40);
    EXPECT_EQ(outer.GetLoopDepth(), 1u);
    EXPECT_EQ(branch.GetLoopDepth(), 1u);
    EXPECT_EQ(inner.GetLoopDepth(), 2u);
    EXPECT_EQ(topSwitch.GetLoopDepth(), 0u);
    EXPECT_EQ(inner.GetParent(), &branch);
    EXPECT_EQ(static_cast<const CIL_FCConstruct&>(branch).GetParent(), &outer);
    EXPECT_EQ(outer.GetParent(), nullptr);
}

// The mark climbs from deep through middle to top. It does not come down again to sibling,
// although that shares the marked parent middle.
TEST(ILFlowControl, AGlobalStoreMarksTheConstructAndItsAncestorsOnly)
{
    CIL_Loop top(nullptr, 0);
    CIL_IfElseEndif middle(&top, 1);
    CIL_Switch deep(&middle, 2);
    CIL_Loop sibling(&middle, 20);
    CIL_Loop other(nullptr, 50);
    deep.SetGlobalStoreFlag();
    EXPECT_TRUE(deep.GetGlobalStoreFlag());
    EXPECT_TRUE(middle.GetGlobalStoreFlag());
    EXPECT_TRUE(top.GetGlobalStoreFlag());
    EXPECT_FALSE(sibling.GetGlobalStoreFlag());
    EXPECT_FALSE(other.GetGlobalStoreFlag());
}

// Registers are the same entry when type, number and index register agree; the component mask is
// not part of the identity but is merged. So r3.x and r3.z become one entry with mask x|z, while
// x0[r1.x] and x0[r2.x] stay apart. Five additions leave three entries, in the order in which they
// first came.
TEST(ILFlowControl, WrittenRegistersMergeByIdentity)
{
    const Register r3x(RegisterID(RT_Temp, 3, 0), COMP_x);
    const Register r3z(RegisterID(RT_Temp, 3, 0), COMP_z);
    const Register indexA(RegisterID(RT_Temp, 1, 0), COMP_x);
    const Register indexB(RegisterID(RT_Temp, 2, 0), COMP_x);
    const Register x0a(RegisterID(RT_IndexableTemp, 0, 0, &indexA), COMP_y);
    const Register x0b(RegisterID(RT_IndexableTemp, 0, 0, &indexB), COMP_y);

    CIL_Loop loop(nullptr, 0);
    loop.AddRegister(r3x);
    loop.AddRegister(r3z);
    loop.AddRegister(x0a);
    loop.AddRegister(x0b);
    loop.AddRegister(x0a);
    const std::vector<Register> registers = loop.GetRegisters();
    ASSERT_EQ(registers.size(), 3u);
    EXPECT_TRUE(registers[0].reg == r3x.reg);
    EXPECT_EQ(registers[0].mask, COMP_x | COMP_z);
    EXPECT_TRUE(registers[1] == x0a);
    EXPECT_TRUE(registers[2] == x0b);

    // The two branches keep separate lists: adding r3.z in the ELSE must not widen the mask that
    // the IF recorded for r3.
    CIL_IfElseEndif branch(nullptr, 0);
    branch.AddRegisterInIf(r3x);
    branch.AddRegisterInElse(r3z);
    branch.AddRegisterInElse(r3x);
    ASSERT_EQ(branch.GetRegistersInIf().size(), 1u);
    EXPECT_EQ(branch.GetRegistersInIf()[0].mask, COMP_x);
    ASSERT_EQ(branch.GetRegistersInElse().size(), 1u);
    EXPECT_EQ(branch.GetRegistersInElse()[0].mask, COMP_x | COMP_z);

    CIL_Switch select(nullptr, 0);
    select.AddRegister(r3z);
    select.AddRegister(x0b);
    EXPECT_EQ(select.GetRegisters().size(), 2u);
}

// GetNextCase gives the first case strictly after the position, or the end of the switch.
// GetCaseFromBreak gives the last case strictly before it, or the start of the switch. Position 60
// is a case itself, so it yields 70 and 50.
TEST(ILFlowControl, SwitchCasesAreFoundAroundAPosition)
{
    CIL_Switch withCases(nullptr, 40);
    withCases.AddCase(42);
    withCases.AddCase(50);
    withCases.AddCase(60); // DEFAULT
    withCases.SetEnd(70);
    withCases.AddBreak(49);
    withCases.AddBreak(59);

    struct Case
    {
        InstructionNumber n, nextCase, caseFromBreak;
    };
    const Case cases[] = {{39, 42, 40}, {42, 50, 40}, {45, 50, 42}, {55, 60, 50}, {60, 70, 50}, {65, 70, 60}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(withCases.GetNextCase(c.n), c.nextCase) << c.n;
        EXPECT_EQ(withCases.GetCaseFromBreak(c.n), c.caseFromBreak) << c.n;
    }
    EXPECT_TRUE(withCases.IsSwitchBreak(49));
    EXPECT_FALSE(withCases.IsSwitchBreak(50));

    // Without cases, the two fallbacks answer for any position, even for 0 and 80, which lie
    // outside the switch.
    CIL_Switch empty(nullptr, 40);
    empty.SetEnd(70);
    for (InstructionNumber n : {0u, 40u, 55u, 80u})
    {
        EXPECT_EQ(empty.GetNextCase(n), 70u) << n;
        EXPECT_EQ(empty.GetCaseFromBreak(n), 40u) << n;
    }
}

// A conversion returns the same object when the kind matches and null otherwise, so callers can
// pass a parent pointer without checking its kind or whether there is one.
TEST(ILFlowControl, ConversionsAreSafeOnEveryKindAndOnNull)
{
    CIL_IfElseEndif branch(nullptr, 0);
    CIL_Loop loop(nullptr, 0);
    CIL_Switch select(nullptr, 0);
    CIL_FCConstruct* const constructs[] = {&branch, &loop, &select, nullptr};
    for (CIL_FCConstruct* p : constructs)
    {
        EXPECT_EQ(CIL_FCConstruct::AsIfElseEndif(p), p == &branch ? &branch : nullptr);
        EXPECT_EQ(CIL_FCConstruct::AsLoop(p), p == &loop ? &loop : nullptr);
        EXPECT_EQ(CIL_FCConstruct::AsSwitch(p), p == &select ? &select : nullptr);
        const CIL_FCConstruct* pConst = p;
        EXPECT_EQ(CIL_FCConstruct::AsLoop(pConst), p == &loop ? &loop : nullptr);
    }
    EXPECT_EQ(branch.GetType(), FC_IfElseEndif);
    EXPECT_EQ(loop.GetType(), FC_Loop);
    EXPECT_EQ(select.GetType(), FC_Switch);
}

TEST(ILFlowControl, ConstructsAreDeletedThroughTheBase)
{
    // The sanitizers report a deletion through a base without a virtual destructor, and the leaked lists.
    std::vector<std::unique_ptr<CIL_FCConstruct>> owned;
    owned.emplace_back(new CIL_Loop(nullptr, 0));
    // The parent is a plain pointer to an element the vector owns. It stays valid when the vector
    // grows, because the unique_ptr moves and the construct itself does not. Children do not own
    // their parents, so each construct is deleted once.
    owned.emplace_back(new CIL_IfElseEndif(owned.back().get(), 1));
    owned.emplace_back(new CIL_Switch(owned.back().get(), 2));
    const Register r1(RegisterID(RT_Temp, 1, 0), COMP_x);
    CIL_FCConstruct::AsLoop(owned[0].get())->AddRegister(r1);
    CIL_FCConstruct::AsIfElseEndif(owned[1].get())->AddRegisterInIf(r1);
    CIL_FCConstruct::AsSwitch(owned[2].get())->AddCase(3);
    EXPECT_EQ(owned[2]->GetLoopDepth(), 1u);
    owned.clear();
}
