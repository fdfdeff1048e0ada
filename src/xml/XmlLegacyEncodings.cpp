#include "xml/XmlLegacyEncodings.h"

#include <libxml/encoding.h>

namespace {

struct Converter {
    const char* name; // the C library's iconv converter
    const char* labels[12];
};

// The labels that browsers read as each superset (the WHATWG encoding labels).
const Converter kSupersets[] = {
    {"WINDOWS-31J",
     {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS", "X-SJIS", "MS932", "WINDOWS-932", "X-MS-CP932",
      nullptr}},
    {"WINDOWS-874", {"TIS-620", "TIS620", "ISO-8859-11", "ISO8859-11", "ISO885911", "DOS-874", nullptr}},
    {"CP949",
     {"EUC-KR", "EUCKR", "KS_C_5601-1987", "KS_C_5601-1989", "KSC5601", "KSC_5601", "CSKSC56011987", "ISO-IR-149",
      "KOREAN", "WINDOWS-949", "MS949", nullptr}},
    {"GBK",
     {"GB2312", "GB_2312", "GB_2312-80", "CSGB2312", "CSISO58GB231280", "ISO-IR-58", "CHINESE", "X-GBK", nullptr}},
};

// Names of multi-byte encodings that iconv does not know and libxml2 would hand to
// ICU, whose converters in libxml2 fail on a character cut by the end of a block
// (the file would load or not depending on where its blocks end): they go to the
// iconv converter of the same encoding.
const Converter kIconvNames[] = {
    {"CP949", {"KS_C_5601", "X-WINDOWS-949", nullptr}},
    {"CP950", {"WINDOWS-950", "X-WINDOWS-950", nullptr}},
    {"BIG5", {"X-BIG5", nullptr}},
    {"EUC-JP", {"X-EUC-JP", nullptr}},
    {"IBM943", {"CP943", "IBM-943", nullptr}},
};

void Register(const Converter& c)
{
    for (const char* const* label = c.labels; *label; ++label)
        xmlAddEncodingAlias(c.name, *label);
}

} // namespace

void RegisterLegacyEncodingSupersets()
{
    for (const Converter& c : kSupersets)
        Register(c);
    for (const Converter& c : kIconvNames)
        Register(c);
}
