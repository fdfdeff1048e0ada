#pragma once
// A large file can be parsed as two parts at once. A quick scan finds a start tag
// near the middle and the elements open there; a second parser reads the prolog
// (declaration, document type, everything before the document element), those open
// elements as bare start tags, and then the file from that tag on, recording its
// events. The document's own parse goes on from the start as usual; at that tag it
// checks that the second part began where it stands: the same elements open, the same
// input undecoded, a second part that ended without error, and counts that pass the
// guards for the whole file. Only then does it stop and the second part's events
// follow its own; otherwise it goes on alone and nothing is lost but time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XmlParser.h"

struct XmlSplitPoint {
    uint64_t rootStart = 0;        // the '<' of the document element
    uint64_t at = 0;               // the '<' of the start tag where the second part begins
    uint64_t tagEnd = 0;           // just past that tag's '>'
    std::vector<std::string> open; // the elements open at that tag, the document element first
};

// Reads fd (with pread, from its start) up to the first start tag at or after `from`
// that lies inside the document element. Nothing when the file ends first, when its
// text does not look like plain UTF-8 markup there, or when stop is set meanwhile.
// (The file is read in blocks of blockSize bytes; the result does not depend on it.)
std::optional<XmlSplitPoint> FindXmlSplitPoint(int fd, uint64_t from, const std::atomic<bool>* stop = nullptr,
                                               size_t blockSize = size_t(1) << 20);
// The same for several places in one reading: for each target in turn (ascending),
// the first start tag inside the document element at or after it and after the point
// found before, given to found as it is found (found may take it; false ends the
// scan). Returns how many were found.
size_t FindXmlSplitPoints(int fd, std::span<const uint64_t> targets, const std::function<bool(XmlSplitPoint&)>& found,
                          const std::atomic<bool>* stop = nullptr, size_t blockSize = size_t(1) << 20);

// What the document's parse knows at the start tag where the second part would begin.
struct XmlSplitFacts {
    uint64_t position = 0;              // where the parser stands in the file (inside that tag)
    bool undecoded = false;             // the input is read as it stands (UTF-8, no converter)
    std::vector<std::string_view> open; // the elements open, the document element first
    uint64_t textDelivered = 0;         // the amplification guard's counts so far
    uint64_t entityText = 0;
    uint64_t entityReferences = 0; // libxml2's count of entity references so far
    // A parse that began at a split (a second part): the least room its guard counts
    // have had so far (XmlSecondPartFacts).
    uint64_t textRoom = UINT64_MAX;
    uint64_t entityRoom = UINT64_MAX;
};

// What the second part's parse reports for the check, besides its result.
struct XmlSecondPartFacts {
    uint64_t textRoom = 0; // the least room each guard count had left (XmlAmplificationGuard)
    uint64_t entityRoom = 0;
    uint64_t entityReferences = 0;
};

// The document's parse stands where the second part began: inside the tag the scan
// found, reading its input as it stands (so that offsets are the file's), with the
// same elements open.
bool XmlSplitStartsHere(const XmlSplitPoint& point, const XmlSplitFacts& first);
// The whole file would have passed the guards where the second part did: the first
// part's amplification counts fit the room the second part left, and libxml2's own
// entity checks (references against the input read) stay far from their limits.
bool XmlSplitPassesGuards(const XmlSplitPoint& point, const XmlSplitFacts& first, const XmlSecondPartFacts& second);

// The document's parse asks this at the first start tag of its own input (not of an
// entity's text) past SplitAt().
class IXmlSplitWatch {
public:
    virtual ~IXmlSplitWatch() = default;
    // The offset of the second part's first tag; UINT64_MAX while it is not known (or
    // when nothing is to be asked any more).
    virtual uint64_t SplitAt() const = 0;
    // True when the second part takes over from this tag on: the parse then stops
    // there, this tag unreported. After false the parse goes on, and asks again at
    // the first start tag past SplitAt(), if that has moved on.
    virtual bool TakeOver(const XmlSplitFacts& facts) = 0;
};
