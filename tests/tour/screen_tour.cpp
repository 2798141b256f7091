/*
 * Drives the running program like an operator and takes numbered pictures along the way. The run
 * logs in, visits the device list's dialogs, connects printers, walks the menu once with the
 * connected printers and once with a single one, then shows the feedback windows. Each step acts,
 * waits in settle() until windows and overlays rest, calls stop() to save a picture and check the
 * layout, and closes what it opened with closeWindowsBut(). Problems go through note() into one
 * list, and the tour mostly carries on; a failed login or one-key connection ends it. The steps
 * share one live main window, so each relies on the state the previous one left.
 */
#include "screen_tour.h"

#include "core/request/http_api.h"
#include "core/router/navigator.h"
#include "core/router/unit_router.h"
#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "devices/device_list/device_list_page.h"
#include "devices/draggable_tab_bar.h"
#include "home/navigation_menu.h"
#include "home/system_parameter_navigation.h"
#include "login/login_bloc.h"
#include "login/login_form.h"
#include "system_setting/port_set/port_set.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/form/ins_radio_group.h"
#include "ui_kit/info_list.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/menu_list.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/widget_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QTest>

#include <iostream>
#include <optional>

namespace tour {
namespace {

// Makes a stop name usable as a file name. Letters of other alphabets count as letters and stay,
// so translated captions remain readable, while slashes, dots and spaces become underscores:
// "one_a/b c" gives "one_a_b_c".
QString fileNameOf(QString name)
{
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    // Captions can be whole sentences; the cut keeps the file name short. Two names that become
    // equal here still get separate files, since stop() puts its running number in front.
    return name.left(80);
}

// Captions of buttons the tour leaves alone: they end the session, drop the printers or
// delete what the tour stands on.
bool leftAlone(const QString &caption)
{
    static const char *keys[] = {"exit", "disconnect", "delete", "delGroup", "delAllFont", "delAllPic", "delAllTem",
                                 "delAutoTem", "delSeFont", "delSelPic", "delSelTem", "upgrade", "downloadAndUpgrade",
                                 "detectionUpdate", "oneKeyConnectPrinter", "connectPrinter"};
    // Captions are compared after translation, in the language the program is showing, because the
    // buttons carry translated text rather than keys. The match is exact: a caption with an extra
    // word or space is not left alone.
    for (const char *key : keys)
        if (caption == translate(QString::fromLatin1(key)))
            return true;
    return false;
}

// Finds the words an operator would know the widget by, trying button text, then tool tip, then
// the first label inside, then the object name. A button without text or tool tip falls through to
// the label search. The result may be empty, and explorePage() skips such widgets.
QString captionOf(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        if (!button->text().isEmpty())
            return button->text();
        if (!button->toolTip().isEmpty())
            return button->toolTip();
    }
    if (auto *label = widget->findChild<QLabel *>())
        if (!label->text().isEmpty())
            return label->text();
    return widget->objectName();
}

// Clicks the widget as the operator does, after scrolling it into view where it lies in a
// scrolled area: the click lands on whatever the window shows at that point.
void clickAsOperator(QWidget *widget, std::optional<QPoint> at = std::nullopt)
{
    // Walks from the innermost scrolled area outwards, so a widget in nested areas is brought into
    // view in each of them. The walk ends at the widget's own window.
    for (QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w))
            scroll->ensureWidgetVisible(widget, 0, 0);
    // Scrolling moves widgets and can trigger layout work; handling the pending events first lets
    // the click use the final positions. The point, given or the centre, is in the widget's own
    // coordinates.
    QApplication::processEvents();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.value_or(widget->rect().center()));
}

// Types into a field as the operator does: the old text selected and replaced.
void typeInto(InputWidget *input, const QString &text)
{
    // The first key replaces the selection. An empty text sends no key and so leaves the old
    // content in place.
    input->field()->selectAll();
    QTest::keyClicks(input->field(), text);
}

} // namespace

// Prepares the output directory before the first stop. Files there that do not match the
// three-digit name pattern are kept.
ScreenTour::ScreenTour(QWidget *mainWindow, TourOptions options) : _main(mainWindow), _options(std::move(options))
{
    QDir().mkpath(_options.outDir);
    // The pictures of an earlier run go: stops come and go between runs, and their numbers move.
    QDir out(_options.outDir);
    for (const QString &old : out.entryList({QStringLiteral("[0-9][0-9][0-9]_*.png")}, QDir::Files))
        out.remove(old);
}

// Records a failure without ending the tour; callers decide whether to go on. The line is flushed
// at once, so it is on the console even if the program dies in a later step.
void ScreenTour::note(const QString &failure)
{
    _failures << failure;
    std::cout << "FAIL " << failure.toStdString() << std::endl;
}

// Waits while the event loop keeps running, so timers, replies and animations can bring the
// condition about. It returns as soon as the condition holds, or false after the timeout. The
// condition is evaluated repeatedly and should have no side effects that matter.
bool ScreenTour::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Lists what lies open over the program: visible dialogs and popups. Tool tips and other window
// types do not count. Callers take this list before an action and compare with it afterwards to
// learn whether something opened, and closeWindowsBut() uses it to know what to keep.
QList<QWidget *> ScreenTour::openWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QDialog *>(w) || w->windowType() == Qt::Popup))
            windows << w;
    return windows;
}

// Tells whether a page transition is under way. Without a navigator nothing can slide, so the
// answer is false.
bool ScreenTour::sliding() const
{
    const Navigator *navigator = Constant::globalNavKey();
    return navigator && navigator->animating();
}

// Returns once the number of open windows and the loading state have stayed unchanged for quietMs
// and nothing is loading or sliding. Each change restarts the clock: with quietMs 100, a dialog
// that opens after 80 ms moves the earliest return to about 180 ms. After 30 seconds it notes a
// failure and returns all the same, so callers cannot take rest for granted.
void ScreenTour::settle(int quietMs)
{
    QElapsedTimer quiet;
    quiet.start();
    // No real count is -1, so the first evaluation registers as a change and starts the quiet
    // period from there.
    int lastCount = -1;
    bool lastLoading = false;
    const bool done = waitFor([&] {
        const int count = openWindows().size();
        const bool loading = ToastService::loadingShown() || sliding();
        if (count != lastCount || loading != lastLoading) {
            lastCount = count;
            lastLoading = loading;
            quiet.restart();
        }
        return !loading && quiet.elapsed() >= quietMs;
    }, 30000);
    if (!done)
        note(QStringLiteral("the program did not come to rest (the loading overlay stays: %1)")
                 .arg(ToastService::loadingShown() ? ToastService::loadingText() : QStringLiteral("no")));
}

QImage ScreenTour::screen() const
{
    // What the display shows: on an X display the root window, which holds every window as the
    // display draws it (a see-through window without a compositor shows as it really does).
    QScreen *display = QGuiApplication::primaryScreen();
    if (display && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Window 0 stands for the whole screen, cut here to the main window's place and size.
        // Parts of dialogs outside that area do not appear in the picture.
        const QImage shot = display->grabWindow(0, _main->x(), _main->y(), _main->width(), _main->height()).toImage();
        if (!shot.isNull())
            return shot;
    }
    // Elsewhere the windows are drawn one over the other.
    QImage picture(_main->size(), QImage::Format_ARGB32);
    // A new image holds undefined pixels, so it is filled before anything is drawn over it.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, _main->grab());
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != _main && w->isVisible())
            painter.drawPixmap(w->geometry().topLeft() - _main->geometry().topLeft(), w->grab());
    return picture;
}

// Saves the present screen as a numbered picture and, if checking is on, checks the layout against
// that same picture. It does not wait for rest: callers settle first, except where the state would
// not rest or last. A picture that cannot be saved is noted, and the check still runs.
void ScreenTour::stop(const QString &name)
{
    QApplication::processEvents();
    const QImage picture = screen();
    // Counted before the name is built, so the first file starts with 001.
    ++_stops;
    const QString file = QStringLiteral("%1/%2_%3.png").arg(_options.outDir).arg(_stops, 3, 10, QLatin1Char('0')).arg(fileNameOf(name));
    if (!picture.save(file))
        note(QStringLiteral("%1: the picture could not be saved to %2").arg(name, file));
    if (!_options.check)
        return;
    for (const Finding &finding : checkWindows(_main, picture))
        note(QStringLiteral("%1: %2: %3").arg(name, finding.widget, finding.problem));
}

// Closes the windows that are not in the given list, one per round, for up to eight rounds. The
// list is read anew each round because closing one window may take others with it or bring up a
// follow-up. An empty list means everything is closed. Only pointers are compared, so windows in
// the list that are gone by now do no harm.
void ScreenTour::closeWindowsBut(const QList<QWidget *> &before)
{
    for (int round = 0; round < 8; ++round) {
        QList<QWidget *> extra;
        for (QWidget *w : openWindows())
            if (!before.contains(w))
                extra << w;
        if (extra.isEmpty())
            return;
        QWidget *top = extra.last();
        // An alert is tested for first and leaves through its own close button. Other dialogs are
        // rejected, which is the cancel path and accepts nothing; a popup is just hidden.
        if (auto *alert = qobject_cast<AlertToast *>(top))
            alert->closeButton()->click();
        else if (auto *dialog = qobject_cast<QDialog *>(top))
            dialog->reject();
        else
            top->hide();
        settle(100);
    }
    note(QStringLiteral("dialogs stay open after closing them"));
}

// The visible navigation, or null while none is shown. login() waits for it to appear, and
// pageStops() ends when it is gone.
SystemParameterNavigation *ScreenTour::navigation() const
{
    for (auto *nav : _main->findChildren<SystemParameterNavigation *>())
        if (nav->isVisible())
            return nav;
    return nullptr;
}

DeviceList *ScreenTour::deviceList() const
{
    SystemParameterNavigation *nav = navigation();
    return nav ? qobject_cast<DeviceList *>(nav->page(navigation_menu::deviceList)) : nullptr;
}

// Stops of the login page, run before the real login: the page itself, the database dialog and a
// refused password. The user name typed here stays in its field, and login() relies on that, since
// it types nothing but a password.
void ScreenTour::loginStops()
{
    LoginForm *form = _main->findChild<LoginForm *>();
    if (!form)
        return;
    settle();
    stop(QStringLiteral("login"));
    const QList<QWidget *> before = openWindows();
    form->connectSetButton()->click();
    settle();
    if (form->databaseDialog())
        stop(QStringLiteral("login_databaseDialog"));
    else
        note(QStringLiteral("login: the database dialog did not open"));
    closeWindowsBut(before);
    // A wrong password: the failure as the page shows it.
    typeInto(form->usernameInput(), QStringLiteral("admin"));
    typeInto(form->passwordInput(), QStringLiteral("wrong-password"));
    form->submitButton()->click();
    // The attempt runs asynchronously, so the picture has to wait until no login is running;
    // otherwise it could show the page before the failure appears.
    if (!waitFor([form] { return form->bloc()->loginsRunning() == 0; }, 60000))
        note(QStringLiteral("login: the failed attempt did not end"));
    settle(100);
    stop(QStringLiteral("login_failed"));
    closeWindowsBut(before);
}

// Brings the program from the login page to a device list with no dialogs over it. False means
// that the login page or the device list did not come up in time, and the tour cannot go on.
bool ScreenTour::login()
{
    LoginForm *form = _main->findChild<LoginForm *>();
    if (!form || !waitFor([form] { return form->startDone(); })) {
        note(QStringLiteral("login: the login page did not come up"));
        return false;
    }
    loginStops();
    typeInto(form->passwordInput(), QStringLiteral("804972"));
    form->submitButton()->click();
    // The navigation must exist before its position is asked for, hence the order of the tests. An
    // x of 0 means it stands at its parent's left edge, so a page still sliding in does not count
    // as arrived.
    if (!waitFor([this] { return navigation() && deviceList() && navigation()->geometry().x() == 0; }, 60000)) {
        note(QStringLiteral("login: the device list did not come up"));
        return false;
    }
    settle();
    closeWindowsBut({});
    return true;
}

// Opens each dialog of the device list in turn by calling the page's own methods, before any
// printer is connected by this tour. Every dialog is closed again before the next, so the window
// count can tell whether the next one opened.
void ScreenTour::deviceListStops(DeviceList *list)
{
    stop(QStringLiteral("deviceList_empty"));
    const QList<QWidget *> before = openWindows();
    const std::pair<const char *, std::function<void()>> dialogs[] = {
        {"deviceList_addPrinter", [list] { list->_addPrinter(); }},
        {"deviceList_addPrinterWithoutConnect", [list] { list->_addPrinterWithoutConnect(); }},
        {"deviceList_addGroup", [list] { list->_addGroup(); }},
    };
    for (const auto &[name, open] : dialogs) {
        open();
        settle();
        if (openWindows().size() > before.size()) {
            stop(QString::fromLatin1(name));
            // The model picker's card, as a click on its box opens it.
            for (FuzzySearchWidget *picker : openWindows().last()->findChildren<FuzzySearchWidget *>()) {
                if (!picker->isVisible())
                    continue;
                clickAsOperator(picker->box());
                if (waitFor([picker] { return picker->card() && picker->card()->isVisible(); }, 5000)) {
                    settle(100);
                    stop(QStringLiteral("%1_modelPicker").arg(QString::fromLatin1(name)));
                    // The card is put away before the next picker is clicked, so that it neither
                    // covers it nor appears in its picture.
                    picker->card()->hide();
                    settle(100);
                } else {
                    note(QStringLiteral("%1: a click on the model picker did not open its card").arg(QString::fromLatin1(name)));
                }
            }
        } else {
            note(QStringLiteral("%1: no dialog opened").arg(QString::fromLatin1(name)));
        }
        closeWindowsBut(before);
    }
}

void ScreenTour::feedbackStops()
{
    // The result dialog as a batch action shows it: a row per printer, a long outcome among them.
    const QList<QWidget *> before = openWindows();
    alert_dialog::showCustomDialog(_main, new InfoList({{QStringLiteral("QL300B0002"), translate(QStringLiteral("connectSuccess"))},
                                                        {QStringLiteral("QL300B0004"), translate(QStringLiteral("labelCalibrate"))}}));
    settle();
    stop(QStringLiteral("resultDialog"));
    closeWindowsBut(before);

    ToastService::showToast(translate(QStringLiteral("tbNotChangeTip")));
    // Pending events are handled just enough to paint the toast; a full settle() could outlast a
    // message that is shown briefly.
    QApplication::processEvents();
    stop(QStringLiteral("toast"));
    ToastService::showLoading(translate(QStringLiteral("loading")));
    // settle() treats a shown loading overlay as unrest and would wait its full 30 seconds here,
    // then note a failure. It is called after the overlay has been closed.
    QApplication::processEvents();
    stop(QStringLiteral("loadingOverlay"));
    ToastService::closeLoading();
    settle();
}

// Presses the buttons and toolbar entries of one page and takes a stop for each window they open.
// Tabs, scrolling and certificates come first, since they can change the page, and the buttons are
// gathered after that.
void ScreenTour::explorePage(SystemParameterNavigation *nav, int index, const QString &prefix)
{
    QWidget *page = nav->page(index);
    const QString pageName = navigation_menu::menuAll().value(index).name;
    // Tabs first: each one is a stop.
    tabStops(page, QStringLiteral("%1_%2").arg(prefix, pageName));
    scrollStops(page, QStringLiteral("%1_%2").arg(prefix, pageName));
    if (index == navigation_menu::portSet)
        certificateStops(nav, prefix);
    QSet<QString> pressed;
    // A press may rebuild part of the page and delete widgets gathered earlier. The guarded
    // pointers then turn null and are skipped instead of being followed.
    QList<QPointer<QWidget>> targets;
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
        targets << button;
    for (IconModel *toolbar : page->findChildren<IconModel *>())
        for (QWidget *entry : toolbar->entries())
            targets << entry;
    for (const QPointer<QWidget> &target : targets) {
        if (!target || !target->isVisible() || !target->isEnabled())
            continue;
        if (nav->currentPageIndex() != index || HttpApi::batchIdsList.isEmpty())
            return; // the page went away (the printer restarted or left)
        const QString caption = captionOf(target);
        if (caption.isEmpty() || pressed.contains(caption) || leftAlone(caption))
            continue;
        // Remembered by caption, so of several buttons with the same words one is pressed. This
        // also holds for a button that the page has built anew.
        pressed.insert(caption);
        const QList<QWidget *> before = openWindows();
        if (auto *button = qobject_cast<QAbstractButton *>(target.data())) {
            // Triggered directly rather than by a mouse click, so it works for buttons scrolled
            // out of view as well.
            button->click();
        } else if (auto *toolbar = qobject_cast<IconModel *>(target->parentWidget())) {
            toolbar->tap(int(toolbar->entries().indexOf(target.data())));
        }
        settle();
        int opened = 0;
        // Closing one dialog may bring up the next, for example a message after a question. Each
        // turn pictures what is open, closes the last window of the list and looks again, for at
        // most four turns; later pictures carry "_next" in their names.
        while (openWindows().size() > before.size() && opened < 4) {
            stop(QStringLiteral("%1_%2_%3%4").arg(prefix, pageName, caption, opened ? QStringLiteral("_next") : QString()));
            const QList<QWidget *> now = openWindows();
            closeWindowsBut(QList<QWidget *>(now.begin(), now.end() - 1));
            ++opened;
        }
        closeWindowsBut(before);
    }
}

// Opens a page by clicking its menu entry and tells whether the page came up. A menu that marks a
// different entry is noted but does not make the result false, since the page itself can still be
// visited.
bool ScreenTour::openFromMenu(SystemParameterNavigation *nav, int index)
{
    const QString name = navigation_menu::menuAll().value(index).name;
    RightNavBar *bar = nav->menuList()->navBar();
    QWidget *entry = bar->entryWidget(index);
    if (!entry) {
        note(QStringLiteral("menu: no entry for %1").arg(name));
        return false;
    }
    // On the user header, beside the avatar (a click on the avatar picks a picture).
    std::optional<QPoint> at;
    if (QWidget *avatar = bar->avatar(); avatar && entry->isAncestorOf(avatar))
        at = QPoint((avatar->geometry().right() + entry->width()) / 2, entry->height() / 2);
    clickAsOperator(entry, at);
    settle(100);
    bool shown = waitFor([nav, index] { return nav->currentPageIndex() == index; }, 5000);
    if (!shown)
        note(QStringLiteral("menu: a click on %1 did not open its page").arg(name));
    else if (nav->menuList()->selectedIndex() != index)
        note(QStringLiteral("menu: %1 is open but the menu marks another entry").arg(name));
    return shown;
}

// Pictures the parts of a long page below its first screen, which the caller has already shown.
// Areas lower than half the page are taken for inner lists and passed over, and a bar with maximum
// 0 has nothing to scroll.
void ScreenTour::scrollStops(QWidget *page, const QString &prefix)
{
    for (QScrollArea *area : page->findChildren<QScrollArea *>()) {
        if (!area->isVisible() || area->height() < page->height() / 2)
            continue;
        QScrollBar *bar = area->verticalScrollBar();
        if (bar->maximum() <= 0)
            continue;
        // A screen at a time, as the operator scrolls down, from the top to the end.
        bar->setValue(0);
        for (int screen = 1; bar->value() < bar->maximum() && screen < 10; ++screen) {
            // The bar limits the value to its maximum, so the last step may be shorter: with
            // maximum 1000 and page step 400 the stops are at 400, 800 and 1000. The loop takes at
            // most nine.
            bar->setValue(bar->value() + bar->pageStep());
            settle(100);
            stop(QStringLiteral("%1_scrolled_%2").arg(prefix).arg(screen));
        }
        bar->setValue(0);
        settle(100);
        return; // the page's own scrolled area; those within it scroll with it
    }
}

// Takes a stop for each tab not yet shown and returns each tab bar to its first selection, so that
// later steps find the page as it was. On the port page it also goes through the modules, without
// returning to the one shown at the start.
void ScreenTour::tabStops(QWidget *page, const QString &prefix)
{
    for (DraggableTabBar *bar : page->findChildren<DraggableTabBar *>()) {
        if (!bar->isVisible() || bar->tabs().size() < 2)
            continue;
        const int first = bar->selectedIndex();
        for (int t = 0; t < bar->tabs().size(); ++t) {
            if (t == first)
                continue;
            const QString title = bar->tabTitle(t);
            clickAsOperator(bar->tabs().at(t));
            settle();
            if (bar->selectedIndex() != t)
                note(QStringLiteral("%1: a click on the tab %2 did not select it").arg(prefix, title));
            stop(QStringLiteral("%1_tab_%2").arg(prefix, title));
        }
        if (first >= 0 && first < bar->tabs().size()) {
            clickAsOperator(bar->tabs().at(first));
            settle();
        }
    }
    if (auto *ports = qobject_cast<PortSet *>(page)) {
        // The interface modules: one shown at a time, chosen by its button.
        const QStringList modules = [ports] {
            QStringList names;
            for (QAbstractButton *button : ports->moduleButtons())
                names << button->objectName();
            return names;
        }();
        for (const QString &module : modules) {
            // The key is the part after the first dot, so "module.wifi" gives "wifi"; a name
            // without a dot is compared whole. The module already showing needs no stop of its
            // own.
            if (ports->state()->currentModuleKey() == module.mid(module.indexOf(QLatin1Char('.')) + 1))
                continue;
            auto *button = ports->findChild<QAbstractButton *>(module);
            if (!button) {
                note(QStringLiteral("%1: the module button %2 went away").arg(prefix, module));
                continue;
            }
            const QString caption = button->text();
            clickAsOperator(button);
            settle();
            stop(QStringLiteral("%1_tab_%2").arg(prefix, caption));
        }
    }
}

// Opens a select box, takes a stop of its list if a name is given, and clicks the choice at the
// given row. True means that the list closed after the click; whether the page took the choice is
// for the caller to check.
bool ScreenTour::pickChoice(SelectWidget *select, int row, const QString &listStop)
{
    // Taken now, because the box may be gone by the time a failure is reported.
    const QString what = describe(select);
    clickAsOperator(select->box());
    if (!waitFor([select] { return select->popup() && select->popup()->isVisible(); }, 5000)) {
        note(QStringLiteral("%1: a click on the select box did not open its list").arg(what));
        return false;
    }
    settle(100);
    if (!listStop.isEmpty())
        stop(listStop);
    QListWidget *list = select->popup()->list();
    if (row < 0 || row >= list->count()) {
        note(QStringLiteral("%1: the list has no choice %2").arg(what).arg(row));
        return false;
    }
    // The page may build the select box anew for the choice: the list goes with it.
    const QPointer<ChoicePopup> popup(select->popup());
    // The item's rectangle is relative to the visible part of the list, so the row must be
    // scrolled into view before its centre is a point that can be clicked. The viewport is the
    // widget that receives the mouse in a list.
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
    if (!waitFor([popup] { return !popup || !popup->isVisible(); }, 5000)) {
        note(QStringLiteral("%1: a click on a choice did not close the list").arg(what));
        return false;
    }
    return true;
}

// Makes sure the Wi-Fi switch stands at on, clicking it only if it does not already. False covers
// a missing form, row or group, a switch without an on choice, and a click that did not take.
bool ScreenTour::switchWifiOn(PortSet *ports)
{
    DynamicFormScreen *form = ports->currentForm();
    FormRow *row = form ? form->row(QStringLiteral("wifi.switch")) : nullptr;
    auto *group = row ? row->findChild<InsRadioGroup *>() : nullptr;
    if (!group)
        return false;
    const QList<FormOption> &options = row->field()->options;
    for (int i = 0; i < options.size() && i < group->buttons().size(); ++i) {
        // The on choice is found by its value, either text or number, not by its position or
        // translated label. Option i belongs to button i.
        if (options.at(i).value != FormValue("1") && options.at(i).value != FormValue(1))
            continue;
        if (group->checkedIndex() != i) {
            clickAsOperator(group->buttons().at(i));
            settle();
        }
        return group->checkedIndex() == i;
    }
    return false;
}

// Visits the certificate dialog for two security methods. Widgets are looked up anew in each turn,
// because choosing a method may rebuild the form. A missing step on the way ends the visit, while
// a dialog that does not open leaves the next method its turn.
void ScreenTour::certificateStops(SystemParameterNavigation *nav, const QString &prefix)
{
    auto *ports = qobject_cast<PortSet *>(nav->page(navigation_menu::portSet));
    if (!ports)
        return;
    const QString name = prefix + QStringLiteral("_portSet_certificate");
    for (const QString &security : {QStringLiteral("EAP-TLS"), QStringLiteral("EAP-PEAP")}) {
        if (auto *wifi = ports->findChild<QAbstractButton *>(QStringLiteral("module.wifi"))) {
            if (ports->state()->currentModuleKey() != QStringLiteral("wifi")) {
                clickAsOperator(wifi);
                settle();
            }
        } else {
            note(name + QStringLiteral(": the page offers no Wi-Fi module"));
            return;
        }
        // The security choice shows once Wi-Fi is switched on.
        if (!switchWifiOn(ports)) {
            note(name + QStringLiteral(": Wi-Fi cannot be switched on"));
            return;
        }
        // The select box that offers the security choice.
        SelectWidget *choice = nullptr;
        int row = -1;
        for (SelectWidget *select : ports->findChildren<SelectWidget *>()) {
            if (!select->isVisible())
                continue;
            const QList<SelItem> &items = select->params().items;
            // The whole list is searched without stopping, so if several visible boxes offered the
            // same label the last one would be taken.
            for (int i = 0; i < items.size(); ++i)
                if (items.at(i).label == security) {
                    choice = select;
                    row = i;
                }
        }
        if (!choice) {
            note(QStringLiteral("%1: no select box offers %2").arg(name, security));
            return;
        }
        if (!pickChoice(choice, row, QStringLiteral("%1_choices").arg(name)))
            return;
        if (!waitFor([ports] { return ports->certificateButton() != nullptr && ports->certificateButton()->isVisible(); }, 5000)) {
            note(QStringLiteral("%1: choosing %2 shows no certificate button").arg(name, security));
            closeWindowsBut({});
            return;
        }
        settle();
        const QList<QWidget *> before = openWindows();
        clickAsOperator(ports->certificateButton());
        settle();
        if (openWindows().size() <= before.size()) {
            note(QStringLiteral("%1: the certificate button opened no dialog for %2").arg(name, security));
            continue;
        }
        stop(QStringLiteral("%1_%2").arg(name, security));
        // Each way of downloading, as its select box offers them.
        if (auto *type = openWindows().last()->findChild<SelectWidget *>(QStringLiteral("downloadType"))) {
            const QList<SelItem> items = type->params().items;
            // Starts at 1, so the first choice gets no stop of its own beyond the picture of the
            // dialog just taken.
            for (int i = 1; i < items.size(); ++i)
                if (pickChoice(type, i, QString())) {
                    settle();
                    stop(QStringLiteral("%1_%2_%3").arg(name, security, items.at(i).label));
                }
        } else {
            note(QStringLiteral("%1: the certificate dialog offers no download type").arg(name));
        }
        closeWindowsBut(before);
    }
}

void ScreenTour::pageStops(SystemParameterNavigation *nav, const QString &prefix, bool explore)
{
    // Iterates over a copy, because visiting pages may change which menus are visible while the
    // loop is running.
    for (const MenuMap &entry : QList<MenuMap>(nav->visibleMenus())) {
        if (!navigation())
            return;
        if (!openFromMenu(nav, entry.index))
            continue;
        settle(400);
        stop(QStringLiteral("%1_%2").arg(prefix, entry.name));
        closeWindowsBut({});
        // The device list gets tab stops in place of button presses; the other pages are explored
        // in full.
        if (explore && entry.index != navigation_menu::deviceList)
            explorePage(nav, entry.index, prefix);
        else if (explore)
            tabStops(nav->page(entry.index), QStringLiteral("%1_%2").arg(prefix, entry.name));
        closeWindowsBut({});
    }
}

// Runs the whole tour in a fixed order. False means that it could not get far enough to go on;
// true means it reached the end, even if failures were noted on the way.
bool ScreenTour::run()
{
    if (!login())
        return false;
    DeviceList *list = deviceList();
    SystemParameterNavigation *nav = navigation();
    deviceListStops(list);

    // Two printers: the print service's USB printers, added and connected in one go.
    const int actions = list->finishedActions();
    // The menu size before any connection serves as the baseline: a longer menu later shows that
    // the pages for connected printers are on offer.
    const qsizetype emptyMenus = nav->visibleMenus().size();
    list->oneKeyAddPrinter();
    if (!waitFor([&] { return list->finishedActions() > actions; }, 60000)) {
        note(QStringLiteral("deviceList: the one-key connection did not finish"));
        return false;
    }
    settle();
    stop(QStringLiteral("deviceList_connectResult"));
    closeWindowsBut({});
    settle();
    waitFor([nav, emptyMenus] { return HttpApi::batchIdsList.size() == 2 && nav->visibleMenus().size() > emptyMenus; });
    settle();
    if (HttpApi::batchIdsList.size() < 2)
        note(QStringLiteral("deviceList: %1 printers connected by the one-key connection, 2 expected").arg(HttpApi::batchIdsList.size()));
    pageStops(nav, QStringLiteral("two"), false);

    // One printer: every page, and what its buttons open.
    openFromMenu(nav, navigation_menu::deviceList);
    settle();
    // The id is kept before disconnecting empties the list. With no printer connected it is -1,
    // and the reconnection below is skipped.
    const qint64 keep = HttpApi::batchIdsList.isEmpty() ? -1 : HttpApi::batchIdsList.last();
    spawn(list->_closeDevice());
    waitFor([] { return HttpApi::batchIdsList.isEmpty(); });
    settle();
    stop(QStringLiteral("deviceList_disconnectResult"));
    closeWindowsBut({});
    if (keep >= 0) {
        // Connected once the menu offers the printer's pages again.
        spawn([](DeviceList *l, qint64 id) -> QCoro::Task<void> { co_await l->changeDevice(id); }(list, keep));
        if (!waitFor([nav, emptyMenus] { return HttpApi::batchIdsList.size() == 1 && nav->visibleMenus().size() > emptyMenus; }, 60000))
            note(QStringLiteral("deviceList: the printer did not connect again"));
        settle();
        closeWindowsBut({});
    }
    pageStops(nav, QStringLiteral("one"), true);
    feedbackStops();
    return true;
}

} // namespace tour
