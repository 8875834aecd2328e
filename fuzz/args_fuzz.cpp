// Argument taking: any JSON value the page sends gives a value or an error text, never a crash, and the
// error names the key and the command.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/args.hpp"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    json object = json::parse(data, data + size, nullptr, false);
    if (object.is_discarded()) return 0;
    for (const char* key : {"key", "value", "path", "count", "list", "env"}) {
        json copy = object;
        Args args("fuzz_cmd", copy);
        const auto check = [&](const auto& r) {
            if (!r && (r.error().find(key) == std::string::npos || r.error().find("fuzz_cmd") == std::string::npos))
                std::abort();
        };
        check(args.text(key));
        check(args.optional_text(key));
        check(args.whole_number(key));
        check(args.optional_whole_number(key));
        check(args.text_list(key));
        check(args.text_map(key));
        check(args.json_value(key));
        // Whatever was taken or refused, the object stays printable.
        (void)copy.dump(-1, ' ', false, json::error_handler_t::strict);
    }
    return 0;
}
