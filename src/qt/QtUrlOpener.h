#pragma once
// Web pages through Qt's desktop services: the user's default browser.

#include "services/UrlOpener.h"

class CQtUrlOpener : public IUrlOpener {
public:
    bool OpenUrl(std::string_view url) override;
};
