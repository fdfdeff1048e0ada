#pragma once
// The XML parser component: streams a file through libxml2's push parser into a
// content handler. Not namespace-aware: prefixes stay in names and xmlns attributes
// are ordinary attributes, exactly as written; a DTD's attribute defaults are not
// part of the file and never reported. External entities and DTDs are never read;
// internal entities are substituted. Legacy encodings are read as their supersets
// (Shift_JIS as Windows-31J, TIS-620 as windows-874, EUC-KR as CP949, GB2312 as GBK).
// Hostile input ends in an error, never a crash, a hang or unbounded memory:
// - libxml2's own size limits stay on (10 MB for one construct or attribute value,
//   50,000 characters for a name) and its entity checks (billion laughs);
// - entity expansion: past 8 MiB of text (character data, attribute values, comments
//   and processing instructions), the text may not exceed 100 times the bytes read;
// - at most 50,000 attributes on one element and 1,000,000 levels of nesting;
// - a text (between two tags) or one element's attributes of less than 4 GiB.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct XmlAttribute {
    std::string_view name;  // as written: "prefix:local", "xmlns" and "xmlns:p" included
    std::string_view value; // references resolved, white space normalised as XML says
};

// Receives the document's content in order. The views are valid only during the call.
// A handler may throw; the parse then stops and the exception reaches the caller.
class IXmlContentHandler {
public:
    virtual ~IXmlContentHandler() = default;
    virtual void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) = 0;
    virtual void EndElement() = 0;
    // Character data (line ends normalised), in pieces as they arrive. Only called
    // inside the document element.
    virtual void Characters(std::string_view text) = 0;
    // The text of a CDATA section (line ends normalised), in pieces like Characters;
    // first marks the first piece of each section. An empty section is one call
    // without text. Only inside the document element.
    virtual void CdataSection(std::string_view text, bool first) = 0;
    // A comment's text, and a processing instruction's target and data (the XML
    // declaration is none), wherever they stand but inside the document type
    // declaration: before, inside and after the document element, also in an
    // entity's replacement text where libxml2 reports them there.
    virtual void Comment(std::string_view text) = 0;
    virtual void ProcessingInstruction(std::string_view target, std::string_view data) = 0;
    // The document type declaration as the file writes it between "<!" and ">"
    // ("DOCTYPE name SYSTEM \"x\" [ ... ]"), internal subset included, in UTF-8 with
    // its line ends normalised; reported at its end, before the document element.
    virtual void DocumentType(std::string_view declaration) = 0;
};

enum class XmlStatus {
    Ok,
    FileError,          // cannot open or read the file (missing, a directory, no permission)
    SyntaxError,        // not well-formed
    EncodingError,      // unknown encoding, or bytes invalid in the file's encoding
    EntityError,        // an entity that cannot be resolved, or a forbidden external one
    AmplificationError, // entity expansion out of proportion to the input
    LimitError,         // a size or depth limit of the parser
    OutOfMemory,
};

// After an error no more events are delivered; the handler has seen a prefix of the
// document.
struct XmlParseResult {
    XmlStatus status = XmlStatus::Ok;
    int line = 0;         // 1-based line of the error; 0 when there is none
    std::string found;    // the text found at the error, e.g. "</b>" or "end of file"
    std::string expected; // the text expected there, e.g. "</a>"
    std::string reason;   // for FileError: the system's reason, e.g. "No such file or directory"

    explicit operator bool() const { return status == XmlStatus::Ok; }
    std::string Description() const; // one English sentence, for logs and tests
};

struct XmlSplitPoint;
struct XmlSecondPartFacts;
class IXmlSplitWatch;

class CXmlParser {
public:
    // Parses the file at path (UTF-8), calling handler as content arrives. bytesRead,
    // when given, holds the bytes of the file read so far, stored after every read
    // (another thread may watch it: a load's share done). A file that is not a regular
    // one (a named pipe, a device) is read as its bytes come, opened without waiting
    // for a writer; while it waits for them the parse ends (a FileError) once stop,
    // when given, is set.
    static XmlParseResult ParseFile(const std::string& path, IXmlContentHandler& handler,
                                    std::atomic<uint64_t>* bytesRead = nullptr,
                                    const std::atomic<bool>* stop = nullptr);
    // The two parts of a split file (XmlSplitParse.h), read from one open regular
    // file. The first reads fd from where it stands and asks watch at the second
    // part's tag; the second reads with pread and leaves fd's offset alone.
    static XmlParseResult ParseFirstPart(int fd, IXmlContentHandler& handler, std::atomic<uint64_t>* bytesRead,
                                         IXmlSplitWatch& watch);
    static XmlParseResult ParseSecondPart(int fd, const XmlSplitPoint& point, IXmlContentHandler& handler,
                                          XmlSecondPartFacts& facts);
    // One part of a file parsed in several (XmlPartsRunner.h), read from fd with pread
    // in blocks of at most blockSize bytes: from the start when point is null, else as
    // a second part is, from point. watch is asked at the splits after it; bytesRead
    // holds the file's bytes read so far (from point on); once stop is set the parse
    // ends at the next block, as a FileError. facts as for ParseSecondPart.
    static XmlParseResult ParsePart(int fd, const XmlSplitPoint* point, IXmlContentHandler& handler,
                                    std::atomic<uint64_t>* bytesRead, IXmlSplitWatch& watch,
                                    const std::atomic<bool>& stop, XmlSecondPartFacts& facts, size_t blockSize);
    // The size of the blocks a file is read and fed in.
    static constexpr size_t kBlockSize = size_t(1) << 20;

    // Parses a complete document held in memory (tests, clipboard), fed to libxml2 in
    // blocks of blockSize bytes (the result does not depend on it).
    static XmlParseResult ParseBuffer(std::string_view data, IXmlContentHandler& handler,
                                      size_t blockSize = kBlockSize);
};
