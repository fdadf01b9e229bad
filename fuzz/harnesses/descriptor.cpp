// The descriptor parser on a whole file: each command defines its first argument as the rest when it is "Define",
// and otherwise has every argument resolved and read as texts, lists, integers and numbers, the helpers that
// command handlers use.
// Links: oxlin
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "oxlin/utils/descriptor_parser.h"

namespace {

class AnyCommands : public Kite::DescParserW {
public:
    bool HandleCommand(Kite::ListDataElement& command) override
    {
        if (command.list_.empty())
            return true;
        std::wstring name;
        GetStringArg(*command.list_[0], name);
        if (name == L"Define" && command.list_.size() >= 3) {
            std::wstring define;
            if (!GetStringArg(*command.list_[1], define))
                return false;
            AddDefine(define, command.list_[2]->Clone());
            return true;
        }
        Kite::ListDataElement resolved;
        if (!ResolveList(command, resolved))
            return false;
        for (const Kite::DataElement* element : resolved.list_) {
            std::wstring text;
            std::vector<std::wstring> texts;
            std::vector<int> ints;
            std::vector<double> doubles;
            Kite::ListDataElement list;
            GetStringArg(*element, text);
            GetListArg(*element, list);
            GetStringListArg(*element, texts);
            GetIntListArg(*element, ints);
            GetDoubleListArg(*element, doubles);
            (void)ElementToString(*element);
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "input.txt");
    AnyCommands parser;
    parser.LoadFile(path);
    (void)parser.GetErrorText();
    return 0;
}
