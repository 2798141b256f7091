/*
 * Turns scale readings, search options, key actions and clock ticks into states that the sales
 * screen can draw. Events enter through add; HomeBloc and HomeProductListViewBloc build the next
 * state with copyWith and pass it to emitState, which drops it when nothing changed. Readings and
 * options arrive through subscriptions opened in the constructors and take the same path as user
 * actions. Those two holders cancel their subscriptions in close, which their destructors also
 * call.
 */
#include "home/shop/home_bloc.h"

#include "core/channel/scale_channel.h"
#include "core/tool/timing.h"

#include <QUuid>

namespace {
// Merges several lambdas into one callable, so that std::visit picks the one matching the event's
// type. An event type without a matching lambda fails to compile.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;
} // namespace

QString home_bloc::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// ---- HomeBloc -------------------------------------------------------------------------

HomeState HomeState::copyWith(const Changes &c) const
{
    // Starts from a full copy and overwrites just the fields that are set. The optionals keep "set
    // to false" apart from "not given": {.autoPrint = false} switches printing off, an empty
    // Changes leaves it as it was.
    HomeState next = *this;
    if (c.autoPrint)
        next.autoPrint = *c.autoPrint;
    if (c.productLocked)
        next.productLocked = *c.productLocked;
    if (c.productUUID)
        next.productUUID = *c.productUUID;
    if (c.searchOptions)
        next.searchOptions = *c.searchOptions;
    if (c.weightInfo)
        next.weightInfo = *c.weightInfo;
    return next;
}

HomeBloc::HomeBloc(QObject *parent) : QObject(parent)
{
    _weights = ScaleChannel::instance().weightStream().listen(
        this, [this](const WeightInfo &info) { add(HomeWeightInfoChangeEvent{info}); });
    _options = ProductRepository::instance().stream().listen(
        this, [this](const ProductSearchOptions &options) { add(HomeProductSearchKeyChangeEvent{options}); });
}

HomeBloc::~HomeBloc() { close(); }

void HomeBloc::close()
{
    // Runs twice when HomePage is destroyed, once from the page's destructor and once from
    // ~HomeBloc, so cancel must bear being repeated.
    _weights.cancel();
    _options.cancel();
}

void HomeBloc::emitState(HomeState state)
{
    if (state == _state)
        return;
    // Stored before the signal goes out, so a slot that calls state() already sees the new values.
    _state = std::move(state);
    emit stateChanged(_state);
}

void HomeBloc::add(const HomeEvent &event)
{
    // A product change carries no data. Its fresh UUID makes the new state differ from the current
    // one, without which emitState would drop it and no listener would hear of it.
    std::visit(Overloaded{
                   [this](const HomeWeightInfoChangeEvent &e) { emitState(_state.copyWith({.weightInfo = e.weightInfo})); },
                   [this](const HomeProductSearchKeyChangeEvent &e) {
                       emitState(_state.copyWith({.searchOptions = e.options}));
                   },
                   [this](const HomeProductLockStatusEvent &e) { emitState(_state.copyWith({.productLocked = e.locked})); },
                   [this](const HomeAutoPrintEvent &e) { emitState(_state.copyWith({.autoPrint = e.autoPrint})); },
                   [this](const HomeProductChangeEvent &) { emitState(_state.copyWith({.productUUID = home_bloc::newUuid()})); },
                   [](const HomePrintEvent &) {},
                   [](const HomeInteractModeChangeEvent &) {},
               },
               event);
}

// ---- HomeTickerBloc -------------------------------------------------------------------

HomeTickerBloc::HomeTickerBloc(QObject *parent) : QObject(parent)
{
    _timer.setInterval(timing::scaled(std::chrono::seconds(1)));
    // Reads the system clock on each timeout instead of adding a second, so a late or missed tick
    // does not make the shown time drift.
    connect(&_timer, &QTimer::timeout, this, [this] { add(HomeTickerEvent{QDateTime::currentDateTime()}); });
    _timer.start();
}

void HomeTickerBloc::add(const HomeTickerEvent &event)
{
    if (event.now == _state.now)
        return;
    _state.now = event.now;
    emit stateChanged(_state);
}

void HomeTickerBloc::close() { _timer.stop(); }

// ---- HomeProductListViewBloc ----------------------------------------------------------

HomeProductListViewState HomeProductListViewState::copyWith(const Changes &c) const
{
    HomeProductListViewState next = *this;
    if (c.departmentUUID)
        next.departmentUUID = *c.departmentUUID;
    if (c.productChangeUuid)
        next.productChangeUuid = *c.productChangeUuid;
    if (c.searchOptions)
        next.searchOptions = *c.searchOptions;
    // A page number kept from the previous list could lie past the end of a shorter one.
    next.pageIndex = 0;
    return next;
}

HomeProductListViewBloc::HomeProductListViewBloc(QObject *parent) : QObject(parent)
{
    _options = ProductRepository::instance().stream().listen(
        this, [this](const ProductSearchOptions &options) { add(HomeProductListViewSearchEvent{options}); });
}

HomeProductListViewBloc::~HomeProductListViewBloc() { close(); }

void HomeProductListViewBloc::close() { _options.cancel(); }

void HomeProductListViewBloc::emitState(HomeProductListViewState state)
{
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged(_state);
}

void HomeProductListViewBloc::add(const HomeProductListViewEvent &event)
{
    // As in HomeBloc, the department and product events are made visible by a new UUID, while a
    // search event brings its own data.
    std::visit(Overloaded{
                   [this](const HomeProductListViewDepartmentChangeEvent &) {
                       emitState(_state.copyWith({.departmentUUID = home_bloc::newUuid()}));
                   },
                   [this](const HomeProductListViewProductChangeEvent &) {
                       emitState(_state.copyWith({.productChangeUuid = home_bloc::newUuid()}));
                   },
                   [](const HomeProductListViewPageIndexChangeEvent &) {},
                   [this](const HomeProductListViewSearchEvent &e) {
                       emitState(_state.copyWith({.searchOptions = e.options}));
                   },
               },
               event);
}
