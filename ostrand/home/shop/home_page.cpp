/*
 * Builds the sales screen and turns key presses into calls on the product repository, the scale
 * channel or HomeBloc. Apart from hiding the letter keyboard, a press does not touch the widgets:
 * the display changes when HomeBloc publishes a new state and render draws it. A typed digit thus
 * goes to the repository and comes back through its stream of search options. render and
 * renderClock use the label and key pointers unchecked, so the bars and keyboards must be built
 * before either runs.
 */
#include "home/shop/home_page.h"

#include "core/channel/scale_channel.h"
#include "core/router/unit_router.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"
#include "ui_kit/kit_support.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString colour(const QColor &c) { return argbName(c); }

QLabel *label(const QString &text, int pixelSize, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    // A small scale can truncate the size to 0 (0.8 becomes 0), and QFont accepts only pixel sizes
    // above zero.
    f.setPixelSize(std::max(1, int(DesignSize::sp(pixelSize))));
    l->setFont(f);
    l->setStyleSheet(style);
    // Labels lie on top of the HomeKey buttons; without this they would take the clicks meant for
    // the button beneath.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// Three decimals with a dot whatever the system locale: 1.5 becomes "1.500".
QString weightText(double value) { return QString::asprintf("%.03f", value); }

// "去皮": leaves tare mode when the scale reports it, otherwise tares. Failures of the channel
// go to the error hook (the host answers no scale calls).
QCoro::Task<void> peel(bool inTareMode)
{
    // The flag is a copy held by the coroutine and nothing here refers to the page, so the page
    // may close while the scale call is pending. A reading that arrives meanwhile does not change
    // which call is made.
    ScaleChannel &scale = ScaleChannel::instance();
    if (inTareMode) {
        auto leaving = scale.exitTare();
        co_await std::move(leaving);
        co_return;
    }
    auto taring = scale.tare();
    co_await std::move(taring);
}

QCoro::Task<void> makeZero()
{
    auto zeroing = ScaleChannel::instance().zero();
    co_await std::move(zeroing);
}

HomeKey::Look lookOf(const KeyboardComponent &key)
{
    if (std::holds_alternative<KeyboardComponentTextInput>(key.kind))
        return HomeKey::Look::digit;
    if (std::holds_alternative<KeyboardComponentFunction>(key.kind))
        return HomeKey::Look::function;
    // What remains are the trade, filter, lock and automatic print keys, the same four kinds that
    // home_keyboard::selected can report as on. Look::letter does not come from here; buildLetters
    // passes it itself.
    return HomeKey::Look::toggle;
}

} // namespace

// ---- HomeKey --------------------------------------------------------------------------

HomeKey::HomeKey(QString label, std::optional<QString> secondLine, double fontSize, Look look, QWidget *parent)
    : QPushButton(parent), _label(std::move(label)), _look(look)
{
    setObjectName(QStringLiteral("homeKey"));
    // A tap on a key must not move the keyboard focus to it.
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(int(DesignSize::h(look == Look::letter ? 64 : 84)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    const QString textColour = look == Look::digit || look == Look::letter ? QStringLiteral("black") : QStringLiteral("white");
    // The leading :: is needed because the constructor's parameter and the label() accessor hide
    // the free function. The text comes from _label, as the parameter has already been moved from.
    auto *main = ::label(_label, int(fontSize), QStringLiteral("color:%1;background:transparent").arg(textColour), this);
    main->setAlignment(Qt::AlignCenter);
    layout->addWidget(main, 1);
    if (secondLine) {
        // The second line is 0.6 times the main size: 20 gives 12 before scaling.
        auto *small = ::label(*secondLine, int(fontSize * 0.6), QStringLiteral("color:%1;background:transparent").arg(textColour), this);
        small->setAlignment(Qt::AlignCenter);
        layout->addWidget(small);
    }
    // setSelected returns early while the value is unchanged, so the first style has to be set
    // here.
    restyle();
}

void HomeKey::setSelected(bool selected)
{
    // render calls this for all 28 keypad keys on every new state; the early return spares the
    // unchanged ones a new style sheet.
    if (_selected == selected)
        return;
    _selected = selected;
    restyle();
}

void HomeKey::restyle()
{
    QString background;
    switch (_look) {
    case Look::digit:
    case Look::letter:
        background = QStringLiteral("white");
        break;
    case Look::function:
        background = colour(AppColors::theme());
        break;
    case Look::toggle:
        // The selection shows on toggle keys alone. Unselected, they get a vertical gradient: x
        // stays 0 while y runs from 0 to 1.
        background = _selected ? colour(AppColors::themeKeyboardSelected())
                               : QStringLiteral("qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,stop:1 %2)")
                                     .arg(colour(AppColors::pluGradientTopColor()), colour(AppColors::pluGradientBottomColor()));
        break;
    }
    // The HomeKey selector keeps the border and background off the labels inside the button. Qt
    // reads eight hex digits as alpha first, so #FF000000 is opaque black.
    kit::setStyleSheet(this, QStringLiteral("HomeKey{border:none;border-radius:6px;background:%1}HomeKey:pressed{border:2px solid #FF000000}")
                      .arg(background));
}

// ---- HomePage -------------------------------------------------------------------------

HomePage::HomePage(QWidget *parent) : QWidget(parent), _bloc(new HomeBloc(this)), _ticker(new HomeTickerBloc(this))
{
    setObjectName(QStringLiteral("HomePage"));
    // A child widget does not paint its palette's window colour unless this is set.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppColors::bgColor());
    setPalette(p);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildTopBar());

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    auto *left = new QVBoxLayout;
    auto *products = new QWidget(this); // the product list is not drawn
    products->setObjectName(QStringLiteral("productArea"));
    products->setAutoFillBackground(true);
    QPalette pp = products->palette();
    pp.setColor(QPalette::Window, AppColors::productListBg());
    products->setPalette(pp);
    left->addWidget(products, 1);
    left->addWidget(buildLetters());
    body->addLayout(left, 3);
    body->addWidget(buildKeypad(), 2);
    outer->addLayout(body, 1);

    connect(_bloc, &HomeBloc::stateChanged, this, &HomePage::render);
    connect(_ticker, &HomeTickerBloc::stateChanged, this, &HomePage::renderClock);
    // Both signals fire only on a change, so the starting states are drawn by hand; otherwise the
    // clock would stay blank until the first tick.
    render(_bloc->state());
    renderClock(_ticker->state());
}

HomePage::~HomePage()
{
    // The two holders are children and are deleted later, by the base class destructor. Stopping
    // them first keeps ticks and readings from reaching the page while it is taken apart.
    _ticker->close();
    _bloc->close();
}

// value and unit are out parameters that receive the new labels. Pass both or neither: unit is
// written without a check of its own whenever value is given. The labels belong to the cell
// through their parent, so the caller must not delete them.
QWidget *HomePage::weightCell(const QString &first, const QString &second, QLabel **value, QLabel **unit)
{
    auto *cell = new QWidget(this);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The title, written vertically: first character, an empty line, second character.
    auto *title = label(first + QStringLiteral("\n\n") + second, 22, QStringLiteral("color:white;background:black"), cell);
    title->setObjectName(QStringLiteral("cellTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFixedWidth(int(DesignSize::w(48)));
    row->addWidget(title);
    auto *face = new QWidget(cell);
    // Without a selector the style also reaches the child labels, which set just their text colour
    // and so share this background.
    face->setStyleSheet(QStringLiteral("background:%1").arg(colour(AppColors::theme())));
    auto *faceRow = new QHBoxLayout(face);
    // The stretch takes the spare width and pushes number and unit to the right edge.
    faceRow->addStretch(1);
    if (value) {
        *value = label(QString(), 64, QStringLiteral("color:white"), face);
        *unit = label(QString(), 24, QStringLiteral("color:white"), face);
        (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        faceRow->addWidget(*value);
        faceRow->addWidget(*unit, 0, Qt::AlignBottom);
    }
    row->addWidget(face, 1);
    return cell;
}

QWidget *HomePage::buildTopBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("homeTopBar"));
    bar->setFixedHeight(int(DesignSize::h(150)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 0);
    row->addWidget(weightCell(QStringLiteral("皮"), QStringLiteral("重"), &_tareValue, &_tareUnit), 1);
    row->addWidget(weightCell(QStringLiteral("重"), QStringLiteral("量"), &_netValue, &_netUnit), 1);
    row->addWidget(weightCell(QStringLiteral("单"), QStringLiteral("价"), nullptr, nullptr), 1);
    row->addWidget(weightCell(QStringLiteral("总"), QStringLiteral("价"), nullptr, nullptr), 1);

    auto *side = new QWidget(bar);
    // Applies to the children as well, which is how the clock gets its black background.
    side->setStyleSheet(QStringLiteral("background:black"));
    auto *column = new QVBoxLayout(side);
    _clock = label(QString(), 40, QStringLiteral("color:white"), side);
    _clock->setObjectName(QStringLiteral("homeClock"));
    _clock->setAlignment(Qt::AlignCenter);
    column->addWidget(_clock);
    _shutdown = new QPushButton(side);
    _shutdown->setObjectName(QStringLiteral("homeShutdown"));
    _shutdown->setFlat(true);
    _shutdown->setIcon(kit::svgIcon(QStringLiteral("assets/icons/shutdown.svg")));
    _shutdown->setIconSize(QSize(int(DesignSize::w(40)), int(DesignSize::w(40))));
    // Calls pop on the navigator; while there is no navigator, a tap does nothing.
    connect(_shutdown, &QPushButton::clicked, this, [] {
        if (Navigator *navigator = Constant::globalNavKey())
            navigator->pop();
    });
    column->addWidget(_shutdown, 0, Qt::AlignCenter);
    row->addWidget(side);
    return bar;
}

bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _search && event->type() == QEvent::MouseButtonRelease && _letterBoard)
        _letterBoard->show();
    return QWidget::eventFilter(watched, event);
}

QWidget *HomePage::buildLetters()
{
    auto *board = new QWidget(this);
    board->setObjectName(QStringLiteral("HomeBottomDashboard"));
    _letterBoard = board;
    auto *rows = new QVBoxLayout(board);
    rows->setContentsMargins(0, 8, 0, 0);
    for (const QList<LetterKey> &keys : home_keyboard::letters()) {
        auto *row = new QHBoxLayout;
        for (const LetterKey &key : keys) {
            auto *button = new HomeKey(key.label, std::nullopt, 26, HomeKey::Look::letter, board);
            const QString text = key.label;
            const HomeLetterMenuType type = key.type;
            // Letters type; "↓" hides the keyboard and "←" deletes the last character.
            connect(button, &QPushButton::clicked, this, [this, text, type] {
                if (type == HomeLetterMenuType::hideKeyboard)
                    _letterBoard->hide();
                else if (type == HomeLetterMenuType::back)
                    ProductRepository::instance().searchKeyBackspace();
                else
                    ProductRepository::instance().addSearchKeyString(text);
            });
            // Kept in creation order, the two special keys included, for the lookup in letterKey.
            _letters.append(button);
            row->addWidget(button);
        }
        rows->addLayout(row);
    }
    return board;
}

QWidget *HomePage::buildKeypad()
{
    auto *board = new QWidget(this);
    board->setObjectName(QStringLiteral("HomeRightDashboard"));
    auto *column = new QVBoxLayout(board);
    column->setContentsMargins(0, 0, 0, 0);
    _search = label(QString(), 28, QString(), board);
    _search->setObjectName(QStringLiteral("homeSearch"));
    // A tap on the search line brings a hidden letter keyboard back.
    _search->installEventFilter(this);
    _search->setMinimumHeight(int(DesignSize::h(60)));
    _search->setAutoFillBackground(true);
    column->addWidget(_search);

    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    const auto &rows = home_keyboard::keypad();
    for (int r = 0; r < rows.size(); ++r) {
        QList<HomeKey *> keys;
        for (int c = 0; c < rows[r].size(); ++c) {
            // Copied, and captured by value below, so the click handler does not depend on the
            // loop's variables.
            const KeyboardComponent key = rows[r][c];
            auto *button = new HomeKey(key.label, key.secondLine, key.fontSize, lookOf(key), board);
            connect(button, &QPushButton::clicked, this, [this, key] { guarded([&] { press(key); }); });
            grid->addWidget(button, r, c);
            keys.append(button);
        }
        // _keypad must keep the same shape as home_keyboard::keypad(), because render indexes both
        // with the same row and column.
        _keypad.append(keys);
    }
    column->addLayout(grid, 1);
    return board;
}

HomeKey *HomePage::keypadKey(int row, int column) const
{
    // The row is checked before _keypad[row] is read; the short circuit keeps a bad row from being
    // used as an index.
    if (row < 0 || row >= _keypad.size() || column < 0 || column >= _keypad[row].size())
        return nullptr;
    return _keypad[row][column];
}

HomeKey *HomePage::letterKey(const QString &text) const
{
    // Matches the label exactly: "q" finds its key, "Q" gives nullptr.
    for (HomeKey *key : _letters)
        if (key->label() == text)
            return key;
    return nullptr;
}

void HomePage::press(const KeyboardComponent &key)
{
    ProductRepository &repository = ProductRepository::instance();
    // if constexpr compiles each branch only for its own kind, so kind.mode is used just where it
    // exists. The last branch reads kind.type and stands for the function keys; a new kind without
    // that member needs a branch of its own or the build fails.
    std::visit(
        [&](const auto &kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, KeyboardComponentTextInput>) {
                repository.addSearchKeyString(key.label);
            } else if constexpr (std::is_same_v<K, KeyboardComponentProductFilter>) {
                repository.setSearchFilterMode(kind.mode);
            } else if constexpr (std::is_same_v<K, KeyboardComponentProductLock>) {
                // Sends the opposite of the current value. The key lights up once the new state
                // has come back through render.
                _bloc->add(HomeProductLockStatusEvent{!_bloc->state().productLocked});
            } else if constexpr (std::is_same_v<K, KeyboardComponentAutoPrint>) {
                _bloc->add(HomeAutoPrintEvent{!_bloc->state().autoPrint});
            } else if constexpr (std::is_same_v<K, KeyboardComponentTradeInteractive>) {
                _bloc->add(HomeInteractModeChangeEvent{kind.mode});
            } else {
                switch (kind.type) {
                case HomePluSettingType::close:
                    break;
                case HomePluSettingType::copy:
                    LogUtils::d(QStringLiteral("复印"));
                    break;
                case HomePluSettingType::paperAlign:
                    LogUtils::d(QStringLiteral("对纸"));
                    break;
                case HomePluSettingType::backspace:
                    repository.searchKeyBackspace();
                    break;
                case HomePluSettingType::peel:
                    // press is an ordinary function and cannot await, so spawn starts the
                    // coroutine and press returns. The mode comes from the latest reading at the
                    // moment of the tap.
                    spawn(peel(_bloc->state().weightInfo.isTareMode()));
                    break;
                case HomePluSettingType::makeZero:
                    spawn(makeZero());
                    break;
                case HomePluSettingType::back:
                    // Empties the whole search key, unlike the "←" of the letter keyboard, which
                    // takes off the last character.
                    repository.clearSearchKey();
                    break;
                case HomePluSettingType::print:
                    _bloc->add(HomePrintEvent{});
                    break;
                }
            }
        },
        key.kind);
}

void HomePage::render(const HomeState &state)
{
    _tareValue->setText(weightText(state.weightInfo.tareWeight));
    _tareUnit->setText(state.weightInfo.unit);
    _netValue->setText(weightText(state.weightInfo.netWeight));
    _netUnit->setText(state.weightInfo.unit);

    const QString keyword = state.searchOptions.keyword;
    // An empty keyword shows the prompt in grey, a typed one such as "12" appears in black. The
    // prompt is display text and does not enter the search key.
    _search->setText(keyword.isEmpty() ? QStringLiteral("请输入PLU") : keyword);
    kit::setStyleSheet(_search, QStringLiteral("background:white;padding-left:8px;color:%1")
                               .arg(keyword.isEmpty() ? QStringLiteral("#FF9E9E9E") : QStringLiteral("black")));

    const auto &rows = home_keyboard::keypad();
    // Goes over every key, since one change can light a key and put out another, as when the
    // filter mode switches. Digit and function keys get false each time.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            _keypad[r][c]->setSelected(home_keyboard::selected(rows[r][c], state));
}

// Called for every tick, though the text changes once a minute: 09:05:07 shows as "09:05", in
// 24-hour form.
void HomePage::renderClock(const HomeTickerState &state) { _clock->setText(state.now.toString(QStringLiteral("HH:mm"))); }
