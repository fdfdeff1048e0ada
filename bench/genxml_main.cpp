// veltrin_genxml --size 100M --seed 1 [--markup KIND] OUT: writes a seeded benchmark document.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "XmlGenerator.h"

namespace {
// Returns the exit status for a bad command line, so a caller can print the help and leave with 2
// in one statement.
int Usage()
{
    std::fprintf(stderr, "usage: veltrin_genxml [--size BYTES] [--seed N] [--markup KIND] OUT\n"
                         "  BYTES: plain bytes or with K, M, G (binary multiples); default 10M\n"
                         "  N: seed of the document; default 1\n"
                         "  KIND: mixed (the usual comments, processing instructions, CDATA and\n"
                         "    document type declaration; the default), none (elements and text only),\n"
                         "    comments (elements and text, and comments as a third of the nodes)\n");
    return 2;
}
} // namespace

int main(int argc, char* argv[])
{
    // 10 shifted left by 20 bits is 10 * 1,048,576 = 10,485,760 bytes, the 10M that the usage text
    // promises.
    size_t size = size_t(10) << 20;
    unsigned long long seed = 1;
    XmlMarkup markup = XmlMarkup::Mixed;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, fails this test and ends in the final else as a
        // usage error.
        if (arg == "--size" && i + 1 < argc) {
            size = ParseByteSize(argv[++i]);
            // Zero counts as a size that could not be read, so an empty document cannot be asked
            // for.
            if (!size)
                return Usage();
        } else if (arg == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            seed = std::strtoull(argv[++i], &end, 10);
            // The whole argument must be consumed: "12x" stops at the x and is refused.
            if (!end || *end)
                return Usage();
        } else if (arg == "--markup" && i + 1 < argc) {
            if (!ParseXmlMarkup(argv[++i], markup))
                return Usage();
        } else if (arg == "-h" || arg == "--help") {
            // Help that was asked for is no error, so the 2 is dropped.
            Usage();
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
            // Only the first plain argument is taken; a second one falls through to the usage
            // error.
            out = arg;
        } else {
            return Usage();
        }
    }
    if (out.empty())
        return Usage();
    XmlGeneratorStats stats;
    std::string error;
    // A failed write exits with 1, which a script can tell from the 2 of a wrong command line.
    if (!GenerateXmlFile(out, size, seed, &stats, &error, markup)) {
        std::fprintf(stderr, "veltrin_genxml: cannot write %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes, %zu elements, %zu texts, %zu comments, %zu attributes, depth %zu\n", out.c_str(),
                stats.bytes, stats.elements, stats.texts, stats.comments, stats.attributes, stats.maxDepth);
    return 0;
}
