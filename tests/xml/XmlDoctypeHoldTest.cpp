#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "xml/XmlPrologCopy.h"

// Whatever the blocks, every byte comes out once and in order; the document type
// declaration comes out in one piece, and nothing else is held but the few bytes of
// a "<!" that may begin one.
TEST(XmlDoctypeHold, HandsTheDeclarationOverInOnePiece)
{
    const struct {
        const char* name;
        std::string input;
        std::string declaration; // what comes out in one piece (empty: nothing)
        size_t mayHold;          // the most held at once
    } cases[] = {
        {"a subset with markup that looks like its end",
         "<?xml version='1.0'?>\n<!-- ]> -->\n<!DOCTYPE r [<!-- ]> --><?p ]>?><!ENTITY e \"]>\">\n]>\n<r>&e;</r>",
         "<!DOCTYPE r [<!-- ]> --><?p ]>?><!ENTITY e \"]>\">\n]>", 50},
        {"a byte order mark, no subset", "\xEF\xBB\xBF <!DOCTYPE r SYSTEM 'r.dtd'><r>x</r>",
         "<!DOCTYPE r SYSTEM 'r.dtd'>", 26},
        {"a long comment before it", "<!--" + std::string(5000, 'c') + "--><!DOCTYPE r><r/>", "<!DOCTYPE r>", 11},
        {"none before the document element", "<?xml version='1.0'?><!--c--><r><!DOCTYPE x></r>", "", 8},
        {"cut short", "<!DOCTYPE r [<!ENTITY e 'x'>", "", 28},
        {"UTF-16", std::string("\xFF\xFE<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0r\0>\0<\0r\0/\0>\0", 30), "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t block = 1; block <= c.input.size(); block += block < 16 ? 1 : 97) {
            SCOPED_TRACE(block);
            CXmlDoctypeHold hold;
            std::string out;
            bool inOnePiece = c.declaration.empty();
            size_t mostHeld = 0;
            for (size_t i = 0; i < c.input.size(); i += block) {
                const std::string_view given = hold.Take(c.input.data() + i, std::min(block, c.input.size() - i));
                inOnePiece = inOnePiece || given.find(c.declaration) != std::string_view::npos;
                out += given;
                mostHeld = std::max(mostHeld, hold.Held().size());
            }
            out += hold.Rest();
            EXPECT_EQ(out, c.input);
            EXPECT_TRUE(inOnePiece);
            EXPECT_LE(mostHeld, c.mayHold);
        }
    }
}
