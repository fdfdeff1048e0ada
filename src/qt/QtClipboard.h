#pragma once
// The system clipboard through Qt: Unicode text, converted at this boundary.

#include "services/Clipboard.h"

class CQtClipboard : public IClipboard {
public:
    bool HasText() const override;
    std::optional<std::string> GetText() const override;
    bool SetText(std::string_view text) override;
};
