// standin-il: IL text to tokens and back, and kernel images packed from IL text and metadata files.
//
//   standin-il asm <in.il> <out.bin>
//   standin-il disasm <in.bin> <out.il>
//   standin-il pack [--elf32] <out.elf> <program.il> <kernel> <metadata-file> [<kernel> <metadata-file> ...]
//
// pack writes the program into the image one item per line, without blank lines, as a compiler does.
//
// Exit status 0 on success; otherwise the reason goes to standard error.

#include "Machine/ImagePacker.h"
#include "Machine/Machine.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace StandIn::Machine;

std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const char* data, std::size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(data, static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "standin-il: %s\n", message.c_str());
    return 1;
}

int AssembleFile(const std::string& in, const std::string& out)
{
    const std::optional<std::string> text = ReadFile(in);
    if (!text)
        return Fail("cannot read " + in);
    const AssembleResult result = Assemble(*text);
    if (!result.ok())
        return Fail(in + ":" + std::to_string(result.error->line) + ": " + result.error->message);
    return WriteFile(out, reinterpret_cast<const char*>(result.tokens.data()),
                     result.tokens.size() * sizeof(Token))
               ? 0
               : Fail("cannot write " + out);
}

int DisassembleFile(const std::string& in, const std::string& out)
{
    const std::optional<std::string> bytes = ReadFile(in);
    if (!bytes)
        return Fail("cannot read " + in);
    if (bytes->size() % sizeof(Token) != 0)
        return Fail(in + " is no whole number of tokens");
    std::vector<Token> tokens(bytes->size() / sizeof(Token));
    for (std::size_t i = 0; i < tokens.size(); ++i)
        for (std::size_t b = 0; b < sizeof(Token); ++b)
            tokens[i] |= static_cast<Token>(static_cast<unsigned char>((*bytes)[i * sizeof(Token) + b]))
                         << (8 * b);
    const DisassembleResult result = Disassemble(tokens);
    if (!result.ok())
        return Fail(in + ": item " + std::to_string(result.item) + ": " + result.error);
    return WriteFile(out, result.text.data(), result.text.size()) ? 0 : Fail("cannot write " + out);
}

int PackFiles(std::vector<std::string> args)
{
    KernelImageContents contents;
    if (!args.empty() && args.front() == "--elf32")
    {
        contents.bElf64 = false;
        args.erase(args.begin());
    }
    if (args.size() < 4 || args.size() % 2 != 0)
        return Fail("pack needs <out.elf> <program.il> and pairs of <kernel> <metadata-file>");
    const std::optional<std::string> program = ReadFile(args[1]);
    if (!program)
        return Fail("cannot read " + args[1]);
    // The text must be a program before it goes into an image. It goes in as a compiler writes it, one item
    // per line: the debugger's program counters are item numbers, and a front end shows the line of that
    // number, so a blank line or a comment behind an instruction would put every later stop on a wrong line.
    const AssembleResult assembled = Assemble(*program);
    if (!assembled.ok())
        return Fail(args[1] + ":" + std::to_string(assembled.error->line) + ": " + assembled.error->message);
    const DisassembleResult oneItemPerLine = Disassemble(assembled.tokens);
    if (!oneItemPerLine.ok())
        return Fail(args[1] + ": item " + std::to_string(oneItemPerLine.item) + ": " + oneItemPerLine.error);
    contents.debugIL = oneItemPerLine.text;
    for (std::size_t i = 2; i < args.size(); i += 2)
    {
        const std::optional<std::string> metadata = ReadFile(args[i + 1]);
        if (!metadata)
            return Fail("cannot read " + args[i + 1]);
        contents.kernels.push_back({args[i], *metadata, "header", contents.debugIL, true});
    }
    const PackResult packed = PackKernelImage(contents);
    if (!packed.ok())
        return Fail(packed.error);
    return WriteFile(args[0], packed.image.data(), packed.image.size()) ? 0 : Fail("cannot write " + args[0]);
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "asm")
        return AssembleFile(args[1], args[2]);
    if (args.size() == 3 && args[0] == "disasm")
        return DisassembleFile(args[1], args[2]);
    if (!args.empty() && args[0] == "pack")
        return PackFiles(std::vector<std::string>(args.begin() + 1, args.end()));
    return Fail("usage: standin-il asm <in.il> <out.bin> | disasm <in.bin> <out.il> | "
                "pack [--elf32] <out.elf> <program.il> <kernel> <metadata-file> ...");
}
