#pragma once
// The print-service transport: one lazily created HTTP client per thread (the GUI thread's is
// the program's; the status worker's thread builds its own), posting JSON to the root of
// "http://127.0.0.1:<port>" with the port read once from config/port.config, over kept-alive
// connections of its own (http_connections::Pool).
//
// request() never raises: a time-out, a refused connection, a status outside 200..299, a body
// that is not a JSON object or an unusable port all give result false and no data (logged as
// "请求异常----------------------------------" and the cause). Connect, send and receive each
// time out after 60 s (timing::scaled). One call sends the request at most once.
// Use promise::tryRequest, not this class.
#include "core/request/http_connections.h"
#include "core/request/http_response.h"
#include "core/request/request_log.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

// Turns the body of an accepted HTTP reply into an HttpResponse.
class HttpParse {
public:
    virtual ~HttpParse() = default;
    // Raises std::runtime_error when the body is not a JSON object.
    virtual HttpResponse parse(const QByteArray &body) const = 0;
};

class HttpTransformer final : public HttpParse {
public:
    static const HttpTransformer &instance();
    HttpResponse parse(const QByteArray &body) const override;
};

class HttpClient {
public:
    // Connect, send and receive time-out (before timing::scaled).
    static constexpr std::chrono::milliseconds timeout{60000};
    // The method of every request.
    static constexpr const char *method = "POST";

    // The calling thread's client, created on first use.
    static HttpClient &instance();
    // Forgets the calling thread's client: the next request reads the port file again
    // (tests start each case against a simulator on a port of its own).
    static void resetForTesting();

    ~HttpClient();

    // Posts the map as a JSON body; see the header comment for the outcome.
    QCoro::Task<HttpResponse> request(nlohmann::ordered_json body,
                                      request_log::Secrecy secrecy = request_log::Secrecy::plain);

    bool initialised() const { return _initialised; }
    // The address requests go to ("http://127.0.0.1:19999"); empty before the first request.
    QUrl baseUrl() const { return _baseUrl; }

private:
    HttpClient() = default;
    QCoro::Task<void> _initialize();

    bool _initialised = false;
    QString _portText;
    QUrl _baseUrl;
    std::shared_ptr<http_connections::Pool> _dio;
};
