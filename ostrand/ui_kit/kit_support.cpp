#include "ui_kit/kit_support.h"

#include "core/tool/app_paths.h"
#include "core/tool/localization.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/design_size.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QSvgRenderer>

#include <algorithm>

namespace kit {

void watch(QObject *owner, const std::function<void()> &apply)
{
    apply();
    QObject::connect(&DesignSize::instance(), &DesignSize::changed, owner, [apply] { apply(); });
    QObject::connect(&Localization::instance(), &Localization::localeChanged, owner, [apply] { apply(); });
}

QString assetFile(const QString &assetPath)
{
    QString relative = assetPath;
    if (relative.startsWith(QLatin1String("assets/")))
        relative = relative.mid(7);
    const QDir assets(AppPaths::assetsDir());
    const QString direct = assets.filePath(relative);
    if (QFileInfo::exists(direct) || !relative.startsWith(QLatin1String("svg/")))
        return direct;
    return assets.filePath(QStringLiteral("icons/") + relative.mid(4));
}

int captionWidth(std::initializer_list<const char *> keys, int atLeast, const QString &suffix)
{
    const QFontMetrics metrics(AppTextStyle::setColorStyle().font());
    int widest = atLeast;
    for (const char *key : keys)
        widest = std::max(widest, metrics.horizontalAdvance(translate(QString::fromLatin1(key)) + suffix) + 4);
    return widest;
}

QString iconPath(const QString &name) { return QStringLiteral("assets/icons/") + name + QStringLiteral(".svg"); }

namespace {

class BackgroundFill : public QObject {
public:
    BackgroundFill(const QColor &colour, QObject *parent) : QObject(parent), _colour(colour) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            QPainter painter(static_cast<QWidget *>(watched));
            painter.fillRect(static_cast<QPaintEvent *>(event)->rect(), _colour);
        }
        return false;
    }

private:
    QColor _colour;
};

} // namespace

void fillBackground(QWidget *widget, const QColor &colour)
{
    widget->installEventFilter(new BackgroundFill(colour, widget));
}

void setStyleSheet(QWidget *widget, const QString &styleSheet)
{
    if (widget->styleSheet() != styleSheet)
        widget->setStyleSheet(styleSheet);
}

} // namespace kit

SvgIcon::SvgIcon(const QString &assetPath, int size, std::optional<QColor> tint, QWidget *parent)
    : QWidget(parent), _path(assetPath), _size(size), _tint(tint)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SvgIcon::setIcon(const QString &assetPath)
{
    if (assetPath == _path)
        return;
    _path = assetPath;
    _pictureRatio = 0;
    update();
}

void SvgIcon::setTint(std::optional<QColor> tint)
{
    if (tint == _tint)
        return;
    _tint = tint;
    _pictureRatio = 0;
    update();
}

bool SvgIcon::isValidIcon() const
{
    if (_path.isEmpty())
        return false;
    QSvgRenderer renderer(kit::assetFile(_path));
    return renderer.isValid();
}

const QImage &SvgIcon::picture(qreal devicePixelRatio)
{
    if (_pictureRatio == devicePixelRatio && _pictureSize == size())
        return _picture;
    _pictureRatio = devicePixelRatio;
    _pictureSize = size();
    _picture = QImage();
    if (_path.isEmpty())
        return _picture;
    QSvgRenderer renderer(kit::assetFile(_path));
    if (!renderer.isValid())
        return _picture;
    _picture = QImage(size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    _picture.setDevicePixelRatio(devicePixelRatio);
    _picture.fill(Qt::transparent);
    QPainter p(&_picture);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size())));
    if (_tint) {
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), *_tint);
    }
    return _picture;
}

void SvgIcon::paintEvent(QPaintEvent *)
{
    const QImage &image = picture(devicePixelRatioF());
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image);
}
