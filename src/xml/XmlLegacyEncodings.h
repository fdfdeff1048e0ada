#pragma once
// Legacy encodings as their writers meant them: a file declared in Shift_JIS, TIS-620,
// EUC-KR or GB2312 is decoded with the superset that the software writing such files
// actually uses, as web browsers do (Windows-31J, windows-874, CP949, GBK). Without it
// 0x5C in Shift_JIS reads as the yen sign and 0x7E as the overline, and bytes that the
// superset defines (0x93 in TIS-620, the extension rows of CP949 and GBK) are refused.
// Bytes that are invalid even in the superset stay an error. A few more names of
// multi-byte encodings are pointed at iconv's converters rather than ICU's (see the
// .cpp).

// Points the legacy names at their supersets in libxml2's alias table (the converters
// are the C library's iconv). Once per process, before the first parse.
void RegisterLegacyEncodingSupersets();
