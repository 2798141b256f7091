/*
 * Keeps the kind of parameter set for a settings navigation and lets a page find that holder by
 * climbing its parent widgets. An event given to add goes to its handler until close has been
 * called; the handler leaves the state unchanged.
 */
#include "system_setting/parameter_type/parameter_type_bloc.h"

#include <QWidget>

QString parameterSetTypeName(ParameterSetType type)
{
    switch (type) {
    case ParameterSetType::port:
        return QStringLiteral("ParameterSetType.port");
    }
    return QString();
}

ParameterTypeBloc::ParameterTypeBloc(QObject *parent) : QObject(parent) {}

ParameterTypeBloc *ParameterTypeBloc::of(QWidget *page)
{
    // Only direct children are looked at on each level, so a holder nested deeper inside a
    // neighbouring widget is not picked up. A null page gives nullptr.
    for (QWidget *w = page; w; w = w->parentWidget())
        if (auto *bloc = w->findChild<ParameterTypeBloc *>(QString(), Qt::FindDirectChildrenOnly))
            return bloc;
    return nullptr;
}

void ParameterTypeBloc::add(const ParameterTypeEvent &event)
{
    if (_closed)
        return;
    switch (event.kind) {
    case ParameterTypeEvent::Kind::change:
        _onParameterSetTypeChanged(ParameterTypeChangeEvent());
        break;
    }
}

void ParameterTypeBloc::close()
{
    _closed = true;
}

void ParameterTypeBloc::_onParameterSetTypeChanged(const ParameterTypeChangeEvent &)
{
    // No behaviour yet: the program shows one kind of parameter set.
}
