/*
 * Every change builds a full copy of the options and passes through publish; a null argument to
 * copyWith keeps that field.
 */
#include "home/shop/product_repository.h"

ProductRepository &ProductRepository::instance()
{
    static ProductRepository repository;
    return repository;
}

void ProductRepository::publish(ProductSearchOptions options)
{
    // Stored before it is announced, so a listener asking options() gets the new value.
    _options = std::move(options);
    _stream.add(_options);
}

void ProductRepository::addSearchKeyString(const QString &text)
{
    publish(_options.copyWith(std::nullopt, _options.keyword + text));
}

void ProductRepository::searchKeyBackspace()
{
    if (_options.keyword.isEmpty())
        return;
    publish(_options.copyWith(std::nullopt, _options.keyword.chopped(1)));
}

void ProductRepository::clearSearchKey()
{
    if (_options.keyword.isEmpty())
        return;
    // An empty QString replaces the keyword, whereas std::nullopt would keep it.
    publish(_options.copyWith(std::nullopt, QString()));
}

void ProductRepository::setSearchFilterMode(HomeProductFilterMode mode)
{
    if (_options.mode == mode)
        return;
    publish(_options.copyWith(mode));
}
