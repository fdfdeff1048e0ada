#pragma once
// DTD and RELAX NG validation: libxml2's validating reader over the save format's
// lines as the writer's walk produces them (CXMLLineWalk, without the indentation),
// a block at a time through the reader's input callback: no file and no second copy
// of the document. For a DTD the text starts with a document type declaration: one
// that names the chosen file, or the document's own (its SYSTEM file by its URL).
//
// A problem comes with libxml2's node; each element node is given its item as
// libxml2 creates it (a node-creation callback on this thread, for the reads only):
// the n-th element the parser meets is the n-th element the writer wrote, in the
// writer's fixed order. (libxml2 keeps a node's line only up to 65,535, so lines
// could not lead back to items in a large document.)

#include <string>
#include <vector>

#include <libxml/tree.h>

#include "model/XMLLineWalk.h"
#include "store/TreeWalk.h"
#include "validate/LibXmlOwners.h"
#include "validate/ValidationRun.h"

class CTreeStore;
struct _xmlError;

class CReaderRun final : public CValidationRun {
public:
    CReaderRun(const CTreeStore& tree, CValidationResult& result, CValidationProgress& progress);
    ~CReaderRun() override;

    // The node-creation callback's target (one thread's reads at a time).
    void Tag(xmlNode* node);

private:
    struct Lines;
    bool Start() override;
    bool Advance(Clock::time_point deadline) override;
    void Release() override;
    void Finish(bool readToEnd);
    int Read(char* buffer, int size);
    void Report(const _xmlError* error);
    TreeItem ItemOf(const xmlNode* node, int& property, std::string_view message) const;
    void PlaceUnknownReferences();
    static int OnRead(void* context, char* buffer, int size);
    static int OnClose(void* context);
    static void OnError(void* context, _xmlError* error);

    const CTreeStore& m_tree;
    libxml::RelaxNGPtr m_relaxNg; // outlives the reader that uses it
    libxml::TextReaderPtr m_reader;

    CXMLLineWalk m_lines;   // the text being read
    std::string m_pending;  // produced and not yet read
    size_t m_pendingAt = 0; // how much of it has been read
    bool m_linesDone = false;
    bool m_firstBlock = false; // the first text ends after the root's line
    CTreeWalk m_elements;      // the element items, in the order the parser meets them
    // References to unknown IDs, which libxml2 checks at the end without a node.
    struct Unplaced {
        int line;
        std::string attribute;
        std::string id;
        std::string message;
        bool warning;
    };
    std::vector<Unplaced> m_unplaced;
    bool m_schemaBroken = false;
    bool m_outOfMemory = false;
};
