/*
 * Builds one widget tree from sample data, so that the kit's widgets can be viewed and tested
 * together. Each section helper fills parameter structs, creates its widgets and returns one root
 * widget, which build() places in the window beside or inside a grid. Widgets created without a
 * parent get one when a layout or container takes them, so the finished window owns the tree.
 * fitToContent() is meant for that finished window: it sets the design size first, then shows the
 * window, and only then measures how tall it has to be.
 */
#include "gallery/gallery.h"

#include "core/tool/localization.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/dotted_line.h"
#include "ui_kit/info_list.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/ip_address_input.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/loop_send_panel.h"
#include "ui_kit/menu_list.h"
#include "ui_kit/panel.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/temp_list.h"
#include "ui_kit/toast_presenter.h"
#include "ui_kit/widget_dialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ui_kit_gallery {
namespace {

// Stacks the widgets from top to bottom in a box without margins. Adding them to the layout makes
// the box their parent, so the caller hands over ownership.
QWidget *column(std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    // The stretch takes up spare height; without it the widgets would be spread out or stretched
    // when the panel is taller than they need.
    layout->addStretch(1);
    return box;
}

InsButton *button(const QString &key, QColor color = QColor::fromRgba(0xFF19549C), bool disabled = false)
{
    InsButtonParams p;
    p.title = key;
    p.color = color;
    p.disabled = disabled;
    p.fontSize = 14;
    // The gallery has no action to run, so a press calls an empty function.
    p.onPressed = [] {};
    return new InsButton(p);
}

QWidget *buttonsSection()
{
    InsButtonGroupParams group;
    // Three looks: default colour, red, and disabled. The last one repeats the default colour only
    // because the disabled flag comes after it in the argument list.
    group.buttons = {button(QStringLiteral("send")), button(QStringLiteral("stop"), Qt::red),
                     button(QStringLiteral("close"), QColor::fromRgba(0xFF19549C), true)};
    group.alignment = Qt::AlignLeft;
    group.insets = {{QStringLiteral("top"), 4}};
    InsButtonParams square;
    square.title = QStringLiteral("search");
    square.isRound = false;
    square.fontSize = 14;
    square.minWidth = 140;
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new InsButton(square));
    rowLayout->addWidget(new DottedLine);
    auto *styles = new QLabel(QStringLiteral("setColorStyle"));
    // QLabel takes its look as style sheet text, so the kit's text style is converted with css().
    styles->setStyleSheet(AppTextStyle::setColorStyle().css());
    rowLayout->addWidget(styles);
    auto *desc = new QLabel(QStringLiteral("setDescStyle"));
    desc->setStyleSheet(AppTextStyle::setDescStyle().css());
    rowLayout->addWidget(desc);
    // The placeholder gets the row's leftover width through its stretch factor, which keeps the
    // items before it together on the left.
    rowLayout->addWidget(WidgetHelper::expendedPlaceholder(), WidgetHelper::placeholderStretch);
    row->setFixedHeight(48);
    auto *light = new Panel(QStringLiteral("lightBlue panel"), new QLabel(QStringLiteral("panel content")), true);
    // Only the delete entry has a second icon path; the other three leave it empty. The numbers 1
    // to 4 keep the entries distinct.
    const QList<IconText> icons{{kit::iconPath("add"), {}, QStringLiteral("send"), 1, true},
                                {kit::iconPath("delete"), kit::iconPath("del_on"), QStringLiteral("close"), 2, true},
                                {kit::iconPath("refresh"), {}, QStringLiteral("search"), 3, true},
                                {kit::iconPath("edit_user"), {}, QStringLiteral("user"), 4, true}};
    auto *toolbar = new IconModel([](int) {}, icons, true);
    return new Panel(QStringLiteral("InsButton / InsButtonGroup / DottedLine / IconModel"),
                     column({new InsButtonGroup(group), row, light, toolbar}));
}

// Shows the dialog frame and the alert as ordinary parts of the page, so that they appear in the
// same window and in the same picture as the rest.
QWidget *dialogSection()
{
    auto *content = new InfoList({{QStringLiteral("Printer-01"), QStringLiteral("Written")},
                                  {QStringLiteral("Label printer 2"), QStringLiteral("Not answered (timeout)")}});
    WidgetDialogParams params;
    params.content = content;
    params.title = QStringLiteral("WidgetDialog");
    params.closable = true;
    params.width = 560;
    params.absoluteWidth = true;
    params.buttons = QList<QWidget *>{button(QStringLiteral("close"))};
    auto *frame = new WidgetDialogFrame(params);
    auto *alert = new AlertToast(new InfoGroup({{QStringLiteral("Printer-01"),
                                                 {{QStringLiteral("Density"), QStringLiteral("Out of range")},
                                                  {QStringLiteral("Speed"), QStringLiteral("Written")}}}}));
    // A window type would make the toast a top-level window of its own. As a plain widget without
    // a parent it can be taken over by column() below like its neighbour.
    alert->setWindowFlags(Qt::Widget);
    alert->setParent(nullptr);
    return new Panel(QStringLiteral("WidgetDialog / AlertToast"), column({frame, alert}));
}

QWidget *selectSection()
{
    const QList<SelItem> items{{QStringLiteral("9600"), 9600}, {QStringLiteral("19200"), 19200},
                               {QStringLiteral("115200"), 115200}};
    SelectWidgetParams select;
    select.items = items;
    // This is the value of an item, not its position: 19200 belongs to the second entry.
    select.value = 19200;
    select.label = QStringLiteral("Baud rate");
    select.labelWidth = 160;
    select.width = 230;
    // The variants are copied once the base is filled, so they inherit its items, value and
    // widths, and changing a copy leaves the others alone.
    SelectWidgetParams disabled = select;
    disabled.label = QStringLiteral("Disabled");
    disabled.disabled = true;
    SelectWidgetParams fixed = select;
    fixed.label = QStringLiteral("Code page");
    FuzzySearchWidgetParams fuzzy;
    fuzzy.items = {{QStringLiteral("XAB-80"), QStringLiteral("XAB-80")}, {QStringLiteral("LP-58"), QStringLiteral("LP-58")}};
    return new Panel(QStringLiteral("SelectWidget / FixedSelectWidget / FuzzySearchWidget"),
                     column({new SelectWidget(select), new SelectWidget(disabled), new FixedSelectWidget(fixed),
                             new FuzzySearchWidget(fuzzy)}));
}

QWidget *inputSection()
{
    InputWidgetParams name;
    name.label = QStringLiteral("Name");
    name.labelWidth = 160;
    name.width = 300;
    name.fixedWidth = true;
    name.value = QStringLiteral("Receipt printer");
    name.filled = true;
    InputWidgetParams password = name;
    password.label = QStringLiteral("Password");
    password.value = QStringLiteral("secret");
    password.obscureText = true;
    InputWidgetParams hint = name;
    hint.label = QStringLiteral("Search");
    // The copy brought the sample name along. It has to go, because a hint is meant for a field
    // without text.
    hint.value.clear();
    hint.hintText = QStringLiteral("type to search");
    hint.hintColor = QColor::fromRgba(0xFF999999);
    InputDragWidgetParams drag;
    drag.label = QStringLiteral("Firmware");
    drag.value = QStringLiteral("/home/operator/firmware/v6.40.bin");
    auto *ipRow = new QWidget;
    auto *ipLayout = new QHBoxLayout(ipRow);
    ipLayout->setContentsMargins(0, 0, 0, 0);
    // The address input is given no caption, so the row adds its own, written like the "Name :"
    // captions of the text inputs.
    auto *ipCaption = new QLabel(QStringLiteral("IP :"));
    ipCaption->setStyleSheet(AppTextStyle::setColorStyle().css());
    ipLayout->addWidget(ipCaption);
    auto *ip = new IpAddressInput(QStringLiteral("192.168.1.10"), [](const QString &) {});
    ip->setFixedWidth(320);
    ipLayout->addWidget(ip);
    ipLayout->addSpacing(20);
    ipLayout->addWidget(new InputDot(80, QStringLiteral("203"), [](const QString &) {}, true));
    ipLayout->addStretch(1);
    return new Panel(QStringLiteral("InputWidget / InputDragWidget / IpAddressInput / InputDot"),
                     column({new InputWidget(name), new InputWidget(password), new InputWidget(hint),
                             new InputDragWidget(drag), ipRow}));
}

QWidget *resultSection()
{
    auto *progressA = new InsProgress(QStringLiteral("Printer-01"), 45, QStringLiteral("downloading"));
    // Same status text as the row above, but at 100 the row hides it, so the two rows show both
    // states.
    auto *progressB = new InsProgress(QStringLiteral("Printer-02"), 100, QStringLiteral("downloading"));
    // The short label "P2" makes the right alignment visible beside "Printer-01", and the long
    // message forces a wrap.
    auto *group = new InfoGroup({{QStringLiteral("Write"),
                                  {{QStringLiteral("Printer-01"), QStringLiteral("Success")},
                                   {QStringLiteral("P2"), QStringLiteral("A long message that wraps inside its row "
                                                                         "while the labels stay right-aligned")}}}});
    return new Panel(QStringLiteral("InfoGroup / InsProgress"), column({group, progressA, progressB}));
}

QWidget *toolsSection()
{
    // The send step is a coroutine that finishes at once with true, so the panel can run its loop
    // without a printer.
    auto *loop = new LoopSendPanel(QStringLiteral("Cut paper"), []() -> QCoro::Task<bool> { co_return true; });
    TempListParams list;
    list.title = QStringLiteral("search");
    list.items = {QStringLiteral("logo.bmp"), QStringLiteral("receipt.tpl"), QStringLiteral("label.tpl")};
    list.selectedIndex = 1;
    list.buttons = {button(QStringLiteral("send"))};
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Top alignment lets both tools keep their own height instead of being stretched to the height
    // of the row.
    layout->addWidget(loop, 0, Qt::AlignTop);
    layout->addWidget(new TempList(list), 0, Qt::AlignTop);
    layout->addStretch(1);
    return new Panel(QStringLiteral("LoopSendPanel / TempList"), row);
}

QWidget *menuSection()
{
    QList<MenuMap> menus;
    const QStringList names{"user", "deviceList", "printerInfo", "basicSet", "AutoSet", "logs", "help"};
    // Runs parallel to names: entry i of one belongs to entry i of the other, so both lists must
    // keep the same length. Two icons are used twice.
    const QStringList icons{"about", "home", "info", "set", "home", "logs", "about"};
    // The fourth field is 10 for the first entry and i - 1 for the rest, so the seven entries get
    // 10, 0, 1, 2, 3, 4 and 5. Entry 0 uses about.svg and about_on.svg.
    for (int i = 0; i < names.size(); ++i)
        menus.append({names.at(i), "assets/svg/" + icons.at(i) + ".svg", "assets/svg/" + icons.at(i) + "_on.svg",
                      i == 0 ? 10 : i - 1, nullptr});
    auto *menu = new MenuList(0, menus, [](int) {});
    // build() aligns the menu to the top, so its height is set here and does not follow a window
    // that grows with its content.
    menu->setFixedHeight(1000);
    return menu;
}

QWidget *overlaySection()
{
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("overlayHost"));
    host->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background to the host. A bare rule would also reach the label,
    // the overlay and the bubble inside it.
    host->setStyleSheet(QStringLiteral("#overlayHost { background: #FFECEFF1; }"));
    // The host has no layout that could ask for room on behalf of its children, so it needs a
    // height of its own.
    host->setFixedHeight(320);
    auto *label = new QLabel(QStringLiteral("page under the loading overlay"), host);
    label->move(12, 12);
    auto *overlay = new LoadingOverlay(host);
    overlay->setText(QStringLiteral("reading"));
    overlay->show();
    // Puts the overlay above the label. The bubble is created afterwards and so starts out above
    // the overlay.
    overlay->raise();
    auto *bubble = new ToastBubble(host);
    // An hour is long enough for the bubble to be still there when the gallery is looked at or
    // grabbed.
    bubble->present(QStringLiteral("Written to 2 printers"), std::chrono::hours(1));
    return new Panel(QStringLiteral("Loading overlay / toast"), host);
}

} // namespace

void fitToContent(QWidget *gallery)
{
    // The design size comes before show(), so that the first layout already works with it. Here
    // width is the constant 1920, not the widget's current width.
    DesignSize::setWindowSize(QSize(width, 1080));
    gallery->show();
    // Lets the pending show and layout events run, so that the size hints read next are settled.
    QCoreApplication::processEvents();
    // heightForWidth() gives -1 when the layout's height does not depend on its width; the maximum
    // then falls back to the minimum hint.
    gallery->resize(width, std::max(gallery->minimumSizeHint().height(), gallery->heightForWidth(width)));
    // Callers measure or grab the window straight away, so the layout work caused by the resize
    // has to be done first.
    QCoreApplication::processEvents();
}

// With a null parent the caller owns the window and has to delete it, for example through a
// unique_ptr.
QWidget *build(QWidget *parent)
{
    auto *window = new QWidget(parent);
    window->setObjectName(QStringLiteral("uiKitGallery"));
    window->setWindowTitle(QStringLiteral("Quorvane Utility widget gallery"));
    window->setAttribute(Qt::WA_StyledBackground);
    window->setStyleSheet(QStringLiteral("#uiKitGallery { background: white; }"));
    // A starting size only: fitToContent() keeps the width but replaces the height.
    window->resize(width, height);
    auto *outer = new QHBoxLayout(window);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->addWidget(menuSection(), 0, Qt::AlignTop);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->addWidget(buttonsSection(), 0, 0);
    grid->addWidget(selectSection(), 1, 0);
    grid->addWidget(inputSection(), 2, 0);
    grid->addWidget(overlaySection(), 3, 0);
    // Spans rows 0 and 1, beside the buttons and the selects, so the right column continues at row
    // 2 next to the inputs.
    grid->addWidget(dialogSection(), 0, 1, 2, 1);
    grid->addWidget(resultSection(), 2, 1);
    grid->addWidget(toolsSection(), 3, 1);
    // The stretch factor gives the grid all the width that the menu leaves.
    outer->addLayout(grid, 1);
    return window;
}

} // namespace ui_kit_gallery
