#pragma once
// One load of a file into the document's tree, driven in steps: the parser runs on
// a worker, and each Step builds from its events until a deadline, so a window can
// build a large document in slices between its events. The synchronous load is the
// same job stepped without a deadline.
//
// Only the thread that made the job steps it and touches the tree. While the job
// lives, the tree is inside one batched update: its observers see nothing of the
// growing tree, and one reset when the job finishes or is cancelled.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "store/TreeStore.h"
#include "xml/XmlEventPipe.h"
#include "xml/XmlParser.h"
#include "xml/XmlPartsRunner.h"

class CXMLEditorDoc;
class CXMLLoader;
class CXMLPartLoad;

// The message a load of path shows for this parse outcome; empty when it parsed.
std::string DescribeLoadFailure(const XmlParseResult& result, const std::string& path);

class CXMLLoadJob {
public:
    using Clock = CXmlEventPipe::Clock;

    // Starts loading path into the document's tree. What the tree holds is freed by
    // the first steps (records, then items), while the worker already parses.
    // A large regular file is parsed and built in parts at once where there are
    // several processors (CXMLPartLoad); parts, when given, has any file loaded so
    // (tests).
    CXMLLoadJob(CXMLEditorDoc& doc, const std::string& path, uint64_t threadThreshold = CXmlEventPipe::kThreadThreshold,
                std::optional<XmlPartsOptions> parts = std::nullopt);
    // A job that has not finished is cancelled.
    ~CXMLLoadJob();
    CXMLLoadJob(const CXMLLoadJob&) = delete;
    CXMLLoadJob& operator=(const CXMLLoadJob&) = delete;

    // Builds from the parsed events until the deadline (Clock::time_point::max():
    // until the end). After a failure or BeginCancel it frees what was loaded, in
    // steps too. True when that is all over: Finish next.
    bool Step(Clock::time_point deadline);
    // The share of the file read so far, 0 to 1; negative while it cannot be told (a
    // pipe, whose size is not known).
    double Progress() const;
    // The bytes of the file read so far.
    uint64_t BytesRead() const;

    // Ends the load once Step returned true: the update ends; on failure the tree is
    // emptied first and then the message shown through Prompt(). Sets the document's
    // dropped markup. True when the file was loaded.
    bool Finish();
    // Stops the load at any point: the worker is stopped and joined, everything the
    // load put in the tree is freed, and the update ends. No message.
    void Cancel();
    // The same in steps: the worker is stopped and joined now; the records are freed
    // by the next Steps, and Finish ends it (false, no message).
    void BeginCancel();
    bool IsOver() const { return m_bOver; }
    // How many parts the loaded tree was built from (1: the whole file at once).
    size_t PartsUsed() const { return m_partsUsed; }

private:
    void StartWhole();
    bool StepParts(Clock::time_point deadline);
    void StopParsing();
    void Fail(std::string message);
    void StartFreeing();
    bool FreeRecords(TreeItem scope, Clock::time_point deadline);
    void RemoveLoaded();
    void EndUpdate();

    CXMLEditorDoc& m_doc;
    CTreeStore& m_tree;
    std::optional<CTreeStore::UpdateGuard> m_update;
    std::unique_ptr<CXMLLoader> m_loader;
    std::unique_ptr<CXmlEventPipe> m_pipe;
    std::unique_ptr<CXMLPartLoad> m_parts; // instead of the pipe and the loader
    std::string m_strPath;
    uint64_t m_threadThreshold;
    size_t m_partsUsed = 1;
    std::string m_strFailure;  // the message to show, once the load has failed
    bool m_bParsed = false;    // Step has seen the end of the parse (or the cancel)
    bool m_bCancelled = false; // BeginCancel or Cancel
    bool m_bStopping = false;  // the parts are being dropped after a stop
    bool m_bClearing = false;  // freeing the records the tree held before, from m_freeNext on
    bool m_bFreeing = false;   // freeing the records of what was loaded, from m_freeNext on
    TreeItem m_freeNext;
    bool m_bOver = false; // finished or cancelled
};
