#include "ILProcessingStateMachine.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace
{

enum class Action
{
    Drop,                // nothing written
    Write,               // the character
    Reprocess,           // nothing written; the next state sees the same character
    LineFeedThenAgain,   // a held line feed, then the next state sees the character
    ReturnThenAgain,     // a held carriage return, likewise
    ReturnFeedThenAgain, // a held carriage return and line feed, likewise
    JoinComment,         // a space takes the held line break's place, then the ";"
};

constexpr char ANY = '\x01';
constexpr char SPACE_OR_TAB = '\x02';

struct Transition
{
    int state;
    char c; // a character, ANY or SPACE_OR_TAB
    Action action;
    int next;
};

// States: 0 ordinary text; 2 and 3 after a line feed or carriage return; 4 to 11 part of a keyword matched;
// 12 the rest of a keyword line; 13 after its carriage return; 14 and 15 after its full line break. Rows are
// tried in order; each state ends with its ANY row.
constexpr Transition TRANSITIONS[] = {
    {0, '\n', Action::Drop, 2},
    {0, '\r', Action::Drop, 3},
    {0, 'm', Action::Write, 4},
    {0, 'f', Action::Write, 9},
    {0, ANY, Action::Write, 0},
    {2, ' ', Action::Drop, 2},
    {2, ANY, Action::LineFeedThenAgain, 0},
    {3, ' ', Action::Drop, 3},
    {3, ANY, Action::ReturnThenAgain, 0},
    {4, 'd', Action::Write, 5},
    {4, 'e', Action::Write, 7},
    {4, ANY, Action::Reprocess, 0},
    {5, 'e', Action::Write, 6},
    {5, ANY, Action::Reprocess, 0},
    {6, 'f', Action::Write, 12},
    {6, ANY, Action::Reprocess, 0},
    {7, 'n', Action::Write, 8},
    {7, ANY, Action::Reprocess, 0},
    {8, 'd', Action::Write, 12},
    {8, ANY, Action::Reprocess, 0},
    {9, 'u', Action::Write, 10},
    {9, ANY, Action::Reprocess, 0},
    {10, 'n', Action::Write, 11},
    {10, ANY, Action::Reprocess, 0},
    {11, 'c', Action::Write, 12},
    {11, ANY, Action::Reprocess, 0},
    {12, '\n', Action::Drop, 15},
    {12, '\r', Action::Drop, 13},
    {12, ANY, Action::Write, 12},
    {13, '\n', Action::Drop, 14},
    {13, ANY, Action::ReturnThenAgain, 0},
    {14, ';', Action::JoinComment, 0},
    {14, SPACE_OR_TAB, Action::Drop, 14},
    {14, ANY, Action::ReturnFeedThenAgain, 0},
    {15, ';', Action::JoinComment, 0},
    {15, SPACE_OR_TAB, Action::Drop, 15},
    {15, ANY, Action::LineFeedThenAgain, 0},
};

constexpr bool Matches(const Transition& t, int state, char c)
{
    if (t.state != state)
    {
        return false;
    }
    if (t.c == ANY)
    {
        return true;
    }
    if (t.c == SPACE_OR_TAB)
    {
        return c == ' ' || c == '\t';
    }
    return t.c == c;
}

constexpr int STATE_COUNT = 16;
constexpr std::uint8_t NO_TRANSITION = 0xFF;
static_assert(std::size(TRANSITIONS) < NO_TRANSITION);

// The first row that each state takes for each character, found once from the rows above: the filter runs
// over every patched kernel's text, and trying the rows one by one per character showed in every stop.
using TransitionIndex = std::array<std::array<std::uint8_t, 256>, STATE_COUNT>;

constexpr TransitionIndex IndexTransitions()
{
    TransitionIndex index{};
    for (int state = 0; state < STATE_COUNT; ++state)
    {
        for (int code = 0; code < 256; ++code)
        {
            const char c = static_cast<char>(code);
            index[state][code] = NO_TRANSITION;
            for (std::size_t row = 0; row < std::size(TRANSITIONS); ++row)
            {
                if (Matches(TRANSITIONS[row], state, c))
                {
                    index[state][code] = static_cast<std::uint8_t>(row);
                    break;
                }
            }
        }
    }
    return index;
}

constexpr TransitionIndex TRANSITION_INDEX = IndexTransitions();

const Transition* Find(int state, char c)
{
    if (state < 0 || state >= STATE_COUNT)
    {
        return nullptr;
    }
    const std::uint8_t row = TRANSITION_INDEX[state][static_cast<unsigned char>(c)];
    return row == NO_TRANSITION ? nullptr : &TRANSITIONS[row];
}

} // namespace

ILProcessingStateMachine::ILProcessingStateMachine(const char* in, unsigned int inputSize, char* out)
    : m_in(in), m_out(out), m_outStart(out), m_inputSize(inputSize), m_inputTraversedSoFar(0),
      m_isDone(false), m_isCharInCache(false), m_currentChar('\0'), m_nextStateNum(0)
{
    if (m_in != nullptr)
    {
        m_currentChar = *m_in;
        m_inputTraversedSoFar = 1;
    }
}

void ILProcessingStateMachine::execute(unsigned int* pOutputSize)
{
    // A run that has ended writes nothing more.
    if (m_in == nullptr || m_out == nullptr || m_isDone)
    {
        if (pOutputSize != nullptr)
        {
            *pOutputSize = 0;
        }
        return;
    }
    while (!m_isDone)
    {
        Step();
        AdvanceToNextChar();
    }
    if (pOutputSize != nullptr)
    {
        *pOutputSize = static_cast<unsigned int>(m_out - m_outStart);
    }
}

void ILProcessingStateMachine::Step()
{
    const char c = GetCurrentChar();
    const Transition* pTransition = Find(m_nextStateNum, c);
    // Every state has an ANY row, so only a corrupted state number finds none; end the run rather than loop.
    if (pTransition == nullptr)
    {
        m_isDone = true;
        return;
    }
    switch (pTransition->action)
    {
    case Action::Drop:
        break;
    case Action::Write:
        PushToOutput(c);
        break;
    case Action::Reprocess:
        CacheCurrentChar();
        break;
    case Action::LineFeedThenAgain:
        PushToOutput('\n');
        CacheCurrentChar();
        break;
    case Action::ReturnThenAgain:
        PushToOutput('\r');
        CacheCurrentChar();
        break;
    case Action::ReturnFeedThenAgain:
        PushToOutput('\r');
        PushToOutput('\n');
        CacheCurrentChar();
        break;
    case Action::JoinComment:
        PushToOutput(' ');
        PushToOutput(c);
        break;
    }
    m_nextStateNum = pTransition->next;
}

void ILProcessingStateMachine::AdvanceToNextChar()
{
    if (m_isCharInCache)
    {
        m_isCharInCache = false;
        return;
    }
    if (m_inputTraversedSoFar < m_inputSize)
    {
        ++m_in;
        m_currentChar = *m_in;
        ++m_inputTraversedSoFar;
        if (m_currentChar == '\0')
        {
            PushToOutput('\0');
            m_isDone = true;
        }
        return;
    }
    m_isDone = true;
}
