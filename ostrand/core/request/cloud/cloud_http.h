#pragma once
// The cloud client: HTTP(S) requests to the maker's cloud update service with their own
// client (not the print-service one). Server certificates are verified the ordinary way,
// against the system's CA certificates and those of cloud_settings::trustedCertificates().
//
// Time-outs (timing::scaled is applied here): setting up the connection (name look-up, TCP,
// TLS) has its own limit, kConnectLimit, as a client of default settings leaves connecting to
// the network's own pace; the send time-out runs from the connection being up until the
// request has been sent; the receive time-out then runs until the reply is complete and starts
// again whenever data arrives.
//
// None of these functions raise: every failure is an outcome of the reply.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

namespace cloud_http {

// The limit of setting up a connection.
inline constexpr std::chrono::milliseconds kConnectLimit{60000};

struct Reply {
    enum class Outcome {
        answered,       // an HTTP reply came: see status and body
        connectTimeout, // the connection was not up within kConnectLimit
        sendTimeout,    // the send time-out passed
        receiveTimeout, // the receive time-out passed
        failed,         // any other transport failure (a 2xx reply broken off included): see error
    };
    Outcome outcome = Outcome::failed;
    int status = -1;    // the HTTP status when answered, or of the reply a failure broke off
    QByteArray body;
    QString error;
};

using Headers = QList<std::pair<QByteArray, QByteArray>>;
using Query = QList<std::pair<QString, QString>>;

// POSTs the JSON body.
QCoro::Task<Reply> postJson(QUrl url, QByteArray body, Headers headers, std::chrono::milliseconds sendTimeout,
                            std::chrono::milliseconds receiveTimeout);

// GETs the address with the query parameters added (names and values fully percent-encoded,
// "+" and "&" included).
QCoro::Task<Reply> get(QUrl url, Query query, std::chrono::milliseconds sendTimeout,
                       std::chrono::milliseconds receiveTimeout);

// GETs the address into the file at target (created or replaced). onProgress(received, total)
// for every report whose total is known. Answers the reply without its body; status 200 and the
// outcome answered mean the file is complete. A failed download leaves no file behind.
QCoro::Task<Reply> download(QUrl url, QString target, std::function<void(qint64, qint64)> onProgress,
                            std::chrono::milliseconds sendTimeout, std::chrono::milliseconds receiveTimeout);

// A one-line description of a failed reply ("connect time out", "send time out", "receive time
// out", the transport error, or "HTTP status <n>"), for logs and toasts.
QString describeFailure(const Reply &reply);

} // namespace cloud_http
