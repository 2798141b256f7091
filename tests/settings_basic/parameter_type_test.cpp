#include "system_setting/parameter_type/parameter_type_bloc.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ParameterTypeBloc, StartsInTheInitialStateAndStaysThereOnAChangeRequest)
{
    ParameterTypeBloc bloc;
    EXPECT_EQ(bloc.state(), ParameterTypeInitial);
    EXPECT_EQ(bloc.state().type, ParameterSetType::port);
    EXPECT_EQ(bloc.state().value, 0);
    EXPECT_EQ(parameterSetTypeName(bloc.state().type), QStringLiteral("ParameterSetType.port"));

    QSignalSpy spy(&bloc, &ParameterTypeBloc::stateChanged);
    bloc.add(ParameterTypeChangeEvent());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(bloc.state(), ParameterTypeInitial);

    bloc.close();
    EXPECT_TRUE(bloc.isClosed());
    bloc.add(ParameterTypeChangeEvent());
    EXPECT_EQ(bloc.state(), ParameterTypeInitial);
}

TEST(ParameterTypeBloc, StatesAndEventsCompareByValue)
{
    EXPECT_EQ((ParameterTypeState{ParameterSetType::port, 0}), ParameterTypeInitial);
    EXPECT_NE((ParameterTypeState{ParameterSetType::port, 1}), ParameterTypeInitial);
    EXPECT_EQ(ParameterTypeChangeEvent(), ParameterTypeChangeEvent());
}

// A shell holding the holder, a container inside it and a page inside that.
TEST(ParameterTypeBloc, PagesFindTheHolderOfTheirNearestAncestor)
{
    QWidget shell;
    auto *outer = new ParameterTypeBloc(&shell);
    auto *container = new QWidget(&shell);
    auto *page = new QWidget(container);

    EXPECT_EQ(ParameterTypeBloc::of(page), outer);
    EXPECT_EQ(ParameterTypeBloc::of(&shell), outer);

    // A nearer holder wins over the shell's.
    auto *inner = new ParameterTypeBloc(container);
    EXPECT_EQ(ParameterTypeBloc::of(page), inner);

    // A holder that is not a direct child of an ancestor (here: a child of another object)
    // is not offered, and a page outside any shell finds none.
    QWidget lonely;
    QObject holderOwner(&lonely);
    new ParameterTypeBloc(&holderOwner);
    EXPECT_EQ(ParameterTypeBloc::of(&lonely), nullptr);
    EXPECT_EQ(ParameterTypeBloc::of(nullptr), nullptr);

    // Once the holder is gone, the page finds the next one up.
    delete inner;
    EXPECT_EQ(ParameterTypeBloc::of(page), outer);
}

} // namespace
