#pragma once
// The search options of the sales screen (filter mode and keyword), held once per process and
// published to every listener whenever they change. GUI thread only.
#include "core/request/broadcast_stream.h"

#include <QString>

enum class HomeProductFilterMode { plu, price };

struct ProductSearchOptions {
    HomeProductFilterMode mode = HomeProductFilterMode::plu;
    QString keyword;

    ProductSearchOptions copyWith(std::optional<HomeProductFilterMode> newMode, std::optional<QString> newKeyword = {}) const
    {
        return {newMode.value_or(mode), newKeyword.value_or(keyword)};
    }
    bool operator==(const ProductSearchOptions &) const = default;
};

class ProductRepository {
public:
    static ProductRepository &instance();

    const ProductSearchOptions &options() const { return _options; }
    BroadcastStream<ProductSearchOptions> &stream() { return _stream; }

    // The keyword gains the text at its end; published every time.
    void addSearchKeyString(const QString &text);
    // A non-empty keyword loses its last character.
    void searchKeyBackspace();
    // A non-empty keyword becomes empty.
    void clearSearchKey();
    // The mode changes when it differs.
    void setSearchFilterMode(HomeProductFilterMode mode);

    // Back to plu and the empty keyword, publishing nothing (tests).
    void resetForTesting() { _options = {}; }

private:
    ProductRepository() = default;
    void publish(ProductSearchOptions options);

    ProductSearchOptions _options;
    BroadcastStream<ProductSearchOptions> _stream;
};
