/*
 * Finds a firmware file through the cloud service and fetches it into the cache folder behind a
 * progress overlay. Each look-up hands back the raw reply body as a JSON string; the parse
 * functions decode such a string, check its code and either return the file's address or throw a
 * ParseFirmwareException with a translated message. downloadFirmware takes an address, creates the
 * overlay, feeds it the progress and returns the path of the stored file, or nothing after showing
 * a toast. The overlay registers itself in g_overlay, through which current() finds it.
 */
#include "system_setting/advanced_set/cloud_firmware.h"

#include "core/request/cloud/cloud_config.h"
#include "core/request/cloud/cloud_http.h"
#include "core/tool/files/cache_utils.h"
#include "core/tool/json_input.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "system_setting/advanced_set/update_toasts.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace cloud_firmware_dialog {
namespace {

// Set by the overlay's constructor, so the newest overlay wins. The QPointer turns null when that
// overlay is destroyed, and current() then returns null.
QPointer<FirmwareDownloadOverlay> g_overlay;

// The time-outs of the firmware look-ups and the firmware download.
constexpr std::chrono::milliseconds kConnectTimeout{15000};
constexpr std::chrono::milliseconds kReceiveTimeout{30000};

// Lets the parse functions take either the raw body text of a look-up or a value that is already
// parsed.
Json decoded(const Json &data)
{
    if (data.is_string())
        return json_input::parse(data.get_ref<const std::string &>());
    return data;
}

// Takes the number 200 and the text "200" alike; a reply that is not an object or has no code is
// false.
bool codeIs200(const Json &reply)
{
    if (!reply.is_object() || !reply.contains("code"))
        return false;
    const Json &code = reply["code"];
    if (code.is_number())
        return code.get<double>() == 200;
    return code.is_string() && code.get<std::string>() == "200";
}

// Json::empty() is false for a string even when it has no characters, which is why the text is
// tested separately. Numbers and booleans do not count as empty.
bool emptyValue(const Json &value)
{
    return value.is_null() || ((value.is_object() || value.is_array() || value.is_string()) && value.empty())
           || (value.is_string() && value.get<std::string>().empty());
}

// A value that is not text becomes an empty string, so callers need one test for a missing,
// wrongly typed or blank link.
QString trimmedText(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed() : QString();
}

// Falls back to the first visible top-level window when none is active. Overlays are skipped so
// that a new one is not placed inside an old one. The result may be null, which the overlay's
// constructor handles.
QWidget *activeWindow()
{
    if (QWidget *w = QApplication::activeWindow())
        return w;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<FirmwareDownloadOverlay *>(w))
            return w;
    return nullptr;
}

} // namespace

// what() carries the translation key, while message carries the text to show to the user.
ParseFirmwareException::ParseFirmwareException(const QString &key)
    : std::runtime_error(key.toStdString()), message(translate(key))
{
}

// The error tells how far the reply got: a wrong code gives cloudFirmwareUrlNotFound, a missing or
// empty data gives cloudFirmwareNotAvailable, and data without a usable file_url gives
// cloudFirmwareLinkInvalid. An empty object as data is thus "not available", not a bad link.
QString parseFirmwareDownloadUrlByMachineCode(const Json &data)
{
    LogUtils::d(QStringLiteral("cloud machine code reply: ") + QString::fromStdString(data.dump()));
    const Json reply = decoded(data);
    if (!codeIs200(reply))
        throw ParseFirmwareException(QStringLiteral("cloudFirmwareUrlNotFound"));
    const auto it = reply.find("data");
    if (it == reply.end() || emptyValue(*it))
        throw ParseFirmwareException(QStringLiteral("cloudFirmwareNotAvailable"));
    // value() throws on anything but an object, hence the type test before it.
    const QString url = it->is_object() ? trimmedText(it->value("file_url", Json())) : QString();
    if (url.isEmpty())
        throw ParseFirmwareException(QStringLiteral("cloudFirmwareLinkInvalid"));
    return url;
}

// Same three errors as the machine code version, but the address sits deeper: in the first entry
// of data.list, under firmware_url, as a text or as a list whose first text is taken.
QString parseFirmwareDownloadUrlByMachineType(const Json &data)
{
    const Json reply = decoded(data);
    if (!codeIs200(reply))
        throw ParseFirmwareException(QStringLiteral("cloudFirmwareUrlNotFound"));
    // A missing or wrongly typed level turns into a null value here, so one test of list covers
    // each of these cases.
    const auto inner = reply.find("data");
    const Json list = inner != reply.end() && inner->is_object() ? inner->value("list", Json()) : Json();
    if (!list.is_array() || list.empty())
        throw ParseFirmwareException(QStringLiteral("cloudFirmwareNotAvailable"));
    const Json first = list.front();
    const Json url = first.is_object() ? first.value("firmware_url", Json()) : Json();
    QString result;
    if (url.is_string())
        result = trimmedText(url);
    else if (url.is_array() && !url.empty())
        result = trimmedText(url.front());
    if (result.isEmpty())
        throw ParseFirmwareException(QStringLiteral("cloudFirmwareLinkInvalid"));
    return result;
}

// Takes what follows the last slash and uses the fallback if that is empty, has no dot or is dots
// alone. For files/fw.bin?v=2 the last part is fw.bin?v=2, and replacing the question mark gives
// fw.bin_v=2.
QString firmwareFileName(const QString &address, const QString &fallbackName)
{
    // A name of dots alone ("." or "..") would name the cache folder or its parent.
    static const QRegularExpression onlyDots(QStringLiteral("^\\.+$"));
    const QString last = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    const bool usable = !last.isEmpty() && last.contains(QLatin1Char('.')) && !onlyDots.match(last).hasMatch();
    QString name = usable ? last : fallbackName;
    // Runs on the fallback name as well, since it becomes a file name in the same way.
    for (const QChar c : QStringLiteral("\\/*?:\"<>|"))
        name.replace(c, QLatin1Char('_'));
    return name;
}

QCoro::Task<Json> lookUpByMachineCode(QString machineCode, QString version, QString machineType, QString serialNumber)
{
    const QString address = co_await http_getConfig::printerFirmwareServerAddressByMachineCode();
    nlohmann::ordered_json body;
    body["model_name"] = machineType.toStdString();
    body["firm_printer_v"] = version.toStdString();
    body["model_code"] = machineCode.toStdString();
    body["rev_type"] = "FMW";
    body["model_sn"] = serialNumber.toStdString();
    body["debug"] = "1";
    const cloud_http::Headers headers{{QByteArray("platform"), QByteArray("Android")}};
    auto request = cloud_http::postJson(QUrl(address), QByteArray::fromStdString(body.dump()), headers,
                                        kConnectTimeout, kReceiveTimeout);
    const cloud_http::Reply reply = co_await std::move(request);
    // Tests just whether an answer came. The code inside the body is judged later by the parse
    // function.
    if (reply.outcome != cloud_http::Reply::Outcome::answered)
        throw std::runtime_error(cloud_http::describeFailure(reply).toStdString());
    // Wraps the body as one JSON string without parsing it; decoded() does the parsing.
    co_return Json(reply.body.toStdString());
}

// The counterpart for a machine type: the caller supplies the address and the type travels as a
// query. A failed request throws, as in lookUpByMachineCode.
QCoro::Task<Json> lookUpByMachineType(QString address, QString machineType)
{
    const cloud_http::Query query{{QStringLiteral("model"), machineType}};
    auto request = cloud_http::get(QUrl(address), query, kConnectTimeout, kReceiveTimeout);
    const cloud_http::Reply reply = co_await std::move(request);
    if (reply.outcome != cloud_http::Reply::Outcome::answered)
        throw std::runtime_error(cloud_http::describeFailure(reply).toStdString());
    co_return Json(reply.body.toStdString());
}

// Failures, standard exceptions included, are shown to the user here, so the caller just tests
// whether a path came back.
QCoro::Task<std::optional<QString>> downloadFirmware(QString address, QString fallbackName)
{
    std::optional<QString> result;
    // Declared outside the try block so that the clean-up after it reaches the overlay on success
    // and failure alike. It is a QPointer because the overlay is a child of the window and may be
    // destroyed with it during the download.
    QPointer<FirmwareDownloadOverlay> overlay;
    try {
        const QString name = firmwareFileName(address, fallbackName);
        LogUtils::d(QStringLiteral("downloadCloudFirmware:file name:") + name);
        // The cache folder and the name joined with the platform's separator.
        const QString target = QDir(CacheUtils::cachePath).filePath(name);
        overlay = new FirmwareDownloadOverlay(activeWindow());
        // An old copy has to go first: the existence test after the download would otherwise
        // accept it as the new file.
        if (QFile::exists(target)) {
            LogUtils::d(QStringLiteral("downloadCloudFirmware:delete repeat file before download,filename:") + target);
            QFile::remove(target);
        }
        const auto onProgress = [overlay](qint64 received, qint64 total) {
            if (overlay)
                overlay->setFraction(double(received) / double(total));
        };
        auto running = cloud_http::download(QUrl(address), target, onProgress, kConnectTimeout, kReceiveTimeout);
        const cloud_http::Reply reply = co_await std::move(running);
        // An answer alone is not enough, because a server can also answer with an error status and
        // no firmware.
        if (reply.outcome != cloud_http::Reply::Outcome::answered || reply.status != 200) {
            LogUtils::d(QStringLiteral("downloadCloudFirmware:except:") + cloud_http::describeFailure(reply));
            update_toasts::downloadException(cloud_http::describeFailure(reply));
        } else if (!QFile::exists(target)) {
            LogUtils::d(QStringLiteral("downloadCloudFirmware:can find file after download,filename:") + target);
            update_toasts::show("fileDownloadFailed");
        } else {
            result = target;
        }
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        LogUtils::d(QStringLiteral("downloadCloudFirmware:except:") + error);
        debug_log::debugLog(QStringLiteral("downloadCloudFirmware: ") + error);
        update_toasts::downloadException(error);
    }
    if (overlay)
        overlay->deleteLater();
    co_return result;
}

} // namespace cloud_firmware_dialog

// ---- the overlay ---------------------------------------------------------------------------

namespace {

// The round indicator: with a fraction above 0 it draws that share of the circle, otherwise a
// quarter arc that turns with angle.
class Ring : public QWidget {
public:
    explicit Ring(FirmwareDownloadOverlay *owner, QWidget *parent) : QWidget(parent), _owner(owner)
    {
        setFixedSize(48, 48);
    }
    // In degrees from 0 to 359, moved on by the overlay's timer.
    int angle = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 4 leaves a 40 by 40 box, so the 4 wide pen, half of it outside the line, is
        // not clipped at the edge.
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 4));
        painter.drawEllipse(box);
        painter.setPen(QPen(QColor::fromRgba(0xFF19549C), 4, Qt::SolidLine, Qt::RoundCap));
        const double fraction = _owner->fraction();
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. 90 * 16
        // is therefore the top and the negative span runs clockwise: a fraction of 0.25 gives
        // -1440, a quarter turn.
        if (fraction > 0)
            painter.drawArc(box, 90 * 16, -int(std::lround(fraction * 360 * 16)));
        else
            painter.drawArc(box, -angle * 16, 90 * 16);
    }

private:
    // A plain pointer is enough, since the ring sits inside its owner's box and is destroyed along
    // with it.
    FirmwareDownloadOverlay *_owner;
};

} // namespace

// Builds, places and shows itself, so the creator just reports fractions and deletes it at the
// end. With a window it is a child covering that window; without one it is a separate window that
// blocks the whole application.
FirmwareDownloadOverlay::FirmwareDownloadOverlay(QWidget *window) : QWidget(window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (!window)
        setWindowModality(Qt::ApplicationModal);
    _box = new QWidget(this);
    _box->setObjectName(QStringLiteral("downloadBox"));
    _box->setAttribute(Qt::WA_StyledBackground);
    _box->setStyleSheet(QStringLiteral("#downloadBox { background: white; border-radius: 8px; }"));
    _box->setFixedWidth(220);
    auto *column = new QVBoxLayout(_box);
    auto *ring = new Ring(this, _box);
    _ring = ring;
    column->addWidget(ring, 0, Qt::AlignHCenter);
    _text = new QLabel(_box);
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    column->addWidget(_text);
    // Must come after _text and _ring are set, as it uses both, and before follow(), which sizes
    // the box to the text.
    setFraction(0);
    auto *spin = new QTimer(this);
    // With 12 degrees per tick a full turn takes 30 ticks, or 1.2 seconds at 40 ms before any
    // scaling.
    connect(spin, &QTimer::timeout, this, [ring] {
        ring->angle = (ring->angle + 12) % 360;
        ring->update();
    });
    spin->start(timing::scaled(std::chrono::milliseconds(40)));
    // A child widget does not grow with its parent by itself, so the window's resize events are
    // watched in eventFilter.
    if (window)
        window->installEventFilter(this);
    follow();
    show();
    raise();
    cloud_firmware_dialog::g_overlay = this;
}

// 0.426 is shown as 43 percent. At 0 or below the text has no number and the ring goes back to
// turning.
void FirmwareDownloadOverlay::setFraction(double fraction)
{
    _fraction = fraction;
    if (fraction <= 0)
        _text->setText(translate(QStringLiteral("downloading")));
    else
        _text->setText(translate(QStringLiteral("downloadingPercent"),
                                 {{QStringLiteral("percent"), qlonglong(std::lround(fraction * 100))}}));
    _ring->update();
}

QString FirmwareDownloadOverlay::text() const { return _text->text(); }

FirmwareDownloadOverlay *FirmwareDownloadOverlay::current() { return cloud_firmware_dialog::g_overlay.data(); }

// Just observes: the event is passed to the base class, so the window still handles its own
// resize.
bool FirmwareDownloadOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        follow();
    return QWidget::eventFilter(watched, event);
}

// Covers the window, or takes a fixed size without one, then centres the box. In the 320 wide case
// the 220 wide box lands at x = 50. adjustSize has to come first because the centring uses the
// box's height.
void FirmwareDownloadOverlay::follow()
{
    if (QWidget *window = parentWidget())
        setGeometry(window->rect());
    else
        resize(320, 200);
    _box->adjustSize();
    _box->move((width() - _box->width()) / 2, (height() - _box->height()) / 2);
}

// Dims the window with a translucent black; the box is a child widget and is painted on top of it.
void FirmwareDownloadOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}
