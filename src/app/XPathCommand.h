#pragma once
// The headless XPath command: load a file as the editor does and print what each
// expression gives.

#include <string>
#include <vector>

// Prints each expression's result in turn: for a node-set a line per node in
// document order (its canonical path, a tab, its string-value with tab, line feed,
// carriage return and backslash escaped), else the value's string on one line.
// namespaces are "p=URI" bindings for the expressions, beside the document's own
// declarations. Messages go through Prompt() (standard error). Returns the exit status: 0, 1 when the file cannot be
// loaded (or the output written), 2 for a binding or an expression in error.
int RunXPathCommand(const std::vector<std::string>& expressions, const std::vector<std::string>& namespaces,
                    const std::string& file);
