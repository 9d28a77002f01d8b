// Value types: register ids and registers as map keys, program-counter order and equality, null constants.
#include "ShaderDebuggerTypes.h"

#include <gtest/gtest.h>

using namespace NEB_ShaderDebugger;

namespace
{
// Builds a counter inside a single loop. The state is pushed directly because AddLoop starts a
// loop at iteration 0, and these tests need other iterations too.
ProgramCounter InLoop(InstructionNumber nPos, InstructionNumber nStart, std::uint32_t nIteration,
                      InstructionNumber nEnd = 40)
{
    ProgramCounter pc(nPos);
    pc.m_LoopStack.push_back(LoopState{nStart, nEnd, nIteration});
    return pc;
}

// Copied while this program's own globals are built: the linker runs this unit's initialisers before those of
// the libraries it links, so a null constant that is built at load rather than fixed at compile time reads as
// zeros here.
const ShaderUtils::ThreadID g_ErrorIdSeenAtLoad = ShaderUtils::g_tID_Error;
} // namespace

// The two ids differ only in the index register. The one without it sorts first, and nothing sorts
// before itself, as an ordered map requires of its keys.
TEST(RegisterID, OneWithoutIndexRegisterIsSmallerAndUnequal)
{
    const Register index(RegisterID(RT_Temp, 1, 0), COMP_x);
    const RegisterID plain(RT_Constant, 2, 3);
    const RegisterID indexed(RT_Constant, 2, 3, &index);
    EXPECT_NE(plain, indexed);
    EXPECT_TRUE(plain < indexed);
    EXPECT_FALSE(indexed < plain);
    EXPECT_FALSE(plain < plain);
}

TEST(RegisterID, CopyIsDeep)
{
    const Register index(RegisterID(RT_Temp, 1, 0), COMP_x);
    RegisterID source(RT_Constant, 2, 3, &index);
    RegisterID copy(source);
    ASSERT_NE(copy.pIndexRegister, source.pIndexRegister);
    // Changing the copy's index register must not show in the source, which would happen if both
    // held the same pointer.
    copy.pIndexRegister->reg.number = 9;
    EXPECT_EQ(source.pIndexRegister->reg.number, 1u);
    RegisterID assigned;
    assigned = source;
    EXPECT_EQ(assigned, source);
    // Self-assignment must keep the index register. Releasing the old one before copying would
    // destroy the very value to be copied.
    assigned = assigned;
    EXPECT_EQ(assigned, source);
}

TEST(RegisterID, AssignmentFromOwnIndexRegisterIdKeepsTheValue)
{
    const Register inner(RegisterID(RT_Temp, 4, 0), COMP_y);
    const Register index(RegisterID(RT_Temp, 1, 0, &inner), COMP_x);
    RegisterID id(RT_Constant, 2, 3, &index);
    // The source lives inside the index register that this assignment replaces, so its value has
    // to be taken before the old register goes. The id turns from constant 2 into temp 1, and its
    // index becomes temp 4.
    id = id.pIndexRegister->reg;
    EXPECT_EQ(id.number, 1u);
    ASSERT_NE(id.pIndexRegister, nullptr);
    EXPECT_EQ(id.pIndexRegister->reg.number, 4u);
}

TEST(Register, MaskOrdersOnlyEqualIds)
{
    const Register a(RegisterID(RT_Temp, 1, 0), 1);
    const Register b(RegisterID(RT_Temp, 1, 0), 3);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // Number 0 with mask 15 still sorts before number 1 with mask 1: the id decides first, and the
    // mask counts only between equal ids.
    const Register c(RegisterID(RT_Temp, 0, 0), 15);
    EXPECT_TRUE(c < a);
    EXPECT_EQ(Register(), g_Reg_NULL);
    EXPECT_EQ(g_Reg_NULL.reg, g_RegID_NULL);
}

TEST(ProgramCounter, LoopIterationComesBeforePosition)
{
    // The order follows execution, not place in the program: position 100 in iteration 0 ran
    // before position 50 in iteration 1 of the same loop.
    EXPECT_TRUE(InLoop(100, 10, 0) < InLoop(50, 10, 1));
    EXPECT_FALSE(InLoop(50, 10, 1) < InLoop(100, 10, 0));
    EXPECT_TRUE(InLoop(50, 10, 1) > InLoop(100, 10, 0));
}

TEST(ProgramCounter, OutsideAnyLoopOnlyPositionsCount)
{
    // The second counter has no loop to compare iteration 3 with, so 100 against 200 decides.
    EXPECT_TRUE(InLoop(100, 10, 3) < ProgramCounter(200));
    EXPECT_TRUE(ProgramCounter(200) > InLoop(100, 10, 3));
}

// Counters with ends 40 and 41 are neither less nor greater, yet unequal. A container ordered by <
// would take them for one key, while == keeps them apart.
TEST(ProgramCounter, LoopEndTakesNoPartInOrderButInEquality)
{
    const ProgramCounter a = InLoop(5, 10, 0, 40);
    const ProgramCounter b = InLoop(5, 10, 0, 41);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a > b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, InLoop(5, 10, 0, 40));
    EXPECT_NE(a, ProgramCounter(5));
}

TEST(ProgramCounter, AddLoopPushesOnlyANewInnermostStart)
{
    ProgramCounter pc(0);
    pc.AddLoop(10, 40);
    // Coming to the start of the innermost loop again adds no level and leaves the iteration at 0.
    pc.AddLoop(10, 40);
    ASSERT_EQ(pc.m_LoopStack.size(), 1u);
    EXPECT_EQ(pc.m_LoopStack[0].nLoopIteration, 0u);
    pc.AddLoop(20, 30);
    EXPECT_EQ(pc.m_LoopStack.size(), 2u);
    LoopState state{1, 2, 3};
    // The lookup goes by the loop's start: 15 lies between 10 and 40 but starts no loop, so the
    // call fails and leaves the state's start at 1.
    EXPECT_FALSE(pc.GetLoopState(15, state));
    EXPECT_EQ(state.nLoopStart, 1u);
    EXPECT_TRUE(pc.GetLoopState(20, state));
    EXPECT_EQ(state.nLoopEnd, 30u);
}

TEST(ProgramCounter, NullIsGreaterThanEveryLowerPosition)
{
    EXPECT_EQ(g_PC_NULL.m_nPos, 0xFFFFFFFFu);
    EXPECT_TRUE(g_PC_NULL.m_LoopStack.empty());
    EXPECT_TRUE(g_PC_NULL > ProgramCounter(7));
    // Only one side has a loop, so its iteration 99 has no weight and the positions decide:
    // 0xFFFFFFFE is below 0xFFFFFFFF.
    EXPECT_TRUE(g_PC_NULL > InLoop(0xFFFFFFFEu, 3, 99));
}

TEST(ValueTypes, ComponentsAndNullConstants)
{
    EXPECT_EQ(GetComponent(0), COMP_x);
    EXPECT_EQ(GetComponent(3), COMP_w);
    // An index past the fourth component gives 0, which is no component, instead of shifting on to
    // a further bit.
    EXPECT_EQ(GetComponent(4), 0);
    EXPECT_EQ(g_INVALID_LINE_NUMBER, 4294967295u);
    EXPECT_EQ(g_Inst_NULL, 4294967295u);
    EXPECT_EQ(RT_MAX, RT_LINE_STIPPLE);
    // The register type numbers are pinned because an enumerator added in the middle would
    // silently shift those behind it.
    EXPECT_EQ(RT_LINE_STIPPLE, 75u);
    EXPECT_EQ(RT_PrivateUAVAccess, 22u);
    EXPECT_EQ(RT_CONST_BUFF, 26u);
    EXPECT_EQ(RT_GENERIC_MEM, 62u);
}

TEST(ThreadID, TheErrorIdHoldsItsValueBeforeAnyInitialiserRuns)
{
    EXPECT_EQ(g_ErrorIdSeenAtLoad.type, ShaderUtils::TID_2D);
    EXPECT_EQ(g_ErrorIdSeenAtLoad.x, -1);
    EXPECT_EQ(g_ErrorIdSeenAtLoad.y, -1);
    EXPECT_EQ(g_ErrorIdSeenAtLoad.z, -1);
    EXPECT_EQ(g_ErrorIdSeenAtLoad.nSubResource, -1);
}

TEST(ThreadID, Validity)
{
    EXPECT_FALSE(ShaderUtils::IsValid(ShaderUtils::g_tID_Error));
    // A 1D id is valid although y is -1, whereas an unknown type is invalid even with every
    // coordinate at 0.
    EXPECT_TRUE(ShaderUtils::IsValid(ShaderUtils::ThreadID(ShaderUtils::TID_1D, 0, -1, 0, 0)));
    EXPECT_FALSE(ShaderUtils::IsValid(ShaderUtils::ThreadID(ShaderUtils::TID_Unknown, 0, 0, 0, 0)));
    ShaderUtils::ThreadID id(ShaderUtils::TID_3D, 1, 2, 3, 4);
    id.Clear();
    // Clear leaves a 2D id, not one of unknown type.
    EXPECT_EQ(id.type, ShaderUtils::TID_2D);
    EXPECT_EQ(id.x + id.y + id.z + id.nSubResource, 0);
}

TEST(Platform, LinuxValues)
{
#if !defined(QUILLON_WITH_DIRECTX)
    // PLT_OpenCL is 2 in this build and 5 with DirectX, so the bare number must not pass from one
    // kind of build to the other.
    EXPECT_EQ(PLT_OpenGL, 0);
    EXPECT_EQ(PLT_VOX, 1);
    EXPECT_EQ(PLT_OpenCL, 2);
#else
    EXPECT_EQ(PLT_OpenCL, 5);
#endif
}
