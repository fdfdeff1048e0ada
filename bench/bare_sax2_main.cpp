// The reference for the load: a bare libxml2 SAX2 push parse of a file in 1 MiB
// blocks, with callbacks that do nothing and no tree.
//
//   veltrin_bare_sax2 FILE       (exit status 0 when the file is well-formed)

#include <libxml/parser.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void OnStart(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int, const xmlChar**) {}
void OnEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void OnCharacters(void*, const xmlChar*, int) {}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStart;
    sax.endElementNs = OnEnd;
    sax.characters = OnCharacters;
    sax.ignorableWhitespace = OnCharacters;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, argv[1]);
    if (!ctxt)
        return 1;
    std::vector<char> block(size_t(1) << 20);
    size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0)
        xmlParseChunk(ctxt, block.data(), static_cast<int>(got), 0);
    xmlParseChunk(ctxt, nullptr, 0, 1);
    const bool ok = ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    std::fclose(f);
    return ok ? 0 : 1;
}
