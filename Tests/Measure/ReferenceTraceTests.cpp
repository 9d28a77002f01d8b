// The reference decides what every debugger must show, so it is checked here against hand calculations.
#include "ProgramGenerator.h"
#include "ReferenceTrace.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace QuillonTest;

namespace
{

// Builds temp nDest = a op b. Mov takes its value from a, so the tests pass an immediate 0 for b.
// The statement has no id yet; NumberStatements gives it one when the program is whole.
Statement Assign(std::uint32_t nDest, BinaryOp op, Operand a, Operand b)
{
    Statement s;
    s.kind = Statement::Kind::Assign;
    s.nDest = nDest;
    s.op = op;
    s.a = a;
    s.b = b;
    return s;
}

// Kinds without a condition leave nCond at 0. For a Switch, nCond is the temp that selects the
// case and body is the default part, while the cases are added by the caller.
Statement Flow(Statement::Kind kind, std::uint32_t nCond = 0, Block body = {}, Block elseBody = {})
{
    Statement s;
    s.kind = kind;
    s.nCondTemp = nCond;
    s.body = std::move(body);
    s.elseBody = std::move(elseBody);
    return s;
}

// A loop that runs while temp nCounter, counted down from its start value at the top of each pass, is not 0.
Statement CountedLoop(std::uint32_t nCounter, std::uint32_t nCond, Block body)
{
    Block full;
    // The test comes before the decrement, so a counter that starts at 0 makes no pass, and one
    // that starts at 2 makes two. The decrement comes before the body, so a Continue in the body
    // cannot skip it and loop for ever. These statements also take the three ids between the
    // loop's own and the body's first. As nCond is computed afresh in each pass, the body may
    // reuse that temp.
    full.push_back(Assign(nCond, BinaryOp::Equal, Operand::Temp(nCounter), Operand::Imm(0)));
    full.push_back(Flow(Statement::Kind::BreakIf, nCond));
    full.push_back(Assign(nCounter, BinaryOp::Sub, Operand::Temp(nCounter), Operand::Imm(1)));
    for (Statement& s : body)
    {
        full.push_back(std::move(s));
    }
    return Flow(Statement::Kind::Loop, 0, std::move(full));
}

// Puts all work-items in one work-group, since the local size equals the global size. The
// numbering comes last because the ids depend on the finished statement tree, and the tests look
// events up by those ids.
Program OneDimensional(std::uint32_t nItems, std::uint32_t nTemps, Block main)
{
    Program program;
    program.dispatch.globalSize[0] = nItems;
    program.dispatch.localSize[0] = nItems;
    program.nTemps = nTemps;
    program.main = std::move(main);
    NumberStatements(program);
    return program;
}

// The stops in front of statement `nStatement` at which some work-item is active.
std::vector<const TraceEvent*> EventsOf(const Trace& trace, std::uint32_t nStatement)
{
    // The pointers refer into trace.events, so the trace has to outlive the result and stay
    // unchanged while it is used.
    std::vector<const TraceEvent*> events;
    for (const TraceEvent& e : trace.events)
    {
        // Stops marked optional are left out, so a count of the result is a count of the passes in
        // which somebody ran the statement.
        if (e.nStatement == nStatement && !e.bOptional)
        {
            events.push_back(&e);
        }
    }
    return events;
}

} // namespace

TEST(ReferenceTrace, InnerLoopCounterRestartsInEveryOuterPass)
{
    // t0 += 1 inside a 2 x 3 nest: before each add t0 holds 0 to 5, and 6 at the end.
    Block inner;
    inner.push_back(Assign(0, BinaryOp::Add, Operand::Temp(0), Operand::Imm(1)));
    Block outer;
    // The inner counter is set again in each outer pass. Without this it would still be 0 in the
    // second outer pass, the inner loop would leave at once, and there would be three adds instead
    // of six.
    outer.push_back(Assign(2, BinaryOp::Mov, Operand::Imm(3), Operand::Imm(0)));
    // Both loops use t3 for their condition. That works because each loop writes t3 directly
    // before its own BreakIf reads it.
    outer.push_back(CountedLoop(2, 3, std::move(inner)));
    Block main;
    main.push_back(Assign(1, BinaryOp::Mov, Operand::Imm(2), Operand::Imm(0)));
    main.push_back(CountedLoop(1, 3, std::move(outer)));
    const Program program = OneDimensional(1, 4, std::move(main));
    const Trace trace = EvaluateReference(program, {0});

    ASSERT_TRUE(trace.bComplete);
    // Statement ids: 0 t1 = 2, 1 loop, 2-4 its head, 5 t2 = 3, 6 loop, 7-9 its head, 10 the add.
    const auto adds = EventsOf(trace, 10);
    ASSERT_EQ(adds.size(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        // An event holds the registers as they are before its statement runs, so the first add
        // sees 0. The arguments are the work-item, the temp and the number of temps per work-item.
        EXPECT_EQ(adds[i]->At(0, 0, 4)[0], i) << "pass " << i;
    }
    // finalRegisters is one flat array indexed by work-item * nTemps + temp, so the stride in
    // these tests has to match the program's temp count.
    EXPECT_EQ(trace.finalRegisters[0][0], 6u);
}

TEST(ReferenceTrace, ThenPartRunsBeforeElsePartUnderComplementaryMasks)
{
    // t0 = gid & 1; if t0 { t1 = 10 } else { t1 = 20 }
    Block thenPart, elsePart, main;
    thenPart.push_back(Assign(1, BinaryOp::Mov, Operand::Imm(10), Operand::Imm(0)));
    elsePart.push_back(Assign(1, BinaryOp::Mov, Operand::Imm(20), Operand::Imm(0)));
    main.push_back(Assign(0, BinaryOp::And, Operand::Global(0), Operand::Imm(1)));
    main.push_back(Flow(Statement::Kind::If, 0, std::move(thenPart), std::move(elsePart)));
    const Program program = OneDimensional(4, 2, std::move(main));
    const Trace trace = EvaluateReference(program, {});

    // The If itself, id 1, makes no stop. The three events are the And and the one statement in
    // each branch.
    ASSERT_EQ(trace.events.size(), 3u);
    EXPECT_EQ(trace.events[1].nStatement, 2u);
    EXPECT_EQ(trace.events[1].mask, (std::vector<std::uint8_t>{0, 1, 0, 1}));
    EXPECT_EQ(trace.events[2].nStatement, 3u);
    EXPECT_EQ(trace.events[2].mask, (std::vector<std::uint8_t>{1, 0, 1, 0}));
    // The else-part sees the then-part's writes: work-items 1 and 3 already hold 10.
    EXPECT_EQ(trace.events[2].At(1, 1, 2)[0], 10u);
    // Work-items 1 and 3 keep 10 although the else-part runs after theirs, because its mask keeps
    // the write of 20 away from them.
    const std::uint32_t expected[4] = {20, 10, 20, 10};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(trace.finalRegisters[i * 2 + 1][0], expected[i]) << "work-item " << i;
    }
}

TEST(ReferenceTrace, LoopRunsUntilItsLastWorkItemLeaves)
{
    // Work-item i makes i passes of t0 += 1; break and continue in either branch leave their marks in t1.
    Block body;
    body.push_back(Assign(0, BinaryOp::Add, Operand::Temp(0), Operand::Imm(1)));
    // t3 is also the loop's condition temp. Overwriting it here does no harm, since the loop's
    // head computes it again before testing it.
    body.push_back(Assign(3, BinaryOp::Equal, Operand::Temp(0), Operand::Imm(2)));
    Block thenPart, elsePart;
    thenPart.push_back(Flow(Statement::Kind::Continue));
    elsePart.push_back(Assign(1, BinaryOp::Add, Operand::Temp(1), Operand::Imm(1)));
    body.push_back(Flow(Statement::Kind::If, 3, std::move(thenPart), std::move(elsePart)));
    body.push_back(Assign(1, BinaryOp::Add, Operand::Temp(1), Operand::Imm(100)));
    Block main;
    // The start value is the global id, so work-item 0 leaves at the first test without running
    // the body, which is why its flag is 0 in the first mask.
    main.push_back(Assign(2, BinaryOp::Mov, Operand::Global(0), Operand::Imm(0)));
    main.push_back(CountedLoop(2, 3, std::move(body)));
    const Program program = OneDimensional(4, 4, std::move(main));
    const Trace trace = EvaluateReference(program, {});

    // Statement ids: 0 t2 = gid, 1 loop, 2-4 head, 5 t0 += 1, 6 t3 = t0 == 2, 7 if, 8 continue, 9 t1 += 1,
    // 10 t1 += 100.
    const auto firstInPass = EventsOf(trace, 5);
    ASSERT_EQ(firstInPass.size(), 3u); // work-item 3 needs three passes
    EXPECT_EQ(firstInPass[0]->mask, (std::vector<std::uint8_t>{0, 1, 1, 1}));
    EXPECT_EQ(firstInPass[1]->mask, (std::vector<std::uint8_t>{0, 0, 1, 1}));
    EXPECT_EQ(firstInPass[2]->mask, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    // In its second pass a work-item continues and adds nothing: 101 per other pass.
    const std::uint32_t expected[4] = {0, 101, 101, 202};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(trace.finalRegisters[i * 4 + 1][0], expected[i]) << "work-item " << i;
    }
}

TEST(ReferenceTrace, BreakInAnElsePartLeavesOnlyThoseWorkItems)
{
    Block body, thenPart, elsePart, main;
    body.push_back(Assign(0, BinaryOp::Add, Operand::Temp(0), Operand::Imm(1)));
    body.push_back(Assign(3, BinaryOp::ULess, Operand::Global(0), Operand::Imm(2)));
    thenPart.push_back(Assign(1, BinaryOp::Add, Operand::Temp(1), Operand::Imm(1)));
    // The Break stands inside an If but has to leave the loop around it. If it left just the If,
    // work-items 2 and 3 would count three passes in t0 as well.
    elsePart.push_back(Flow(Statement::Kind::Break));
    body.push_back(Flow(Statement::Kind::If, 3, std::move(thenPart), std::move(elsePart)));
    main.push_back(Assign(2, BinaryOp::Mov, Operand::Imm(3), Operand::Imm(0)));
    main.push_back(CountedLoop(2, 3, std::move(body)));
    const Program program = OneDimensional(4, 4, std::move(main));
    const Trace trace = EvaluateReference(program, {});

    // Work-items 0 and 1 make all three passes; 2 and 3 leave in the first.
    const std::uint32_t passes[4] = {3, 3, 1, 1};
    const std::uint32_t thenCount[4] = {3, 3, 0, 0};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(trace.finalRegisters[i * 4 + 0][0], passes[i]) << "work-item " << i;
        EXPECT_EQ(trace.finalRegisters[i * 4 + 1][0], thenCount[i]) << "work-item " << i;
    }
}

TEST(ReferenceTrace, ReturnEndsTheFunctionOnlyForItsWorkItems)
{
    // f0: t1 = 5; return if gid < 2; t1 = 7.   main: call f0; t0 = t1 + 1; return if gid == 3; t0 = 0
    Program program;
    program.dispatch.globalSize[0] = 4;
    program.dispatch.localSize[0] = 4;
    program.nTemps = 3;
    Function f;
    f.body.push_back(Assign(1, BinaryOp::Mov, Operand::Imm(5), Operand::Imm(0)));
    f.body.push_back(Assign(2, BinaryOp::ULess, Operand::Global(0), Operand::Imm(2)));
    // In a function this ends the call and not the work-item: 0 and 1 skip the write of 7 but go
    // on in main with t1 = 5.
    f.body.push_back(Flow(Statement::Kind::ReturnIf, 2));
    f.body.push_back(Assign(1, BinaryOp::Mov, Operand::Imm(7), Operand::Imm(0)));
    program.functions.push_back(std::move(f));
    Statement call;
    call.kind = Statement::Kind::Call;
    program.main.push_back(call);
    program.main.push_back(Assign(0, BinaryOp::Add, Operand::Temp(1), Operand::Imm(1)));
    program.main.push_back(Assign(2, BinaryOp::Equal, Operand::Global(0), Operand::Imm(3)));
    // In main the same kind ends the work-item. Number 3 skips the last Mov and keeps t0 = 7 + 1 =
    // 8, while the other three go on and set t0 to 0.
    program.main.push_back(Flow(Statement::Kind::ReturnIf, 2));
    program.main.push_back(Assign(0, BinaryOp::Mov, Operand::Imm(0), Operand::Imm(0)));
    NumberStatements(program);
    const Trace trace = EvaluateReference(program, {});

    const std::uint32_t expected[4] = {0, 0, 0, 8};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(trace.finalRegisters[i * 3 + 0][0], expected[i]) << "work-item " << i;
    }
    // The add after the call sees 6 for work-items that returned early from f0, 8 for the others.
    const auto add = EventsOf(trace, 1);
    ASSERT_EQ(add.size(), 1u);
    EXPECT_EQ(add[0]->mask, (std::vector<std::uint8_t>{1, 1, 1, 1}));
}

TEST(ReferenceTrace, SwitchRunsCasesInOrderThenTheDefault)
{
    Program program;
    program.dispatch.globalSize[0] = 4;
    program.dispatch.localSize[0] = 4;
    program.nTemps = 2;
    program.main.push_back(Assign(0, BinaryOp::And, Operand::Global(0), Operand::Imm(3)));
    Statement s = Flow(Statement::Kind::Switch, 0);
    // The values are listed as 2, then 0, so the expected masks tell the order of the list from
    // the order of the values.
    for (std::uint32_t v : {2u, 0u})
    {
        Statement::Case c;
        c.nValue = v;
        c.body.push_back(Assign(1, BinaryOp::Mov, Operand::Imm(100 + v), Operand::Imm(0)));
        s.cases.push_back(std::move(c));
    }
    // The default part sits in the switch's body and runs for the work-items that matched no case,
    // here 1 and 3.
    s.body.push_back(Assign(1, BinaryOp::Mov, Operand::Imm(9), Operand::Imm(0)));
    program.main.push_back(std::move(s));
    NumberStatements(program);
    const Trace trace = EvaluateReference(program, {});

    // One stop for the And, one for each case and one for the default; the switch makes none of
    // its own.
    ASSERT_EQ(trace.events.size(), 4u);
    EXPECT_EQ(trace.events[1].mask, (std::vector<std::uint8_t>{0, 0, 1, 0}));
    EXPECT_EQ(trace.events[2].mask, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(trace.events[3].mask, (std::vector<std::uint8_t>{0, 1, 0, 1}));
    const std::uint32_t expected[4] = {100, 9, 102, 9};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(trace.finalRegisters[i * 2 + 1][0], expected[i]);
    }
}

TEST(ReferenceTrace, WorkItemIdsOfAThreeDimensionalDispatch)
{
    Dispatch d;
    d.globalSize[0] = 4;
    d.globalSize[1] = 2;
    d.globalSize[2] = 2;
    d.localSize[0] = 2;
    d.localSize[1] = 2;
    d.localSize[2] = 1;
    d.globalOffset[2] = 5;
    // Flat id 13: x = 1, y = 1, z = 1.
    const WorkItemIds ids = IdsOfWorkItem(d, 13);
    // The flat id counts x first, then y, then z: 1 + 1 * 4 + 1 * 8 = 13. The global id adds the
    // offset, so z becomes 1 + 5 = 6.
    EXPECT_EQ(ids.global[0], 1u);
    EXPECT_EQ(ids.global[1], 1u);
    EXPECT_EQ(ids.global[2], 6u);
    EXPECT_EQ(ids.local[0], 1u);
    // Group numbers leave the offset out: z = 1 with a local size of 1 gives group 1, not 6.
    EXPECT_EQ(ids.group[2], 1u);
    EXPECT_EQ(ids.nGroupFlat, 2u); // groups are 2 x 1 x 2, this one (0, 0, 1)
}

TEST(ProgramGenerator, SameSeedSameProgramAndEveryFeatureAppears)
{
    EXPECT_EQ(Describe(GenerateProgram(7)), Describe(GenerateProgram(7)));
    EXPECT_NE(Describe(GenerateProgram(7)), Describe(GenerateProgram(8)));

    std::set<Statement::Kind> seen;
    // A std::function, because the lambda has to call itself by name to reach statements nested in
    // branches, loops and switch cases.
    const std::function<void(const Block&)> collect = [&](const Block& block)
    {
        for (const Statement& s : block)
        {
            seen.insert(s.kind);
            collect(s.body);
            collect(s.elseBody);
            for (const Statement::Case& c : s.cases)
            {
                collect(c.body);
            }
        }
    };
    for (std::uint64_t seed = 0; seed < 200; ++seed)
    {
        GeneratorOptions options;
        // Cycles through one, two and three dimensions: seed 0 gives 1, seed 2 gives 3 and seed 3
        // gives 1 again.
        options.nDimensions = 1 + seed % 3;
        const Program program = GenerateProgram(seed, options);
        collect(program.main);
        // A Call statement does not contain the body it runs, so function bodies have to be walked
        // separately from main.
        for (const Function& f : program.functions)
        {
            collect(f.body);
        }
        const Trace trace = EvaluateReference(program, std::vector<std::uint32_t>(program.nOutputWords, 0));
        ASSERT_TRUE(trace.bComplete) << "seed " << seed << '\n' << Describe(program);
    }
    for (auto kind :
         {Statement::Kind::If, Statement::Kind::Switch, Statement::Kind::Loop, Statement::Kind::BreakIf,
          Statement::Kind::ContinueIf, Statement::Kind::Break, Statement::Kind::Continue,
          Statement::Kind::ReturnIf, Statement::Kind::Call, Statement::Kind::LocalStore,
          Statement::Kind::Barrier, Statement::Kind::LocalLoad, Statement::Kind::Store})
    {
        // The kinds are gathered over all 200 seeds, so a single program need not contain each of
        // them.
        EXPECT_TRUE(seen.count(kind)) << "statement kind " << static_cast<int>(kind) << " never generated";
    }
}

TEST(ReferenceTrace, LocalMemoryIsPerWorkGroup)
{
    // Two work-groups of four: each stores 3 * gid at its local slot and loads its right neighbour's.
    Program program;
    program.dispatch.globalSize[0] = 8;
    program.dispatch.localSize[0] = 4;
    program.nTemps = 2;
    // One word for each work-item of a group, addressed by the byte offsets 0, 4, 8 and 12.
    program.nLocalWords = 4;
    Statement store, barrier, load;
    store.kind = Statement::Kind::LocalStore;
    store.a = Operand::Temp(1);
    store.nDest = 0;
    barrier.kind = Statement::Kind::Barrier;
    load.kind = Statement::Kind::LocalLoad;
    load.a = Operand::Temp(1);
    load.nDest = 0;
    program.main.push_back(Assign(0, BinaryOp::Mul, Operand::Global(0), Operand::Imm(3)));
    program.main.push_back(Assign(1, BinaryOp::Shl, Operand::Local(0), Operand::Imm(2)));
    program.main.push_back(store);
    // All stores of a group have to be done before its first load, or a work-item could read its
    // neighbour's slot too early.
    program.main.push_back(barrier);
    program.main.push_back(Assign(1, BinaryOp::Add, Operand::Local(0), Operand::Imm(1)));
    // Wraps the neighbour's index inside the group: local id 3 gives (3 + 1) & 3 = 0.
    program.main.push_back(Assign(1, BinaryOp::And, Operand::Temp(1), Operand::Imm(3)));
    program.main.push_back(Assign(1, BinaryOp::Shl, Operand::Temp(1), Operand::Imm(2)));
    program.main.push_back(load);
    NumberStatements(program);
    const Trace trace = EvaluateReference(program, {});

    // Work-item 3 reads slot 0 of its own group and gets 0, and work-item 7 gets 3 * 4 = 12 from
    // work-item 4. With one memory shared by both groups, equal slots would collide and these
    // values could not all appear.
    const std::uint32_t expected[8] = {3, 6, 9, 0, 15, 18, 21, 12};
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(trace.finalRegisters[i * 2][0], expected[i]) << "work-item " << i;
    }
}

TEST(ReferenceTrace, GeneratedStoresLandAtEachWorkItemsOwnWords)
{
    // A generated program without returns ends by storing every data temp at its flat id's words.
    GeneratorOptions options;
    // A work-item that returned early would skip the closing stores, and its output words would
    // not match its registers.
    options.bReturns = false;
    options.nDimensions = 3;
    const Program program = GenerateProgram(11, options);
    // The output starts with a recognisable fill instead of 0, so a word that was not stored does
    // not pass for a temp that holds 0.
    const Trace trace = EvaluateReference(program, std::vector<std::uint32_t>(program.nOutputWords, 0xDEAD));
    for (std::uint32_t i = 0; i < program.dispatch.WorkItemCount(); ++i)
    {
        for (std::uint32_t t = 0; t < options.nDataTemps; ++t)
        {
            // The two arrays have different strides: the output has nDataTemps words for each
            // work-item, the registers have all nTemps of the program.
            ASSERT_EQ(trace.output[i * options.nDataTemps + t],
                      trace.finalRegisters[i * program.nTemps + t][0])
                << "work-item " << i << " temp " << t << '\n'
                << Describe(program);
        }
    }
}
