#pragma once
// The pieces of the network library, put together into its table by network_entry.cpp.
#include "core/request/network_module.h"

namespace network_parts {

// Print-service connections to one address (socket_pool.cpp).
std::unique_ptr<network_module::Connections> connections(QString host, quint16 port);

// Cloud requests (cloud_transfer.cpp); see cloud_http.h for what each does.
QCoro::Task<cloud_http::Reply> postJson(QUrl url, QByteArray body, cloud_http::Headers headers,
                                        network_module::CloudOptions options);
QCoro::Task<cloud_http::Reply> get(QUrl url, network_module::CloudOptions options);
QCoro::Task<cloud_http::Reply> download(QUrl url, QString target, std::function<void(qint64, qint64)> onProgress,
                                        network_module::CloudOptions options);

} // namespace network_parts
