#include "ProgramGenerator.h"

#include <algorithm>
#include <cstdlib>

namespace QuillonTest
{

namespace
{

// SplitMix64: small, fast and the same everywhere, unlike the standard distributions.
class CRandom
{
public:
    explicit CRandom(std::uint64_t nSeed) : m_nState(nSeed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number from 0 to nBound - 1.
    std::uint32_t Below(std::uint32_t nBound) { return static_cast<std::uint32_t>(Next() % nBound); }
    bool Chance(std::uint32_t nPercent) { return Below(100) < nPercent; }

private:
    std::uint64_t m_nState;
};

struct Context
{
    std::uint32_t nDepth = 0;
    std::uint32_t nLoopDepth = 0;
    bool bInLoop = false;   // a break or continue has a loop to leave
    bool bInSwitch = false; // the innermost breakable construct is a switch
    bool bInFunction = false;
};

class CGenerator
{
public:
    CGenerator(std::uint64_t nSeed, const GeneratorOptions& options) : m_random(nSeed), m_options(options) {}

    Program Generate()
    {
        ChooseDispatch();
        const std::uint32_t nData = m_options.nDataTemps;
        m_program.nTemps = nData + ReservedTemps::nFirstCounter;
        m_program.nOutputWords = m_program.dispatch.WorkItemCount() * nData;
        m_bLocalMemoryAllowed = m_options.bLocalMemory && m_program.dispatch.localSize[1] == 1 &&
                                m_program.dispatch.localSize[2] == 1;

        Block& main = m_program.main;
        EmitOutputBase(main);
        Context context;
        GenerateBlock(main, context, std::max<std::uint32_t>(2, m_options.nStatementBudget / 4));
        if (m_bLocalMemoryAllowed && !m_bReturnGenerated)
        {
            EmitLocalExchange(main);
        }
        GenerateBlock(main, context, m_options.nStatementBudget);
        EmitFinalStores(main);
        NumberStatements(m_program);
        return m_program;
    }

private:
    std::uint32_t Condition() const { return m_options.nDataTemps + ReservedTemps::nCondition; }
    std::uint32_t Address() const { return m_options.nDataTemps + ReservedTemps::nAddress; }
    std::uint32_t Base() const { return m_options.nDataTemps + ReservedTemps::nBase; }
    std::uint32_t Scratch() const { return m_options.nDataTemps + ReservedTemps::nScratch; }
    std::uint32_t Counter(std::uint32_t nLoopDepth)
    {
        const std::uint32_t nTemp = m_options.nDataTemps + ReservedTemps::nFirstCounter + nLoopDepth;
        m_program.nTemps = std::max(m_program.nTemps, nTemp + 1);
        return nTemp;
    }

    void ChooseDispatch()
    {
        Dispatch& d = m_program.dispatch;
        const std::uint32_t nDims = std::clamp<std::uint32_t>(m_options.nDimensions, 1, 3);
        static constexpr std::uint32_t sizes[3][3] = {{64, 1, 1}, {8, 8, 1}, {4, 4, 4}};
        static constexpr std::uint32_t locals[3][3] = {{16, 1, 1}, {4, 2, 1}, {2, 2, 2}};
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            d.globalSize[k] = sizes[nDims - 1][k];
            d.localSize[k] = locals[nDims - 1][k];
            d.globalOffset[k] = k < nDims ? m_random.Below(3) : 0;
        }
    }

    static Statement Assign(std::uint32_t nDest, BinaryOp op, Operand a, Operand b,
                            std::uint32_t nComponent = 0)
    {
        Statement s;
        s.kind = Statement::Kind::Assign;
        s.nDest = nDest;
        s.nDestComponent = nComponent;
        s.op = op;
        s.a = a;
        s.b = b;
        return s;
    }

    static Statement WithCondition(Statement::Kind kind, std::uint32_t nCondTemp)
    {
        Statement s;
        s.kind = kind;
        s.nCondTemp = nCondTemp;
        return s;
    }

    // The byte offset of this work-item's first output word: its flat id times the words it stores.
    void EmitOutputBase(Block& block)
    {
        const Dispatch& d = m_program.dispatch;
        const std::uint32_t nBase = Base();
        const std::uint32_t nScratch = Scratch();
        block.push_back(Assign(nBase, BinaryOp::Sub, Operand::Global(2), Operand::Imm(d.globalOffset[2])));
        block.push_back(Assign(nBase, BinaryOp::Mul, Operand::Temp(nBase), Operand::Imm(d.globalSize[1])));
        block.push_back(Assign(nScratch, BinaryOp::Sub, Operand::Global(1), Operand::Imm(d.globalOffset[1])));
        block.push_back(Assign(nBase, BinaryOp::Add, Operand::Temp(nBase), Operand::Temp(nScratch)));
        block.push_back(Assign(nBase, BinaryOp::Mul, Operand::Temp(nBase), Operand::Imm(d.globalSize[0])));
        block.push_back(Assign(nScratch, BinaryOp::Sub, Operand::Global(0), Operand::Imm(d.globalOffset[0])));
        block.push_back(Assign(nBase, BinaryOp::Add, Operand::Temp(nBase), Operand::Temp(nScratch)));
        block.push_back(
            Assign(nBase, BinaryOp::Mul, Operand::Temp(nBase), Operand::Imm(m_options.nDataTemps * 4)));
    }

    void EmitStore(Block& block, std::uint32_t nData)
    {
        block.push_back(Assign(Address(), BinaryOp::Add, Operand::Temp(Base()), Operand::Imm(nData * 4)));
        Statement store;
        store.kind = Statement::Kind::Store;
        store.a = Operand::Temp(Address());
        store.nDest = nData;
        block.push_back(store);
    }

    void EmitFinalStores(Block& block)
    {
        for (std::uint32_t t = 0; t < m_options.nDataTemps; ++t)
        {
            EmitStore(block, t);
        }
    }

    // Each work-item stores a data temp at its local slot, waits for its work-group, and takes its
    // neighbour's value.
    void EmitLocalExchange(Block& block)
    {
        const std::uint32_t nLocal = m_program.dispatch.localSize[0]; // a power of two
        m_program.nLocalWords = nLocal;
        const std::uint32_t nData = m_random.Below(m_options.nDataTemps);
        const std::uint32_t nAddr = Address();
        block.push_back(Assign(nAddr, BinaryOp::Shl, Operand::Local(0), Operand::Imm(2)));
        Statement store;
        store.kind = Statement::Kind::LocalStore;
        store.a = Operand::Temp(nAddr);
        store.nDest = nData;
        block.push_back(store);
        Statement barrier;
        barrier.kind = Statement::Kind::Barrier;
        block.push_back(barrier);
        block.push_back(Assign(nAddr, BinaryOp::Add, Operand::Local(0), Operand::Imm(1)));
        block.push_back(Assign(nAddr, BinaryOp::And, Operand::Temp(nAddr), Operand::Imm(nLocal - 1)));
        block.push_back(Assign(nAddr, BinaryOp::Shl, Operand::Temp(nAddr), Operand::Imm(2)));
        Statement load;
        load.kind = Statement::Kind::LocalLoad;
        load.a = Operand::Temp(nAddr);
        load.nDest = nData;
        block.push_back(load);
    }

    Operand RandomSource()
    {
        switch (m_random.Below(6))
        {
        case 0:
            return Operand::Imm(m_random.Below(2) ? m_random.Below(16)
                                                  : static_cast<std::uint32_t>(m_random.Next()));
        case 1:
            return Operand::Global(m_random.Below(m_options.nDimensions));
        case 2:
        {
            const std::uint32_t nDim = m_random.Below(m_options.nDimensions);
            return m_options.bWorkGroupIds ? Operand::Local(nDim) : Operand::Global(nDim);
        }
        default:
            return Operand::Temp(m_random.Below(m_options.nDataTemps),
                                 m_random.Chance(80) ? 0 : m_random.Below(4));
        }
    }

    void GenerateAssign(Block& block)
    {
        static constexpr BinaryOp ops[] = {BinaryOp::Add,  BinaryOp::Sub,  BinaryOp::Mul,   BinaryOp::And,
                                           BinaryOp::Or,   BinaryOp::Xor,  BinaryOp::Shl,   BinaryOp::UShr,
                                           BinaryOp::UMin, BinaryOp::UMax, BinaryOp::ULess, BinaryOp::Equal,
                                           BinaryOp::Mov};
        const BinaryOp op = ops[m_random.Below(sizeof(ops) / sizeof(ops[0]))];
        const std::uint32_t nComponent = m_random.Chance(85) ? 0 : m_random.Below(4);
        block.push_back(
            Assign(m_random.Below(m_options.nDataTemps), op, RandomSource(), RandomSource(), nComponent));
    }

    // Sets the condition temp to a value that differs between work-items.
    void GenerateCondition(Block& block)
    {
        const Operand source = m_random.Chance(50) ? Operand::Global(m_random.Below(m_options.nDimensions))
                                                   : Operand::Temp(m_random.Below(m_options.nDataTemps));
        if (m_random.Chance(50))
        {
            block.push_back(
                Assign(Condition(), BinaryOp::And, source, Operand::Imm(1u << m_random.Below(3))));
        }
        else
        {
            block.push_back(Assign(Condition(), BinaryOp::ULess, source, Operand::Imm(m_random.Below(40))));
        }
    }

    void GenerateBlock(Block& block, const Context& context, std::uint32_t nCount)
    {
        for (std::uint32_t i = 0; i < nCount && m_nBudget > 0; ++i)
        {
            GenerateStatement(block, context);
        }
    }

    std::uint32_t NestedCount() { return 1 + m_random.Below(3); }

    void GenerateStatement(Block& block, const Context& context)
    {
        --m_nBudget;
        const bool bCanNest = context.nDepth < m_options.nMaxDepth;
        const std::uint32_t nRoll = m_random.Below(100);
        if (nRoll < 40 || !bCanNest)
        {
            if (!GenerateLeave(block, context))
            {
                GenerateAssign(block);
            }
            return;
        }
        if (nRoll < 60)
        {
            GenerateIf(block, context);
        }
        else if (nRoll < 75 && m_options.bLoops)
        {
            GenerateLoop(block, context);
        }
        else if (nRoll < 85 && m_options.bSwitches)
        {
            GenerateSwitch(block, context);
        }
        else if (nRoll < 92 && m_options.bCalls && !context.bInLoop && !context.bInFunction)
        {
            GenerateCall(block);
        }
        else if (nRoll < 96)
        {
            EmitStore(block, m_random.Below(m_options.nDataTemps));
        }
        else
        {
            GenerateAssign(block);
        }
    }

    // Now and then a break, continue or return where one is allowed. Gives false when it wrote none.
    bool GenerateLeave(Block& block, const Context& context)
    {
        if (!m_random.Chance(25))
        {
            return false;
        }
        const std::uint32_t nKind = m_random.Below(3);
        if (nKind == 0 && (context.bInLoop || context.bInSwitch))
        {
            GenerateCondition(block);
            block.push_back(WithCondition(Statement::Kind::BreakIf, Condition()));
            return true;
        }
        if (nKind == 1 && context.bInLoop && !context.bInSwitch)
        {
            GenerateCondition(block);
            block.push_back(WithCondition(Statement::Kind::ContinueIf, Condition()));
            return true;
        }
        if (nKind == 2 && m_options.bReturns)
        {
            GenerateCondition(block);
            block.push_back(WithCondition(Statement::Kind::ReturnIf, Condition()));
            m_bReturnGenerated = m_bReturnGenerated || !context.bInFunction;
            return true;
        }
        return false;
    }

    void GenerateIf(Block& block, const Context& context)
    {
        GenerateCondition(block);
        Statement s = WithCondition(Statement::Kind::If, Condition());
        Context inner = context;
        ++inner.nDepth;
        GenerateBlock(s.body, inner, NestedCount());
        if (m_random.Chance(60))
        {
            GenerateBlock(s.elseBody, inner, NestedCount());
        }
        // An unconditional break or continue at the end of either part.
        if ((context.bInLoop || context.bInSwitch) && m_random.Chance(25))
        {
            Statement leave;
            leave.kind = (context.bInLoop && !context.bInSwitch && m_random.Chance(50))
                             ? Statement::Kind::Continue
                             : Statement::Kind::Break;
            (m_random.Chance(50) ? s.body : s.elseBody).push_back(leave);
        }
        block.push_back(std::move(s));
    }

    // A loop whose trip count, 0 to 4, depends on the work-item: a counter runs down to 0 from the top of
    // every pass, so that a continue cannot skip it.
    void GenerateLoop(Block& block, const Context& context)
    {
        const std::uint32_t nCounter = Counter(context.nLoopDepth);
        const Operand tripSource = m_random.Chance(60)
                                       ? Operand::Global(m_random.Below(m_options.nDimensions))
                                       : Operand::Temp(m_random.Below(m_options.nDataTemps));
        block.push_back(Assign(nCounter, BinaryOp::And, tripSource, Operand::Imm(3)));
        block.push_back(
            Assign(nCounter, BinaryOp::Add, Operand::Temp(nCounter), Operand::Imm(m_random.Below(2))));

        Statement loop;
        loop.kind = Statement::Kind::Loop;
        loop.body.push_back(Assign(Condition(), BinaryOp::Equal, Operand::Temp(nCounter), Operand::Imm(0)));
        loop.body.push_back(WithCondition(Statement::Kind::BreakIf, Condition()));
        loop.body.push_back(Assign(nCounter, BinaryOp::Sub, Operand::Temp(nCounter), Operand::Imm(1)));
        Context inner = context;
        ++inner.nDepth;
        ++inner.nLoopDepth;
        inner.bInLoop = true;
        inner.bInSwitch = false;
        GenerateBlock(loop.body, inner, NestedCount());
        block.push_back(std::move(loop));
    }

    void GenerateSwitch(Block& block, const Context& context)
    {
        const Operand source = m_random.Chance(50) ? Operand::Global(m_random.Below(m_options.nDimensions))
                                                   : Operand::Temp(m_random.Below(m_options.nDataTemps));
        block.push_back(Assign(Condition(), BinaryOp::And, source, Operand::Imm(3)));
        Statement s = WithCondition(Statement::Kind::Switch, Condition());
        Context inner = context;
        ++inner.nDepth;
        inner.bInSwitch = true;
        for (std::uint32_t nValue = 0; nValue < 4; ++nValue)
        {
            if (m_random.Chance(60))
            {
                Statement::Case caseItem;
                caseItem.nValue = nValue;
                GenerateBlock(caseItem.body, inner, NestedCount());
                s.cases.push_back(std::move(caseItem));
            }
        }
        if (m_random.Chance(70))
        {
            GenerateBlock(s.body, inner, NestedCount());
        }
        block.push_back(std::move(s));
    }

    void GenerateCall(Block& block)
    {
        Function function;
        Context inner;
        inner.bInFunction = true;
        inner.nDepth = 1;
        GenerateBlock(function.body, inner, NestedCount() + 1);
        if (function.body.empty())
        {
            GenerateAssign(function.body);
        }
        Statement call;
        call.kind = Statement::Kind::Call;
        call.nFunction = static_cast<std::uint32_t>(m_program.functions.size());
        m_program.functions.push_back(std::move(function));
        block.push_back(call);
    }

    CRandom m_random;
    GeneratorOptions m_options;
    Program m_program;
    std::int64_t m_nBudget = static_cast<std::int64_t>(m_options.nStatementBudget);
    bool m_bLocalMemoryAllowed = false;
    bool m_bReturnGenerated = false;
};

} // namespace

Program GenerateProgram(std::uint64_t nSeed, const GeneratorOptions& options)
{
    return CGenerator(nSeed, options).Generate();
}

std::vector<std::uint64_t> SeedsToRun(const std::vector<std::uint64_t>& fixed)
{
    const char* pRange = std::getenv("QUILLON_SEEDS");
    if (pRange == nullptr)
    {
        return fixed;
    }
    char* pEnd = nullptr;
    const std::uint64_t nFirst = std::strtoull(pRange, &pEnd, 10);
    if (pEnd == pRange || *pEnd != ':')
    {
        return fixed;
    }
    const std::uint64_t nCount = std::strtoull(pEnd + 1, nullptr, 10);
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t i = 0; i < nCount; ++i)
    {
        seeds.push_back(nFirst + i);
    }
    return seeds;
}

} // namespace QuillonTest
