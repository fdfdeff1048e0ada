// XPath over the store beside pugixml's XPath over its own tree, on the same file,
// in one run: each query's best time of a few runs on both, their ratio and the
// hits (a node-set's size, or the number), which must agree.
//
//   veltrin_bench_xpath FILE [--runs N] [--edited] [--query EXPR]...
//
// --edited: as after an edit, the store's slots no longer in document order (the
// last item taken out and put back), so the scans follow the links and sorting walks
// the tree.
// Both documents stay loaded side by side (pugixml parses in place: about the file's
// size again, and its nodes). Exit status 1 when a hit count disagrees.

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/DeferredRelease.h"
#include "model/XMLEditorDoc.h"
#include "model/XPathRecords.h"
#include "store/TreeStore.h"
#include "xpath/XPathExpression.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The default set: one of each kind the issue names, and a few more.
const char* const kQueries[] = {
    "//title",                           // a descendant name test
    "//book[@lang='fr']",                // an attribute equality predicate
    "//book/*[2]",                       // a positional predicate
    "count(//*)",                        // every element
    "//title[contains(., 'markup')]",    // a string function in a predicate
    "//keyword[text()='schema']",        // a text() comparison
    "//b/ancestor::p",                   // an ancestor step
    "//title/following-sibling::author", // a following-sibling step
    "//item[@n='7']",                    // attributes of wide lists
    "//*[@id]/@id",                      // attribute nodes
    "//p[count(b) > 2]",                 // a count in a predicate
    "//level/leaf",                      // a child step below a deep branch
    "//*",                               // a large node-set
};

struct Row {
    std::string query;
    double ours = 0;
    double pugi = 0;
    double oursHits = 0;
    double pugiHits = 0;
};

} // namespace

int main(int argc, char** argv)
{
    std::string file;
    int runs = 3;
    bool edited = false;
    std::vector<std::string> queries;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--edited")
            edited = true;
        else if (a == "--query" && i + 1 < argc)
            queries.push_back(argv[++i]);
        else if (file.empty() && !a.empty() && a[0] != '-')
            file = a;
        else {
            std::fprintf(stderr, "usage: veltrin_bench_xpath FILE [--runs N] [--edited] [--query EXPR]...\n");
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: veltrin_bench_xpath FILE [--runs N] [--edited] [--query EXPR]...\n");
        return 2;
    }
    if (queries.empty())
        queries.assign(std::begin(kQueries), std::end(kQueries));

    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    Clock::time_point t = Clock::now();
    if (!doc.LoadXMLFile(file))
        return 1;
    const double ourLoad = Ms(Clock::now() - t);
    if (edited) {
        const TreeItem last = tree.ItemAtSlot(tree.SlotCount() - 1);
        const TreeItem parent = tree.GetParentItem(last);
        tree.DetachItem(last);
        tree.AttachItem(last, parent, InsertPos::AtLast());
    }
    CXPathRecords records(tree);
    t = Clock::now();
    records.Doc().LearnDeclarations();
    const double learn = Ms(Clock::now() - t);
    const CXPathPrefixTable prefixes = CXPathPrefixTable::FromDocument(records.Doc());

    pugi::xml_document pdoc;
    t = Clock::now();
    if (!pdoc.load_file(file.c_str())) {
        std::fprintf(stderr, "pugixml cannot load %s\n", file.c_str());
        return 1;
    }
    const double pugiLoad = Ms(Clock::now() - t);
    std::printf("%s: %zu items%s; load %.0f ms (pugixml %.0f ms); namespace declarations learnt in %.1f ms\n\n",
                file.c_str(), tree.GetCount(), tree.SlotsInDocumentOrder() ? "" : ", slots out of order", ourLoad,
                pugiLoad, learn);

    std::vector<Row> rows;
    bool agree = true;
    for (const std::string& q : queries) {
        Row row;
        row.query = q;
        XPathError error;
        const CXPathExpression e = CXPathExpression::Compile(q, prefixes, error);
        if (error) {
            std::fprintf(stderr, "%s: error at %zu\n", q.c_str(), error.position);
            return 2;
        }
        const pugi::xpath_query pq(q.c_str());
        row.ours = row.pugi = 1e300;
        for (int r = 0; r < runs; ++r) {
            t = Clock::now();
            const XPathResult result = e.Evaluate(records.Doc());
            row.ours = std::min(row.ours, Ms(Clock::now() - t));
            row.oursHits = result.value.type == XPathType::NodeSet ? static_cast<double>(result.value.nodes.size())
                                                                   : std::strtod(result.text.c_str(), nullptr);
        }
        for (int r = 0; r < runs; ++r) {
            t = Clock::now();
            if (pq.return_type() == pugi::xpath_type_node_set) {
                const pugi::xpath_node_set set = pq.evaluate_node_set(pdoc);
                row.pugi = std::min(row.pugi, Ms(Clock::now() - t));
                row.pugiHits = static_cast<double>(set.size());
            } else {
                const double v = pq.evaluate_number(pdoc);
                row.pugi = std::min(row.pugi, Ms(Clock::now() - t));
                row.pugiHits = v;
            }
        }
        agree = agree && row.oursHits == row.pugiHits;
        rows.push_back(row);
    }

    std::printf("| query | ours (ms) | pugixml (ms) | ratio | hits |\n|---|---:|---:|---:|---:|\n");
    double ours = 0;
    double pugi = 0;
    for (const Row& r : rows) {
        ours += r.ours;
        pugi += r.pugi;
        std::printf("| `%s` | %.1f | %.1f | %.2f | %.0f%s |\n", r.query.c_str(), r.ours, r.pugi, r.ours / r.pugi,
                    r.oursHits, r.oursHits == r.pugiHits ? "" : " (pugixml: differs)");
    }
    std::printf("| total | %.1f | %.1f | %.2f | |\n", ours, pugi, ours / pugi);
    if (!agree)
        std::printf("\nThe hit counts disagree.\n");
    CDeferredRelease::WaitIdle();
    return agree ? 0 : 1;
}
