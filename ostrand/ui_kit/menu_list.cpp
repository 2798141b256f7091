/*
 * Builds the side menu (a scrolling bar of entries above an exit button) and a separate row of
 * icon entries for toolbars. A tap runs from an entry's TapBox through RightNavBar::_tapTab() to
 * MenuList::onTapNav(), which stores the selection, tells the page and hands menus and selection
 * back to the bar. The bar and the icon row rebuild their entries at each redraw. Since that can
 * happen inside the tap of an old entry, old widgets are hidden and deleted later, and callbacks
 * are copied before they are called.
 */
#include "ui_kit/menu_list.h"

#include "core/request/http_api.h"
#include "core/tool/app_preferences.h"
#include "core/tool/error_hooks.h"
#include "core/tool/get_dir_by_provider.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/session_hooks.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

void printLine(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Flushed at once, so the line also shows promptly when stdout is a pipe or a file, which
    // would otherwise be buffered.
    std::fflush(stdout);
}

// A box that reports left-button taps and can paint a white tab with rounded left corners.
class TapBox : public QWidget {
public:
    explicit TapBox(QWidget *parent = nullptr) : QWidget(parent) {}
    std::function<void()> onTap;
    bool tab = false;
    double tabRadius = 25;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must still lie inside the box, so sliding off before letting go cancels the
        // tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) {
            // A copy, so the running function stays alive even if the tap destroys this box.
            const auto tap = onTap;
            guarded(tap);
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!tab)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        // At most half the height, or the two left corners would overlap: a box 40 high with a
        // radius of 25 uses 20.
        const double radius = std::min(tabRadius, r.height() / 2);
        QPainterPath path;
        path.moveTo(r.right(), r.top());
        path.lineTo(r.left() + radius, r.top());
        // Angles count anticlockwise from three o'clock: this arc runs from the top (90) to the
        // left (180), and the lower one from 180 to 270. The right edge stays square.
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 90);
        path.lineTo(r.left(), r.bottom() - radius);
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        p.fillPath(path, Qt::white);
    }
};

// The operator's picture clipped to an oval, or the default user picture. The picture is read
// and scaled once for its size, not at every paint.
class AvatarView : public QWidget {
public:
    explicit AvatarView(QWidget *parent) : QWidget(parent) { setFixedSize(80, 80); }
    void setPath(const QString &path)
    {
        _path = path;
        // A null cover makes the next paint read the file again, even when the path is the same.
        _cover = QImage();
        update();
    }
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onTap) {
            const auto tap = onTap;
            guarded(tap);
        }
        // Press and release are both kept from the TapBox around the avatar, where they would
        // count as a tap on the user entry as well. After the tap nothing of this widget is
        // touched, as it may be gone.
        event->accept();
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        // Moving to a screen with another ratio changes the pixel size needed: 80x80 takes 120x120
        // pixels at 1.5.
        if (_cover.isNull() || _cover.size() != size() * ratio)
            _cover = drawCover(ratio);
        QPainter(this).drawImage(QPointF(0, 0), _cover);
    }

private:
    QImage drawCover(qreal ratio) const
    {
        QImage canvas(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        // Lets the painter below work in widget units whatever the ratio.
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage image;
        if (!_path.isEmpty())
            image = QImageReader(_path).read();
        // An empty path, a missing file and an unreadable picture all end here, with the default
        // picture drawn without the oval clip.
        if (image.isNull()) {
            QSvgRenderer fallback(kit::assetFile(QStringLiteral("assets/svg/user.svg")));
            fallback.setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
            fallback.render(&p, QRectF(rect()));
            return canvas;
        }
        QPainterPath oval;
        oval.addEllipse(QRectF(rect()));
        p.setClipPath(oval);
        const QImage cover = image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Centres the scaled picture, and the overhang is cut off evenly: 400x200 scales to 160x80
        // and is drawn at x = -40, losing 40 on each side.
        p.drawImage(QPointF((width() - cover.width()) / 2.0, (height() - cover.height()) / 2.0), cover);
        return canvas;
    }

    QString _path;
    QImage _cover;
};

} // namespace

// ---------------------------------------------------------------------------------------------
namespace menu_exit {
// Each hook is optional and tested before use. The two tasks are spawned and not awaited, so the
// steps after them do not wait for printers or database to finish closing. The current user is
// cleared last, after the login page has been asked for.
void logout()
{
    const kit_session::Hooks &hooks = kit_session::hooks();
    if (hooks.closeAllPrinters)
        spawn(hooks.closeAllPrinters());
    HttpApi::clearConnections();
    if (hooks.showFreshLogin)
        guarded(hooks.showFreshLogin);
    ToastService::showToast(QStringLiteral("退出成功"));
    printLine(QStringLiteral("清除退出"));
    AppPreferences::clearPrinterFirmwarePath();
    AppPreferences::clearVectorFontPath();
    if (hooks.disconnectDatabase)
        spawn(hooks.disconnectDatabase());
    if (hooks.clearCurrentUser)
        guarded(hooks.clearCurrentUser);
}
} // namespace menu_exit

namespace menu_roles {
// An empty optional equals neither 0 nor 1, so an unknown user gets the plain "user" role, as does
// any other type.
QString roleKey(std::optional<qint64> userType)
{
    if (userType == 0)
        return QStringLiteral("superAdmin");
    if (userType == 1)
        return QStringLiteral("admin");
    return QStringLiteral("user");
}
} // namespace menu_roles

// ---------------------------------------------------------------------------------------------
RightNavBar::RightNavBar(QList<MenuMap> menus, std::function<void(int)> onTap, int selectedIndex, QWidget *parent)
    : QWidget(parent), _menus(std::move(menus)), _onTap(std::move(onTap)), _selectedIndex(selectedIndex),
      _scroll(new QScrollArea(this)), _column(nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // scrolls by wheel and drag
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    layout->addWidget(_scroll);
    // Builds the first entries at once, so the scroll area must be in place before this.
    kit::watch(this, [this] { redraw(); });
}

void RightNavBar::setMenus(QList<MenuMap> menus, int selectedIndex)
{
    _menus = std::move(menus);
    _selectedIndex = selectedIndex;
    redraw();
}

// Looks up by the menu's own index value, not by its position. redraw() fills _entries in the
// order of _menus, which is what lets one position serve both lists. Null when no menu has the
// index.
QWidget *RightNavBar::entryWidget(int index) const
{
    for (int i = 0; i < _menus.size() && i < _entries.size(); ++i)
        if (_menus.at(i).index == index)
            return _entries.at(i);
    return nullptr;
}

// The callback may delete this bar, for instance when a page is replaced, so the bar is redrawn
// only if the guarded pointer still holds.
void RightNavBar::_tapTab(int index)
{
    QPointer<RightNavBar> self(this);
    const auto onTap = _onTap;
    if (onTap)
        guarded([&] { onTap(index); });
    if (self)
        redraw();
}

void RightNavBar::tapAvatar()
{
    LogUtils::d(QStringLiteral("isProcessing***click ") + (_busy ? QStringLiteral("true") : QStringLiteral("false")));
    // While a picker is open or its file is being copied, further taps are only logged.
    if (!_busy)
        spawn(_showImagePicker());
}

// For a user of type 2 the header does not select anything, though the avatar inside it still
// opens the picker. With no current user the tap goes through.
void RightNavBar::tapUserHeader(int index)
{
    const auto user = kit_session::currentUser();
    if (user && user->type == 2)
        return;
    _tapTab(index);
}

QCoro::Task<void> RightNavBar::_showImagePicker()
{
    QPointer<RightNavBar> self(this);
    // Set before the first wait, so a second tap during the picker already finds it.
    _busy = true;
    LogUtils::d(QString::fromUtf8("isProcessing***Start true"));
    QStringList chosen;
    QStringList extensions;
    extensions << QString::fromUtf8("bmp") << QString::fromUtf8("png") << QString::fromUtf8("jpg")
               << QString::fromUtf8("jpeg");
    try {
        // A local copy keeps the function, and anything it captured, alive through the co_await.
        const auto pick = kit_session::hooks().pickFiles;
        if (pick)
            chosen = co_await pick(extensions);
    } catch (...) {
        printLine(QString::fromUtf8("avatar picker failed: ") + error_hooks::describeCurrentException());
    }
    // The bar can be destroyed while the picker is open; from here on members are used, _busy
    // among them.
    if (!self)
        co_return;
    if (!chosen.isEmpty() && !chosen.first().isEmpty()) {
        // Named after the current time in milliseconds, so a new picture normally gets a path of
        // its own and the old file stays until the copy has worked.
        const QString target = getDirByProvider::getSpecifiedFilePath(
            QString::fromUtf8("diyImage"), QString::number(QDateTime::currentMSecsSinceEpoch()));
        if (!target.isEmpty() && copyImageFile(chosen.first(), target))
            redraw();
    }
    _busy = false;
    LogUtils::d(QString::fromUtf8("isProcessing***End false"));
}

// Makes the new portrait the current one in a fixed order: copy, check, remove the old file, store
// the path. If the copy leaves no target, it answers false before the old portrait or the
// preference is touched.
bool RightNavBar::copyImageFile(const QString &source, const QString &target)
{
    try {
        // QFile::copy does not overwrite, so an existing target goes first. The canonical paths
        // are compared because removing a target that is the source itself would lose the picture.
        if (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() != QFileInfo(source).canonicalFilePath())
            QFile::remove(target);
        QFile::copy(source, target);
        // Judged by the file being there, not by copy's answer: with source and target the same,
        // the copy fails but the picture is in place.
        if (!QFileInfo::exists(target))
            return false;
        LogUtils::d(QStringLiteral("copy headPortrait suc >") + target);
        const auto previous = AppPreferences::getHeadPortrait();
        // Spares the file when the stored path is the target just written.
        if (previous && !previous->isEmpty() && *previous != target && QFileInfo::exists(*previous))
            QFile::remove(*previous);
        AppPreferences::setHeadPortrait(target);
        LogUtils::d(QStringLiteral("import headPortrait suc >") + target);
        return true;
    } catch (const std::exception &e) {
        printLine(QString::fromUtf8(e.what()));
        return false;
    }
}

// Builds a complete new column from the menus, the current user and the stored portrait, then
// swaps it for the old one. Reading the portrait path here is how a newly copied picture gets on
// screen.
void RightNavBar::redraw()
{
    _avatarPath = AppPreferences::getHeadPortrait().value_or(QString());
    auto *column = new QWidget;
    column->setMinimumHeight(DesignSize::windowSize().height() + 200);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(8);
    _entries.clear();
    // These point into the old column and stay null when no menu is named "user".
    _avatar = nullptr;
    _userName = nullptr;
    _role = nullptr;
    const auto user = kit_session::currentUser();
    for (const MenuMap &menu : _menus) {
        const bool selected = menu.index == _selectedIndex;
        const int index = menu.index;
        auto *box = new TapBox(column);
        auto *row = new QHBoxLayout(box);
        // The name "user" marks the header entry with avatar, name and role; other names are
        // translation keys shown beside an icon.
        if (menu.name == QLatin1String("user")) {
            box->tab = selected;
            box->tabRadius = 35;
            row->setContentsMargins(Dim::w(30).round(), 10, 10, 10);
            auto *avatar = new AvatarView(box);
            avatar->setPath(_avatarPath);
            avatar->setToolTip(translate(QStringLiteral("changeHeadPortrait")));
            avatar->setCursor(Qt::WhatsThisCursor);
            avatar->onTap = [this] { tapAvatar(); };
            _avatar = avatar;
            row->addWidget(avatar);
            row->addSpacing(10);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(5);
            _userName = new QLabel(user ? user->userName : QString(), box);
            _userName->setStyleSheet((selected ? AppTextStyle::setActiveUserStyle() : AppTextStyle::setUserStyle()).css());
            _role = new QLabel(translate(menu_roles::roleKey(user ? std::optional<qint64>(user->type) : std::nullopt)), box);
            _role->setStyleSheet((selected ? AppTextStyle::setActiveBtnStyle() : AppTextStyle::setBtnStyle()).css());
            texts->addStretch(1);
            texts->addWidget(_userName);
            texts->addWidget(_role);
            texts->addStretch(1);
            row->addLayout(texts, 1);
            box->onTap = [this, index] { tapUserHeader(index); };
        } else {
            box->tab = selected;
            box->tabRadius = 25;
            row->setContentsMargins(Dim::w(40).round(), 14, 10, 14);
            const int iconSize = Dim::font(35).round();
            row->addWidget(new SvgIcon(selected ? menu.activeIcon : menu.icon, iconSize, std::nullopt, box));
            row->addSpacing(Dim::w(15).round());
            auto *name = new QLabel(translate(menu.name), box);
            TextStyle style{selected ? QColor::fromRgba(0xFF19549C) : QColor::fromRgba(0xFF86C7FF), 26,
                            selected ? 700 : 500, {}};
            name->setStyleSheet(style.css() + QStringLiteral(" background: transparent;"));
            row->addWidget(name, 1);
            box->onTap = [this, index] { _tapTab(index); };
        }
        box->setCursor(Qt::PointingHandCursor);
        layout->addWidget(box);
        _entries.append(box);
    }
    // Takes up the spare height of the column, so the entries stay together at the top.
    layout->addStretch(1);
    // setWidget() would delete the old column at once, perhaps while one of its entries is still
    // handling the tap that led here. Taking it out first passes ownership back, and deleteLater()
    // below waits for the event loop.
    QWidget *old = _scroll->takeWidget();
    _scroll->setWidget(column);
    // A widget given to a scroll area already on screen is not shown by itself.
    column->show();
    // The bar is as wide as its entries need (longer role names in some languages); the menu
    // widens to it.
    setMinimumWidth(column->minimumSizeHint().width());
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

// ---------------------------------------------------------------------------------------------
MenuList::MenuList(int selectedIndex, QList<MenuMap> menus, std::function<void(int)> onSelect, QWidget *parent)
    : QWidget(parent), _selectedIndex(selectedIndex), _menus(std::move(menus)), _onSelect(std::move(onSelect))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, Dim::h(20).round(), 0, 10);
    _bar = new RightNavBar(_menus, [this](int index) { onTapNav(index); }, _selectedIndex, this);
    column->addWidget(_bar, 1);
    InsButtonParams exit;
    exit.title = QStringLiteral("exit");
    exit.textColor = QColor::fromRgba(0xFF19549C);
    exit.color = Qt::white;
    exit.isRound = true;
    exit.minWidth = Dim::w(380);
    exit.height = Dim::h(65);
    exit.fontSize = Dim::font(25);
    exit.onPressed = [] { menu_exit::logout(); };
    _exit = new InsButton(exit, this);
    column->addWidget(_exit, 0, Qt::AlignHCenter);
    // Placed after the bar and the button are in the layout, because neededWidth() measures that
    // layout straight away.
    kit::watch(this, [this] { setFixedWidth(neededWidth()); });
}

// The scaled width of 460, or more when the layout needs it: if 460 scales to 345 and the entries
// need 380, the menu is 380 wide.
int MenuList::neededWidth() const
{
    return std::max(Dim::w(460).round(), layout() ? layout()->minimumSize().width() : 0);
}

bool MenuList::event(QEvent *event)
{
    // A rebuilt bar sets a new minimum width, which arrives here as a layout request. The
    // comparison also ends the chain, since setting the width can cause another request.
    if (event->type() == QEvent::LayoutRequest && width() != neededWidth())
        setFixedWidth(neededWidth());
    return QWidget::event(event);
}

void MenuList::onTapNav(int index)
{
    // Stored before the page is told, so a setSelectedIndex() made inside onSelect wins: the
    // redraw below shows the value then held.
    _selectedIndex = index;
    QPointer<MenuList> self(this);
    const auto onSelect = _onSelect;
    if (onSelect)
        guarded([&] { onSelect(index); });
    if (self)
        redraw();
}

void MenuList::setMenus(QList<MenuMap> menus)
{
    _menus = std::move(menus);
    redraw();
}

// Changes the display only and does not call onSelect, so a page can use it from its own handler
// without a loop.
void MenuList::setSelectedIndex(int index)
{
    _selectedIndex = index;
    redraw();
}

void MenuList::redraw() { _bar->setMenus(_menus, _selectedIndex); }

void MenuList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 25, 25);
    p.fillPath(path, QColor::fromRgba(0xFF2A62A5));
}

// ---------------------------------------------------------------------------------------------
IconModel::IconModel(std::function<void(int)> onTap, QList<IconText> items, bool selectionEmpty, QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap)), _items(std::move(items)), _selectionEmpty(selectionEmpty)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The row layout must exist first: watch() runs redraw() at once, and that casts layout() to
    // it.
    kit::watch(this, [this] { redraw(); });
}

void IconModel::setSelectionEmpty(bool empty)
{
    _selectionEmpty = empty;
    redraw();
}

// An entry counts the visible items only, and _shownItems maps it back: with the second of three
// items hidden it holds 0 and 2, so entry 1 is item 2. Kind 2 follows the selection and shows its
// active icon, if it has one, while something is selected.
QString IconModel::shownIcon(int entry) const
{
    const IconText &item = _items.at(_shownItems.at(entry));
    if (item.kind == 2 && !_selectionEmpty && !item.activeIcon.isEmpty())
        return item.activeIcon;
    return item.icon;
}

// Affects the label's style only; tap() still reports the kind of a greyed entry.
bool IconModel::greyed(int entry) const
{
    const IconText &item = _items.at(_shownItems.at(entry));
    return item.kind == 2 && _selectionEmpty;
}

void IconModel::tap(int entry)
{
    if (entry < 0 || entry >= _shownItems.size())
        return;
    // Reports the item's kind, not its position, so hiding items does not change what the page
    // receives. It is read before the callback, which may rebuild the row.
    const int kind = _items.at(_shownItems.at(entry)).kind;
    const auto onTap = _onTap;
    if (onTap)
        guarded([&] { onTap(kind); });
}

void IconModel::redraw()
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // The row also holds stretches and spacings, whose widget() is null. takeAt() hands over the
    // layout item, which can be deleted here, but its widget may be the one being tapped.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide(); // gone from the screen now, deleted once the event loop allows
            old->deleteLater();
        }
        delete item;
    }
    _entries.clear();
    _shownItems.clear();
    // Filled completely before any entry is built, since shownIcon() and greyed() look entries up
    // in it.
    for (int i = 0; i < _items.size(); ++i)
        if (_items.at(i).visible)
            _shownItems.append(i);
    for (int e = 0; e < _shownItems.size(); ++e) {
        const IconText &item = _items.at(_shownItems.at(e));
        auto *box = new TapBox(this);
        box->setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        const QString icon = shownIcon(e);
        // An item with neither icon gets a label alone.
        if (!item.icon.isEmpty() || !item.activeIcon.isEmpty())
            column->addWidget(new SvgIcon(icon, Dim::font(50).round(), std::nullopt, box), 0, Qt::AlignHCenter);
        auto *label = new QLabel(translate(item.label), box);
        label->setStyleSheet((greyed(e) ? AppTextStyle::setDescStyle() : AppTextStyle::setColorStyle()).css());
        column->addWidget(label, 0, Qt::AlignHCenter);
        // Icon and label stay together however high the row is (without asking for more height).
        column->setAlignment(Qt::AlignTop);
        box->onTap = [this, e] { tap(e); };
        // Stretches go between entries only, so the first starts at the left edge and the others
        // spread over the width.
        if (e > 0)
            row->addStretch(1);
        row->addWidget(box);
        row->addSpacing(30);
        box->show(); // rebuilt entries of a toolbar already on screen are not shown by themselves
        _entries.append(box);
    }
}
