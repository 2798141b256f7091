#pragma once
// The state holders of the sales screen:
//   HomeBloc                 scale readings, search options, product lock, automatic printing
//   HomeTickerBloc           the clock, one tick a second
//   HomeProductListViewBloc  the product list's paging and department (nothing draws it yet)
// Each publishes a new immutable state on stateChanged when it differs from the current one.
#include "core/channel/weight_info.h"
#include "core/request/broadcast_stream.h"
#include "home/shop/product_repository.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <variant>

enum class HomeInteractMode { normal, multiProduct, priceEditOnce, priceDiscount, priceEdit, tradeDiscount };

struct HomeState {
    HomeProductFilterMode filterMode = HomeProductFilterMode::plu;
    bool productLocked = false;
    bool autoPrint = false;
    HomeInteractMode interactMode = HomeInteractMode::normal;
    WeightInfo weightInfo;
    QString productUUID;
    ProductSearchOptions searchOptions;

    struct Changes {
        std::optional<bool> autoPrint;
        std::optional<bool> productLocked;
        std::optional<QString> productUUID;
        std::optional<ProductSearchOptions> searchOptions;
        std::optional<WeightInfo> weightInfo;
    };
    HomeState copyWith(const Changes &changes) const;
    bool operator==(const HomeState &) const = default;
};

struct HomeWeightInfoChangeEvent { WeightInfo weightInfo; };
struct HomeProductSearchKeyChangeEvent { ProductSearchOptions options; };
struct HomeProductLockStatusEvent { bool locked = false; };
struct HomeAutoPrintEvent { bool autoPrint = false; };
struct HomeProductChangeEvent {};
struct HomePrintEvent {};
struct HomeInteractModeChangeEvent { HomeInteractMode mode = HomeInteractMode::normal; };

using HomeEvent = std::variant<HomeWeightInfoChangeEvent, HomeProductSearchKeyChangeEvent, HomeProductLockStatusEvent,
                               HomeAutoPrintEvent, HomeProductChangeEvent, HomePrintEvent, HomeInteractModeChangeEvent>;

class HomeBloc : public QObject {
    Q_OBJECT
public:
    // Subscribes to the scale channel's readings and the repository's search options.
    explicit HomeBloc(QObject *parent = nullptr);
    ~HomeBloc() override;
    const HomeState &state() const { return _state; }
    void add(const HomeEvent &event);
    // Ends both subscriptions.
    void close();

signals:
    void stateChanged(const HomeState &state);

private:
    void emitState(HomeState state);
    HomeState _state;
    StreamSubscription _weights;
    StreamSubscription _options;
};

struct HomeTickerState {
    QDateTime now = QDateTime::currentDateTime();
    bool operator==(const HomeTickerState &) const = default;
};
struct HomeTickerEvent { QDateTime now; };

class HomeTickerBloc : public QObject {
    Q_OBJECT
public:
    // Starts the one-second timer.
    explicit HomeTickerBloc(QObject *parent = nullptr);
    const HomeTickerState &state() const { return _state; }
    void add(const HomeTickerEvent &event);
    // Stops the timer.
    void close();
    bool running() const { return _timer.isActive(); }

signals:
    void stateChanged(const HomeTickerState &state);

private:
    HomeTickerState _state;
    QTimer _timer;
};

struct HomeProductListViewState {
    QString departmentUUID;
    int pageIndex = 0;
    ProductSearchOptions searchOptions;
    QString productChangeUuid;
    int rowCount = 2;
    int columnCount = 4;

    struct Changes {
        std::optional<QString> departmentUUID;
        std::optional<QString> productChangeUuid;
        std::optional<ProductSearchOptions> searchOptions;
    };
    // Every copy starts again at page 0.
    HomeProductListViewState copyWith(const Changes &changes) const;
    bool operator==(const HomeProductListViewState &) const = default;
};
struct HomeProductListViewDepartmentChangeEvent {};
struct HomeProductListViewProductChangeEvent {};
struct HomeProductListViewPageIndexChangeEvent { int pageIndex = 0; };
struct HomeProductListViewSearchEvent { ProductSearchOptions options; };
using HomeProductListViewEvent = std::variant<HomeProductListViewDepartmentChangeEvent, HomeProductListViewProductChangeEvent,
                                              HomeProductListViewPageIndexChangeEvent, HomeProductListViewSearchEvent>;

class HomeProductListViewBloc : public QObject {
    Q_OBJECT
public:
    // Subscribes to the repository's search options.
    explicit HomeProductListViewBloc(QObject *parent = nullptr);
    ~HomeProductListViewBloc() override;
    const HomeProductListViewState &state() const { return _state; }
    void add(const HomeProductListViewEvent &event);
    void close();

signals:
    void stateChanged(const HomeProductListViewState &state);

private:
    void emitState(HomeProductListViewState state);
    HomeProductListViewState _state;
    StreamSubscription _options;
};

namespace home_bloc {
// A new random version-4 UUID, without braces.
QString newUuid();
} // namespace home_bloc
