// The language file reader on any bytes, both the container and the text source the
// build tool reads. A container that parses is built again from its texts and must
// parse to the same texts.
#include <cstdlib>
#include <map>
#include <string>

#include "kelvo/support/langfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string why;
    if (auto file = TLangRes::Parse(data, size, &why)) {
        (void)LangFormatFault(*file);
        std::map<std::string, std::string> raw(file->Raw().begin(), file->Raw().end());
        const std::vector<uint8_t> again = BuildLangContainer(file->Strings(), raw);
        auto back = TLangRes::Parse(again.data(), again.size(), &why);
        if (!back || back->Strings() != file->Strings() || back->Raw() != file->Raw()) std::abort();
    } else if (why.empty()) {
        std::abort();   // a refusal says why
    }
    std::map<uint32_t, std::string> strings;
    std::map<std::string, std::string> raw;
    why.clear();
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    if (!ParseLangSource(source, strings, raw, &why) && why.empty()) std::abort();
    for (const auto& [id, text] : strings) (void)Utf8Left(text, Utf8Length(text) / 2 + id % 3);
    return 0;
}
