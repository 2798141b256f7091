/*
 * Turns asset paths into files and SVG files into pictures, and gives the kit's widgets their
 * shared helpers for redraws, captions and backgrounds. Both icon kinds go through assetFile() and
 * then drawSvg(): the engine behind svgIcon() puts its pixmaps in the application-wide
 * QPixmapCache, while an SvgIcon widget keeps one picture of its own. Each draws lazily at paint
 * time and remembers a failed read, so a bad file is not opened again at each repaint.
 */
#include "ui_kit/kit_support.h"

#include "core/tool/app_paths.h"
#include "core/tool/localization.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/design_size.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <algorithm>

namespace kit {

void watch(QObject *owner, const std::function<void()> &apply)
{
    // Runs before watch() returns, usually inside a constructor, so whatever apply touches must
    // exist by then.
    apply();
    // With owner as the context object Qt drops the connection when owner dies, so a captured
    // `this` is not used afterwards. The lambda holds a copy of apply because the reference ends
    // with this call.
    QObject::connect(&DesignSize::instance(), &DesignSize::changed, owner, [apply] { apply(); });
    QObject::connect(&Localization::instance(), &Localization::localeChanged, owner, [apply] { apply(); });
}

// "assets/svg/user.svg" becomes "svg/user.svg"; if that file does not exist, mid(4) drops "svg/"
// and the answer is "icons/user.svg" in the asset folder. The returned file may still be missing;
// the callers find that out when they read it.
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

namespace {

// The SVG file drawn to fill `pixels` (its aspect kept) over transparency; null when the file
// cannot be read as SVG.
QImage drawSvg(const QString &file, const QSize &pixels)
{
    QSvgRenderer renderer(file);
    if (!renderer.isValid() || pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the SVG paints only its own shapes.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

// Draws at the exact size asked for, so nothing is scaled up from a smaller bitmap. The two
// mutable members remember what was learned about the file, since drawing happens in const
// methods.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(QString file) : _file(std::move(file)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The rectangle is in logical units: 24x24 at a ratio of 1.5 is drawn as 36x36 pixels and
        // tagged 1.5, so that it covers 24x24 again.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, draw(rect.size() * ratio, mode, ratio));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override { return draw(size, mode, 1.0); }
    // QIcon asks with the size in device pixels already.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return draw(size, mode, scale);
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    bool isNull() override
    {
        // Asked at every paint of a button: the file is looked for once.
        if (!_exists)
            _exists = QFileInfo::exists(_file);
        return !*_exists;
    }
    QIconEngine *clone() const override { return new SvgIconEngine(_file); }

private:
    QPixmap draw(const QSize &pixels, QIcon::Mode mode, qreal ratio) const
    {
        if (pixels.isEmpty() || _unreadable)
            return {};
        // The ratio belongs in the key because the stored pixmap carries it: 48x48 pixels at 1.0
        // and at 2.0 look alike but cover different areas.
        const QString key = QStringLiteral("kit-svg:%1:%2x%3:%4:%5")
                                .arg(_file)
                                .arg(pixels.width())
                                .arg(pixels.height())
                                .arg(int(mode))
                                .arg(ratio);
        QPixmap drawn;
        if (QPixmapCache::find(key, &drawn))
            return drawn;
        QImage image = drawSvg(_file, pixels);
        if (image.isNull()) {
            _unreadable = true; // the SVG reader said why, once
            return {};
        }
        drawn = QPixmap::fromImage(std::move(image));
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        }
        // Set last, on the pixmap that is kept, since the style may have put a new one in its
        // place.
        drawn.setDevicePixelRatio(ratio);
        QPixmapCache::insert(key, drawn);
        return drawn;
    }

    const QString _file;
    mutable std::optional<bool> _exists;
    mutable bool _unreadable = false;
};

} // namespace

// QIcon takes ownership of the engine. The choice between "svg/" and "icons/" is made here, once
// per icon.
QIcon svgIcon(const QString &assetPath) { return QIcon(new SvgIconEngine(assetFile(assetPath))); }

// Each caption gets 4 pixels of slack: with atLeast 80, captions measuring 70 and 95 give 99. The
// result holds for the language in force at the call.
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

// An event filter sees the paint event before the widget does; answering false lets the widget
// then paint itself over the colour.
class BackgroundFill : public QObject {
public:
    BackgroundFill(const QColor &colour, QObject *parent) : QObject(parent), _colour(colour) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The painter must end with this block, because the widget opens its own painter on the
        // same surface next.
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
    // The filter is a child of the widget and dies with it. Call this once per widget: a filter
    // installed later runs earlier, so a second colour would be covered by the first.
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
    // No screen has a ratio of 0, so the next picture() call cannot match and draws afresh.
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
    // For an empty path assetFile() would name the asset folder itself.
    if (_path.isEmpty())
        return false;
    QSvgRenderer renderer(kit::assetFile(_path));
    return renderer.isValid();
}

const QImage &SvgIcon::picture(qreal devicePixelRatio)
{
    if (_pictureRatio == devicePixelRatio && _pictureSize == size())
        return _picture;
    // Noted before drawing, so that a null result also counts as drawn and the file is not read
    // again at the next paint.
    _pictureRatio = devicePixelRatio;
    _pictureSize = size();
    _picture = _path.isEmpty() ? QImage() : kit::drawSvg(kit::assetFile(_path), size() * devicePixelRatio);
    if (_picture.isNull())
        return _picture;
    if (_tint) {
        QPainter p(&_picture);
        // SourceIn replaces the colour but keeps the alpha already drawn: transparent areas stay
        // clear and smoothed edges stay soft.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(_picture.rect(), *_tint);
    }
    _picture.setDevicePixelRatio(devicePixelRatio);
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
