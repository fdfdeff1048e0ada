#pragma once
// The headless validate command: load a file and validate it against a schema.

#include <string>

// Validates in (loaded as the editor loads it) against schema: an .xsd, .rng or
// .dtd file, or "auto" for the schema the document names (its root element's xsi:
// locations, else its DOCTYPE's DTD). Prints "FILE: PATH: message" per problem and
// then "FILE validates" or "FILE fails to validate" on standard output; why a file or the schema cannot be read goes
// through Prompt() (standard error on the command line). Returns the exit status:
// 0 when valid, 1 when invalid or when in or the schema cannot be read.
int RunValidateCommand(const std::string& schema, const std::string& in);
