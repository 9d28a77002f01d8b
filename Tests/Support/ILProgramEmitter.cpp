#include "ILProgramEmitter.h"

#include <stdexcept>
#include <vector>

namespace QuillonTest
{

namespace
{
constexpr std::uint32_t g_KernelFunction = 1000;
constexpr const char* g_Components = "xyzw";

struct Line
{
    std::string text;
    bool bStatement = false;
    std::uint32_t nStatement = 0;
    bool bFirst = false;
    bool bFlowControl = false;
};

const char* Mnemonic(BinaryOp op)
{
    switch (op)
    {
    case BinaryOp::Add:
        return "iadd";
    case BinaryOp::Sub:
        return "isub";
    case BinaryOp::Mul:
        return "imul";
    case BinaryOp::And:
        return "iand";
    case BinaryOp::Or:
        return "ior";
    case BinaryOp::Xor:
        return "ixor";
    case BinaryOp::Shl:
        return "ishl";
    case BinaryOp::UShr:
        return "ushr";
    case BinaryOp::UMin:
        return "umin";
    case BinaryOp::UMax:
        return "umax";
    case BinaryOp::ULess:
        return "ult";
    case BinaryOp::Equal:
        return "ieq";
    case BinaryOp::Mov:
        return "mov";
    }
    return "mov";
}

class Emitter
{
public:
    explicit Emitter(const Program& program) : m_Program(program), m_nScratch(program.nTemps) {}

    ILKernelText Emit()
    {
        Add("call " + std::to_string(g_KernelFunction));
        Add("endmain");
        Add("func " + std::to_string(g_KernelFunction));
        EmitBlock(m_Program.main);
        Add("ret_dyn");
        Add("endfunc");
        for (std::size_t f = 0; f < m_Program.functions.size(); ++f)
        {
            Add("func " + std::to_string(f + 1));
            EmitBlock(m_Program.functions[f].body);
            Add("ret_dyn");
            Add("endfunc");
        }
        Add("end");
        return Assemble();
    }

private:
    void Add(const std::string& text) { m_Code.push_back(Line{text}); }

    void AddStatement(const std::string& text, const Statement& s, bool bFirst, bool bFlowControl)
    {
        m_Code.push_back(Line{text, true, s.nId, bFirst, bFlowControl});
    }

    std::string Literal(std::uint32_t value)
    {
        auto it = m_Literals.find(value);
        if (it == m_Literals.end())
        {
            it = m_Literals.emplace(value, static_cast<std::uint32_t>(m_Literals.size())).first;
        }
        return "l" + std::to_string(it->second) + ".x";
    }

    static std::string Temp(std::uint32_t nTemp, std::uint32_t nComponent)
    {
        return "r" + std::to_string(nTemp) + "." + g_Components[nComponent & 3];
    }

    // The operand's text; a global id is formed first in scratch component `nScratchComponent`.
    std::string OperandText(const Operand& operand, const Statement& s, std::uint32_t nScratchComponent,
                            bool& bFirst)
    {
        const char c = g_Components[operand.nValue & 3];
        switch (operand.kind)
        {
        case Operand::Kind::Temp:
            return Temp(operand.nValue, operand.nComponent);
        case Operand::Kind::Immediate:
            return Literal(operand.nValue);
        case Operand::Kind::LocalId:
            return std::string("vTidInGrp0.") + c;
        case Operand::Kind::GroupId:
            return std::string("vThreadGrpId0.") + c;
        case Operand::Kind::GlobalId:
        {
            const std::string scratch = Temp(m_nScratch, nScratchComponent);
            AddStatement("iadd " + scratch + ", vAbsTid0." + c + ", cb0[6]." + c, s, bFirst, false);
            bFirst = false;
            return scratch;
        }
        }
        return Literal(0);
    }

    void EmitAssign(const Statement& s)
    {
        bool bFirst = true;
        const std::string a = OperandText(s.a, s, 0, bFirst);
        std::string text = std::string(Mnemonic(s.op)) + " " + Temp(s.nDest, s.nDestComponent) + ", " + a;
        if (s.op != BinaryOp::Mov)
        {
            text += ", " + OperandText(s.b, s, 1, bFirst);
        }
        AddStatement(text, s, bFirst, false);
    }

    void EmitBlock(const Block& block)
    {
        for (const Statement& s : block)
        {
            EmitStatement(s);
        }
    }

    void EmitStatement(const Statement& s)
    {
        const std::string cond = Temp(s.nCondTemp, 0);
        switch (s.kind)
        {
        case Statement::Kind::Assign:
            EmitAssign(s);
            return;
        case Statement::Kind::If:
            AddStatement("if_logicalnz " + cond, s, true, true);
            EmitBlock(s.body);
            if (!s.elseBody.empty())
            {
                Add("else");
                EmitBlock(s.elseBody);
            }
            Add("endif");
            return;
        case Statement::Kind::Switch:
            AddStatement("switch " + cond, s, true, true);
            for (const Statement::Case& c : s.cases)
            {
                Add("case " + std::to_string(c.nValue));
                EmitBlock(c.body);
                Add("break");
            }
            Add("default");
            EmitBlock(s.body);
            Add("break");
            Add("endswitch");
            return;
        case Statement::Kind::Loop:
            AddStatement("whileloop", s, true, true);
            EmitBlock(s.body);
            Add("endloop");
            return;
        case Statement::Kind::BreakIf:
            AddStatement("break_logicalnz " + cond, s, true, true);
            return;
        case Statement::Kind::ContinueIf:
            AddStatement("continue_logicalnz " + cond, s, true, true);
            return;
        case Statement::Kind::Break:
            AddStatement("break", s, true, true);
            return;
        case Statement::Kind::Continue:
            AddStatement("continue", s, true, true);
            return;
        case Statement::Kind::ReturnIf:
            AddStatement("if_logicalnz " + cond, s, true, true);
            Add("ret_dyn");
            Add("endif");
            return;
        case Statement::Kind::Call:
            AddStatement("call " + std::to_string(s.nFunction + 1), s, true, true);
            return;
        case Statement::Kind::LocalStore:
        {
            bool bFirst = true;
            const std::string address = OperandText(s.a, s, 0, bFirst);
            AddStatement("lds_store_id(0) " + address + ", " + Temp(s.nDest, 0), s, bFirst, false);
            return;
        }
        case Statement::Kind::LocalLoad:
        {
            bool bFirst = true;
            const std::string address = OperandText(s.a, s, 0, bFirst);
            AddStatement("lds_load_id(0) " + Temp(s.nDest, 0) + ", " + address, s, bFirst, false);
            return;
        }
        case Statement::Kind::Barrier:
            AddStatement("fence_threads_lds", s, true, false);
            return;
        case Statement::Kind::Store:
        {
            bool bFirst = true;
            const std::string address = OperandText(s.a, s, 0, bFirst);
            const std::string scratch = Temp(m_nScratch, 2);
            AddStatement("iadd " + scratch + ", " + address + ", cb1[0].x", s, bFirst, false);
            AddStatement("uav_raw_store_id(11) mem0.x, " + scratch + ", " + Temp(s.nDest, 0), s, false,
                         false);
            return;
        }
        }
    }

    ILKernelText Assemble()
    {
        std::vector<std::string> header = {"il_cs_2_0", "dcl_cb cb0[10]", "dcl_cb cb1[1]"};
        const Dispatch& d = m_Program.dispatch;
        header.push_back("dcl_num_thread_per_group " + std::to_string(d.localSize[0]) + ", " +
                         std::to_string(d.localSize[1]) + ", " + std::to_string(d.localSize[2]));
        if (m_Program.nLocalWords != 0)
        {
            header.push_back("dcl_lds_id(0) " + std::to_string(m_Program.nLocalWords * 4));
        }
        for (const auto& entry : m_Literals)
        {
            const std::string v = std::to_string(entry.first);
            header.push_back("dcl_literal l" + std::to_string(entry.second) + ", " + v + ", " + v + ", " + v +
                             ", " + v);
        }
        ILKernelText kernel;
        kernel.nScratchTemp = m_nScratch;
        for (const std::string& line : header)
        {
            kernel.text += line + "\n";
        }
        const auto nHeader = static_cast<std::uint32_t>(header.size());
        for (std::uint32_t i = 0; i < m_Code.size(); ++i)
        {
            const Line& line = m_Code[i];
            kernel.text += line.text + "\n";
            if (!line.bStatement)
            {
                continue;
            }
            const std::uint32_t nLine = nHeader + i;
            kernel.statementOfLine[nLine] = line.nStatement;
            if (kernel.firstLineOfStatement.count(line.nStatement) == 0)
            {
                kernel.firstLineOfStatement[line.nStatement] = nLine;
            }
            if (line.bFirst && !line.bFlowControl)
            {
                kernel.firstLines.insert(nLine);
            }
        }
        return kernel;
    }

    const Program& m_Program;
    std::uint32_t m_nScratch;
    std::vector<Line> m_Code;
    std::map<std::uint32_t, std::uint32_t> m_Literals; // value to literal number
};
} // namespace

ILKernelText EmitILKernel(const Program& program)
{
    return Emitter(program).Emit();
}

} // namespace QuillonTest
