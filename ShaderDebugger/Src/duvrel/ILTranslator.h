#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Conversion of IL between text and binary, through one of two providers: the low-level runtime's IL
// conversion extension, once the process has been allowed to use it (a device reported a runtime build
// from 1 to 1499), or else the compiler library for a named device. A failed conversion is a false
// result; nothing is logged. Conversions are to be called from one thread at a time.

// Assembles IL text. On success `pvBinary` holds the binary IL bytes; on failure it is untouched, except
// that the runtime path reports a failure to release its result after filling the vector. An empty
// device name stands for the default device.
bool nebAssembleIL(const std::string& strILText, std::vector<uint8_t>* pvBinary,
                   const std::string& strDeviceName);

// Disassembles binary IL. On success `pstrILText` holds the IL text. The compiler library reads the bytes
// as 32-bit tokens, so a trailing partial token is not passed to it.
bool nebDisassembleIL(const std::vector<uint8_t>& vBinary, std::string* pstrILText,
                      const std::string& strDeviceName);
bool nebDisassembleIL(const void* pBinary, size_t nSize, std::string* pstrILText,
                      const std::string& strDeviceName);

// Whether conversions go through the low-level runtime: true for the rest of the process once allowed.
bool nebIsAssemblingWithVOX();

// Whether the compiler library can be used; it is loaded at most once through this question.
bool nebIsAssemblingWithPXC();

// Sets the permission to convert through the low-level runtime. The system only ever passes true, so a
// permission once given holds for the rest of the process.
void nebSetAssemblingWithVOXAllowed(bool bAllowed);
