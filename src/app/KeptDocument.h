#pragma once
// The document of a headless command, kept until the process ends.

class CXMLEditorDoc;

// A new, empty document with its own store. It is kept until the process ends,
// which follows the command at once: the system takes a large document's memory
// back in one go, where freeing its records one by one would cost a tenth of the
// whole run. A later call frees the previous one. (Held by a static, so leak
// checkers see it as still in use.)
CXMLEditorDoc& NewKeptDocument();
