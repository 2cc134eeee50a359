#pragma once

#include "services.h"

namespace rt {

// The help page through the desktop's opener, xdg-open.
class QtHelp final : public HelpService {
public:
    void open(const QUrl& url, std::function<void()> onFailure) override;
};

} // namespace rt
