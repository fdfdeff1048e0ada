#include "platform/XmlLegacyEncodings.h"

#include <libxml/encoding.h>

namespace {

struct Superset {
    const char* name; // the converter that decodes the superset
    const char* labels[11];
};

// The labels that browsers read as each superset (the WHATWG encoding labels). The
// converters are iconv's: libxml2's ICU converters, which it would use for a name
// iconv does not know (windows-949), fail on a character cut by a block boundary.
const Superset kSupersets[] = {
    {"WINDOWS-31J", {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS", "X-SJIS", "MS932", nullptr}},
    {"WINDOWS-874", {"TIS-620", "TIS620", "ISO-8859-11", "ISO8859-11", "ISO885911", "DOS-874", nullptr}},
    {"CP949",
     {"EUC-KR", "EUCKR", "KS_C_5601-1987", "KS_C_5601-1989", "KSC5601", "KSC_5601", "CSKSC56011987", "ISO-IR-149",
      "KOREAN", "WINDOWS-949", nullptr}},
    {"GBK",
     {"GB2312", "GB_2312", "GB_2312-80", "CSGB2312", "CSISO58GB231280", "ISO-IR-58", "CHINESE", "X-GBK", nullptr}},
};

} // namespace

void RegisterLegacyEncodingSupersets()
{
    for (const Superset& s : kSupersets)
        for (const char* const* label = s.labels; *label; ++label)
            xmlAddEncodingAlias(s.name, *label);
}
