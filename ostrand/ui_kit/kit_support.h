#pragma once
// Small helpers every kit widget uses: re-applying sizes and texts when the window size or the
// language changes, finding shipped asset files, and drawing SVG icons.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

class QSvgRenderer;

namespace kit {

// Runs apply() now and again whenever the design scaling or the language changes, for as long
// as owner lives.
void watch(QObject *owner, const std::function<void()> &apply);

// The file of an asset path as screens name it ("assets/icons/close.svg"): the same path below
// the program's asset folder. Icons named under "assets/svg/" are found in "assets/icons/".
QString assetFile(const QString &assetPath);

// "assets/icons/<name>.svg" for the kit's own icons.
QString iconPath(const QString &name);

// An icon drawn from an SVG asset (a path as for assetFile) at the size and pixel ratio it is
// shown at; the file is read when the icon is first drawn, not when it is made. For buttons and
// actions; unlike QIcon(file) it needs no image plugin loaded first.
QIcon svgIcon(const QString &assetPath);

// Paints the widget's background in one colour before the widget paints itself; the widgets
// inside keep their own palette. A style sheet would look the same, but under a widget with a
// style sheet every widget inside is styled through style-sheet rules, which costs a page of
// many widgets (a settings form) most of its time to show.
void fillBackground(QWidget *widget, const QColor &colour);

// Gives the widget a style sheet unless it has that one already: setting a sheet, even the same
// one, polishes the widget and every widget inside it again. For redraws that set their sheets.
void setStyleSheet(QWidget *widget, const QString &styleSheet);

// One caption width for every row of a form, so that its boxes and fields line up: `atLeast`,
// or what the longest of the captions (translation keys, shown followed by `suffix`) needs in
// the language shown, in the caption style of the kit's rows.
int captionWidth(std::initializer_list<const char *> keys, int atLeast, const QString &suffix = QStringLiteral(" :"));

} // namespace kit

// An SVG icon from an asset path, drawn at a fixed size; with a tint every drawn pixel takes
// that colour (the icons are drawn in one colour). A missing file draws nothing.
class SvgIcon : public QWidget {
    Q_OBJECT
public:
    explicit SvgIcon(const QString &assetPath = {}, int size = 24, std::optional<QColor> tint = {},
                     QWidget *parent = nullptr);
    void setIcon(const QString &assetPath);
    void setTint(std::optional<QColor> tint);
    QString assetPath() const { return _path; }
    std::optional<QColor> tint() const { return _tint; }
    bool isValidIcon() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The picture as last drawn; read and drawn again only when the path, tint, size or pixel
    // ratio changes (a widget over it, such as a turning spinner, repaints it many times a second).
    const QImage &picture(qreal devicePixelRatio);

    QString _path;
    int _size;
    std::optional<QColor> _tint;
    QImage _picture;
    QSize _pictureSize;      // the widget's size it was drawn for
    qreal _pictureRatio = 0; // 0: not drawn for the current path and tint
};
