#pragma once
// The side menu of the settings navigation (MenuList with its navigation bar RightNavBar and
// the exit button), the exit itself (menu_exit::logout) and the icon toolbar of the
// administration pages (IconModel).
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class InsButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SvgIcon;

// One menu entry, built by the settings shell.
struct MenuMap {
    QString name;        // menu key and translation key; "user" is drawn as the user header
    QString icon;        // asset path of the unselected icon
    QString activeIcon;  // asset path of the selected icon
    int index = 0;       // the page's position in the shell; what a tap reports
    QPointer<QWidget> page;
};

namespace menu_exit {
// The exit (logout), in this order: start closing every printer at the print service without
// waiting; empty the shared connection state; replace the settings screen with a new login
// page; show the toast "退出成功" and print "清除退出"; remove the remembered firmware and
// vector-font paths; start stopping the store client without waiting; forget the logged-in
// account. Touches nothing of the menu that started it, which goes away with the old screen.
void logout();
} // namespace menu_exit

namespace menu_roles {
// The role key shown under the user name: "superAdmin" (type 0), "admin" (type 1), "user"
// for every other type and when nobody is logged in.
QString roleKey(std::optional<qint64> userType);
} // namespace menu_roles

class RightNavBar : public QWidget {
    Q_OBJECT
public:
    RightNavBar(QList<MenuMap> menus, std::function<void(int)> onTap, int selectedIndex, QWidget *parent = nullptr);

    void setMenus(QList<MenuMap> menus, int selectedIndex);
    void setOnTap(std::function<void(int)> onTap) { _onTap = std::move(onTap); }

    // A tap on an entry: reports its index and redraws.
    void _tapTab(int index);
    // The avatar picker: one image file is chosen, copied into "diyImage" and made the avatar.
    QCoro::Task<void> _showImagePicker();
    // Copies the avatar into place and records it; false (and nothing recorded) on failure.
    bool copyImageFile(const QString &source, const QString &target);

    bool pickerBusy() const { return _busy; }
    QString avatarPath() const { return _avatarPath; }
    // The widgets of the entries, in order (for the shell's tests and the gallery).
    QList<QWidget *> entryWidgets() const { return _entries; }
    QWidget *entryWidget(int index) const;
    QWidget *avatar() const { return _avatar; }
    QLabel *userNameLabel() const { return _userName; }
    QLabel *roleLabel() const { return _role; }
    // Taps on the avatar and on the rest of the user header (what a mouse tap does).
    void tapAvatar();
    void tapUserHeader(int index);

private:
    void redraw();
    QList<MenuMap> _menus;
    std::function<void(int)> _onTap;
    int _selectedIndex;
    QString _avatarPath;
    bool _busy = false;
    QScrollArea *_scroll;
    QWidget *_column;
    QList<QWidget *> _entries;
    QWidget *_avatar = nullptr;
    QLabel *_userName = nullptr;
    QLabel *_role = nullptr;
};

class MenuList : public QWidget {
    Q_OBJECT
public:
    MenuList(int selectedIndex, QList<MenuMap> menus, std::function<void(int)> onSelect, QWidget *parent = nullptr);

    // A tap on the bar: stores the index, reports it and redraws.
    void onTapNav(int index);
    // The shell's redraw with a new list of entries and selection.
    void setMenus(QList<MenuMap> menus);
    void setSelectedIndex(int index);
    int selectedIndex() const { return _selectedIndex; }
    const QList<MenuMap> &menus() const { return _menus; }
    RightNavBar *navBar() const { return _bar; }
    InsButton *exitButton() const { return _exit; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void redraw();
    // 460 (scaled), or what the entries need.
    int neededWidth() const;
    int _selectedIndex;
    QList<MenuMap> _menus;
    std::function<void(int)> _onSelect;
    RightNavBar *_bar;
    InsButton *_exit;
};

// One toolbar entry of the administration pages.
struct IconText {
    QString icon;        // asset path, optional
    QString activeIcon;  // asset path, optional
    QString label;       // translation key
    int kind = 0;        // reported on a tap; kind 2 is an action that needs a selection
    bool visible = true;
};

class IconModel : public QWidget {
    Q_OBJECT
public:
    IconModel(std::function<void(int)> onTap, QList<IconText> items, bool selectionEmpty = true,
              QWidget *parent = nullptr);
    // The page's selection changed: only whether it is empty matters.
    void setSelectionEmpty(bool empty);
    // The entry widgets of the visible items, in order.
    QList<QWidget *> entries() const { return _entries; }
    // What an entry shows.
    QString shownIcon(int entry) const;
    bool greyed(int entry) const;
    void tap(int entry);

private:
    void redraw();
    std::function<void(int)> _onTap;
    QList<IconText> _items;
    QList<int> _shownItems;
    bool _selectionEmpty;
    QList<QWidget *> _entries;
};
