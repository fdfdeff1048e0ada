#pragma once
// Validating small documents as the editor does: the document is written to a
// file and loaded by the editor's loader, the schema written beside it, then the
// engine runs to the end. Problems come back as "PATH: message" lines.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/XMLEditorDoc.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "support/TestSupport.h"
#include "validate/SchemaChoice.h"
#include "validate/ValidationResult.h"

struct CValidated {
    ValidationStatus status = ValidationStatus::Running;
    std::vector<std::string> problems; // "PATH: message"
    std::vector<std::string> messages; // why it failed, the schema's warnings
};

class ValidationFixture : public testing::Test {
protected:
    ValidationFixture() : m_scope(m_prompt), m_doc(m_tree) {}

    // Writes the document as doc.xml and loads it; false when the load failed.
    bool Load(std::string_view document, std::string_view name = "doc.xml");
    // Writes the schema as name in the test's folder; returns its path.
    std::string WriteSchema(std::string_view name, std::string_view text);
    // Validates the loaded document against the schema file.
    CValidated Validate(const std::string& schemaPath);
    // Both in one: the schema is written as schemaName (its extension gives its kind).
    CValidated Validate(std::string_view schemaName, std::string_view schema, std::string_view document);
    // The schema the loaded document names (checked to be the document's), or nothing;
    // with expectedError, nothing is expected, with that message.
    std::optional<SchemaChoice> Named(const char* expectedError = nullptr);
    // Validates the loaded document against the schema it names (Failed, with the
    // reason, when it names none that can be used).
    CValidated ValidateNamed();
    // The result of a finished job as lines.
    CValidated Collect(const CValidationResult& result) const;

    // xmllint's exit status for these arguments (files in the test's folder), or
    // nothing when xmllint is not installed.
    static std::optional<int> Xmllint(const std::vector<std::string>& arguments);
    // xmllint's option for a schema file of this name: --schema, --relaxng or --dtdvalid.
    static const char* XmllintOption(std::string_view schemaFile);
    // Validates the loaded document and expects xmllint's verdict on its file (the
    // test is skipped when xmllint is not installed).
    void ExpectXmllintsVerdict(const std::string& schemaPath);

    CTempDir m_dir;
    CScriptedPrompt m_prompt;
    CPromptScope m_scope;
    CTreeStore m_tree;
    CXMLEditorDoc m_doc;
    std::string m_documentPath;
};

std::string Lines(const std::vector<std::string>& lines);
