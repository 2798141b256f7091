#pragma once
// The cloud client: HTTP(S) requests to the maker's cloud update service with their own
// client (not the print-service one). Server certificates are verified the ordinary way,
// against the system's CA certificates and those of cloud_settings::trustedCertificates().
//
// Time-outs (timing::scaled is applied here): the send time-out runs from the start until the
// request has been sent (connecting, TLS, writing); the receive time-out then runs until the
// reply is complete and starts again whenever data arrives.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <utility>

namespace cloud_http {

struct Reply {
    enum class Outcome {
        answered,       // an HTTP reply came: see status and body
        connectTimeout, // the send time-out passed
        receiveTimeout, // the receive time-out passed
        failed,         // any other transport failure: see error
    };
    Outcome outcome = Outcome::failed;
    int status = -1;    // the HTTP status when answered
    QByteArray body;
    QString error;
};

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// POSTs the JSON body. Never raises.
QCoro::Task<Reply> postJson(QUrl url, QByteArray body, Headers headers, std::chrono::milliseconds sendTimeout,
                            std::chrono::milliseconds receiveTimeout);

} // namespace cloud_http
