#pragma once
// The two cloud requests of the firmware look-up that the cloud client (cloud_http) lacks: a
// GET with query parameters, and the download of a file to a path with progress reports. Both
// go over HTTP(S) with the server certificate checked against the system's CA certificates and
// the further ones of the cloud settings.
//
// Time-outs (shortened by the timing seam): the connect time-out runs until the request has been
// sent; the receive time-out then runs until the reply is complete and starts again whenever
// data arrives. Neither function raises.
#include "core/request/cloud/cloud_http.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

namespace cloud_transfer {

// The time-outs of the firmware look-ups and the firmware download.
inline constexpr std::chrono::milliseconds connectTimeout{15000};
inline constexpr std::chrono::milliseconds receiveTimeout{30000};

using Reply = cloud_http::Reply;

// GETs the address with the query parameters added.
QCoro::Task<Reply> get(QUrl url, QList<std::pair<QString, QString>> query);

// Downloads the address into the file at target (created or replaced). onProgress(received,
// total) for every report whose total is known. Answers the reply without its body; status 200
// and the outcome answered mean the file is complete. A failed download leaves no file behind.
QCoro::Task<Reply> download(QUrl url, QString target, std::function<void(qint64, qint64)> onProgress);

// A one-line description of a failed reply ("connect time out", the transport error, or the
// HTTP status), for logs and toasts.
QString describeFailure(const Reply &reply);

} // namespace cloud_transfer
