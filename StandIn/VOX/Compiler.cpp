// The low-level runtime's IL compiler: IL text to objects, objects to an image that the runtime loads.
#include "VoxObjects.h"
#include "VoxEntry.h"

#include <cstring>
#include <new>
#include <sstream>
#include <string>

using namespace StandIn;

namespace
{

// Made at the first call and never deleted, so an entry that is called while the process shuts
// down and statics are destroyed still finds it. C++ makes the first initialisation safe against
// two threads arriving at once.
VOX::LastErrors& TheLastErrors()
{
    static auto* pLastErrors = new VOX::LastErrors;
    return *pLastErrors;
}

// Stores the reason for voxclGetErrorString and hands the code back, so that a caller can record
// and return a failure in one statement.
VOXresult Fail(VOXresult result, std::string strMessage)
{
    TheLastErrors().Set(std::move(strMessage));
    return result;
}

// Common part of voxclAssembleObject and voxclCompile. The handle is written only on success;
// after a failure *obj keeps its old value. The caller owns the new object and gives it back with
// voxclFreeObject.
VOXresult CompileText(VOXobject* obj, const VOXchar* source)
{
    if (obj == nullptr || source == nullptr)
    {
        return Fail(VOX_RESULT_INVALID_PARAMETER, "no object or no source");
    }
    try
    {
        Machine::AssembleResult assembled = Machine::Assemble(source);
        if (!assembled.ok())
        {
            return Fail(VOX_RESULT_ERROR,
                        "line " + std::to_string(assembled.error->line) + ": " + assembled.error->message);
        }
        // The record is made only after the text has assembled, so a syntax error leaves nothing
        // to free.
        auto* pObject = new VOXobjectRec;
        // The tokens are moved, as the assembler's result is not needed again.
        pObject->tokens = std::move(assembled.tokens);
        *obj = pObject;
        return VOX_RESULT_OK;
    }
    catch (const std::bad_alloc&)
    {
        return Fail(VOX_RESULT_OUT_OF_MEMORY, "out of memory");
    }
}

// The disassembly entries return nothing, so a log that runs out of memory just ends there.
void LogDisassembly(const std::vector<Machine::Token>& tokens, VOXLogFunction logFunction) noexcept
{
    // Without a function to receive the lines, disassembling would be wasted work.
    if (logFunction == nullptr)
    {
        return;
    }
    // The function is noexcept, so an exception that left it would end the process. The catch-all
    // below also covers one thrown by the caller's log function.
    try
    {
        Machine::DisassembleResult text = Machine::Disassemble(tokens);
        // If the tokens cannot be disassembled, the error text is logged in place of the IL, as
        // there is no status to return.
        std::istringstream lines(text.ok() ? text.text : text.error);
        std::string line;
        while (std::getline(lines, line))
        {
            // The log gets one line per call, without its newline. The pointer is good only during
            // the call, because the next getline overwrites the string.
            logFunction(line.c_str());
        }
    }
    catch (...)
    {
    }
}

} // namespace

// Binds the shared control code to this runtime's result codes. Driver.cpp and Runtime.cpp define
// the same variable, so the three cannot be linked into one library.
const StandIn::Control::ResultCodes StandIn::Control::g_ResultCodes = StandIn::VOX::g_VoxResultCodes;

extern "C"
{

    VOXresult VOX_API_CALL voxclAssembleObject(VOXobject* obj, VOXCLprogramType type, const VOXchar* source,
                                               VOXtarget target)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 // The program type is checked before the source is looked at;
                                 // target has no influence on the result.
                                 if (type != VOX_PROGRAM_COMPUTE)
                                 {
                                     return Fail(VOX_RESULT_NOT_SUPPORTED,
                                                 "only compute programs are assembled");
                                 }
                                 return CompileText(obj, source);
                             });
    }

    // Gives the same object as voxclAssembleObject for the same text; only the check in front
    // differs, on the language here and on the program type there.
    VOXresult VOX_API_CALL voxclCompile(VOXobject* obj, VOXlanguage language, const VOXchar* source,
                                        VOXtarget target)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 if (language != VOX_LANGUAGE_IL)
                                 {
                                     return Fail(VOX_RESULT_NOT_SUPPORTED, "only IL is compiled");
                                 }
                                 return CompileText(obj, source);
                             });
    }

    // There is no result to return, so a handle that is not an image logs nothing.
    void VOX_API_CALL voxclDisassembleImage(VOXimage image, VOXLogFunction logFunction)
    {
        if (VOX::IsImage(image))
        {
            LogDisassembly(image->tokens, logFunction);
        }
    }

    void VOX_API_CALL voxclDisassembleObject(const VOXobject* obj, VOXLogFunction logFunction)
    {
        // obj points to a handle, so it is tested for null before the handle behind it is read.
        if (obj != nullptr && VOX::IsObject(*obj))
        {
            LogDisassembly((*obj)->tokens, logFunction);
        }
    }

    VOXresult VOX_API_CALL voxclExtGetProc(VOXextproc* proc, VOXextid extid, const VOXchar* procname)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult {
                                 return Fail(VOX_RESULT_NOT_SUPPORTED, "the IL compiler offers no extension");
                             });
    }

    VOXresult VOX_API_CALL voxclExtSupported(VOXextid extid)
    {
        // "No" is a proper answer to this question, so it is returned without Fail and leaves the
        // stored error text alone.
        return VOX::RunEntry(__func__, [&]() -> VOXresult { return VOX_RESULT_NOT_SUPPORTED; });
    }

    VOXresult VOX_API_CALL voxclFreeImage(VOXimage image)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 if (!VOX::IsImage(image))
                                 {
                                     return Fail(VOX_RESULT_BAD_HANDLE, "not an image");
                                 }
                                 // The mark is cleared while the record still exists; after the
                                 // delete it must not be touched. voxclFreeObject keeps the same
                                 // order.
                                 image->nMark = 0;
                                 delete image;
                                 return VOX_RESULT_OK;
                             });
    }

    VOXresult VOX_API_CALL voxclFreeObject(VOXobject obj)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 if (!VOX::IsObject(obj))
                                 {
                                     return Fail(VOX_RESULT_BAD_HANDLE, "not an object");
                                 }
                                 obj->nMark = 0;
                                 delete obj;
                                 return VOX_RESULT_OK;
                             });
    }

    const VOXchar* VOX_API_CALL voxclGetErrorString(void)
    {
        return TheLastErrors().Get();
    }

    VOXresult VOX_API_CALL voxclGetVersion(VOXuint* major, VOXuint* minor, VOXuint* build)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult { return VOX::ReportVersion(major, minor, build); });
    }

    // The size is in bytes and is the smallest buffer that voxclImageWrite accepts: 10 tokens of 4
    // bytes would give 40.
    VOXresult VOX_API_CALL voxclImageGetSize(VOXuint* size, VOXimage image)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 if (size == nullptr || !VOX::IsImage(image))
                                 {
                                     return Fail(VOX_RESULT_INVALID_PARAMETER, "no size or not an image");
                                 }
                                 *size = static_cast<VOXuint>(image->tokens.size() * sizeof(Machine::Token));
                                 return VOX_RESULT_OK;
                             });
    }

    VOXresult VOX_API_CALL voxclImageWrite(VOXvoid* buffer, VOXuint size, VOXimage image)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 // The image is checked before its tokens are counted. A buffer
                                 // that is too small is refused as a whole, with nothing copied;
                                 // in a larger one the rest stays as it was.
                                 if (buffer == nullptr || !VOX::IsImage(image) ||
                                     size < image->tokens.size() * sizeof(Machine::Token))
                                 {
                                     return Fail(VOX_RESULT_INVALID_PARAMETER,
                                                 "no buffer, too small a buffer, or not an image");
                                 }
                                 // The bytes are the bare tokens without a header, which is the
                                 // form that voxImageRead in Runtime.cpp takes.
                                 std::memcpy(buffer, image->tokens.data(),
                                             image->tokens.size() * sizeof(Machine::Token));
                                 return VOX_RESULT_OK;
                             });
    }

    VOXresult VOX_API_CALL voxclLink(VOXimage* image, VOXobject* objects, VOXuint count)
    {
        return VOX::RunEntry(
            __func__,
            [&]() -> VOXresult
            {
                // One object makes one program; the IL has no separate units to link.
                if (image == nullptr || objects == nullptr || count != 1 || !VOX::IsObject(objects[0]))
                {
                    return Fail(VOX_RESULT_INVALID_PARAMETER, "linking takes exactly one compiled object");
                }
                try
                {
                    auto* pImage = new VOXimageRec;
                    // The tokens are copied, not moved, so the object stays usable, and object and
                    // image can be freed in either order.
                    pImage->tokens = objects[0]->tokens;
                    *image = pImage;
                    return VOX_RESULT_OK;
                }
                catch (const std::bad_alloc&)
                {
                    return Fail(VOX_RESULT_OUT_OF_MEMORY, "out of memory");
                }
            });
    }

} // extern "C"
