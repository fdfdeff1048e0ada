#pragma once
// Makes everything the document's edit operations do while it lives one undo step,
// named after the user's command: `CEditStep step(doc, str::kStepDrop);` before the
// first change. Scopes nest; the outermost one ends the step, and the first name
// given wins. A null document, or one without a history, records nothing.

#include <string_view>

#include "model/XMLEditorDoc.h"

class CEditStep {
public:
    CEditStep(CXMLEditorDoc* doc, std::string_view name) : m_pDoc(doc)
    {
        if (m_pDoc)
            m_pDoc->BeginStep(name);
    }
    CEditStep(CXMLEditorDoc& doc, std::string_view name) : CEditStep(&doc, name) {}
    ~CEditStep()
    {
        if (m_pDoc)
            m_pDoc->EndStep();
    }
    CEditStep(const CEditStep&) = delete;
    CEditStep& operator=(const CEditStep&) = delete;

private:
    CXMLEditorDoc* m_pDoc;
};
