#pragma once
// Web pages through Qt's desktop services: the user's default browser.

#include "platform/UrlOpener.h"

class CQtUrlOpener : public IUrlOpener {
public:
    bool OpenUrl(std::string_view url) override;
};
