#pragma once
// Opening a URL (web address, file, mail) with the system's default handler.
#include <QUrl>

namespace engine {

class UrlLauncher {
public:
    static constexpr const char *kPluginName = "url_launcher";
    virtual ~UrlLauncher() = default;

    // Answers false when the system has no handler for the URL.
    virtual bool openUrl(const QUrl &url) = 0;
};

} // namespace engine
