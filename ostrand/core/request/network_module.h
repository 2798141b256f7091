#pragma once
// Every use of Qt's network module lives in a library of its own, app_network, beside the app
// library. The app library does not link it: it loads it at the first request, or ahead of that
// on a thread once the window is up. Qt's network module and what it brings along (Kerberos,
// proxy look-up and their own libraries) would otherwise load with the app library and take a
// good part of the program's start, and nothing of it is needed before the first request.
//
// This header is what the two libraries share: the network library's one export answers the
// table below. Nothing raises across it; failures are values.
#include "core/request/cloud/cloud_http.h"
#include "core/request/http_connections.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace network_module {

// What a print-service post came to: the complete reply, or why there is none.
struct PostOutcome {
    std::optional<http_connections::Reply> reply;
    QString error;
};

// Kept-alive connections to one address: what http_connections::Pool runs on (see there).
class Connections {
public:
    virtual ~Connections() = default;
    virtual QCoro::Task<PostOutcome> post(QByteArray path, QByteArray body, http_connections::Timeouts timeouts) = 0;
    virtual int idleCount() const = 0;
};

// How a cloud request runs (see cloud_http.h): its limits, already scaled, and the file of
// certificates trusted beside the system's (PEM; empty: none).
struct CloudOptions {
    std::chrono::milliseconds connectLimit{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    QString trustedCertificatesFile;
    std::function<void(const QString &)> log; // what the request has to report
};

struct Table {
    std::unique_ptr<Connections> (*connections)(QString host, quint16 port);
    QCoro::Task<cloud_http::Reply> (*postJson)(QUrl url, QByteArray body, cloud_http::Headers headers,
                                               CloudOptions options);
    QCoro::Task<cloud_http::Reply> (*get)(QUrl url, CloudOptions options);
    QCoro::Task<cloud_http::Reply> (*download)(QUrl url, QString target,
                                               std::function<void(qint64, qint64)> onProgress,
                                               CloudOptions options);
};

// The name of the network library's export, a function that answers its table.
inline constexpr char kEntry[] = "app_network_table";
using Entry = const Table *(*)();

// The network library's table, loaded at the first call from any thread; later calls answer at
// once. nullptr when it cannot be loaded; error (when given) then says why.
const Table *table(QString *error = nullptr);

// Loads the network library on a thread of the global pool, a while after the call, so that the
// first request finds it in place without the load slowing the window's first frames.
void loadAhead();

} // namespace network_module
