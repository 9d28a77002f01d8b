#pragma once

// A one-pass character filter over IL text, as the compiler library wants the text it assembles and gives
// the text it disassembles: spaces after a line break are dropped, and after a line that contains "mdef",
// "mend" or "func" the next line's leading spaces and tabs are dropped too; when that next line is a comment
// it is joined to the keyword line with one space. Everything else is copied.
//
// Input and output may be the same buffer: the filter never writes more characters than it has read. The
// object owns neither. One object serves one run.

class ILProcessingStateMachine
{
public:
    // The input must offer at least one readable character even when `inputSize` is 0 (a string's NUL does).
    ILProcessingStateMachine(const char* in, unsigned int inputSize, char* out);

    // Runs the filter to the end and stores the number of characters written in `pOutputSize` (when given).
    // A null input or output writes nothing and reports 0; a NUL after the first character ends the run and
    // is written. At the end of the input a line break that a state still holds is not written. A second call
    // writes nothing and reports 0.
    void execute(unsigned int* pOutputSize);

private:
    char GetCurrentChar() const { return m_currentChar; }
    void PushToOutput(char c) { *m_out++ = c; }
    void CacheCurrentChar() { m_isCharInCache = true; }
    void AdvanceToNextChar();
    void Step();

    const char* m_in;
    char* m_out;
    char* m_outStart;
    unsigned int m_inputSize;
    unsigned int m_inputTraversedSoFar;
    bool m_isDone;
    bool m_isCharInCache;
    char m_currentChar;
    int m_nextStateNum;
};
