#pragma once
// The four kinds of XPath values. A node-set is a compact array of nodes with what
// is known of its order, so that steps sort only where they must.

#include <string>
#include <vector>

#include "xpath/XPathNode.h"
#include "xpath/XPathSyntax.h"

struct XPathNodeSet {
    std::vector<XPathNode> nodes;
    bool ordered = true;   // in document order, without duplicates
    bool antichain = true; // no node is an ancestor of another
    size_t size() const { return nodes.size(); }
    bool empty() const { return nodes.empty(); }
    void clear()
    {
        nodes.clear();
        ordered = true;
        antichain = true;
    }
};

struct XPathValue {
    XPathType type = XPathType::NodeSet;
    bool boolean = false;
    double number = 0;
    std::string string;
    XPathNodeSet nodes;

    static XPathValue Boolean(bool b)
    {
        XPathValue v;
        v.type = XPathType::Boolean;
        v.boolean = b;
        return v;
    }
    static XPathValue Number(double n)
    {
        XPathValue v;
        v.type = XPathType::Number;
        v.number = n;
        return v;
    }
    static XPathValue String(std::string s)
    {
        XPathValue v;
        v.type = XPathType::String;
        v.string = std::move(s);
        return v;
    }
};
