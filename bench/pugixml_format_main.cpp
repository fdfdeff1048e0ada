// The reference for the format command: pugixml loads a file into its tree and saves
// it indented, flushed to the disk like the format command's output.
//
//   veltrin_pugixml_format IN OUT

#include <pugixml.hpp>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result loaded = doc.load_file(argv[1]);
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[1], loaded.description());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    pugi::xml_writer_file writer(out);
    doc.save(writer, "  ");
    const bool ok = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
